#pragma once

#include "OrvanJuce.h"

// The small flat text (and icon) button of track panels, shared by the track
// headers and the mixer's channel strips. A click never flips its toggle
// state: the owner sets it from the model without notification. It never
// takes the keyboard focus. Message thread.
class TcpButton : public juce::Button   // juce::Button is a SettableTooltipClient already
{
public:
    TcpButton (const juce::String& text, juce::Colour textColour, juce::Colour onColour);

    juce::Colour textColour;   // text while off (classic look)
    juce::Colour onColour;     // fill while toggled on
    int icon = 0;              // an Icons::Id drawn before the text, or alone without text; 0 none
    bool lightStyle = false;   // light background while off (classic look)

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE (TcpButton)
};
