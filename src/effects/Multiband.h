#pragma once

#include "effects/BuiltinProcessor.h"

#include <array>

// Three-band compressor: Linkwitz-Riley crossovers split the signal into low,
// mid and high; each band has its own hard-knee, stereo-linked compressor
// with threshold, ratio and makeup gain, attack and release being shared.
// The low band passes an all-pass at the high crossover so that the three
// bands sum back flat.
class MultibandProcessor : public BuiltinProcessor
{
public:
    MultibandProcessor();
    ~MultibandProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BuiltinProcessor::processBlock;

    // The high crossover actually used: at least 1.5 times the low one.
    static float effectiveHighCrossover (float low, float high) noexcept;

    static constexpr int numBands = 3;

private:
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;

    Filter lowSplitLow, lowSplitHigh, highSplitLow, highSplitHigh, lowAllpass;
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;
    std::array<float, numBands> envelopes {};
    double sampleRate = 48000.0;

    struct BandParams
    {
        std::atomic<float>* threshold = nullptr;
        std::atomic<float>* ratio = nullptr;
        std::atomic<float>* gain = nullptr;
    };

    std::array<BandParams, numBands> bandParams;
    std::atomic<float>* lowCrossoverParam = nullptr;
    std::atomic<float>* highCrossoverParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultibandProcessor)
};
