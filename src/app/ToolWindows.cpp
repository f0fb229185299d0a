/*
 * Opens the tool windows around the main window and closes those whose item or track leaves the
 * project. Piano rolls and effect chains are kept by id, one window per key; most other windows
 * are created on first use and then brought to the front again. Item properties windows and the
 * two dialogs are held through pointers that become null when the window is deleted. followProject
 * names the tree to watch: a removal there triggers an asynchronous check, which sweeps out
 * windows on detached nodes, and closeAll tears everything down.
 */
#include "app/ToolWindows.h"

#include "app/BigClockWindow.h"
#include "mixer/FxChainWindow.h"
#include "editors/ItemPropertiesWindow.h"
#include "editors/PianoRollWindow.h"
#include "mixer/PluginManagerWindow.h"
#include "model/Identifiers.h"
#include "model/Session.h"
#include "script/ScriptWindow.h"
#include "tools/ActionList.h"
#include "tools/ManagerWindow.h"
#include "tools/MediaExplorerWindow.h"
#include "ui/KeyMappingEditor.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

ToolWindows::ToolWindows (Session& s, EditState& e, juce::ApplicationCommandManager& commands,
                          juce::ApplicationProperties& appSettings, ScriptHost& scripts, juce::Component& o,
                          std::function<void (const juce::String&)> message)
    : session (s), editState (e), commandManager (commands), settings (appSettings), scriptHost (scripts), owner (o),
      showMessage (std::move (message))
{
}

ToolWindows::~ToolWindows()
{
    closeAll();
}

// Listening and the pending check stop first, so that nothing calls back into the window lists
// while they are being emptied.
void ToolWindows::closeAll()
{
    project.removeListener (this);
    cancelPendingUpdate();
    scriptWindow.reset();
    treeBoundWindows.clear();
    pianoRollWindows.clear();
    fxChainWindows.clear();
    // Deleting a window only turns its entry null; the list keeps its size, so the loop stays
    // valid. The entries go afterwards.
    for (auto& window : itemPropertiesWindows)
        delete window.getComponent();
    itemPropertiesWindows.clear();
    retiredWindows.clear();
    pluginManager.reset();
    bigClock.reset();
    // Deleting null does nothing, so a dialog that isn't open needs no check.
    delete actionListDialog.getComponent();
    delete keyMappingsDialog.getComponent();
    mediaExplorerWindow.reset();
    managerWindow.reset();
}

//==============================================================================
void ToolWindows::followProject (juce::ValueTree newProject)
{
    // ValueTree compares by node, not by content: following the same project again keeps its
    // windows open, while an equal copy counts as another project.
    if (newProject == project)
        return;

    treeBoundWindows.clear();
    closeWindowsWhere ([] (const juce::ValueTree&) { return true; });
    // JUCE keeps listeners on the ValueTree object, not on the shared node. The listener therefore
    // comes off before the assignment and goes back on the member, which has to live as long as
    // the listening.
    project.removeListener (this);
    project = newProject;
    project.addListener (this);
}

// Only schedules the check. Several removals in one edit lead to a single sweep, and a node that
// is taken out and put back before the sweep runs, as in a move, keeps its window.
void ToolWindows::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    triggerAsyncUpdate();
}

void ToolWindows::handleAsyncUpdate()
{
    // Looks at where each node is now instead of which one was removed, so an item whose whole
    // track was removed is found as well.
    closeWindowsWhere ([this] (const juce::ValueTree& node) { return ! node.isAChildOf (project); });
}

