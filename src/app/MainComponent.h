#pragma once

#include "OrvanJuce.h"
#include "app/CommandRouter.h"
#include "app/MainLayout.h"
#include "app/ProjectFiles.h"
#include "app/ProjectTabs.h"
#include "app/ToolWindows.h"
#include "arrange/ArrangeView.h"
#include "ui/AutomationRecorder.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/ItemCommands.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/commands/RandomColours.h"
#include "ui/commands/TrackCommands.h"
#include "ui/commands/EditCommands.h"
#include "ui/EditState.h"
#include "arrange/TransportBar.h"
#include "mixer/MixerPanel.h"
#include "ui/ItemClipboard.h"
#include "ui/commands/TimeSelectionCommands.h"
#include "ui/commands/TransportCommands.h"
#include "remote/OscControl.h"
#include "script/ScriptHost.h"

#include <map>

class EngineLink;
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
    EngineLink* getEngine() const;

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

    // The routing of the commands to their actions: the lookup by name that
    // OSC and scripts use, and the recent commands.
    CommandRouter& getCommandRouter()                   { return router; }

    // The tool and editor windows of this window.
    ToolWindows& getWindows()                           { return windows; }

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

    // The project files: load, open, save, recent files, autosave,
    // templates, render and exports.
    ProjectFiles& getProjectFiles()         { return projectFiles; }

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
    ProjectFiles::Window projectFilesWindow();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    CommandContext makeCommandContext();
    void buildActions();
    CommandTable::State commandState() const;
    void newProject();
    void launchOpenChooser();
    void launchImportChooser();
    void showAudioDeviceDialog();
    void setUpRemoteControl();
    // A running recording ends as the stop command ends it, its takes in the
    // project under one undo step, so that whatever closes or replaces the
    // project next asks about them. Nothing while not recording.
    void endRecording();
    void resetViewAfterLoad();
    // Makes each modified tab from the first on active in turn and hands it
    // to visit with the step to the next one; done runs when none is left.
    void visitDirtyTabs (std::function<void (int index, std::function<void()> next)> visit,
                         std::function<void()> done);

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

    // The arrange page fills the arrange area and repaints its timeline on
    // edits of the shown project itself.
    std::unique_ptr<ArrangeView> arrangeView;
    TimelineCanvas* timeline = nullptr;

    // When another project becomes current, menus opened on the one shown
    // close, and so do the windows that edit it.
    void followShownProject();

    // The commands: the clipboard the item and time-selection commands share,
    // and the router with one action per command id but the never active
    // crossfade editor.
    ItemClipboard itemClipboard;
    CommandRouter router;
    TransportCommands transportCommands;
    EditCommands editCommands;
    TimeSelectionCommands timeSelectionCommands;
    RandomColours randomColours;
    NavigationCommands navigationCommands;
    TrackCommands trackCommands;
    ItemCommands itemCommands;
    AutomationRecorder automationRecorder;

    ProjectFiles projectFiles;

    // Made once the commands are registered; goes before the engine
    // transport and the EditState it polls.
    std::unique_ptr<TransportBar> transportBar;
    std::unique_ptr<MixerPanel> mixerPanel;

    // Both run commands through the command router and read the engine
    // transport, so they go first; the script window goes before its host.
    OscControl oscControl { session };
    ScriptHost scriptHost { session };

    // Closed by the destructor while the session, the edit state and the
    // script host they read still exist.
    ToolWindows windows;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
