#pragma once

#include "effects/BuiltinProcessor.h"
#include "effects/ExtendedEditor.h"

#include <array>
#include <atomic>

// Passes audio through untouched and keeps the latest 8192 mono samples for
// its editor, which looks for the pitch fifteen times a second.
//
// The ring has one writer (the processing thread) and one reader (the
// editor's timer on the message thread). Samples and position are relaxed
// atomics: the writer never waits, and a reader that catches a block half
// written just sees samples of two neighbouring blocks.
class TunerProcessor : public BuiltinProcessor
{
public:
    TunerProcessor();
    ~TunerProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BuiltinProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    // The fundamental of the latest 4096 samples in Hz (YIN), or 0 when there
    // is none: too quiet, or outside roughly 40 … 1500 Hz.
    double detectPitch() const;

    // The reference pitch of A4 in Hz ("a4").
    float getReference() const noexcept;

    static constexpr int ringSize = 8192;

private:
    std::array<std::atomic<float>, ringSize> analysisRing {};
    std::atomic<int> writePos { 0 };
    std::atomic<double> sampleRate { 48000.0 };

    std::atomic<float>* referenceParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerProcessor)
};

//==============================================================================
// Note name, frequency and deviation for a frequency against the reference.
struct TunerReading
{
    juce::String note;  // "A4", "C#3", ...
    juce::String info;  // "441.0 Hz   +3.9 cents"
    double cents = 0.0;
    bool inTune = false;
};

TunerReading makeTunerReading (double frequency, double reference);

//==============================================================================
class TunerEditor : public ExtendedEditor,
                    private juce::Timer
{
public:
    explicit TunerEditor (TunerProcessor& processor);
    ~TunerEditor() override;

    void paint (juce::Graphics& g) override;

    // One tick of the 15 Hz display timer; public so a test can step it.
    void timerCallback() override;

    double getDisplayedFrequency() const noexcept { return frequency; }

private:
    TunerProcessor& tuner;
    double frequency = 0.0;
    int missCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerEditor)
};
