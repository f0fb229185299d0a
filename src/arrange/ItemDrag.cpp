/*
 * Works out where dragged items go from numbers frozen when the drag begins. capture fills a
 * Snapshot for an item; the other functions take snapshots and a requested position or change, and
 * return a shift or new values without writing to the tree. The snapshots are not altered, so the
 * same ones serve every mouse move of a drag.
 */
#include "arrange/ItemDrag.h"

#include "model/Identifiers.h"

#include <algorithm>

namespace ItemDrag
{
Snapshot Snapshot::capture (const juce::ValueTree& item)
{
    Snapshot s;
    // This handle still refers to the live item, while the numbers below are copies and stay as
    // captured.
    s.item = item;
    s.start = item.getProperty (IDs::start, 0.0);
    s.length = item.getProperty (IDs::length, 0.0);
    s.offset = item.getProperty (IDs::offset, 0.0);
    s.fadeIn = item.getProperty (IDs::fadeIn, 0.0);
    s.fadeOut = item.getProperty (IDs::fadeOut, 0.0);

    const auto track = item.getParent();
    const auto tracks = track.getParent();
    s.trackIndex = track.hasType (IDs::TRACK) && tracks.hasType (IDs::TRACKS) ? tracks.indexOf (track) : -1;
    return s;
}

double moveShift (const std::vector<Snapshot>& items, double snappedStart) noexcept
{
    if (items.empty())
        return 0.0;

    double d = std::max (snappedStart, 0.0) - items.front().start;

    // With starts 5 and 2 and a snappedStart of 1, d goes from -4 to -2.
    for (const auto& s : items)
        d = std::max (d, -s.start);

    return d;
}

int trackShift (const std::vector<Snapshot>& items, int pointerTrackIndex, int numTracks,
                const std::function<bool (int)>& refused)
{
    if (items.empty() || pointerTrackIndex < 0 || items.front().trackIndex < 0)
        return 0;

    const int c = pointerTrackIndex - items.front().trackIndex;

    if (c == 0)
        return 0;

    for (const auto& s : items)
    {
        const int target = s.trackIndex + c;

        if (target < 0 || target >= numTracks || (refused && (refused (s.trackIndex) || refused (target))))
            return 0;
    }

    return c;
}

TrimStart trimStart (const Snapshot& s, double rate, double snappedStart) noexcept
{
    const double earliest = s.start - s.offset / rate;
    // With start 10, offset 1, rate 2, length 4 and snappedStart 8, earliest is 9.5: the offset
    // becomes 0 and the length 4.5, so the end stays at 14.
    const double ns = std::max (std::min (std::max (earliest, snappedStart), s.start + s.length - 0.01), 0.0);
    const double d = ns - s.start;

    TrimStart t;
    t.start = ns;
    t.offset = s.offset + rate * d;
    t.length = s.length - d;
    t.fadeIn = std::min (s.length - d, s.fadeIn);
    return t;
}

double longestLength (const Snapshot& s, double mediaSeconds, double rate, bool hasMedia) noexcept
{
    return hasMedia ? (mediaSeconds - s.offset) / rate : s.length;
}

TrimEnd trimEnd (const Snapshot& s, double requestedLength, double longest) noexcept
{
    TrimEnd t;
    // Raising longest to 0.01 lets the minimum win when the media has nothing left.
    t.length = requestedLength < 0.01 ? 0.01 : std::min (std::max (longest, 0.01), requestedLength);
    t.fadeOut = std::min (t.length, s.fadeOut);
    return t;
}

double fadeInAfter (const Snapshot& s, double delta) noexcept
{
    const double v = s.fadeIn + delta;
    return v < 0.0 ? 0.0 : std::min (s.length - s.fadeOut, v);
}

double fadeOutAfter (const Snapshot& s, double delta) noexcept
{
    // Subtracted because a fade-out grows as its handle moves left: 1 with a delta of -0.5 gives
    // 1.5.
    const double v = s.fadeOut - delta;
    return v < 0.0 ? 0.0 : std::min (s.length - s.fadeIn, v);
}
} // namespace ItemDrag
