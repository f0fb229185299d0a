#pragma once

#include "OrvanJuce.h"

#include <functional>

// Offline rate and pitch processing of whole decoded files. Every function
// keeps the channel count and the sample rate of its input and shares no
// state, so several may run at once on different threads.
//
// A progress callback receives the fraction done (0 ... 1) and returns false
// to stop; a stopped or refused call returns an empty buffer (0 channels,
// 0 samples) and, in the forms that take one, fills `error` with the reason.
// A processed copy is stored as a source, so a result longer than a decoded
// source may be (maxMediaSamples per channel) is refused before anything is
// built.

// The input played `rate` times faster (clamped to 0.05 ... 20) and moved by
// `semitones` (clamped to -48 ... +48). With `preservePitch` only the
// semitones move the pitch; without it the rate moves the pitch too, like a
// tape-speed change. The result always lasts the input's length divided by
// the rate. The sample rate only sizes the stretch windows.
juce::AudioBuffer<float> applyRateAndPitch (const juce::AudioBuffer<float>& input, double sampleRate,
                                            double rate, double semitones, bool preservePitch,
                                            const std::function<bool (double)>& progress,
                                            juce::String& error);

juce::AudioBuffer<float> applyRateAndPitch (const juce::AudioBuffer<float>& input, double sampleRate,
                                            double rate, double semitones, bool preservePitch,
                                            const std::function<bool (double)>& progress = {});

// The input played `ratio` times faster: shorter and higher above 1, longer
// and lower below 1. At least one sample comes out.
juce::AudioBuffer<float> resampleBuffer (const juce::AudioBuffer<float>& input, double ratio, juce::String& error);
juce::AudioBuffer<float> resampleBuffer (const juce::AudioBuffer<float>& input, double ratio);

// The input made `factor` times as long at the same pitch (waveform-similarity
// overlap-add on a guide made of all channels).
juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& input, double sampleRate, double factor,
                                      const std::function<bool (double)>& progress, juce::String& error);
juce::AudioBuffer<float> timeStretch (const juce::AudioBuffer<float>& input, double sampleRate, double factor,
                                      const std::function<bool (double)>& progress = {});
