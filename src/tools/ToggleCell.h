#pragma once

#include "OrvanJuce.h"

// A table cell holding one toggle of 24 x 22 pixels in its middle.
class ToggleCell : public juce::Component
{
public:
    ToggleCell() { addAndMakeVisible (toggle); }

    juce::ToggleButton toggle;

    void resized() override { toggle.setBounds (getLocalBounds().withSizeKeepingCentre (24, 22)); }
};
