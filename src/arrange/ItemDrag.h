#pragma once

#include "OrvanJuce.h"

#include <functional>
#include <vector>

// The arithmetic of the timeline's item drags, separate from the mouse so each
// limit can be checked on numbers. Every step is computed from the values
// captured at mouse-down, never from the previous step. Seconds throughout.
namespace ItemDrag
{
// One item taking part in a drag, as it was at mouse-down.
struct Snapshot
{
    juce::ValueTree item;
    double start = 0.0, length = 0.0, offset = 0.0, fadeIn = 0.0, fadeOut = 0.0;
    // Index of the item's track among the TRACKS children; -1 when the item
    // does not sit directly on a track (for instance a copy kept by a freeze).
    int trackIndex = -1;

    static Snapshot capture (const juce::ValueTree& item);
};

// The shift of a move whose clicked item (the first snapshot) would start at
// snappedStart: no item may start before 0, so the whole group stops together.
double moveShift (const std::vector<Snapshot>& items, double snappedStart) noexcept;

// The track offset of a move: the pointer's track index (-1 when over none)
// less the clicked item's; 0 when any item would leave the track list, or
// leave or land on a track for which `refused` answers true: a frozen track,
// whose items an unfreeze drops, and whose render must not go on playing
// elsewhere beside the items the unfreeze brings back. `refused` may be empty.
int trackShift (const std::vector<Snapshot>& items, int pointerTrackIndex, int numTracks,
                const std::function<bool (int trackIndex)>& refused);

struct TrimStart
{
    double start = 0.0, offset = 0.0, length = 0.0, fadeIn = 0.0;
};
// A left-edge trim to snappedStart at the item's rate (> 0): the content
// cannot begin before its media, at least 0.01 s stays, the item never starts
// before 0, the fade-in never exceeds the new length; the content stays in place.
TrimStart trimStart (const Snapshot& s, double rate, double snappedStart) noexcept;

struct TrimEnd
{
    double length = 0.0, fadeOut = 0.0;
};
// A right-edge trim to requested length: at least 0.01 s, at most `longest`
// (the media's end for an audio item, else the captured length).
TrimEnd trimEnd (const Snapshot& s, double requestedLength, double longest) noexcept;

// The longest an item may become at its right edge: the media's end seen
// through the offset and rate, or the captured length without media.
double longestLength (const Snapshot& s, double mediaSeconds, double rate, bool hasMedia) noexcept;

// Fade drags by delta seconds (not snapped): never below 0, and the two fades
// together never longer than the item.
double fadeInAfter (const Snapshot& s, double delta) noexcept;
double fadeOutAfter (const Snapshot& s, double delta) noexcept;
} // namespace ItemDrag
