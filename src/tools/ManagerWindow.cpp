/*
 * Hosts the manager component as owned content and takes the window's size from it before
 * centring, so the component must have its size by then; mobile mode goes full screen instead.
 */
#include "tools/ManagerWindow.h"

#include "ui/Palette.h"

ManagerWindow::ManagerWindow (Session& session, EditState& edit)
    : juce::DocumentWindow ("Gerenciador", Palette::panelBackground, juce::DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    manager = new ManagerComponent (session, edit);
    setContentOwned (manager, true);
    setResizable (true, true);
    setResizeLimits (420, 300, 4000, 4000);
    if (mobileMode)
        setFullScreen (true);
    else
        centreWithSize (getWidth(), getHeight());
}

void ManagerWindow::closeButtonPressed()
{
    setVisible (false);
}
