#pragma once

#include "OrvanJuce.h"

// Registers the program's own readers: WAV, AIFF, FLAC and Ogg (Vorbis and
// Opus) through libsndfile, plus the system reader of compressed formats. On
// Windows that is the Windows Media reader (MP3 and WMA); elsewhere libmpg123
// with gapless decoding takes its place, and WMA is left to the decoder
// fallbacks.
void registerBasicMediaFormats (juce::AudioFormatManager& formatManager);
