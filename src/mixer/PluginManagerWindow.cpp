/*
 * Puts JUCE's plug-in list into a window, wired to the host's own format manager and known list.
 * The constructor prepares the scan marker's folder, builds the list and hands it to the window;
 * from then on the options button opens a menu built and translated afresh on each click.
 */
#include "mixer/PluginManagerWindow.h"
#include "engine/PluginHost.h"
#include "ui/Palette.h"
#include "ui/Questions.h"

PluginManagerWindow::PluginManagerWindow (PluginHost& host, juce::PropertiesFile* settings)
    : juce::DocumentWindow ("Plugins", Palette::panelBackground, juce::DocumentWindow::closeButton, true)
{
    setUsingNativeTitleBar (true);

    // The marker is written while scanning; its folder must be there first.
    crashFile().getParentDirectory().createDirectory();

    list = new juce::PluginListComponent (host.formatManager, host.knownList, crashFile(), settings, true);
    list->setOptionsButtonText (TRANS ("Options..."));
    list->getOptionsButton().onClick = [this]
    {
        Questions::current().showMenu (optionsMenu(), juce::PopupMenu::Options()
                                                          .withDeletionCheck (*list)
                                                          .withTargetComponent (list->getOptionsButton()));
    };
    list->setSize (720, 480);
    // The window takes ownership here and fits itself to the list's 720 by 480 pixels, so that
    // size must be set first.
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

juce::PopupMenu PluginManagerWindow::optionsMenu()
{
    auto menu = list->createOptionsMenu();

    // The true makes the iterator enter submenus, so nested entries are translated as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();
        item.text = TRANS (item.text);
    }

    return menu;
}
