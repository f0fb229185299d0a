#pragma once

#include "OrvanJuce.h"

class Session;

// The mixer's volume sliders in dB: -60..+12 in steps of 0.1 with -12 dB at
// mid-travel, 0 dB on double-click, the value popup while dragging and
// hovering. Every value change writes the gain (0 at or below -60 dB) to the
// node's property through the undo manager, in the named steps of
// SliderSteps. Message thread.
namespace VolumeSlider
{
void setUp (juce::Slider& slider, Session& session, const juce::String& transactionName,
            std::function<juce::ValueTree()> node, const juce::Identifier& property);

// The slider position for a stored gain: 20·log10(gain), at least -60.
double gainToSliderDb (double gain);
// The gain a slider position stands for.
double sliderDbToGain (double dB);
} // namespace VolumeSlider