// Closes the windows for whose node gone returns true. followProject passes a test that is true
// for every node, handleAsyncUpdate one for nodes outside the project.
void ToolWindows::closeWindowsWhere (const std::function<bool (const juce::ValueTree&)>& gone)
{
    const auto sweep = [this, &gone] (auto& windows, auto nodeOf)
    {
        for (auto it = windows.begin(); it != windows.end();)
        {
            // Empty entries are dropped too; retireWindow ignores the null pointer they hand over.
            if (it->second == nullptr || gone (nodeOf (*it->second)))
            {
                retireWindow (std::move (it->second));
                // erase returns the next entry, so the iterator moves on by itself only when the
                // window stays.
                it = windows.erase (it);
            }
            else
            {
                ++it;
            }
        }
    };
    sweep (pianoRollWindows, [] (const PianoRollWindow& w) { return w.getItem(); });
    sweep (fxChainWindows, [] (const FxChainWindow& w) { return w.getTrack(); });

    for (auto& window : itemPropertiesWindows)
        if (window != nullptr && gone (window->getItem()))
            window->closeButtonPressed();
    // Drops the entries whose windows no longer exist, including those closed by the user earlier.
    std::erase_if (itemPropertiesWindows, [] (const auto& window) { return window == nullptr; });
}

// Hides the window at once but deletes it from a later message, because the removal may have been
// started by the window's own code, which is still running.
void ToolWindows::retireWindow (std::unique_ptr<juce::Component> window)
{
    if (window == nullptr)
        return;

    window->setVisible (false);
    retiredWindows.push_back (std::move (window));
    // With more than one window waiting, a callback is already on its way and will delete them
    // all.
    if (retiredWindows.size() > 1)
        return;

    // The callback may be delivered after this object is destroyed. The weak pointer has expired
    // by then, so the captured this is not used.
    std::weak_ptr<bool> stillAlive = alive;
    juce::MessageManager::callAsync ([this, stillAlive]
    {
        if (! stillAlive.expired())
            retiredWindows.clear();
    });
}

// Takes ownership. These windows close when the project changes or on closeAll, not when a single
// node is removed.
void ToolWindows::addTreeBoundWindow (std::unique_ptr<juce::Component> window)
{
    treeBoundWindows.add (window.release());
}

//==============================================================================
void ToolWindows::showPianoRoll (juce::ValueTree item)
{
    // Items of another kind have no notes to edit, so the call does nothing.
    if (! item.isValid() || item[IDs::kind].toString() != "midi")
        return;

    const auto key = item[IDs::id].toString();
    // Creates an empty entry for a new key, which the code below fills before returning.
    auto& window = pianoRollWindows[key];

    // An undo may have put back another tree under the same id: a window on
    // the old tree would edit notes nobody plays.
    if (window == nullptr || window->getItem() != item)
        window = std::make_unique<PianoRollWindow> (session, item);

    window->setVisible (true);
    window->toFront (true);
}

// Returns null when no window is kept for the id; the pointer is valid only until the window is
// closed or replaced.
PianoRollWindow* ToolWindows::getPianoRollWindow (const juce::String& itemId) const
{
    const auto found = pianoRollWindows.find (itemId);
    return found != pianoRollWindows.end() ? found->second.get() : nullptr;
}

void ToolWindows::showFxChain (juce::ValueTree track)
{
    if (! track.hasType (IDs::TRACK) && ! track.hasType (IDs::MASTER))
        return;

    // The master uses the fixed key "master" instead of an id, and getFxChainWindow expects the
    // same key.
    const auto key = track.hasType (IDs::MASTER) ? juce::String ("master") : track[IDs::id].toString();
    auto& window = fxChainWindows[key];

    // An undo may have put back another tree under the same id: a window on
    // the old tree would edit a chain nobody plays.
    if (window == nullptr || window->getTrack() != track)
        window = std::make_unique<FxChainWindow> (session, track, [this] { showPluginManager(); });

    window->setVisible (true);
    window->toFront (true);
}

FxChainWindow* ToolWindows::getFxChainWindow (const juce::String& key) const
{
    const auto found = fxChainWindows.find (key);
    return found != fxChainWindows.end() ? found->second.get() : nullptr;
}

void ToolWindows::showPluginManager()
{
    auto* host = session.getPluginHost();
    // Without a plug-in host there is nothing to manage, so no window opens.
    if (host == nullptr)
        return;

    if (pluginManager == nullptr)
        pluginManager = std::make_unique<PluginManagerWindow> (*host, settings.getUserSettings());

    pluginManager->setVisible (true);
    pluginManager->toFront (true);
}

