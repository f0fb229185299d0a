#pragma once

#include "OrvanJuce.h"

// How long one ffmpeg conversion may run before it is killed.
constexpr int ffmpegTimeoutMs = 300000;

// The ffmpeg program found in the folders of the "PATH" variable, or an empty
// juce::File. Entries that are empty, written in quotes or not absolute are
// skipped, so a relative entry such as "." never picks up a program from the
// current folder. No fixed machine-wide folder is searched: any local user could
// have created it.
juce::File findFfmpeg();

// Runs ffmpeg to turn the input's audio into a 32-bit float WAV file at output
// (overwritten). The program gets its arguments as a list, never as one command
// text, so no path can change what runs. True when it ended within timeoutMs
// with exit code 0; a program still running then is killed.
bool runFfmpegToFloatWav (const juce::File& ffmpeg, const juce::File& input, const juce::File& output,
                          int timeoutMs = ffmpegTimeoutMs);
