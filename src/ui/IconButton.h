#pragma once

#include "ui/Icons.h"

namespace Icons
{
// A button that shows one picture with a tooltip, in the flat toolbar style
// or as a round transport button, in both looks of the program. A click
// never flips the toggle state by itself: the owner sets it from the model
// (without notification). It never takes the keyboard focus. Message thread.
class IconButton : public juce::Button   // juce::Button is a SettableTooltipClient already
{
public:
    // The tooltip is also the button's name.
    IconButton (Id icon, const juce::String& tooltip, bool toggle);

    // Set by the owner right after construction.
    Id icon;
    bool toggle;                                        // shows an on state while toggled on
    juce::Colour onColour { juce::Colours::transparentBlack };   // transparent: Palette::accent
    bool circular = false;                              // round transport button
    juce::Colour baseColour { juce::Colours::transparentBlack }; // classic round base; transparent: 0xff2b2b2b
    bool primary = false;                               // the big accent main button (themed look)
    bool dimRecordWhenOff = false;                      // a faded red dot while off (themed look)

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void paintFlat (juce::Graphics& g, bool highlighted, bool down);
    void paintCircular (juce::Graphics& g, bool highlighted, bool down);

    JUCE_DECLARE_NON_COPYABLE (IconButton)
};
} // namespace Icons
