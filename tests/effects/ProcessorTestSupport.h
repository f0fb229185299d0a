#pragma once

#include "AllocationCounter.h"
#include "TestBuilders.h"
#include "TestSupport.h"
#include "effects/BuiltinFactory.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// What the tests of the built-in processors make their signals with and
// measure their output by.
namespace processortest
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

inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

inline std::unique_ptr<BuiltinProcessor> make (const char* id)
{
    auto processor = createBuiltinProcessor (id);
    EXPECT_NE (processor, nullptr) << id;
    return processor;
}

inline float get (BuiltinProcessor& processor, const char* id)
{
    return processor.params.getRawParameterValue (id)->load();
}

inline double toDecibels (double gain) { return 20.0 * std::log10 (gain); }

// Output over input level of the later half, after the processor has settled.
inline double gainOfLaterHalf (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel = 0)
{
    const int half = input.getNumSamples() / 2;
    return toDecibels (rms (output.getReadPointer (channel, half), half)
                       / rms (input.getReadPointer (channel, half), half));
}

// Level change of a one-second sine through a processor prepared at the rate.
inline double sineGainDb (BuiltinProcessor& processor, double frequency, double sampleRate, float amplitude = 0.25f)
{
    processor.prepareToPlay (sampleRate, 512);
    const auto input = makeSine (frequency, sampleRate, (int) sampleRate, amplitude);
    auto output = input;
    processInBlocks (processor, output, 512);
    return gainOfLaterHalf (input, output);
}

// A square wave: its magnitude is constant, so a peak follower settles exactly.
inline juce::AudioBuffer<float> makeSquare (float amplitude, int numSamples, int numChannels = 2, int period = 48)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, (i % period) < period / 2 ? amplitude : -amplitude);
    return buffer;
}

inline juce::AudioBuffer<float> makeNoise (int numSamples, int numChannels = 2, float amplitude = 0.5f, juce::int64 seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

inline juce::AudioBuffer<float> makeImpulse (int numSamples, int numChannels = 2, int at = 0)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, at, 1.0f);
    return buffer;
}

inline float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    return buffer.getMagnitude (channel, start, numSamples);
}

inline double sumOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    double sum = 0.0;
    for (int i = start; i < start + numSamples; ++i)
        sum += buffer.getSample (channel, i);
    return sum;
}

// True when both buffers hold the same bits in the first two channels.
inline bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels = 2)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < channels; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace processortest
