#pragma once

#include "AllocationCounter.h"
#include "TestBuilders.h"
#include "TestSupport.h"

#include <vector>

// Measuring helpers for the synthesiser, convolution, multiband, pitch and
// tuner tests.
namespace fx2test
{
// The strongest spectral peaks of a signal (Hann window, zero-padded FFT,
// parabolic interpolation), at least `minSeparationHz` apart, strongest first.
std::vector<double> spectralPeaks (const float* samples, int numSamples, double sampleRate,
                                   int numPeaks = 1, double minSeparationHz = 5.0);

// Frequency of a steady tone from the spacing of its rising zero crossings.
double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate);

double rms (const float* samples, int numSamples);

// A sine into both channels of a new buffer.
juce::AudioBuffer<float> makeSine (double frequency, double sampleRate, int numSamples,
                                   float amplitude = 0.5f, int numChannels = 2);

using orvantest::setParameter;

// Runs a processor over a long signal in blocks, as a host would.
void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                      juce::MidiBuffer* midiAtStart = nullptr);
} // namespace fx2test
