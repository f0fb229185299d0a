#pragma once

#include "OrvanJuce.h"

// The program's one tooltip window: every tooltip that names a command or
// control gets that command's help as a second line.
class OrvanTooltipWindow : public juce::TooltipWindow
{
public:
    OrvanTooltipWindow();
    juce::String getTipFor (juce::Component& component) override;
};
