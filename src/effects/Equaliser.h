#pragma once

#include "effects/BuiltinProcessor.h"

#include <array>
#include <atomic>

// Five-band equaliser: high-pass, low shelf, two peaks, high shelf, then an
// output gain. Parameter order (saved data): hpf, lowFreq, lowGain, mid1Freq,
// mid1Gain, mid1Q, mid2Freq, mid2Gain, mid2Q, highFreq, highGain, output.
class EqProcessor : public BuiltinProcessor
{
public:
    EqProcessor();
    ~EqProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    using Band = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;

    void updateCoefficients();

    // 0 high-pass, 1 low shelf, 2 peak 1, 3 peak 2, 4 high shelf. Each band's
    // coefficient set is shared by its two channel filters.
    std::array<Band, 5> bands;
    double sampleRate = 48000.0;

    // Checksum of the eleven band parameters behind the current coefficients;
    // -1 forces a redesign (band parameters always sum to a positive value).
    float paramChecksum = -1.0f;

    // The band parameters in checksum order, then "output".
    std::array<std::atomic<float>*, 12> values {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqProcessor)
};