void ToolWindows::showItemProperties (juce::ValueTree item)
{
    if (! item.hasType (IDs::ITEM))
        return;

    // Closed windows leave null entries behind; they are cleared here so the list doesn't grow
    // with each opening.
    std::erase_if (itemPropertiesWindows, [] (const auto& window) { return window == nullptr; });

    // Not modal: the project goes on playing and being edited while it is
    // open, and it follows every change of the item.
    auto* window = new ItemPropertiesWindow (session, item);
    window->centreAroundComponent (&owner, window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->toFront (true);
    // The entry tracks the window without owning it, which is why closeAll has to delete the
    // window explicitly.
    itemPropertiesWindows.emplace_back (window);
}

// A snapshot of the windows open now. Its plain pointers don't become null, so it shouldn't be
// kept across a closing.
juce::Array<ItemPropertiesWindow*> ToolWindows::getItemPropertiesWindows() const
{
    juce::Array<ItemPropertiesWindow*> open;
    for (const auto& window : itemPropertiesWindows)
        if (window != nullptr)
            open.add (window.getComponent());
    return open;
}

//==============================================================================
void ToolWindows::showActionList()
{
    if (auto* open = actionListDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* list = new ActionList (commandManager);
    list->onEditShortcuts = [this] { showKeyMappings(); };

    // The dialog takes ownership of the list, which must not be deleted here.
    actionListDialog = launchPanelDialog (list, utf8 ("Ações"), true);

    // The chosen command is invoked asynchronously, so it runs once the
    // dialog is gone and can open windows and dialogs of its own.
    list->onBeforeRun = [this]
    {
        // Looked up when the command is chosen, since the dialog may have been dismissed by then.
        if (auto* dialog = actionListDialog.getComponent())
            dialog->exitModalState (0);
    };
}

// The window is built once, but the page is set on every call, so a window that is already open
// switches to the requested page.
void ToolWindows::showManager (int page)
{
    if (managerWindow == nullptr)
        managerWindow = std::make_unique<ManagerWindow> (session, editState);
    managerWindow->getManager().showPage (page);
    managerWindow->setVisible (true);
    managerWindow->toFront (true);
}

void ToolWindows::showMediaExplorer()
{
    if (mediaExplorerWindow == nullptr)
    {
        mediaExplorerWindow = std::make_unique<MediaExplorerWindow> (session, editState, settings.getUserSettings());
        // Set only when the window is created; it captures this, and closeAll destroys the window
        // before this object goes.
        mediaExplorerWindow->getExplorer().onError = [this] (const juce::String& text) { showMessage (text); };
    }
    mediaExplorerWindow->setVisible (true);
    mediaExplorerWindow->toFront (true);
}

void ToolWindows::showKeyMappings()
{
    if (auto* open = keyMappingsDialog.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* editor = new KeyMappingEditor (*commandManager.getKeyMappings(), true);
    editor->setColours (Palette::controlBackground, Palette::text);
    // The dialog takes its size from the content, so the size must be set before the launch.
    editor->setSize (640, 560);

    keyMappingsDialog = launchPanelDialog (editor, "Atalhos de teclado", true);
}

void ToolWindows::showScriptWindow()
{
    if (scriptWindow == nullptr)
        scriptWindow = std::make_unique<ScriptWindow> (scriptHost);

    scriptWindow->setVisible (true);
    scriptWindow->toFront (true);
}

// The clock keeps the session and edit state it was created with; later calls only show it again.
void ToolWindows::showBigClock()
{
    if (bigClock == nullptr)
        bigClock = std::make_unique<BigClockWindow> (session, editState);
    bigClock->setVisible (true);
    bigClock->toFront (true);
}

// Takes ownership of content and returns at once with the dialog open. JUCE deletes a dialog
// launched this way when it is dismissed, so callers keep the result in a pointer that becomes
// null and test it before use.
juce::DialogWindow* ToolWindows::launchPanelDialog (juce::Component* content, const juce::String& title,
                                                     bool resizable)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::panelBackground;
    options.componentToCentreAround = &owner;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    return options.launchAsync();
}
