#pragma once

#include "effects/BuiltinProcessor.h"

#include <atomic>

// Resonant state-variable filter: low-pass, high-pass or band-pass.
// Parameters: type, cutoff, resonance.
class FilterProcessor : public BuiltinProcessor
{
public:
    FilterProcessor();
    ~FilterProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    juce::dsp::StateVariableTPTFilter<float> filter;
    double sampleRate = 48000.0;
    std::atomic<float>* type = nullptr;
    std::atomic<float>* cutoff = nullptr;
    std::atomic<float>* resonance = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterProcessor)
};

// tanh saturator with a one-pole low-pass tone, dry/wet mix and output gain
// (which applies to the dry part too). Parameters: drive, tone, output, mix.
class DistortionProcessor : public BuiltinProcessor
{
public:
    DistortionProcessor();
    ~DistortionProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    double sampleRate = 48000.0;
    float toneL = 0.0f;
    float toneR = 0.0f;
    std::atomic<float>* drive = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* output = nullptr;
    std::atomic<float>* mix = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DistortionProcessor)
};

// Gain, stereo width, per-side polarity and left/right swap: the swap first,
// then width, then gain and polarity on the output sides.
// Parameters: gain, width, invertL, invertR, swap.
class UtilityProcessor : public BuiltinProcessor
{
public:
    UtilityProcessor();

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UtilityProcessor)
};
