#pragma once

#include "OrvanJuce.h"

// The SHA-256 digest of a file's bytes as 64 lower-case hexadecimal digits (the
// same text as sha256sum prints), read in blocks of 64 KiB. The empty text when
// the file cannot be opened or read. Any thread.
juce::String sha256OfFile (const juce::File& file);
