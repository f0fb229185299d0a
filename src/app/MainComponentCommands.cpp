// The command target side of MainComponent: one action per command id, the
// command info, dispatch with the recent-commands list, and the lookup by
// name that OSC and scripts use.
#include "app/MainComponent.h"

#include "engine/EngineLink.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

// Called once for each command object in the constructor's initialiser list, when timeline is
// still null and windows does not exist yet. The context therefore holds callbacks that read the
// members at call time. Moving such a lookup out of its lambda would fix the value it had during
// construction, for the timeline a null pointer.
CommandContext MainComponent::makeCommandContext()
{
    CommandContext context { session, editState };
    context.transport = [this] { return getEngine(); };
    context.showMessage = [this] (const juce::String& text) { showMessage (text); };
    context.timelineWidth = [this] { return timeline->getWidth(); };
    context.settings = [this]() -> juce::PropertySet* { return settings.getUserSettings(); };
    context.zoomToFit = [this] { zoomToFit(); };
    context.showPianoRoll = [this] (juce::ValueTree item) { windows.showPianoRoll (item); };
    context.askText = [this] (const juce::String& title, const juce::String& initial, const juce::String& message,
                              std::function<void (juce::String)> onOk)
    {
        // askText() takes the callback before the message and the context the other way round, so
        // this wrapper reorders them. onOk is copied into the inner lambda because the prompt may
        // answer after this function has returned.
        askText (title, initial, [onOk] (const juce::String& text) { onOk (text); }, message);
    };
    return context;
}

// Takes a fresh snapshot, which the router obtains through the lambda given to it in the
// constructor. Fields without a source, such as the undo fields when there is no undo manager,
// keep the defaults of CommandTable::State.
CommandTable::State MainComponent::commandState() const
{
    CommandTable::State state;

    if (auto* undo = session.getUndoManager())
    {
        state.canUndo = undo->canUndo();
        state.canRedo = undo->canRedo();
        state.undoDescription = undo->getUndoDescription();
        state.redoDescription = undo->getRedoDescription();
    }

    state.loopOn = editState.loopOn;
    state.recording = getEngine() != nullptr && getEngine()->isRecording();
    state.metronomeOn = editState.metronomeOn;
    state.mixerVisible = editState.mixerVisible;
    state.snapToGrid = editState.snapToGrid;
    state.autoCrossfade = editState.autoCrossfade;
    state.rippleMode = editState.rippleMode;
    state.showGrid = editState.showGrid;
    state.itemGrouping = editState.itemGrouping;
    state.itemLocking = editState.itemLocking;
    state.followPlayback = editState.followPlayback;
    state.paused = editState.paused;
    state.transportVisible = editState.transportVisible;
    state.timeFormat = editState.timeFormat;
    state.numTabs = juce::jmax (1, session.getNumTabs());
    state.activeTab = session.getActiveTab();

    // No window is found while the component is not inside one, as during construction; both flags
    // then keep their defaults.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        state.fullScreen = window->isFullScreen();
        state.alwaysOnTop = window->isAlwaysOnTop();
    }

    return state;
}

