// The command target side of MainComponent: the core command set as one
// action per id, the command info, dispatch with the recent-commands list,
// and the lookup by name that OSC and scripts use.
#include "app/MainComponent.h"

#include "engine/AudioEngine.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/CommandLookup.h"
#include "ui/Palette.h"
#include "ui/Questions.h"
#include "ui/TextFormats.h"

CommandContext MainComponent::makeCommandContext()
{
    CommandContext context { session, editState };
    context.transport = [this]() -> TransportControl* { return engineTransport.get(); };
    context.showMessage = [this] (const juce::String& text) { showMessage (text); };
    context.timelineWidth = [this] { return timeline->getWidth(); };
    context.settings = [this]() -> juce::PropertySet* { return settings.getUserSettings(); };
    context.zoomToFit = [this] { zoomToFit(); };
    context.showPianoRoll = [this] (juce::ValueTree item) { showPianoRoll (item); };
    return context;
}

CoreCommandTable::State MainComponent::commandState() const
{
    CoreCommandTable::State state;

    if (auto* undo = session.getUndoManager())
    {
        state.canUndo = undo->canUndo();
        state.canRedo = undo->canRedo();
        state.undoDescription = undo->getUndoDescription();
        state.redoDescription = undo->getRedoDescription();
    }

    state.loopOn = editState.loopOn;
    state.recording = engineTransport != nullptr && engineTransport->isRecording();
    state.metronomeOn = editState.metronomeOn;
    state.mixerVisible = editState.mixerVisible;
    state.snapToGrid = editState.snapToGrid;
    state.autoCrossfade = editState.autoCrossfade;
    state.rippleMode = editState.rippleMode;
    return state;
}

void MainComponent::buildCoreActions()
{
    auto& edit = editState;
    auto& editing = editCommands;
    auto& items = timeSelectionCommands;
    auto& transport = transportCommands;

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

    coreActions = {
        { cmdNewProject, [this] { newProject(); } },
        { cmdOpenProject, [this]
          {
              if (! mobileMode)
              {
                  launchOpenChooser();
                  return;
              }
              juce::Component::SafePointer<MainComponent> safe (this);
              confirmDiscardChanges ([safe] { if (safe != nullptr) safe->openFromAppFolder(); });
          } },
        { cmdSave, [this] { doSave (false, {}); } },
        { cmdSaveAs, [this] { doSave (true, {}); } },
        { cmdImport, [this] { launchImportChooser(); } },
        { cmdRender, [this] { doRender(); } },
        { cmdAudioDevice, [this] { showAudioDeviceDialog(); } },
        { cmdPlugins, [this] { showPluginManager(); } },
        { cmdActionList, [this] { showActionList(); } },
        { cmdKeyMappings, [this] { showKeyMappings(); } },
        { cmdScripts, [this] { showScriptWindow(); } },
        { cmdOscSettings, [this] { showOscSettings(); } },

        { cmdUndo, undoOrRedo (false) },
        { cmdRedo, undoOrRedo (true) },
        { cmdNewTrack, [&editing] { editing.newTrack(); } },
        { cmdDeleteSelection, [&editing] { editing.deleteSelection(); } },
        { cmdSplitAtCursor, [&editing] { editing.splitItemsAtCursor(); } },
        { cmdSelectAllItems, [&editing] { editing.selectAllItems(); } },
        { cmdCopyItems, [&editing] { editing.copyItems (false); } },
        { cmdCutItems, [&editing] { editing.copyItems (true); } },
        { cmdPasteItems, [&editing] { editing.pasteItems(); } },
        { cmdDuplicateItems, [&editing] { editing.duplicateItems(); } },
        { cmdMuteItems, [&editing] { editing.muteItems(); } },
        { cmdInsertMarker, [&editing] { editing.insertMarker(); } },
        { cmdInsertRegionFromLoop, [&editing] { editing.insertRegionFromLoop(); } },
        { cmdPrevMarker, [&editing] { editing.jumpToMarker (false); } },
        { cmdNextMarker, [&editing] { editing.jumpToMarker (true); } },
        { cmdInsertEmptyMidiItem, [&editing] { editing.insertEmptyMidiItem(); } },
        { cmdItemProperties, [this]
          {
              if (! editState.selectedItemIds.isEmpty())
                  showItemProperties (findById (session.getProject(), editState.selectedItemIds[0]));
          } },
        { cmdNextTake, [&editing] { editing.nextTake(); } },
        { cmdInsertTempoChange, [this] { if (timeline != nullptr) timeline->editTempoChange (editState.cursor, {}); } },
        { cmdFreezeTrack, [&editing] { editing.freezeTrack(); } },
        { cmdGroupItems, [&items] { items.applyItemCommand ("group"); } },
        { cmdUngroupItems, [&items] { items.applyItemCommand ("ungroup"); } },
        { cmdLockItems, [&items] { items.applyItemCommand ("lock"); } },
        { cmdGlueItems, [&items] { items.applyItemCommand ("glue"); } },
        { cmdReverseItems, [&items] { items.applyItemCommand ("reverse"); } },
        { cmdSplitAtTransients, [this] { showDynamicSplit (getSelectedItems()); } },
        { cmdRemoveLoopRange, [&editing] { editing.removeLoopRange(); } },
        { cmdInsertLoopSpace, [&editing] { editing.insertLoopSpace(); } },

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
              edit.metronomeOn = ! edit.metronomeOn;
              edit.sendChangeMessage();
              transport.applyMetronome();
          } },
        { cmdTrackFx, [this] { showFxChain (session.findTrackById (editState.selTrack)); } },
        { cmdMasterFx, [this] { showFxChain (session.getProject().getChildWithName (IDs::MASTER)); } },

        { cmdToggleMixer, [this]
          {
              editState.mixerVisible = ! editState.mixerVisible;
              resized();
              editState.sendChangeMessage();
          } },
        { cmdToggleSnap, toggle (edit.snapToGrid) },
        { cmdZoomIn, [&edit] { edit.zoom (1.5, edit.cursor, (float) ((edit.cursor - edit.viewStart) * edit.pps)); } },
        { cmdZoomOut, [&edit] { edit.zoom (2.0 / 3.0, edit.cursor, (float) ((edit.cursor - edit.viewStart) * edit.pps)); } },
        { cmdZoomToProject, [this] { zoomToFit(); } },
        { cmdToggleAutoCrossfade, toggle (edit.autoCrossfade) },
        { cmdCycleRipple, [&edit]
          {
              edit.rippleMode = edit.rippleMode == 0 ? 1 : edit.rippleMode == 1 ? 2 : 0;
              edit.sendChangeMessage();
          } },
        { cmdUndoHistory, [this] { showUndoHistory(); } },
        { cmdMediaExplorer, [this] { showMediaExplorer(); } },
        { cmdMarkerManager, [this] { showManager (0); } },
        { cmdTrackManager, [this] { showManager (1); } },
    };

    jassert (coreActions.size() == CoreCommandTable::rows().size());
}

