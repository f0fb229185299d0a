/*
 * Serves a further set of MainComponent's application commands: ids and descriptions come from
 * ExtraCommandTable, the actions from here. For a query, the current edit, tab and window state is
 * gathered into a State, from which the table fills in the command info. For an invocation, the id
 * is looked up in extraActions, a map of closures built on the first call. The closures work on
 * editState, MainComponent, its window or the two helper objects, and read the state they depend
 * on when they run, not when the map is built.
 */
#include "app/MainComponent.h"

#include "model/Session.h"


ExtraCommandTable::State MainComponent::extraCommandState()
{
    ExtraCommandTable::State state;
    state.showGrid = editState.showGrid;
    state.itemGrouping = editState.itemGrouping;
    state.itemLocking = editState.itemLocking;
    state.followPlayback = editState.followPlayback;
    state.paused = editState.paused;
    state.transportVisible = editState.transportVisible;
    state.timeFormat = editState.timeFormat;
    // Clamped so that the table sees at least one tab, even if the session reports none.
    state.numTabs = juce::jmax (1, session.getNumTabs());
    state.activeTab = session.getActiveTab();

    // While the component sits in no DocumentWindow, fullScreen and alwaysOnTop keep the defaults
    // of State.
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        state.fullScreen = window->isFullScreen();
        state.alwaysOnTop = window->isAlwaysOnTop();
    }

    return state;
}

void MainComponent::getExtraCommands (juce::Array<juce::CommandID>& commands)
{
    ExtraCommandTable::appendIds (commands);
}

bool MainComponent::getExtraCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    // The snapshot is taken anew for each query, so the info matches the state at that moment and
    // there is no cache to invalidate.
    return ExtraCommandTable::fillInfo (commandID, extraCommandState(), result);
}

bool MainComponent::performExtra (const InvocationInfo& info)
{
    // An empty map doubles as the "not built yet" flag. buildExtraActions leaves it filled, so the
    // build happens once.
    if (extraActions.empty())
        buildExtraActions();

    const auto action = extraActions.find (info.commandID);

    // False means the id is not in the map and nothing was run. True means only that the action
    // was called: cmdFullScreen without a window does nothing and still reports true.
    if (action == extraActions.end())
        return false;

    action->second();
    return true;
}

