#pragma once

#include "OrvanJuce.h"

// The parts of a juce::AudioProcessor that the test processors have no use
// for: no editor, one program, no state, no tail, no MIDI. A test processor
// overrides only what it is about.
class TestProcessorBase : public juce::AudioProcessor
{
public:
    explicit TestProcessorBase (const BusesProperties& buses) : juce::AudioProcessor (buses) {}

    using juce::AudioProcessor::processBlock;

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
