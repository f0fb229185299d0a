#pragma once

#include "OrvanJuce.h"

#include <vector>

// The project's tempo and time-signature changes cut into stretches of
// constant tempo, with conversions between seconds on the timeline, beats
// (quarter notes counted from time 0), bars (counted from 0) and the beat
// positions inside MIDI items.
//
// A small value type: built from the project tree whenever it is needed and
// handed to the audio thread as std::shared_ptr<const TempoMap>. Every const
// query except formatBarsBeats is free of allocation, locks and I/O, so the
// metronome may call them inside the audio callback.
class TempoMap
{
public:
    // Used both for the changes as entered (time, bpm, num, den; beat and bar
    // 0) and for the computed segments.
    struct Segment
    {
        double startSeconds = 0.0;
        double startBeat = 0.0;
        double startBar = 0.0;  // fractional after a change of tempo alone
        double bpm = 120.0;     // quarter notes per minute, 1 ... 960
        int num = 4;            // beats per bar, at least 1
        int den = 4;            // beat unit: 1, 2, 4, 8, 16 or 32

        // Quarter notes in one bar, and seconds in one quarter note.
        double beatsPerBar() const noexcept { return num * 4.0 / den; }
        double secondsPerBeat() const noexcept { return 60.0 / bpm; }
    };

    // One segment at time 0. The values are clamped the way a project's
    // values are read: bpm to 1 ... 960, num to at least 1, and a den other
    // than 1, 2, 4, 8, 16 or 32 becomes 4.
    TempoMap (double bpm, int num, int den);

    // The PROJECT node's bpm, timeSigNum and timeSigDen at time 0, then every
    // child of its TEMPOMAP in child order. A change at time 0 replaces the
    // starting values; of two changes at one time the later child wins.
    static TempoMap fromProject (const juce::ValueTree& project);

    // Recomputes `segments` from segment 0 and `points`.
    void rebuildSegments();

    // The last segment starting at or before t (1e-9 s tolerance); segment 0
    // before the first one, also for negative times.
    const Segment& segmentAt (double t) const noexcept;

    double beatAt (double t) const noexcept;
    double timeAtBeat (double beat) const noexcept;
    double timeAtBar (double bar) const noexcept;
    double secondsToBars (double t) const noexcept;

    // Notes and controllers of a MIDI item are stored in beats from the item's
    // content origin: the beat at its start less its offset.
    double itemOriginBeat (const juce::ValueTree& item) const;
    double itemBeatToTime (const juce::ValueTree& item, double beat) const;
    double timeToItemBeat (const juce::ValueTree& item, double t) const;

    // The nearest grid time to t, never below 0. A grid of 0 or less is one
    // bar of the segment at t; the grid counts from that segment's bar-aligned
    // start, and a later tempo change nearer to t than the grid point wins.
    double snap (double t, double gridBeats) const noexcept;

    // "bar.beat.hundredths", all counted from 1 except the hundredths, with
    // the beat in units of the signature's denominator, e.g. "12.3.50".
    // Negative times read as 0. Builds a string: message thread only.
    juce::String formatBarsBeats (double t) const;

    std::vector<Segment> points;    // changes after time 0 as entered
    std::vector<Segment> segments;  // never empty; segment 0 starts at time 0
};
