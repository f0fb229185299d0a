#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class BigClockWindow;
class EditState;
class FxChainWindow;
class ItemPropertiesWindow;
class ManagerWindow;
class MediaExplorerWindow;
class PianoRollWindow;
class PluginManagerWindow;
class ScriptHost;
class ScriptWindow;
class Session;

// The tool and editor windows of the main window: effect chains, piano
// rolls, item properties, the plug-in manager, the track and marker
// managers, the media explorer, the scripts, the big clock, the action list
// and the key-mapping editor. It is the one place that closes a window once
// its project or its node is gone. Message thread only.
class ToolWindows : private juce::ValueTree::Listener,
                    private juce::AsyncUpdater
{
public:
    // The dialogs centre around the owner; the action list and the key
    // editor work on the command manager's commands and keys; the plug-in
    // manager and the media explorer keep their choices in the user
    // settings; showMessage reports the media explorer's errors.
    ToolWindows (Session& session, EditState& editState, juce::ApplicationCommandManager& commandManager,
                 juce::ApplicationProperties& settings, ScriptHost& scriptHost, juce::Component& owner,
                 std::function<void (const juce::String&)> showMessage);
    ~ToolWindows() override;

    // The project the editor windows edit. A window that edits a track, an
    // item or an effect edits only the project it was opened on, and only
    // while its node lies in it: each closes when another project is
    // followed, and when its node has left the project once the change that
    // removed it is over (a move between tracks takes an item out and puts
    // it back). Nothing when the project is the one followed already.
    void followProject (juce::ValueTree project);

    // Windows that edit a part of the shown project; they all go when
    // another project is followed.
    void addTreeBoundWindow (std::unique_ptr<juce::Component> window);
    int getNumTreeBoundWindows() const      { return treeBoundWindows.size(); }

    // The piano roll of a MIDI item: one window per item id, made anew when
    // the id now names another tree, then shown and brought to the front.
    // Nothing for other items.
    void showPianoRoll (juce::ValueTree item);
    // The window kept for that item id, or null.
    PianoRollWindow* getPianoRollWindow (const juce::String& itemId) const;

    // The effect chain of a TRACK or of the MASTER node: one window per track
    // id ("master" for the master), made anew when the key now names another
    // tree, then shown and brought to the front. Nothing for other nodes.
    void showFxChain (juce::ValueTree track);
    // The window kept under that key, or null.
    FxChainWindow* getFxChainWindow (const juce::String& key) const;

    // The plug-in manager, made on first use and shown again afterwards;
    // nothing without a plug-in host.
    void showPluginManager();
    PluginManagerWindow* getPluginManagerWindow() const  { return pluginManager.get(); }

    // The properties dialog of one item, a new one on every call; it goes
    // when closed. Nothing for other nodes.
    void showItemProperties (juce::ValueTree item);
    // The properties dialogs open now, oldest first.
    juce::Array<ItemPropertiesWindow*> getItemPropertiesWindows() const;

    // The action list, a dialog "Ações" of which one is open at a time and
    // that goes when closed; the chosen command runs once it is gone.
    void showActionList();
    juce::DialogWindow* getActionListDialog() const      { return actionListDialog.getComponent(); }

    // The key-mapping editor "Atalhos de teclado" on the command manager's
    // keys, one dialog at a time that goes when closed.
    void showKeyMappings();
    juce::DialogWindow* getKeyMappingsDialog() const     { return keyMappingsDialog.getComponent(); }

    // The manager on its page (0 markers and regions, 1 tracks), the media
    // explorer, the "Scripts" window and the big clock: each made on first
    // use, then shown and brought to the front.
    void showManager (int page);
    ManagerWindow* getManagerWindow() const             { return managerWindow.get(); }
    void showMediaExplorer();
    MediaExplorerWindow* getMediaExplorerWindow() const { return mediaExplorerWindow.get(); }
    void showScriptWindow();
    ScriptWindow* getScriptWindow() const               { return scriptWindow.get(); }
    void showBigClock();
    BigClockWindow* getBigClockWindow() const           { return bigClock.get(); }

    // A non-modal dialog around the owner that owns the content and goes
    // when closed.
    juce::DialogWindow* launchPanelDialog (juce::Component* content, const juce::String& title,
                                           bool resizable = false);

    // Closes every window while the session, the edit state and the script
    // host they read still exist; the destructor does it too.
    void closeAll();

private:
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void handleAsyncUpdate() override;

    void closeWindowsWhere (const std::function<bool (const juce::ValueTree& node)>& gone);
    // Hidden now and deleted from the message loop: the change that closes a
    // window may come from one of its own keys or clicks.
    void retireWindow (std::unique_ptr<juce::Component> window);

    Session& session;
    EditState& editState;
    juce::ApplicationCommandManager& commandManager;
    juce::ApplicationProperties& settings;
    ScriptHost& scriptHost;
    juce::Component& owner;
    std::function<void (const juce::String&)> showMessage;

    juce::ValueTree project;
    juce::OwnedArray<juce::Component> treeBoundWindows;
    std::map<juce::String, std::unique_ptr<PianoRollWindow>> pianoRollWindows;
    std::map<juce::String, std::unique_ptr<FxChainWindow>> fxChainWindows;
    std::vector<juce::Component::SafePointer<ItemPropertiesWindow>> itemPropertiesWindows;
    std::vector<std::unique_ptr<juce::Component>> retiredWindows;
    std::unique_ptr<PluginManagerWindow> pluginManager;
    std::unique_ptr<ScriptWindow> scriptWindow;
    std::unique_ptr<ManagerWindow> managerWindow;
    std::unique_ptr<MediaExplorerWindow> mediaExplorerWindow;
    std::unique_ptr<BigClockWindow> bigClock;
    juce::Component::SafePointer<juce::DialogWindow> actionListDialog;
    juce::Component::SafePointer<juce::DialogWindow> keyMappingsDialog;
    // The retired windows are deleted from the message loop while this
    // still exists.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ToolWindows)
};