void MainComponent::buildActions()
{
    // These names are references to members, so lambdas that capture them by reference refer to
    // the members themselves and stay valid after this function returns. A local copy captured the
    // same way would dangle.
    auto& edit = editState;
    auto& editing = editCommands;
    auto& items = timeSelectionCommands;
    auto& transport = transportCommands;
    auto& nav = navigationCommands;
    auto& tracks = trackCommands;
    auto& itemCmds = itemCommands;

    // field has to outlive the returned lambda, which keeps a reference to it; the callers pass
    // members of editState. The mixer and transport flags do not use this helper because they also
    // need a new layout.
    const auto toggle = [this] (bool& field)
    {
        return [this, &field]
        {
            field = ! field;
            editState.sendChangeMessage();
        };
    };

    const auto undoOrRedo = [this] (bool redo)
    {
        return [this, redo]
        {
            if (auto* undo = session.getUndoManager())
                redo ? undo->redo() : undo->undo();

            editState.sendChangeMessage();
        };
    };

    // The number is the timeFormat value; the cmdTimeUnit entries below pair each one with its
    // unit, for example 0 with bars and beats.
    const auto unit = [&edit] (int format) { return [&edit, format] { edit.timeFormat = format; edit.sendChangeMessage(); }; };
    // The tab count is checked when the command runs, not when the map is built: with three tabs
    // open, index 3 fails 3 < 3 and nothing happens.
    const auto tab = [this] (int index) { return [this, index] { if (index < session.getNumTabs()) selectProjectTab (index); }; };
    // Looked up on each use, since the component has no parent window yet while the constructor
    // runs this. The lambda is itself a local object, so the actions capture it by value.
    const auto window = [this] { return findParentComponentOfClass<juce::DocumentWindow>(); };
    const auto timeSelection = [this, &items] (bool trim)
    {
        return [this, &items, trim]
        {
            // An empty or reversed range counts as no selection: with loopA and loopB both 0, as
            // newProject() leaves them, the message appears instead.
            if (editState.loopA < editState.loopB)
                items.trimOrSplitAtTimeSelection (trim);
            else
                showMessage (juce::String::fromUTF8 ("Defina a seleção de tempo arrastando na régua."));
        };
    };

    // std::map would silently drop a repeated id in this list; the size check at the end catches
    // that in debug builds. Next and previous tab wrap round with a remainder: with four tabs,
    // previous from index 0 gives (0 + 4 - 1) % 4 = 3. Adding n first avoids a negative result,
    // and jmax avoids a remainder by zero.
    std::map<juce::CommandID, CommandRouter::Action> actions {
        { cmdNewProject, [this] { newProject(); } },
        { cmdOpenProject, [this]
          {
              // On the desktop the chosen file goes to openInTab(), so nothing is asked here
              // first. In mobile mode the question about unsaved changes comes before the app
              // folder is opened.
              if (! mobileMode)
              {
                  launchOpenChooser();
                  return;
              }
              // The answer can arrive after this component is gone; the SafePointer is null by
              // then.
              juce::Component::SafePointer<MainComponent> safe (this);
              confirmDiscardChanges ([safe] { if (safe != nullptr) safe->projectFiles.openFromAppFolder(); });
          } },
        { cmdSave, [this] { projectFiles.doSave (false, {}); } },
        { cmdSaveAs, [this] { projectFiles.doSave (true, {}); } },
        { cmdImport, [this] { launchImportChooser(); } },
        { cmdRender, [this] { projectFiles.doRender(); } },
        { cmdProjectSettings, [this] { showProjectSettings(); } },
        { cmdNewProjectTab, [this] { addProjectTab ({}, {}); } },
        { cmdSaveNewVersion, [this] { projectFiles.saveNewVersion(); } },
        { cmdCloseProjectTab, [this] { closeProjectTab (session.getActiveTab()); } },
        { cmdCleanProjectFolder, [this] { cleanProjectDirectory(); } },
        { cmdExportMidi, [this] { projectFiles.exportProjectMidiFile(); } },
        { cmdConsolidateTracks, [this] { commandManager.invokeDirectly (cmdRender, false); } },
        { cmdNextProjectTab, [this] { const auto n = juce::jmax (1, session.getNumTabs()); selectProjectTab ((session.getActiveTab() + 1) % n); } },
        { cmdPrevProjectTab, [this] { const auto n = juce::jmax (1, session.getNumTabs()); selectProjectTab ((session.getActiveTab() + n - 1) % n); } },
        { cmdGoToProjectTab1, tab (0) },
        { cmdGoToProjectTab2, tab (1) },
        { cmdGoToProjectTab3, tab (2) },
        { cmdGoToProjectTab4, tab (3) },

        { cmdAudioDevice, [this] { showAudioDeviceDialog(); } },
        { cmdPlugins, [this] { windows.showPluginManager(); } },
        { cmdActionList, [this] { windows.showActionList(); } },
        { cmdKeyMappings, [this] { windows.showKeyMappings(); } },
        { cmdScripts, [this] { windows.showScriptWindow(); } },
        { cmdOscSettings, [this] { showOscSettings(); } },
        { cmdToggleItemGrouping, toggle (edit.itemGrouping) },
        { cmdToggleItemLocking, toggle (edit.itemLocking) },
        { cmdToggleFollowPlayback, toggle (edit.followPlayback) },

        { cmdUndo, undoOrRedo (false) },
        { cmdRedo, undoOrRedo (true) },
        { cmdDeleteSelection, [&editing] { editing.deleteSelection(); } },
        { cmdSplitAtCursor, [&editing] { editing.splitItemsAtCursor(); } },
        { cmdSelectAllItems, [&editing] { editing.selectAllItems(); } },
        { cmdCopyItems, [&editing] { editing.copyItems (false); } },
        { cmdCutItems, [&editing] { editing.copyItems (true); } },
        { cmdPasteItems, [&editing] { editing.pasteItems(); } },
        { cmdDuplicateItems, [&editing] { editing.duplicateItems(); } },
        { cmdMuteItems, [&editing] { editing.muteItems(); } },
        { cmdItemProperties, [this]
          {
              // With several items selected, only the first one's properties open; with none
              // selected nothing happens.
              if (! editState.selectedItemIds.isEmpty())
                  windows.showItemProperties (findById (session.getProject(), editState.selectedItemIds[0]));
          } },
        { cmdNextTake, [&editing] { editing.nextTake(); } },
        { cmdGroupItems, [&items] { items.applyItemCommand ("group"); } },
        { cmdUngroupItems, [&items] { items.applyItemCommand ("ungroup"); } },
        { cmdLockItems, [&items] { items.applyItemCommand ("lock"); } },
        { cmdGlueItems, [&items] { items.applyItemCommand ("glue"); } },
        { cmdReverseItems, [&items] { items.applyItemCommand ("reverse"); } },
        { cmdSplitAtTransients, [this] { showDynamicSplit (getSelectedItems()); } },
        { cmdRemoveLoopRange, [&editing] { editing.removeLoopRange(); } },
        { cmdInsertLoopSpace, [&editing] { editing.insertLoopSpace(); } },
        { cmdToggleAutoCrossfade, toggle (edit.autoCrossfade) },
        { cmdCycleRipple, [&edit]
          {
              // Steps from 0 to 1 to 2 and back to 0; a value outside that range also returns to
              // 0.
              edit.rippleMode = edit.rippleMode == 0 ? 1 : edit.rippleMode == 1 ? 2 : 0;
              edit.sendChangeMessage();
          } },
        { cmdUndoHistory, [this] { showUndoHistory(); } },
        { cmdCutTimeSelection, [&items] { items.cutCopyTimeSelection (true); } },
        { cmdCopyTimeSelection, [&items] { items.cutCopyTimeSelection (false); } },

        { cmdNewTrack, [&editing] { editing.newTrack(); } },
        { cmdInsertEmptyMidiItem, [&editing] { editing.insertEmptyMidiItem(); } },
        { cmdFreezeTrack, [&editing] { editing.freezeTrack(); } },
        { cmdTrackFx, [this] { windows.showFxChain (session.findTrackById (editState.selTrack)); } },
        { cmdMasterFx, [this] { windows.showFxChain (session.getProject().getChildWithName (IDs::MASTER)); } },
        { cmdInsertTracks, [&tracks] { tracks.insertTracks(); } },
        { cmdInsertTrackFirst, [&tracks] { tracks.insertTrackAt (true); } },
        { cmdInsertTrackLast, [&tracks] { tracks.insertTrackAt (false); } },
        { cmdDuplicateTracks, [&items] { items.duplicateTracks(); } },
        { cmdRemoveTracks, [&tracks] { tracks.removeTrack(); } },
        { cmdNewFolderTrack, [&tracks] { tracks.newFolderTrack(); } },
        { cmdRandomTrackColours, [&tracks] { tracks.colourTrack (true); } },
        { cmdCustomTrackColour, [this] { chooseColour (false); } },
        { cmdDefaultTrackColour, [&tracks] { tracks.colourTrack (false); } },
        { cmdSelectNextTrack, [&tracks] { tracks.selectTrackStep (1); } },
        { cmdToggleVolumeEnvelope, [&tracks] { tracks.toggleEnvelope ("volume"); } },
        { cmdTogglePanEnvelope, [&tracks] { tracks.toggleEnvelope ("pan"); } },
        { cmdClearEnvelopes, [&tracks] { tracks.clearEnvelopes(); } },
        { cmdSelectPrevTrack, [&tracks] { tracks.selectTrackStep (-1); } },

        { cmdInsertMarker, [&editing] { editing.insertMarker(); } },
        { cmdInsertRegionFromLoop, [&editing] { editing.insertRegionFromLoop(); } },
        { cmdPrevMarker, [&editing] { editing.jumpToMarker (false); } },
        { cmdNextMarker, [&editing] { editing.jumpToMarker (true); } },
        { cmdInsertTempoChange, [this] { if (timeline != nullptr) timeline->editTempoChange (editState.cursor, {}); } },
        { cmdInsertNamedMarker, [&nav] { nav.insertNamedMarker(); } },

        { cmdPlayStop, [&transport]
          {
              transport.applyMetronome();
              transport.togglePlayback();
          } },
        { cmdGoToStart, [&transport] { transport.goToStart(); } },
        { cmdGoToEnd, [&transport] { transport.goToEnd(); } },
        { cmdToggleLoop, [&transport] { transport.toggleLoop(); } },
        { cmdRecord, [&transport] { transport.toggleRecord(); } },
        { cmdToggleMetronome, [&edit, &transport]
          {
              // The flag flips first, so that applyMetronome() finds the new value in the
              // EditState.
              edit.metronomeOn = ! edit.metronomeOn;
              edit.sendChangeMessage();
              transport.applyMetronome();
          } },
        { cmdPause, [&nav] { nav.pause(); } },

        { cmdToggleMixer, [this]
          {
              // resized() is called here because changeListenerCallback() only pushes the loop and
              // repaints the timeline for an edit-state message; without it the mixer would not
              // appear or vanish until the next layout. The mixer panel's onHide comes through
              // this command too, and cmdToggleTransport follows the same pattern.
              editState.mixerVisible = ! editState.mixerVisible;
              resized();
              editState.sendChangeMessage();
          } },
        { cmdToggleSnap, toggle (edit.snapToGrid) },
        { cmdZoomIn, [&edit] { edit.zoom (1.5, edit.cursor, (float) ((edit.cursor - edit.viewStart) * edit.pps)); } },
        { cmdZoomOut, [&edit] { edit.zoom (2.0 / 3.0, edit.cursor, (float) ((edit.cursor - edit.viewStart) * edit.pps)); } },
        { cmdZoomToProject, [this] { zoomToFit(); } },
        { cmdMediaExplorer, [this] { windows.showMediaExplorer(); } },
        { cmdMarkerManager, [this] { windows.showManager (0); } },
        { cmdTrackManager, [this] { windows.showManager (1); } },
        { cmdToggleGrid, toggle (edit.showGrid) },
        { cmdToggleTransport, [this] { editState.transportVisible = ! editState.transportVisible; resized(); editState.sendChangeMessage(); } },
        { cmdGoTo, [&nav] { nav.goTo(); } },
        { cmdGoToEditCursor, [&nav] { nav.goToEditCursor(); } },
        { cmdNextBar, [&nav] { nav.stepBar (true); } },
        { cmdPrevBar, [&nav] { nav.stepBar (false); } },
        { cmdZoomToTimeSelection, [&nav] { nav.zoomToTimeSelection(); } },
        { cmdZoomToSelectedItems, [&nav] { nav.zoomToSelectedItems(); } },
        { cmdTallerTracks, [&tracks] { tracks.scaleTrackHeights (1.25); } },
        { cmdShorterTracks, [&tracks] { tracks.scaleTrackHeights (0.8); } },
        { cmdMinimiseTracks, [&tracks] { tracks.scaleTrackHeights (0.0); } },
        { cmdFullScreen, [window] { if (auto* w = window()) w->setFullScreen (! w->isFullScreen()); } },
        { cmdAlwaysOnTop, [window] { if (auto* w = window()) w->setAlwaysOnTop (! w->isAlwaysOnTop()); } },
        { cmdBigClock, [this] { windows.showBigClock(); } },
        { cmdTimeUnitMinSec, unit (1) },
        { cmdTimeUnitBarsBeats, unit (0) },
        { cmdTimeUnitSeconds, unit (2) },
        { cmdTimeUnitSamples, unit (3) },
        { cmdTimeUnitTimecode, unit (4) },

        { cmdTrimToTimeSelection, timeSelection (true) },
        { cmdSplitAtTimeSelection, timeSelection (false) },
        { cmdJoinSplits, [&items] { items.joinItemSplits(); } },
        { cmdCropToActiveTake, [&itemCmds] { itemCmds.cropToActiveTake(); } },
        { cmdDeleteActiveTake, [&itemCmds] { itemCmds.deleteActiveTake(); } },
        { cmdPrevTake, [&itemCmds] { itemCmds.previousTake(); } },
        { cmdExplodeTakes, [&itemCmds] { itemCmds.explodeTakes(); } },
        { cmdNormalizeItems, [&items] { items.normalizeItems(); } },
        { cmdQuantizeItems, [&itemCmds] { itemCmds.quantizeItems(); } },
        { cmdRandomItemColours, [&itemCmds] { itemCmds.colourItems (true); } },
        { cmdCustomItemColour, [this] { chooseColour (true); } },
        { cmdDefaultItemColour, [&itemCmds] { itemCmds.colourItems (false); } },
        { cmdMoveItems, [&itemCmds] { itemCmds.moveItemsByPrompt(); } },
        { cmdNudgeItemsLeft, [&itemCmds] { itemCmds.nudgeItemsByGrid (false); } },
        { cmdNudgeItemsRight, [&itemCmds] { itemCmds.nudgeItemsByGrid (true); } },

        { cmdAbout, [this] { showAbout(); } },
        { cmdShortcutsHelp, [this] { windows.showKeyMappings(); } },

        { cmdRecentActions, [this] { showRecentActionsMenu(); } },
};

    // The crossfade editor is never active and never performed.
    jassert (actions.size() == CommandTable::rows().size() - 1);
    // Must happen before the constructor registers the commands, since registration asks the
    // router about them. The map is moved from, so actions is not to be read afterwards.
    router.setActions (std::move (actions));
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    // Null when the program runs without a JUCEApplication, which ends the chain of targets here.
    return juce::JUCEApplication::getInstance();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // registerAllCommandsForTarget() calls this and then getCommandInfo() for each id listed, so
    // the router must be able to describe the ids it appends.
    router.appendCommands (commands);
}

void MainComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    router.fillInfo (commandID, result);
}

bool MainComponent::perform (const InvocationInfo& info)
{
    // False tells JUCE that the command was not handled here, and it goes on to the next target.
    return router.perform (info.commandID);
}

//==============================================================================
void MainComponent::newProject()
{
    // The work sits in a continuation because the question about unsaved changes is asynchronous.
    // The transport stops before the session replaces the project being played, and the edit state
    // is reset only once the new project is current.
    juce::Component::SafePointer<MainComponent> safe (this);
    confirmDiscardChanges ([safe]
    {
        if (safe == nullptr)
            return;

        auto& self = *safe;
        self.stopTransport();
        self.session.newProject();
        // Called directly instead of waiting for the Session's change message, which arrives
        // later, so that menus and editor windows on the old trees are dealt with before the edit
        // state is reset.
        self.followShownProject();
        auto& edit = self.editState;
        // Selection ids and positions belong to the old project, so they are not carried over.
        // Equal loop ends leave an empty time selection; the zoom in pps is not touched.
        edit.selectedItemIds.clear();
        edit.selTrack.clear();
        edit.cursor = edit.viewStart = 0.0;
        edit.scrollY = 0;
        edit.loopOn = false;
        edit.loopA = edit.loopB = 0.0;
        edit.sendChangeMessage();
    });
}

