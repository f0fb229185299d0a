/*
 * Scales the first two channels by one factor taken from the gain and invert parameters, so a test
 * can work out the output by hand. The frequency, mode and detector parameters exist in the layout
 * but leave the sound alone.
 */
#pragma once

#include "effects/BuiltinProcessor.h"

// A minimal built-in for framework tests: a geometric and a linear float, a
// choice, a switch and, with the sidechain, the detector choice.
class TestBuiltinProcessor : public BuiltinProcessor
{
public:
    explicit TestBuiltinProcessor (bool sidechain = false)
        : BuiltinProcessor ("test", "Orvan Teste", createLayout (sidechain), sidechain)
    {
    }

    // Static because the constructor calls it for the base class's argument, before this object's
    // own part exists.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout (bool sidechain)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (floatParam ("freq", juce::String::fromUTF8 ("Frequência"), geometricRange (20.0f, 20000.0f), 1000.0f, "Hz"));
        layout.add (floatParam ("gain", "Ganho", { -24.0f, 12.0f }, 0.0f, "dB"));
        layout.add (choiceParam ("mode", "Modo", { "Um", "Dois", juce::String::fromUTF8 ("Três") }, 0));
        layout.add (boolParam ("invert", "Inverter"));

        if (sidechain)
            layout.add (detectorParam());

        return layout;
    }

    void prepareToPlay (double, int) override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // The default of 0 dB gives 1.0, the lowest setting of -24 dB about 0.063.
        auto gain = juce::Decibels::decibelsToGain (params.getRawParameterValue ("gain")->load(), -100.0f);

        if (params.getRawParameterValue ("invert")->load() > 0.5f)
            gain = -gain;

        // Needs a buffer of at least two channels; further ones would stay unscaled.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gain, buffer.getNumSamples());
    }
};
