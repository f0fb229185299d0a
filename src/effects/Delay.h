#pragma once

#include "effects/BuiltinProcessor.h"

#include <atomic>

// Stereo echo: a fractional delay line per channel, feedback through a one-pole
// low-pass ("tone"), optional ping-pong and a dry/wet mix. Parameters: time,
// feedback, tone, pingpong, mix.
class DelayProcessor : public BuiltinProcessor
{
public:
    DelayProcessor();
    ~DelayProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Line length in samples: holds the longest delay (2 s) with room to spare.
    static int lineLengthFor (double sampleRate);

    // The delay applied for a "time" in ms: at least one sample, at most L - 2.
    static float delayInSamples (float timeMs, double sampleRate);

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;

private:
    juce::AudioBuffer<float> delayBuffer;
    int writePos = 0;
    double sampleRate = 48000.0;
    float toneL = 0.0f;
    float toneR = 0.0f;

    std::atomic<float>* time = nullptr;
    std::atomic<float>* feedback = nullptr;
    std::atomic<float>* tone = nullptr;
    std::atomic<float>* pingPong = nullptr;
    std::atomic<float>* mix = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayProcessor)
};
