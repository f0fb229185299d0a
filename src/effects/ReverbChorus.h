#pragma once

#include "effects/BuiltinProcessor.h"

#include <atomic>

// Algorithmic stereo reverb. Parameters: size, damping, width, wet, dry; effect
// buses set index 4 ("dry") to 0 so they return only the reverberated signal.
class ReverbProcessor : public BuiltinProcessor
{
public:
    ReverbProcessor();
    ~ReverbProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // The settings handed to the reverb for the current parameter values.
    juce::dsp::Reverb::Parameters currentSettings() const;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;

private:
    juce::dsp::Reverb reverb;
    std::atomic<float>* size = nullptr;
    std::atomic<float>* damping = nullptr;
    std::atomic<float>* width = nullptr;
    std::atomic<float>* wet = nullptr;
    std::atomic<float>* dry = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};

// Modulated-delay chorus. Parameters: rate, depth, delay, feedback, mix.
class ChorusProcessor : public BuiltinProcessor
{
public:
    ChorusProcessor();
    ~ChorusProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    void applySettings();

    juce::dsp::Chorus<float> chorus;
    int preparedBlockSize = 1;
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* depth = nullptr;
    std::atomic<float>* centreDelay = nullptr;
    std::atomic<float>* feedback = nullptr;
    std::atomic<float>* mix = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusProcessor)
};
