#pragma once

#include "OrvanJuce.h"
#include "engine/MediaSource.h"

#include <memory>
#include <vector>

// One open project of the tab strip. While its tab is active the session's own
// members hold the truth and this record is refreshed on demand; while it is
// parked the record holds everything the project needs to come back.
struct ProjectTab
{
    ProjectTab() = default;
    ProjectTab (ProjectTab&&) noexcept = default;
    ProjectTab& operator= (ProjectTab&&) noexcept = default;

    juce::ValueTree tree;
    juce::File file;                                    // juce::File() when untitled
    juce::String name;                                  // shown when there is no file
    bool dirty = false;
    std::unique_ptr<juce::UndoManager> undoManager;     // only while parked
    // Held while parked so that the media cache does not drop what the tab plays.
    std::vector<std::shared_ptr<const MediaSource>> keptMedia;
    // Values the main window parks and restores; the session never reads them.
    juce::NamedValueSet viewState;

private:
    JUCE_DECLARE_NON_COPYABLE (ProjectTab)
};
