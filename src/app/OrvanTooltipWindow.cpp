#include "app/OrvanTooltipWindow.h"

#include "ui/MenuHelp.h"

OrvanTooltipWindow::OrvanTooltipWindow() : juce::TooltipWindow (nullptr, 650)
{
}

juce::String OrvanTooltipWindow::getTipFor (juce::Component& component)
{
    // An open menu has the help bubble for its entries; a tooltip left over
    // from the control that opened it would cover the menu.
    if (! MenuHelp::openMenuBounds().isEmpty())
        return {};
    return MenuHelp::withHelp (juce::TooltipWindow::getTipFor (component));
}
