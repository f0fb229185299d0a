#include "app/OrvanTooltipWindow.h"

#include "ui/MenuHelp.h"

OrvanTooltipWindow::OrvanTooltipWindow() : juce::TooltipWindow (nullptr, 650)
{
}

juce::String OrvanTooltipWindow::getTipFor (juce::Component& component)
{
    return MenuHelp::withHelp (juce::TooltipWindow::getTipFor (component));
}
