#pragma once

#include "OrvanJuce.h"

// The program's one tooltip window: every tooltip that names a command or
// control gets that command's help as a second line. No tooltip shows while
// a menu is open, and one that shows goes when a menu opens.
class OrvanTooltipWindow : public juce::TooltipWindow
{
public:
    OrvanTooltipWindow();
    juce::String getTipFor (juce::Component& component) override;
};