void MainComponent::buildExtraActions()
{
    // Has to exist before the map is filled, because many actions keep a reference to the object
    // it owns. Replacing extraCommands later without rebuilding extraActions would leave those
    // references dangling.
    extraCommands = std::make_unique<ExtraCommands> (
        makeCommandContext(), transportCommands, timeSelectionCommands,
        [this] (const juce::String& title, const juce::String& initial, const juce::String& message,
                std::function<void (juce::String)> onOk)
        {
            // Adapts the argument order: ExtraCommands passes the message before the callback,
            // askText takes it last.
            askText (title, initial, [onOk] (const juce::String& text) { onOk (text); }, message);
        });

    // Both names are references to objects that outlive this function, so closures capturing them
    // with & refer to the objects themselves and stay valid after the return.
    auto& x = *extraCommands;
    auto& ts = timeSelectionCommands;
    const auto changed = [this] { editState.sendChangeMessage(); };
    // Takes a pointer to a bool member and returns a closure that flips it and then notifies the
    // listeners, so a plain on/off command needs just one row below.
    const auto toggle = [this, changed] (bool EditState::*field) { return [this, field, changed] { editState.*field = ! (editState.*field); changed(); }; };
    const auto unit = [this, changed] (int format) { return [this, format, changed] { editState.timeFormat = format; changed(); }; };
    // The index is zero-based and checked on each run, since tabs come and go after the map is
    // built. With two tabs open, tab (2) fails 2 < 2 and does nothing.
    const auto tab = [this] (int index) { return [this, index] { if (index < session.getNumTabs()) selectProjectTab (index); }; };
    const auto window = [this] { return findParentComponentOfClass<juce::DocumentWindow>(); };
    const auto timeSelection = [this, &ts] (bool trim)
    {
        return [this, &ts, trim]
        {
            // The range must have a length: with loopA and loopB both 0.0, or reversed, the user
            // gets the hint and no item is touched.
            if (editState.loopA < editState.loopB)
                ts.trimOrSplitAtTimeSelection (trim);
            else
                showMessage (juce::String::fromUTF8 ("Defina a seleção de tempo arrastando na régua."));
        };
    };

    // cmdToggleTransport does not use toggle because it must also lay the component out again with
    // resized(). The next and previous tab rows wrap around: with three tabs and tab 0 active,
    // previous gives (0 + 3 - 1) % 3 = 2, and the added n keeps the left operand from going
    // negative. With a single tab both give 0, which selectProjectTab ignores as already active. A
    // new id needs a row here as well as in ExtraCommandTable, or the assertion at the end fails.
    extraActions = {
        { cmdProjectSettings, [this] { showProjectSettings(); } },
        { cmdToggleGrid, toggle (&EditState::showGrid) },
        { cmdToggleItemGrouping, toggle (&EditState::itemGrouping) },
        { cmdToggleItemLocking, toggle (&EditState::itemLocking) },
        { cmdToggleFollowPlayback, toggle (&EditState::followPlayback) },
        { cmdPause, [&x] { x.pause(); } },
        { cmdToggleTransport, [this, changed] { editState.transportVisible = ! editState.transportVisible; resized(); changed(); } },
        { cmdNewProjectTab, [this] { addProjectTab ({}, {}); } },
        { cmdSaveNewVersion, [this] { saveNewVersion(); } },
        { cmdCloseProjectTab, [this] { closeProjectTab (session.getActiveTab()); } },
        { cmdCleanProjectFolder, [this] { cleanProjectDirectory(); } },
        { cmdExportMidi, [this] { exportProjectMidiFile(); } },
        { cmdCutTimeSelection, [&ts] { ts.cutCopyTimeSelection (true); } },
        { cmdCopyTimeSelection, [&ts] { ts.cutCopyTimeSelection (false); } },
        { cmdInsertNamedMarker, [&x] { x.insertNamedMarker(); } },
        { cmdInsertTracks, [&x] { x.insertTracks(); } },
        { cmdInsertTrackFirst, [&x] { x.insertTrackAt (true); } },
        { cmdInsertTrackLast, [&x] { x.insertTrackAt (false); } },
        { cmdDuplicateTracks, [&ts] { ts.duplicateTracks(); } },
        { cmdRemoveTracks, [&x] { x.removeTrack(); } },
        { cmdNewFolderTrack, [&x] { x.newFolderTrack(); } },
        { cmdTrimToTimeSelection, timeSelection (true) },
        { cmdSplitAtTimeSelection, timeSelection (false) },
        { cmdJoinSplits, [&ts] { ts.joinItemSplits(); } },
        { cmdCropToActiveTake, [&x] { x.cropToActiveTake(); } },
        { cmdDeleteActiveTake, [&x] { x.deleteActiveTake(); } },
        { cmdPrevTake, [&x] { x.previousTake(); } },
        { cmdExplodeTakes, [&x] { x.explodeTakes(); } },
        { cmdNormalizeItems, [&ts] { ts.normalizeItems(); } },
        { cmdQuantizeItems, [&x] { x.quantizeItems(); } },
        { cmdRandomItemColours, [&x] { x.colourItems (true); } },
        { cmdCustomItemColour, [this] { chooseColour (true); } },
        { cmdDefaultItemColour, [&x] { x.colourItems (false); } },
        { cmdRandomTrackColours, [&x] { x.colourTrack (true); } },
        { cmdCustomTrackColour, [this] { chooseColour (false); } },
        { cmdDefaultTrackColour, [&x] { x.colourTrack (false); } },
        { cmdGoTo, [&x] { x.goTo(); } },
        { cmdGoToEditCursor, [&x] { x.goToEditCursor(); } },
        { cmdNextBar, [&x] { x.stepBar (true); } },
        { cmdPrevBar, [&x] { x.stepBar (false); } },
        { cmdZoomToTimeSelection, [&x] { x.zoomToTimeSelection(); } },
        { cmdZoomToSelectedItems, [&x] { x.zoomToSelectedItems(); } },
        { cmdTallerTracks, [&x] { x.scaleTrackHeights (1.25); } },
        { cmdShorterTracks, [&x] { x.scaleTrackHeights (0.8); } },
        { cmdMinimiseTracks, [&x] { x.scaleTrackHeights (0.0); } },
        { cmdFullScreen, [window] { if (auto* w = window()) w->setFullScreen (! w->isFullScreen()); } },
        { cmdAlwaysOnTop, [window] { if (auto* w = window()) w->setAlwaysOnTop (! w->isAlwaysOnTop()); } },
        { cmdBigClock, [this] { showBigClock(); } },
        { cmdAbout, [this] { showAbout(); } },
        { cmdShortcutsHelp, [this] { showKeyMappings(); } },
        { cmdRecentActions, [this] { showRecentActionsMenu(); } },
        { cmdSelectNextTrack, [&x] { x.selectTrackStep (1); } },
        { cmdToggleVolumeEnvelope, [&x] { x.toggleEnvelope ("volume"); } },
        { cmdTogglePanEnvelope, [&x] { x.toggleEnvelope ("pan"); } },
        { cmdClearEnvelopes, [&x] { x.clearEnvelopes(); } },
        { cmdSelectPrevTrack, [&x] { x.selectTrackStep (-1); } },
        { cmdTimeUnitMinSec, unit (1) },
        { cmdTimeUnitBarsBeats, unit (0) },
        { cmdTimeUnitSeconds, unit (2) },
        { cmdTimeUnitSamples, unit (3) },
        { cmdTimeUnitTimecode, unit (4) },
        { cmdConsolidateTracks, [this] { commandManager.invokeDirectly (cmdRender, false); } },
        { cmdMoveItems, [&x] { x.moveItemsByPrompt(); } },
        { cmdNudgeItemsLeft, [&x] { x.nudgeItemsByGrid (false); } },
        { cmdNudgeItemsRight, [&x] { x.nudgeItemsByGrid (true); } },
        { cmdNextProjectTab, [this] { const auto n = juce::jmax (1, session.getNumTabs()); selectProjectTab ((session.getActiveTab() + 1) % n); } },
        { cmdPrevProjectTab, [this] { const auto n = juce::jmax (1, session.getNumTabs()); selectProjectTab ((session.getActiveTab() + n - 1) % n); } },
        { cmdGoToProjectTab1, tab (0) },
        { cmdGoToProjectTab2, tab (1) },
        { cmdGoToProjectTab3, tab (2) },
        { cmdGoToProjectTab4, tab (3) },
    };

    // 0x503E is never active and never performed.
    jassert (extraActions.size() == ExtraCommandTable::rows().size() - 1);
}