//==============================================================================
juce::ApplicationCommandTarget* MainComponent::getNextCommandTarget()
{
    return juce::JUCEApplication::getInstance();
}

void MainComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    CoreCommandTable::appendIds (commands);
    getExtraCommands (commands);
}

void MainComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (! CoreCommandTable::fillInfo (commandID, commandState(), result))
        getExtraCommandInfo (commandID, result);
}

bool MainComponent::perform (const InvocationInfo& info)
{
    bool performed = false;

    if (const auto action = coreActions.find (info.commandID); action != coreActions.end())
    {
        action->second();
        performed = true;
    }
    else
    {
        performed = performExtra (info);
    }

    if (performed)
    {
        recentCommands.add (info.commandID);
        commandManager.commandStatusChanged();
    }

    return performed;
}

bool MainComponent::invokeCommandByName (const juce::String& name)
{
    const auto id = CommandLookup::find (commandManager, name);
    return id != 0 && commandManager.invokeDirectly (id, false);
}

//==============================================================================
void MainComponent::newProject()
{
    juce::Component::SafePointer<MainComponent> safe (this);
    confirmDiscardChanges ([safe]
    {
        if (safe == nullptr)
            return;

        auto& self = *safe;
        self.stopTransport();
        self.session.newProject();
        self.followShownProject();
        auto& edit = self.editState;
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
                                               if (safe != nullptr && chosen != juce::File())
                                                   safe->openInTab (chosen);
                                           });
}

void MainComponent::launchImportChooser()
{
    const auto project = session.getFile();
    const auto start = project == juce::File() ? juce::File() : project.getParentDirectory();

    juce::Component::SafePointer<MainComponent> safe (this);
    Questions::current().chooseFilesToOpen (utf8 ("Importar áudio ou MIDI"), start,
                                            session.getMediaCache().getFileWildcard() + ";*.mid;*.midi",
                                            [safe] (juce::Array<juce::URL> chosen)
                                            {
                                                if (safe != nullptr)
                                                    safe->editCommands.importChosenFiles (chosen);
                                            });
}

void MainComponent::showAudioDeviceDialog()
{
    auto* engine = getEngine();

    if (engine == nullptr)
        return;

    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine->getDeviceManager(), 0, 2, 2, 2,
                                                                          false, false, true, false);
    selector->setSize (520, 420);

    launchPanelDialog (selector.release(), utf8 ("Dispositivo de áudio"));
}

juce::DialogWindow* MainComponent::launchPanelDialog (juce::Component* content, const juce::String& title,
                                                     bool resizable)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content);
    options.dialogTitle = title;
    options.dialogBackgroundColour = Palette::panelBackground;
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    return options.launchAsync();
}
