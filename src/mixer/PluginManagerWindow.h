#pragma once

#include "OrvanJuce.h"

class PluginHost;

// The window where the user scans for VST3 plug-ins and manages the list of
// known ones. It works on the host's own format manager and list, so the
// effect-chain add menu sees a scan at once. Closing only hides it.
class PluginManagerWindow : public juce::DocumentWindow
{
public:
    // settings: where the list component keeps its scan preferences; may be null.
    PluginManagerWindow (PluginHost& host, juce::PropertiesFile* settings);

    // The marker naming the plug-in being scanned, so one whose scan brought
    // the program down is left out of the next scan:
    // "Orvan/plugin-scan.crash" in the user's application-data folder.
    static juce::File crashFile();

    juce::PluginListComponent& getList() noexcept  { return *list; }

    // The list's options menu, every text through the program's translation:
    // JUCE writes the button and some of its entries without it.
    juce::PopupMenu optionsMenu();

    void closeButtonPressed() override;

private:
    juce::PluginListComponent* list = nullptr;   // owned by the window

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerWindow)
};
