/*
 * Generates test signals, drives a processor block by block and measures the result. The measuring
 * functions work on a plain pointer and a length, so a test can skip the settling time by passing
 * a later start.
 */
#include "ProcessorTestSupport.h"

#include "effects/BuiltinProcessor.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace processortest
{
std::vector<double> spectralPeaks (const float* samples, int numSamples, double sampleRate,
                                   int numPeaks, double minSeparationHz)
{
    // The FFT is at least four times the signal length: 96000 samples need 384000 and get 2^19 =
    // 524288.
    int order = 1;
    while ((1 << order) < numSamples * 4)
        ++order;

    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) size * 2, 0.0f);

    for (int i = 0; i < numSamples; ++i)
    {
        // Both ends reach zero because of the numSamples − 1, which calls for at least two
        // samples.
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
        data[(size_t) i] = (float) (samples[i] * window);
    }

    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    const int bins = size / 2;
    std::vector<double> logMag ((size_t) bins);
    // The floor keeps silent bins from becoming minus infinity, which would spoil the parabola.
    for (int i = 0; i < bins; ++i)
        logMag[(size_t) i] = std::log (std::max (1.0e-20, (double) data[(size_t) i]));

    std::vector<std::pair<double, double>> maxima; // (magnitude, frequency)
    for (int i = 1; i < bins - 1; ++i)
    {
        // Strict on one side only, so two equal neighbours count as one peak.
        if (logMag[(size_t) i] > logMag[(size_t) i - 1] && logMag[(size_t) i] >= logMag[(size_t) i + 1])
        {
            const double a = logMag[(size_t) i - 1], b = logMag[(size_t) i], c = logMag[(size_t) i + 1];
            const double den = a - 2.0 * b + c;
            // Vertex of the parabola through three log magnitudes: 1, 3, 2 gives −0.5 / −3 = +0.17
            // bins, towards the larger neighbour.
            const double shift = std::abs (den) > 1.0e-12 ? 0.5 * (a - c) / den : 0.0;
            maxima.push_back ({ b, (i + shift) * sampleRate / size });
        }
    }

    std::sort (maxima.begin(), maxima.end(), [] (auto& x, auto& y) { return x.first > y.first; });

    std::vector<double> result;
    for (auto& m : maxima)
    {
        if ((int) result.size() >= numPeaks)
            break;

        bool farEnough = true;
        // Strongest first, so side lobes near an accepted peak drop out; fewer than numPeaks may
        // remain.
        for (auto f : result)
            farEnough = farEnough && std::abs (f - m.second) >= minSeparationHz;

        if (farEnough)
            result.push_back (m.second);
    }

    return result;
}

double zeroCrossingFrequency (const float* samples, int numSamples, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (int i = 1; i < numSamples; ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // Linear interpolation between the samples: −0.1 at 4 and 0.3 at 5 cross at 4.25.
            const double t = (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);

            // The first crossing only opens the measurement, so crossings counts whole periods;
            // with fewer than two the result is 0.
            if (first < 0.0)
                first = t;
            else
                ++crossings;

            last = t;
        }
    }

    return crossings > 0 ? crossings * sampleRate / (last - first) : 0.0;
}

double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * samples[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

juce::AudioBuffer<float> makeSine (double frequency, double sampleRate, int numSamples, float amplitude, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, i, v);
    }

    return buffer;
}

void processInBlocks (juce::AudioProcessor& processor, juce::AudioBuffer<float>& audio, int blockSize,
                      juce::MidiBuffer* midiAtStart)
{
    juce::MidiBuffer empty;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, audio.getNumSamples() - start);
        // A view onto the caller's samples, so processing happens in place. The last block may be
        // shorter: 4000 samples end with 416.
        juce::AudioBuffer<float> view (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        // Cleared each time, since a processor may write events into it.
        empty.clear();
        processor.processBlock (view, (start == 0 && midiAtStart != nullptr) ? *midiAtStart : empty);
    }
}
} // namespace processortest
