#pragma once

#include "OrvanJuce.h"

#include <cstddef>
#include <cstdint>

// What one fuzz target defines. Both run on the message thread of a process
// whose HOME points at a scratch folder of its own.

// Feeds one input to the reader under test. A fault is a crash, a sanitizer
// report, a hang, or a call of fuzzFailure for a broken invariant.
void orvanFuzzOne (const std::uint8_t* data, size_t size);

// Writes the target's seed inputs into the (existing, empty) folder.
void orvanFuzzSeeds (const juce::File& folder);

namespace orvanfuzz
{
// A folder of this process for the files an input is written to.
juce::File scratch();

// Writes the input to the scratch file of that name and gives the file.
juce::File inputFile (const juce::String& name, const std::uint8_t* data, size_t size);

void writeSeed (const juce::File& folder, const juce::String& name, const void* data, size_t size);
void writeSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes);

// Runs the messages posted so far, so an input's change messages do not pile up.
void drainMessages();

// Reports a broken invariant and aborts, which libFuzzer records as a crash.
[[noreturn]] void fuzzFailure (const char* what);
} // namespace orvanfuzz
