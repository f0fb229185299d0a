/*
 * Keeps several projects open as tabs while only one is live. The live project sits in the
 * session's own members, and its entry in tabs is a copy that syncActiveTab brings up to date
 * before it is read or moved. A switch parks the outgoing tab, handing its undo manager and
 * references to decoded media to its entry, then activates the other, which takes its own undo
 * manager back and rebuilds states, effects and graph through applyState.
 */
#include "model/Session.h"

#include "model/ProjectFile.h"
#include "model/ProjectTree.h"

namespace
{
constexpr int maxTabs = 4;

template <typename Visit>
void forEachNode (const juce::ValueTree& node, Visit&& visit)
{
    visit (node);

    for (const auto& child : node)
        forEachNode (child, visit);
}
} // namespace

//==============================================================================
void Session::applyState (juce::ValueTree tree, bool keepUndo)
{
    // The listener leaves the old tree first, because a parked tab still holds that tree and the
    // session must hear only the active one.
    project.removeListener (this);
    project = tree;
    project.addListener (this);
    noteMedia (project, false);

    if (! keepUndo)
        undoManager->clearUndoHistory();

    // Graphs still playing keep their own references to these objects.
    trackStates.clear();
    sendStates.clear();
    fxInstances.clear();
    clipCache.clear();
    trackClips.clear();

    syncStates (project);
    createFxInstances (project);

    // Cleared for every caller, so activateTab has to restore a tab's own flag after this returns.
    dirty = false;

    handOverGraph();
    mediaCache.purgeUnused();
    installs.sendSynchronousChangeMessage();
    changes.sendChangeMessage();
}

void Session::newProject()
{
    projectFile = juce::File();
    projectName = {};
    applyState (createEmptyProject(), false);
}

bool Session::openProject (const juce::File& file, juce::String& error)
{
    auto tree = loadProjectFile (file, error);

    if (! tree.isValid())
        return false;

    projectFile = file;
    projectName = {};
    applyState (tree, false);
    return true;
}

bool Session::openAsUntitled (const juce::File& file, juce::String& error)
{
    auto tree = loadProjectFile (file, error);

    if (! tree.isValid())
        return false;

    renewIds (tree);

    // The display name stays: a template opened into a named tab keeps its name.
    projectFile = juce::File();
    applyState (tree, false);
    return true;
}

//==============================================================================
void Session::syncActiveTab()
{
    auto& tab = tabs[(size_t) activeTab];
    tab.tree = project;
    tab.file = projectFile;
    tab.dirty = dirty;
    tab.name = projectName;
}

void Session::parkActiveTab()
{
    flushFxStates();
    syncActiveTab();

    auto& tab = tabs[(size_t) activeTab];
    tab.keptMedia.clear();

    // What the graph plays (processed copies included), then every file the
    // tree names that is cached now (takes, frozen items): all of it stays
    // decoded while the tab waits.
    if (auto graph = buildGraph())
        for (const auto& track : graph->tracks)
            for (const auto& clip : track.clips)
                if (clip.source != nullptr)
                    tab.keptMedia.push_back (clip.source);

    forEachNode (project, [&] (const juce::ValueTree& node)
    {
        const auto path = node.getProperty (IDs::file).toString();

        if (path.isNotEmpty())
            if (auto source = mediaCache.find (path))
                tab.keptMedia.push_back (std::move (source));
    });

    tab.undoManager = std::move (undoManager);
    // The session gets a fresh manager at once, so it is not left with a moved-from pointer until
    // activateTab replaces it.
    undoManager = makeUndoManager();
}

void Session::activateTab (int index)
{
    activeTab = index;
    auto& tab = tabs[(size_t) index];

    undoManager = tab.undoManager != nullptr ? std::move (tab.undoManager) : makeUndoManager();

    projectFile = tab.file;
    projectName = tab.name;
    const auto wasDirty = tab.dirty;

    applyState (tab.tree.isValid() ? tab.tree : createEmptyProject(), true);

    // Released only now: applyState has handed over the new graph and purged the cache, and until
    // then these references kept the tab's media decoded.
    tab.keptMedia.clear();

    dirty = wasDirty;
    syncActiveTab();
    changes.sendChangeMessage();
}

