#pragma once

#include "OrvanJuce.h"

#include <functional>

// The view and edit state of the main window, shared by every view. Writers
// change fields directly and then call sendChangeMessage(); the fields marked
// "per tab" are parked and restored when project tabs switch, the others
// belong to the window. Message thread only.
class EditState : public juce::ChangeBroadcaster
{
public:
    static constexpr double minPps = 0.5;
    static constexpr double maxPps = 20000.0;

    double pps = 60.0;             // horizontal zoom, pixels per second, minPps..maxPps (per tab)
    double viewStart = 0.0;        // seconds at the timeline's left edge, never negative (per tab)
    int scrollY = 0;               // vertical scroll of the track area, pixels (per tab)
    double cursor = 0.0;           // edit cursor, seconds (per tab)
    bool loopOn = false;           // loop switch (per tab)
    double loopA = 0.0;            // time selection and loop range, seconds; a selection
    double loopB = 0.0;            //   exists only when loopA < loopB (per tab)
    bool snapToGrid = true;
    bool metronomeOn = false;
    int countInBars = 0;           // bars of count-in before recording
    bool autoPunch = false;        // record only inside the time selection
    bool recordReplace = false;    // a finished recording clears what lay under it
    double recordStart = 0.0;      // seconds where the running recording started
    bool mixerVisible = true;
    bool showGrid = true;
    bool itemGrouping = true;      // selecting an item selects its group
    bool itemLocking = true;       // locked items cannot be dragged
    bool followPlayback = true;    // the view scrolls with the playhead
    juce::String automationOverride;   // "", "read", "touch", "latch" or "write"
    bool transportVisible = true;
    bool paused = false;
    int timeFormat = 0;            // 0 bars.beats, 1 m:s, 2 seconds, 3 samples, 4 h:m:s:frames
    juce::String selTrack;         // id of the selected track (per tab)
    juce::StringArray selectedItemIds;   // ITEM ids, in selection order
    std::function<void (juce::ValueTree track)> onShowFxChain;   // unset: nothing happens
    std::function<void (const juce::File& folder)> onOpenFolder; // in the system's file browser; unset: nothing
    double gridBeats = 1.0;        // grid division in quarter-note beats; 0 = one bar
    bool autoCrossfade = true;
    int rippleMode = 0;            // 0 off, 1 the edited or selected track, 2 all tracks

    // Zooms by the factor about a point: the time anchorTime stays at
    // anchorX pixels from the left edge, unless that would need a negative
    // view start. Sends the change message.
    void zoom (double factor, double anchorTime, float anchorX);

    // Sets the zoom so that a project of the given length (seconds; at least
    // 10 s counted) with 5 % to spare fills a timeline of the given width
    // (pixels; at least 200 counted), from time 0. Sends the change message.
    void zoomToFit (double projectLength, int timelineWidth);
};
