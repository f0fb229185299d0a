#pragma once

#include "effects/BuiltinProcessor.h"

// Real-time pitch shift by up to an octave either way: two read heads half a
// grain apart run through a short delay line at the shifted speed, each
// faded out by a sine window where its delay jumps back, and the result is
// mixed with the dry signal.
class PitchProcessor : public BuiltinProcessor
{
public:
    PitchProcessor();
    ~PitchProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BuiltinProcessor::processBlock;

    // Position of the first head within its grain, always in [0, 1).
    double getPhase() const noexcept { return phase; }

private:
    juce::AudioBuffer<float> ring;
    int writePos = 0;
    double phase = 0.0;
    double sampleRate = 48000.0;

    std::atomic<float>* semitonesParam = nullptr;
    std::atomic<float>* centsParam = nullptr;
    std::atomic<float>* windowParam = nullptr;
    std::atomic<float>* mixParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchProcessor)
};