void MainComponent::launchOpenChooser()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().chooseFileToOpen ("Abrir projeto", session.getFile(), "*.orvan;*.als;*.cfg",
                                           [safe] (juce::File chosen)
                                           {
                                               // An empty File means that nothing was chosen.
                                               if (safe != nullptr && chosen != juce::File())
                                                   safe->projectFiles.openInTab (chosen);
                                           });
}

void MainComponent::launchImportChooser()
{
    // A project that was not saved yet has no file, so the dialog gets an empty start location.
    // For /songs/demo/demo.orvan it starts in /songs/demo.
    const auto project = session.getFile();
    const auto start = project == juce::File() ? juce::File() : project.getParentDirectory();

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().chooseFilesToOpen (utf8 ("Importar áudio ou MIDI"), start,
                                            session.getMediaCache().getFileWildcard() + ";*.mid;*.midi",
                                            [safe] (juce::Array<juce::URL> chosen)
                                            {
                                                // The choice arrives as URLs because on mobile
                                                // systems a picked document need not have a plain
                                                // file path.
                                                if (safe != nullptr)
                                                    safe->editCommands.importChosenFiles (chosen);
                                            });
}

void MainComponent::showAudioDeviceDialog()
{
    auto* engine = getEngine();
    auto* devices = engine != nullptr ? engine->getAudioDeviceManager() : nullptr;

    if (devices == nullptr)
        return;

    // The numbers allow 0 to 2 input channels and require exactly 2 outputs. The flags hide the
    // MIDI input and output choices, list channels as stereo pairs and show the advanced options
    // without a button. The selector keeps a reference to the device manager, which must therefore
    // outlive the dialog.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (*devices, 0, 2, 2, 2,
                                                                          false, false, true, false);
    selector->setSize (520, 420);

    // release() gives up ownership here, so from now on the selector's lifetime is up to
    // launchPanelDialog().
    windows.launchPanelDialog (selector.release(), utf8 ("Dispositivo de áudio"));
}
