#pragma once

#include "OrvanJuce.h"

// Registers the program's own readers: WAV, AIFF, FLAC and Ogg Vorbis, plus the
// system reader of compressed formats. On Windows that is the Windows Media
// reader (MP3 and WMA); elsewhere JUCE's own MP3 reader takes its place, and WMA
// is left to the decoder fallbacks.
void registerBasicMediaFormats (juce::AudioFormatManager& formatManager);
