#pragma once

// The numbers of the program's commands. They are what the key mappings,
// menus, the toolbar, the action list and the settings file store, so a
// number never changes meaning. The short names that OSC and scripts use
// are in CoreCommandTable.
enum CommandIds : int
{
    // File and options
    cmdNewProject = 0x1000,
    cmdOpenProject = 0x1001,
    cmdSave = 0x1002,
    cmdSaveAs = 0x1003,
    cmdImport = 0x1004,
    cmdRender = 0x1005,
    cmdAudioDevice = 0x1006,
    cmdPlugins = 0x1007,
    cmdActionList = 0x1008,
    cmdKeyMappings = 0x1009,
    cmdScripts = 0x100A,
    cmdOscSettings = 0x100B,

    // Editing
    cmdUndo = 0x2000,
    cmdRedo = 0x2001,
    cmdNewTrack = 0x2002,
    cmdDeleteSelection = 0x2003,
    cmdSplitAtCursor = 0x2004,
    cmdSelectAllItems = 0x2005,
    cmdCopyItems = 0x2006,
    cmdCutItems = 0x2007,
    cmdPasteItems = 0x2008,
    cmdDuplicateItems = 0x2009,
    cmdMuteItems = 0x200A,
    cmdInsertMarker = 0x200B,
    cmdInsertRegionFromLoop = 0x200C,
    cmdPrevMarker = 0x200D,
    cmdNextMarker = 0x200E,
    cmdInsertEmptyMidiItem = 0x200F,
    cmdItemProperties = 0x2010,
    cmdNextTake = 0x2011,
    cmdInsertTempoChange = 0x2012,
    cmdFreezeTrack = 0x2013,
    cmdGroupItems = 0x2014,
    cmdUngroupItems = 0x2015,
    cmdLockItems = 0x2016,
    cmdGlueItems = 0x2017,
    cmdReverseItems = 0x2018,
    cmdSplitAtTransients = 0x2019,
    cmdRemoveLoopRange = 0x201A,
    cmdInsertLoopSpace = 0x201B,

    // Transport
    cmdPlayStop = 0x3000,
    cmdGoToStart = 0x3001,
    cmdGoToEnd = 0x3002,
    cmdToggleLoop = 0x3003,
    cmdRecord = 0x3004,
    cmdToggleMetronome = 0x3005,
    cmdTrackFx = 0x3006,
    cmdMasterFx = 0x3007,

    // View
    cmdToggleMixer = 0x4000,
    cmdToggleSnap = 0x4001,
    cmdZoomIn = 0x4002,
    cmdZoomOut = 0x4003,
    cmdZoomToProject = 0x4004,
    cmdToggleAutoCrossfade = 0x4005,
    cmdCycleRipple = 0x4006,
    cmdUndoHistory = 0x4007,
    cmdMediaExplorer = 0x4008,
    cmdMarkerManager = 0x4009,
    cmdTrackManager = 0x400A,

    // Extra transport and navigation commands
    cmdPause = 0x5005,
    cmdGoTo = 0x5024,
    cmdGoToEditCursor = 0x5025,
};
