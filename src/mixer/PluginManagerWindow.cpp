#include "mixer/PluginManagerWindow.h"
#include "engine/PluginHost.h"
#include "ui/Palette.h"

PluginManagerWindow::PluginManagerWindow (PluginHost& host, juce::PropertiesFile* settings)
    : juce::DocumentWindow ("Plugins", Palette::panelBackground, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);

    // The marker is written while scanning; its folder must be there first.
    crashFile().getParentDirectory().createDirectory();

    list = new juce::PluginListComponent (host.formatManager, host.knownList, crashFile(), settings, true);
    list->setSize (720, 480);
    setContentOwned (list, true);
    setResizable (true, false);
    centreWithSize (getWidth(), getHeight());
}

juce::File PluginManagerWindow::crashFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvan")
        .getChildFile ("plugin-scan.crash");
}

void PluginManagerWindow::closeButtonPressed()
{
    setVisible (false);
}
