#pragma once

#include "OrvanJuce.h"
#include "app/MainLayout.h"
#include "app/ProjectTabs.h"
#include "arrange/ArrangeView.h"
#include "ui/AutomationRecorder.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/ItemCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/RandomColours.h"
#include "ui/commands/TrackCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/EditState.h"
#include "ui/EngineTransport.h"
#include "arrange/TransportBar.h"
#include "mixer/MixerPanel.h"
#include "engine/RenderJob.h"
#include "platform/ProcessLauncher.h"
#include "mixer/FxChainWindow.h"
#include "editors/ItemPropertiesWindow.h"
#include "editors/PianoRollWindow.h"
#include "mixer/PluginManagerWindow.h"
#include "ui/ItemClipboard.h"
#include "ui/commands/RecentCommands.h"
#include "ui/commands/TimeSelectionCommands.h"
#include "ui/commands/TransportCommands.h"
#include "remote/OscControl.h"
#include "script/ScriptHost.h"
#include "script/ScriptWindow.h"
#include "tools/ManagerWindow.h"
#include "tools/MediaExplorerWindow.h"

#include <map>

class AudioEngine;
class BigClockWindow;
class Session;

// The content of the main window and the hub of the user interface: it owns
// the project tab strip and the EditState every view shares, lays out the
// window, is the program's one command target and the main window's menu
// bar model, and keeps the window title and the engine's loop in step with
// the Session and the EditState. Message thread only.
class MainComponent : public juce::Component,
                      public juce::ApplicationCommandTarget,
                      public juce::MenuBarModel,
                      private juce::ChangeListener
{
public:
    // The settings are the application's; their user settings are the
    // settings file. The component takes 1400 x 860 pixels.
    MainComponent (Session& session, juce::ApplicationCommandManager& commandManager,
                   juce::ApplicationProperties& settings);
    ~MainComponent() override;

    // Set by the main window: receives every new window title.
    std::function<void (const juce::String&)> onTitleChanged;
    // Set by the application for the "check for updates" menu item; unset: nothing.
    std::function<void()> onCheckForUpdates;

    Session& getSession()                   { return session; }
    EditState& getEditState()               { return editState; }
    ProjectTabs& getProjectTabs()           { return projectTabs; }
    // The engine the Session plays through, or null (tests, no engine).
    AudioEngine* getEngine() const;

    // Where the transport bar, the arrange page and the mixer go; empty while
    // hidden.
    juce::Rectangle<int> getTransportArea() const     { return transportArea; }
    TransportBar& getTransportBar()                   { return *transportBar; }
    juce::Rectangle<int> getArrangeArea() const       { return arrangeSlot.getBounds(); }
    MixerPanel& getMixerPanel()                       { return *mixerPanel; }
    juce::Rectangle<int> getMixerArea() const         { return mixerVisibleNow ? mixerSlot.getBounds() : juce::Rectangle<int>(); }
    TimelineCanvas& getTimeline()                     { return *timeline; }
    juce::Rectangle<int> getResizerBarArea() const    { return resizerBar.isVisible() ? resizerBar.getBounds() : juce::Rectangle<int>(); }

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Theme and accent for the whole program: palette, JUCE's colours, the
    // settings "theme" and "accent", every top-level window repainted.
    void applyTheme (const juce::String& themeName, juce::Colour accent);

    // The window title: the active tab's name, " *" while modified, " - Orvan".
    void updateTitle();

    // Shows the whole active project in the timeline's width.
    void zoomToFit();
    // Moves the edit cursor and the play position to t (seconds, not
    // clamped) and scrolls the view when t is off screen, to a tenth of the
    // width from the left edge.
    void setCursorAndReveal (double t);
    // Fills the view with the range a..b and a margin of 2 % of its length
    // on each side; nothing when a >= b.
    void zoomToRange (double a, double b);

    // An asynchronous warning box titled "Orvan".
    void showMessage (const juce::String& text);

    // Stops playback, or a recording (committing its takes), before anything
    // replaces or moves the playing project; the play position returns to
    // the edit cursor.
    void stopTransport();
    void togglePlayback()                   { transportCommands.togglePlayback(); }
    void toggleRecord()                     { transportCommands.toggleRecord(); }
    void applyMetronome()                   { transportCommands.applyMetronome(); }

    // The command bodies, for the menus, the timeline and the extra commands.
    EditCommands& getEditCommands()                     { return editCommands; }
    TimeSelectionCommands& getTimeSelectionCommands()   { return timeSelectionCommands; }
    TransportCommands& getTransportCommands()           { return transportCommands; }
    AutomationRecorder& getAutomationRecorder()         { return automationRecorder; }
    juce::Array<juce::ValueTree> getSelectedItems() const { return editCommands.getSelectedItems(); }
    void applyItemCommand (const juce::String& command) { timeSelectionCommands.applyItemCommand (command); }
    const ItemClipboard& getItemClipboard() const       { return itemClipboard; }

    // Runs the command with that short name synchronously (the name rule is
    // CommandLookup's); false when none matches or it did not run.
    bool invokeCommandByName (const juce::String& name);

    // The action list, a dialog "Ações" of which one is open at a time and
    // that goes when closed; the manager on its page (0 markers and regions,
    // 1 tracks) and the media explorer, each made once and then shown and raised.
    void showActionList();
    void showManager (int page);
    void showMediaExplorer();
    juce::DialogWindow* getActionListDialog() const      { return actionListDialog.getComponent(); }

    // The key-mapping editor "Atalhos de teclado" on the command manager's
    // keys, one dialog at a time that goes when closed.
    void showKeyMappings();
    juce::DialogWindow* getKeyMappingsDialog() const     { return keyMappingsDialog.getComponent(); }

    // The box "Dividir nos ataques" for the items (nothing when empty); its
    // "Dividir" cuts them at their attacks under one undo step, or says that
    // none was found.
    void showDynamicSplit (const juce::Array<juce::ValueTree>& items);

    // The box "Controle OSC": "Ativar" and "Desativar" store the ports and
    // the peer and apply them; a port that is no whole number from 1 to 65535
    // is refused with a message and changes nothing (but "Desativar" still
    // switches off).
    void showOscSettings();
    // The port a text names, from 1 to 65535, or 0 for anything else.
    static int oscPortFromText (const juce::String& text);

    // The undo history as a menu inside the main component, at the mouse
    // when it is over the window (see undoHistoryPlace): choosing an entry
    // undoes or redoes up to it.
    void showUndoHistory();
    juce::PopupMenu getUndoHistoryMenu();
    // Where the history menu opens for the main component's screen bounds
    // and the mouse: at the mouse inside them, else near their top middle,
    // below the menu bar and toolbar.
    static juce::Point<int> undoHistoryPlace (juce::Rectangle<int> mainOnScreen, juce::Point<int> mouse);

    // Every menu of the menu bar as a submenu of one menu at the transport
    // bar, with 40 px rows for touch screens.
    void showMobileMenu();
    juce::PopupMenu getMobileMenu();
    ManagerWindow* getManagerWindow() const             { return managerWindow.get(); }
    MediaExplorerWindow* getMediaExplorerWindow() const { return mediaExplorerWindow.get(); }

    // Ids of the last commands performed, oldest first, at most 20.
    const juce::Array<juce::CommandID>& getRecentCommands() const { return recentCommands.getIds(); }

    //==============================================================================
    // Project tabs. Every change of the active tab stops the transport,
    // parks the view of the tab left and restores the view of the new one.
    void selectProjectTab (int index);
    // False, with a message, when four tabs are open already.
    bool addProjectTab (juce::ValueTree tree, const juce::String& name);
    void closeProjectTab (int index);
    void closeAllProjectTabs();
    void closeOtherProjectTabs (int keptIndex);
    void duplicateProjectInNewTab();
    void showProjectTabMenu (int index, juce::Point<int> screenPosition);

    // Asks whether to save the active project when it is modified; the
    // continuation runs after "Salvar" that saved or "Não salvar", never
    // after "Cancelar". Asynchronous.
    void confirmDiscardChanges (std::function<void()> continuation);
    // The same question for every modified tab from the first on, each made
    // active while it is asked about; the continuation runs when none is
    // left, and never once "Cancelar" is answered. Nothing is closed here.
    void confirmCloseAllTabs (std::function<void()> continuation);

    void storeViewState();
    void restoreViewState();

    //==============================================================================
    // Remote control and scripts. applyOscSettings stops the OSC control and
    // starts it again from the settings oscEnabled, oscPort, oscSendHost and
    // oscSendPort; a port that cannot be opened is reported in a warning.
    // It runs once shortly after construction and after the OSC dialog.
    void applyOscSettings();
    OscControl& getOscControl()             { return oscControl; }
    ScriptHost& getScriptHost()             { return scriptHost; }
    // The "Scripts" window, made on first use, shown and brought to the front.
    void showScriptWindow();
    ScriptWindow* getScriptWindow() const   { return scriptWindow.get(); }

    // Saves the active project (asking for a file when it has none or
    // saveAs is set); the continuation runs only after a successful save.
    void doSave (bool saveAs, std::function<void()> continuation);

    //==============================================================================
    // Files. Failures are shown in a warning box titled "Orvan".

    // Loads a project, or an Ableton set (".als", ".cfg" or a folder), into
    // the active tab; true when it did.
    bool loadFile (const juce::File& file);
    // Opens a project in a tab: switches to the tab that holds it already,
    // uses a blank active tab, opens a new tab, or with four tabs asks
    // whether to replace the active one.
    void openInTab (const juce::File& file);
    // Project files go to tabs; every other existing file is imported as
    // media into the then active project under one undo step.
    void openOrImportFiles (const juce::StringArray& paths);
    // Saves every modified tab in turn; an untitled one asks for a file.
    void saveAllProjects();
    // Saves as "name-v2.orvan", "-v3", ... beside the project file: the
    // first free number.
    void saveNewVersion();
    // The file that saveNewVersion writes for a project file.
    static juce::File nextVersionFile (const juce::File& projectFile);

    // Templates. saveProjectTemplate asks for a name and whether the media
    // items go along, then writes name + ".orvan" into the project templates
    // folder, replacing a template of that name. newFromTemplate asks about
    // unsaved changes, then opens the template as a new untitled project in
    // the active tab with a fresh view.
    void saveProjectTemplate();
    void newFromTemplate (const juce::File& templateFile);
    // Asks for a name and saves the selected track with the tracks nested
    // under it as a track template; nothing without a selected track.
    void saveSelectedTrackTemplate();
    // "Salvar projeto como template...", the folder entry and the project
    // templates, each starting a new project from itself.
    juce::PopupMenu projectTemplateMenu();
    // The track templates; a chosen one is inserted below the selected track
    // (at the end without one) and its first track selected.
    juce::PopupMenu trackTemplateMenu();
    // Shows a folder in the system's file browser through the launcher.
    void openFolder (const juce::File& folder);

    // The recent-files list, newest first, at most 10; stored in the
    // setting "recentFiles".
    void addRecentFile (const juce::File& file);
    const juce::RecentlyOpenedFilesList& getRecentFiles() const { return recentFiles; }

    // Autosave every `minutes` minutes (0: off), stored in "autosaveMinutes".
    void setAutosaveMinutes (int minutes);
    bool isAutosaveRunning() const          { return autosaveTimer.isTimerRunning(); }
    // One autosave tick: a backup of the active project when it is modified
    // and nothing records or renders; the project stays modified. The
    // backup written, or juce::File() when none was.
    juce::File autosaveNow();
    // The clock the backups are stamped with (tests set their own).
    void setClock (std::function<juce::Time()> newClock) { clock = std::move (newClock); }
    // The render command: the empty-project message, or the render dialog
    // with renderDefaults(); its "Renderizar" stores the choices as the next
    // defaults and starts startRender.
    void doRender();
    // The dialog's initial settings, from the settings file and the edit state.
    RenderJob::Settings renderDefaults();
    // Whether the dialog offers the loop range: loopB > loopA, loop on or not.
    bool renderLoopRangeAvailable() const;
    // Stores the choices, stops the transport, builds the tasks and renders
    // them on a RenderThread; a message when there is nothing to render.
    void startRender (const RenderJob::Settings& chosen);
    // The notes of the project's MIDI items into a MIDI file the user
    // chooses; a message when there is none.
    void exportProjectMidiFile();
    // Every command with its category and keys as an HTML page, written under
    // a new name into actionListFolder() and opened in the user's browser.
    // The page written, or juce::File() when it could not be. The pages are
    // removed when the main component goes.
    juce::File exportActionListHtml();
    static juce::String actionListHtml (juce::ApplicationCommandManager& commands);
    // "Orvan" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache),
    // readable by the user alone.
    static juce::File actionListFolder();
    // What opens pages and folders externally (tests give their own).
    void setLauncher (std::shared_ptr<ProcessLauncher> newLauncher) { launcher = std::move (newLauncher); }

    // True while a render started from this window runs.
    bool isRendering() const                { return rendersRunning > 0; }

    // Windows that edit a part of the shown project (effect chains, piano
    // rolls); they all go when another project tree becomes current.
    void addTreeBoundWindow (std::unique_ptr<juce::Component> window);
    int getNumTreeBoundWindows() const      { return treeBoundWindows.size(); }

    // The piano roll of a MIDI item: one window per item id, made anew when
    // the id now names another tree, then shown and brought to the front.
    // Nothing for other items. The windows go with the other tree-bound ones.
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
    // when closed.
    void showItemProperties (juce::ValueTree item);
    // The properties dialogs open now, oldest first.
    juce::Array<ItemPropertiesWindow*> getItemPropertiesWindows() const;

    //==============================================================================
    // Project settings, clean-up and small dialogs; every question goes
    // through Questions.

    // "Configurações do projeto": tempo, signature and notes of the active
    // project, applied under one undo step; out-of-range values are ignored.
    void showProjectSettings();
    void applyProjectSettings (const juce::String& bpmText, const juce::String& signatureText,
                               const juce::String& notes);
    // The tempo as the dialog shows it: two decimals without trailing zeros.
    static juce::String bpmFieldText (double bpm);
    // Offers the media files of the project folder that nothing uses (the
    // open tabs, their undo histories, effect states, the folder's other
    // projects) and moves them to the user's trash; what could not be moved
    // is reported and stays.
    void cleanProjectDirectory();
    // Every media path that must not leave the project folder.
    juce::StringArray mediaInUse();
    // A one-line prompt; the callback gets the text only after "OK".
    void askText (const juce::String& title, const juce::String& initialText,
                  std::function<void (const juce::String&)> callback, const juce::String& message);
    // A colour selector that colours the selected items (or the selected
    // track) live while it is open.
    void chooseColour (bool forItems);
    void showAbout();
    void showTerms();
    // The recent commands, newest first, each running its command.
    void showRecentActionsMenu();
    juce::PopupMenu recentActionsMenu();
    // The big clock, made on first use, shown and brought to the front.
    void showBigClock();
    BigClockWindow* getBigClockWindow() const           { return bigClock.get(); }
    // "Projetos" in the "Orvan" documents folder.
    static juce::File appProjectsFolder();
    // Asks for a name and saves the project there; the continuation runs
    // only after a successful save.
    void saveToAppFolder (std::function<void()> continuation);
    // A menu of the projects saved there, newest first; one loads it into
    // the active tab.
    void openFromAppFolder();
    juce::PopupMenu appFolderMenu();

    //==============================================================================
    // ApplicationCommandTarget: commands the component does not know go on
    // to the application (JUCE's standard quit).
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // MenuBarModel
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    CommandContext makeCommandContext();
    void buildActions();
    CommandTable::State commandState() const;
    void newProject();
    void launchOpenChooser();
    void launchImportChooser();
    void showAudioDeviceDialog();
    void setUpRemoteControl();
    void saveTo (const juce::File& file, std::function<void()> continuation);
    // A running recording ends as the stop command ends it, its takes in the
    // project under one undo step, so that whatever closes or replaces the
    // project next asks about them. Nothing while not recording.
    void endRecording();
    void saveChosenFile (const juce::File& chosen, std::function<void()> continuation);
    // True, with a message, when a tab other than the active one holds the
    // file: two tabs on one file would each replace the other's work.
    bool refuseFileOfAnotherTab (const juce::File& file);
    void resetViewAfterLoad();
    // Makes each modified tab from the first on active in turn and hands it
    // to visit with the step to the next one; done runs when none is left.
    void visitDirtyTabs (std::function<void (int index, std::function<void()> next)> visit,
                         std::function<void()> done);

    struct AutosaveTimer : juce::Timer
    {
        std::function<void()> action;
        void timerCallback() override { if (action) action(); }
    };
    void drawLogo (juce::Graphics&) const;

    Session& session;
    juce::ApplicationCommandManager& commandManager;
    juce::ApplicationProperties& settings;

    EditState editState;
    ProjectTabs projectTabs;
    juce::StretchableLayoutManager layout;
    juce::StretchableLayoutResizerBar resizerBar { &layout, 2, false };

    // Stand-ins that the layout manager sizes where the arrange page and the
    // mixer go; never shown.
    juce::Component arrangeSlot, mixerSlot;
    juce::Rectangle<int> transportArea;
    bool mixerVisibleNow = false;

    juce::ValueTree shownProject;

    // The arrange page fills the arrange area; its timeline is also
    // repainted from here on every edit of the shown project.
    std::unique_ptr<ArrangeView> arrangeView;
    TimelineCanvas* timeline = nullptr;
    struct ProjectRepainter;
    std::unique_ptr<ProjectRepainter> projectRepainter;
    // A non-modal dialog that owns the content and goes when closed.
    juce::DialogWindow* launchPanelDialog (juce::Component* content, const juce::String& title,
                                           bool resizable = false);

    juce::OwnedArray<juce::Component> treeBoundWindows;
    std::map<juce::String, std::unique_ptr<PianoRollWindow>> pianoRollWindows;
    std::map<juce::String, std::unique_ptr<FxChainWindow>> fxChainWindows;
    std::vector<juce::Component::SafePointer<ItemPropertiesWindow>> itemPropertiesWindows;

    // A window that edits a track, an item or an effect edits only the
    // project it was opened on, and only while its node lies in it: each
    // closes when another project becomes current, and when its node has
    // left the project once the change that removed it is over (a move
    // between tracks takes an item out and puts it back).
    void followShownProject();
    void closeWindowsWhere (const std::function<bool (const juce::ValueTree& node)>& gone);
    // Hidden now and deleted from the message loop: the change that closes a
    // window may come from one of its own keys or clicks.
    void retireWindow (std::unique_ptr<juce::Component> window);
    std::vector<std::unique_ptr<juce::Component>> retiredWindows;
    std::unique_ptr<PluginManagerWindow> pluginManager;

    // The commands: the engine they drive (none without an engine), the
    // clipboard the item and time-selection commands share, and one action
    // per command id but the never active crossfade editor.
    std::unique_ptr<EngineTransport> engineTransport;
    ItemClipboard itemClipboard;
    RecentCommands recentCommands;
    TransportCommands transportCommands;
    EditCommands editCommands;
    TimeSelectionCommands timeSelectionCommands;
    RandomColours randomColours;
    NavigationCommands navigationCommands;
    TrackCommands trackCommands;
    ItemCommands itemCommands;
    AutomationRecorder automationRecorder;
    std::map<juce::CommandID, std::function<void()>> actions;

    juce::RecentlyOpenedFilesList recentFiles;
    AutosaveTimer autosaveTimer;
    std::function<juce::Time()> clock { [] { return juce::Time::getCurrentTime(); } };
    int rendersRunning = 0;
    std::shared_ptr<ProcessLauncher> launcher;
    // The action-list pages written; they go with the main component.
    juce::Array<juce::File> actionListPages;

    // Made once the commands are registered; goes before the engine
    // transport and the EditState it polls.
    std::unique_ptr<TransportBar> transportBar;
    std::unique_ptr<MixerPanel> mixerPanel;

    // Both run commands through invokeCommandByName and read the engine
    // transport, so they go first; the window goes before its host.
    OscControl oscControl { session };
    ScriptHost scriptHost { session };
    std::unique_ptr<ScriptWindow> scriptWindow;

    // Made on first use, hidden by their close buttons; closed by the
    // destructor while the session and the edit state they read still exist.
    void closeToolWindows();
    std::unique_ptr<ManagerWindow> managerWindow;
    std::unique_ptr<MediaExplorerWindow> mediaExplorerWindow;
    juce::Component::SafePointer<juce::DialogWindow> actionListDialog;
    juce::Component::SafePointer<juce::DialogWindow> keyMappingsDialog;
    std::unique_ptr<BigClockWindow> bigClock;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
