#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <memory>

// The program's one registry of hosted plug-ins: the VST3 format and the list
// of plug-ins the user has scanned. Only plug-ins on that list are ever
// loaded; a project names a plug-in, it never decides which file is loaded.
class PluginHost
{
public:
    PluginHost();

    // Replaces the known list from its saved XML text; text that does not
    // parse leaves the list as it is.
    void loadKnownPlugins (const juce::String& text);

    // The known list as XML text (with its header line); empty when none.
    juce::String saveKnownPlugins() const;

    // Turns the description text kept in a project into the known list's
    // entry with the same identifier. False, with the result untouched, when
    // the text is no plug-in description or the plug-in is not on the list.
    bool describe (const juce::String& descriptionText, juce::PluginDescription& result) const;

    // A new instance of a plug-in on the known list (the list's own entry is
    // loaded); null with the error text otherwise.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& description,
                                                               double sampleRate, int blockSize,
                                                               juce::String& error);

    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownList;

    // Called when a scan through the known list ends (the plug-in manager's,
    // finished or cancelled, or a drop of plug-in files on it), on the thread
    // that ran it: the message thread for the manager's scans. Unset: nothing.
    std::function<void()> onScanFinished;

private:
    JUCE_DECLARE_NON_COPYABLE (PluginHost)
};
