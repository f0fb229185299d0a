#include "TestSupport.h"
#include "arrange/ItemDrag.h"

using ItemDrag::Snapshot;

namespace
{
Snapshot snapshot (double start, double length, double offset = 0.0, double fadeIn = 0.0, double fadeOut = 0.0,
                   int track = 0)
{
    Snapshot s;
    s.start = start;
    s.length = length;
    s.offset = offset;
    s.fadeIn = fadeIn;
    s.fadeOut = fadeOut;
    s.trackIndex = track;
    return s;
}
} // namespace

TEST (ItemDrag, AGroupMoveStopsTogetherAtZero)
{
    const std::vector<Snapshot> items { snapshot (3.0, 1.0), snapshot (1.0, 1.0), snapshot (5.0, 1.0) };
    EXPECT_DOUBLE_EQ (ItemDrag::moveShift (items, 2.5), -0.5);
    // The clicked item could reach 0, but the second would pass it: all stop at -1.
    EXPECT_DOUBLE_EQ (ItemDrag::moveShift (items, 1.0), -1.0);
    EXPECT_DOUBLE_EQ (ItemDrag::moveShift (items, -4.0), -1.0);
}

TEST (ItemDrag, TrackShiftKeepsEveryItemOnAnExistingLiveTrack)
{
    const std::vector<Snapshot> items { snapshot (0, 1, 0, 0, 0, 1), snapshot (0, 1, 0, 0, 0, 2) };
    const auto none = std::function<bool (int)>();

    EXPECT_EQ (ItemDrag::trackShift (items, 2, 4, none), 1);
    EXPECT_EQ (ItemDrag::trackShift (items, 3, 4, none), 0);     // the second would leave the list
    EXPECT_EQ (ItemDrag::trackShift (items, 0, 4, none), -1);
    EXPECT_EQ (ItemDrag::trackShift (items, -1, 4, none), 0);    // over no track
    EXPECT_EQ (ItemDrag::trackShift (items, 2, 4, [] (int t) { return t == 3; }), 0);   // frozen target
}

TEST (ItemDrag, TrimsStopAtTheMediaAndAtTheShortestLength)
{
    struct Case { double rate, offset, requested, start, offset2, length, fadeIn; };
    // Item at 2 s, 2 s long, fade-in 1.5 s.
    const Case cases[] = {
        { 1.0, 0.5, 0.0, 1.5, 0.0, 2.5, 1.5 },      // content cannot start before its media
        { 2.0, 1.0, 0.0, 1.5, 0.0, 2.5, 1.5 },      // at double rate the media reaches half as far back
        { 1.0, 0.5, 2.5, 2.5, 1.0, 1.5, 1.5 },      // shorter: the offset follows
        { 1.0, 0.5, 9.0, 3.99, 2.49, 0.01, 0.01 },  // at least 0.01 s stays, and the fade shrinks with it
        { 1.0, 5.0, -3.0, 0.0, 3.0, 4.0, 1.5 },     // never before 0
    };

    for (const auto& c : cases)
    {
        const auto t = ItemDrag::trimStart (snapshot (2.0, 2.0, c.offset, 1.5), c.rate, c.requested);
        SCOPED_TRACE (c.requested);
        EXPECT_NEAR (t.start, c.start, 1.0e-9);
        EXPECT_NEAR (t.offset, c.offset2, 1.0e-9);
        EXPECT_NEAR (t.length, c.length, 1.0e-9);
        EXPECT_NEAR (t.fadeIn, c.fadeIn, 1.0e-9);
    }

    // Right edge: 3 s of media from offset 0.5 at rate 1 allow 2.5 s.
    const auto s = snapshot (1.0, 1.0, 0.5, 0.0, 0.8);
    const double longest = ItemDrag::longestLength (s, 3.0, 1.0, true);
    EXPECT_DOUBLE_EQ (longest, 2.5);
    EXPECT_DOUBLE_EQ (ItemDrag::trimEnd (s, 7.0, longest).length, 2.5);
    EXPECT_DOUBLE_EQ (ItemDrag::trimEnd (s, 0.001, longest).length, 0.01);
    EXPECT_DOUBLE_EQ (ItemDrag::trimEnd (s, 0.001, longest).fadeOut, 0.01);
    // Without media (MIDI, missing file) an item can only be shortened.
    EXPECT_DOUBLE_EQ (ItemDrag::trimEnd (s, 7.0, ItemDrag::longestLength (s, 0.0, 1.0, false)).length, 1.0);
}

TEST (ItemDrag, FadesNeverOverlapPastTheItem)
{
    const auto s = snapshot (0.0, 2.0, 0.0, 0.5, 0.5);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeInAfter (s, 0.25), 0.75);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeInAfter (s, 5.0), 1.5);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeInAfter (s, -5.0), 0.0);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeOutAfter (s, -0.25), 0.75);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeOutAfter (s, -5.0), 1.5);
    EXPECT_DOUBLE_EQ (ItemDrag::fadeOutAfter (s, 5.0), 0.0);
}