int Session::addTab (juce::ValueTree tree, const juce::String& name)
{
    if ((int) tabs.size() >= maxTabs)
        return -1;

    if (engine != nullptr)
        engine->stop();

    parkActiveTab();

    ProjectTab tab;
    // A tree passed in has no file set for its tab, so the tab starts dirty; an empty project
    // starts unmodified.
    tab.dirty = tree.isValid();
    tab.tree = tree.isValid() ? tree : createEmptyProject();
    tab.name = name;
    tabs.push_back (std::move (tab));

    const auto index = (int) tabs.size() - 1;
    activateTab (index);
    return index;
}

bool Session::switchToTab (int index)
{
    if (index < 0 || index >= (int) tabs.size())
        return false;

    if (index == activeTab)
        return true;

    if (engine != nullptr)
        engine->stop();

    parkActiveTab();
    activateTab (index);
    return true;
}

void Session::closeTab (int index)
{
    if (index < 0 || index >= (int) tabs.size())
        return;

    if (index == activeTab && engine != nullptr)
        engine->stop();

    if (tabs.size() > 1)
    {
        if (index == activeTab)
        {
            parkActiveTab();
            // The neighbour takes over before the erase: the right one, or the left one when the
            // last tab closes. With three tabs and 1 active, closing 1 activates 2, and after the
            // erase activeTab drops to 1, still the same project.
            activateTab (index < (int) tabs.size() - 1 ? index + 1 : index - 1);
        }

        tabs.erase (tabs.begin() + index);

        if (index < activeTab)
            --activeTab;

        mediaCache.purgeUnused();
        changes.sendChangeMessage();
        return;
    }

    // The only tab is not removed but reset to an empty project with its undo history cleared, so
    // tabs keeps at least one entry.
    tabs.front().viewState.clear();
    projectFile = juce::File();
    projectName = {};
    applyState (createEmptyProject(), false);
    syncActiveTab();
}

void Session::moveTab (int from, int to)
{
    const auto count = (int) tabs.size();

    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;

    // Done while activeTab still matches the order, since it writes to the entry at that index.
    syncActiveTab();

    auto tab = std::move (tabs[(size_t) from]);
    tabs.erase (tabs.begin() + from);
    tabs.insert (tabs.begin() + to, std::move (tab));

    // The target index counts after the removal, and activeTab keeps following the same project:
    // with 1 active, moving 0 to 2 turns A, B, C into B, C, A, and activeTab becomes 0.
    if (from == activeTab)
        activeTab = to;
    else if (from < activeTab && to >= activeTab)
        --activeTab;
    else if (from > activeTab && to <= activeTab)
        ++activeTab;

    changes.sendChangeMessage();
}

//==============================================================================
int Session::clampTabIndex (int index) const
{
    return juce::jlimit (0, (int) tabs.size() - 1, index);
}

int Session::findTabWithFile (const juce::File& file)
{
    // Untitled tabs hold an empty file, so an empty argument would otherwise match the first of
    // them.
    if (file == juce::File())
        return -1;

    syncActiveTab();

    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].file == file)
            return (int) i;

    return -1;
}

// An index out of range yields the nearest tab. The reference points into the vector, so it holds
// only until tabs are added, closed or moved.
ProjectTab& Session::tabAt (int index)
{
    syncActiveTab();
    return tabs[(size_t) clampTabIndex (index)];
}

juce::String Session::getTabName (int index)
{
    const auto& tab = tabAt (index);

    if (tab.file != juce::File())
        return tab.file.getFileNameWithoutExtension();

    if (tab.name.isNotEmpty())
        return tab.name;

    return juce::String::fromUTF8 ("Sem título");
}

void Session::setProjectName (const juce::String& name)
{
    projectName = name;
    changes.sendChangeMessage();
}

bool Session::isTabDirty (int index)
{
    return tabAt (index).dirty;
}

bool Session::isTabBlank (int index)
{
    const auto& tab = tabAt (index);

    if (tab.file != juce::File() || tab.dirty || tab.name.isNotEmpty())
        return false;

    for (const auto& track : getTracks (tab.tree))
        if (track.hasType (IDs::TRACK) && track.getChildWithName (IDs::ITEM).isValid())
            return false;

    return true;
}

juce::NamedValueSet& Session::getTabViewState (int index)
{
    return tabAt (index).viewState;
}
