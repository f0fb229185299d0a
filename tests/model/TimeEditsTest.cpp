/*
 * Checks edits that shift project time: inserting a gap, removing a range and rippling items, then
 * adding markers, regions and tempo changes. The tests build a small project, keep handles to its
 * nodes, edit through the session and read the new times from those handles. An undo probe made
 * between setup and edit then checks that undoing brings the old state back. The MIDI tests work
 * out the expected note times in seconds before the edit, because notes are stored in beats and a
 * different tempo alters how long a beat lasts.
 */
#include "ItemOpsTestSupport.h"

using namespace itemtest;

namespace
{
// One of everything a time edit moves, around a position of interest.
struct TimelineFixture : ItemFixture
{
    juce::ValueTree trackA = track ("A");
    juce::ValueTree trackB = track ("B");
    // Built from trackB, so it must be declared after it: members are initialised in declaration
    // order.
    juce::ValueTree frozen = trackB.getOrCreateChildWithName (IDs::FROZEN, nullptr);
    juce::ValueTree envelope;

    TimelineFixture()
    {
        auto envelopes = trackA.getOrCreateChildWithName (IDs::ENVELOPES, nullptr);
        envelope = juce::ValueTree (IDs::ENVELOPE);
        envelope.setProperty (IDs::id, newId(), nullptr);
        envelope.setProperty (IDs::param, "volume", nullptr);
        envelopes.appendChild (envelope, nullptr);
    }

    // Returns a handle to the node in the project, so a test can read its time after the edit.
    // Once an edit has deleted the node, the handle has no valid parent.
    juce::ValueTree marker (double t, const juce::String& name = "m")
    {
        auto m = createMarker (t, name);
        getMarkers (project()).appendChild (m, nullptr);
        return m;
    }

    juce::ValueTree region (double s, double e, const juce::String& name = "r")
    {
        auto r = createRegion (s, e, name);
        getMarkers (project()).appendChild (r, nullptr);
        return r;
    }

    juce::ValueTree point (double t)
    {
        juce::ValueTree p (IDs::POINT);
        p.setProperty (IDs::time, t, nullptr);
        p.setProperty (IDs::value, 0.5, nullptr);
        envelope.appendChild (p, nullptr);
        return p;
    }

    juce::ValueTree tempoNode (int index) { return project().getChildWithName (IDs::TEMPOMAP).getChild (index); }
};

// (start, length, offset) of a holder's items, sorted by start.
std::vector<std::array<double, 3>> layout (const juce::ValueTree& holder)
{
    std::vector<std::array<double, 3>> result;

    for (const auto& item : ItemFixture::items (holder))
        result.push_back ({ num (item, IDs::start), num (item, IDs::length), num (item, IDs::offset) });

    // Arrays compare element by element, so items with one start are ordered by length: (12, 1, 0)
    // comes before (12, 2, 2).
    std::sort (result.begin(), result.end());
    return result;
}

void expectLayout (const juce::ValueTree& holder, const std::vector<std::array<double, 3>>& expected)
{
    const auto actual = layout (holder);
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
        for (size_t j = 0; j < 3; ++j)
            EXPECT_NEAR (actual[i][j], expected[i][j], 1e-9) << "item " << i << " field " << j;
}

TEST (TimeEditsInsert, OpensAGapOnEveryTrackAndMovesWhatFollows)
{
    TimelineFixture f;
    // This item spans the position and is split: 8 to 10 stays, and the other two seconds start at
    // 12 with offset 2, so the audio goes on where it was cut.
    f.audioItem (f.trackA, 8.0, 4.0);
    f.audioItem (f.trackA, 10.0, 1.0);   // starts at the position: moves
    f.audioItem (f.trackA, 7.0, 3.0);    // ends at it: stays
    f.audioItem (f.trackB, 9.0, 2.0, 0.5);
    f.audioItem (f.frozen, 8.0, 4.0);    // kept for unfreezing: follows too
    auto atMarker = f.marker (10.0);
    auto earlyMarker = f.marker (9.0);
    // Three cases for regions: one spanning the position grows to 9 to 13, one starting at it
    // moves whole, and one ending at it stays.
    auto spanning = f.region (9.0, 11.0);
    auto fromHere = f.region (10.0, 11.0);
    auto before = f.region (2.0, 10.0);
    f.tempoChange (5.0, 100.0);
    f.tempoChange (10.0, 90.0);
    auto atPoint = f.point (10.0);
    auto earlyPoint = f.point (5.0);

    UndoProbe probe (f.session);
    f.session.insertTime (10.0, 2.0);

    expectLayout (f.trackA, { { 7.0, 3.0, 0.0 }, { 8.0, 2.0, 0.0 }, { 12.0, 1.0, 0.0 }, { 12.0, 2.0, 2.0 } });
    expectLayout (f.trackB, { { 9.0, 1.0, 0.5 }, { 12.0, 1.0, 1.5 } });
    expectLayout (f.frozen, { { 8.0, 2.0, 0.0 }, { 12.0, 2.0, 2.0 } });
    EXPECT_EQ (num (atMarker, IDs::time), 12.0);
    EXPECT_EQ (num (earlyMarker, IDs::time), 9.0);
    EXPECT_EQ (num (spanning, IDs::start), 9.0);
    EXPECT_EQ (num (spanning, IDs::end), 13.0);
    EXPECT_EQ (num (fromHere, IDs::start), 12.0);
    EXPECT_EQ (num (fromHere, IDs::end), 13.0);
    EXPECT_EQ (num (before, IDs::end), 10.0);
    EXPECT_EQ (num (f.tempoNode (0), IDs::time), 5.0);
    EXPECT_EQ (num (f.tempoNode (1), IDs::time), 12.0);
    EXPECT_EQ (num (atPoint, IDs::time), 12.0);
    EXPECT_EQ (num (earlyPoint, IDs::time), 5.0);

    EXPECT_TRUE (probe.undoRestores());

    const auto unchanged = f.project().toXmlString();
    f.session.insertTime (10.0, 0.0);
    f.session.insertTime (10.0, -1.0);
    EXPECT_EQ (f.project().toXmlString(), unchanged);
}

TEST (TimeEditsRemove, CutsTheRangeOutOfTracksMarkersTempoAndEnvelopes)
{
    TimelineFixture f;
    f.audioItem (f.trackA, 8.0, 4.0);
    // One second of this item lies in the range. At rate 1.5 that second uses 1.5 s of source, so
    // what remains starts at 10 with length 2 and offset 1.5. The frozen item below, with no rate
    // set, gets offset 1.
    f.audioItem (f.trackA, 11.0, 3.0).setProperty (IDs::rate, 1.5, nullptr);
    f.audioItem (f.trackA, 13.0, 2.0);
    f.audioItem (f.trackB, 10.5, 1.0);   // wholly inside: gone
    f.audioItem (f.frozen, 11.0, 3.0);
    auto inside = f.marker (11.0);
    // The end of the range is not part of it: a marker at 12 survives and lands on 10, whereas the
    // one at 11 is deleted.
    auto atEnd = f.marker (12.0);
    auto early = f.marker (9.0);
    // An edge inside the range is pulled to its start, so 9 to 11 becomes 9 to 10. A region wholly
    // inside vanishes, and 9 to 13 shrinks by two seconds to 9 to 11.
    auto endsInside = f.region (9.0, 11.0);
    auto withinRange = f.region (10.5, 11.5);
    auto spanning = f.region (9.0, 13.0);
    auto later = f.region (12.5, 14.0);
    f.tempoChange (11.0, 90.0);
    f.tempoChange (13.0, 100.0);
    auto insidePoint = f.point (11.0);
    auto laterPoint = f.point (13.0);

    UndoProbe probe (f.session);
    f.session.removeTime (10.0, 12.0);

    expectLayout (f.trackA, { { 8.0, 2.0, 0.0 }, { 10.0, 2.0, 1.5 }, { 11.0, 2.0, 0.0 } });
    expectLayout (f.trackB, {});
    expectLayout (f.frozen, { { 10.0, 2.0, 1.0 } });
    EXPECT_FALSE (inside.getParent().isValid());
    EXPECT_EQ (num (atEnd, IDs::time), 10.0);
    EXPECT_EQ (num (early, IDs::time), 9.0);
    EXPECT_EQ (num (endsInside, IDs::start), 9.0);
    EXPECT_EQ (num (endsInside, IDs::end), 10.0);
    EXPECT_FALSE (withinRange.getParent().isValid());
    EXPECT_EQ (num (spanning, IDs::end), 11.0);
    EXPECT_EQ (num (later, IDs::start), 10.5);
    EXPECT_EQ (num (later, IDs::end), 12.0);
    ASSERT_EQ (f.project().getChildWithName (IDs::TEMPOMAP).getNumChildren(), 1);
    // The change from 13 has moved to 11, the old time of the deleted one, so the bpm is what
    // tells them apart.
    EXPECT_EQ (num (f.tempoNode (0), IDs::time), 11.0);
    EXPECT_EQ (num (f.tempoNode (0), IDs::bpm), 100.0);
    EXPECT_FALSE (insidePoint.getParent().isValid());
    EXPECT_EQ (num (laterPoint, IDs::time), 11.0);

    EXPECT_TRUE (probe.undoRestores());

    const auto unchanged = f.project().toXmlString();
    f.session.removeTime (12.0, 12.0);
    f.session.removeTime (12.0, 10.0);
    EXPECT_EQ (f.project().toXmlString(), unchanged);
}

TEST (TimeEditsRipple, OneTrackOrAllTracksWithMarkersButNeverTempoOrEnvelopes)
{
    TimelineFixture f;
    auto early = f.audioItem (f.trackA, 3.0, 1.0);
    auto late = f.audioItem (f.trackA, 10.0, 1.0);
    auto frozenLate = f.audioItem (f.frozen, 10.0, 1.0);
    auto otherLate = f.audioItem (f.trackB, 12.0, 1.0);
    auto longRegion = f.region (4.0, 20.0);
    auto laterRegion = f.region (12.0, 20.0);
    auto marker = f.marker (10.0);
    f.tempoChange (15.0, 90.0);
    auto point = f.point (15.0);

    {
        UndoProbe probe (f.session);
        // Shifting by -5 would put the item at 3 on -2, so it stops at 0, while the one at 10 goes
        // to 5. The distance between them is not preserved.
        f.session.rippleShift (f.trackA, 0.0, -5.0);
        EXPECT_EQ (num (early, IDs::start), 0.0) << "never below 0";
        EXPECT_EQ (num (late, IDs::start), 5.0);
        EXPECT_EQ (num (otherLate, IDs::start), 12.0) << "another track";
        EXPECT_EQ (num (marker, IDs::time), 10.0);
        EXPECT_TRUE (probe.undoRestores());
    }

    {
        UndoProbe probe (f.session);
        f.session.rippleShift (f.trackB, 10.0, 3.0);
        EXPECT_EQ (num (frozenLate, IDs::start), 13.0) << "the frozen items of the track";
        EXPECT_EQ (num (otherLate, IDs::start), 15.0);
        EXPECT_TRUE (probe.undoRestores());
    }

    UndoProbe probe (f.session);
    // An empty tree stands for all tracks, and in this form markers and regions from 10 s on move
    // too. A region moves whole or not at all, judged by its start: 12 to 20 becomes 14 to 22.
    f.session.rippleShift ({}, 10.0, 2.0);
    EXPECT_EQ (num (early, IDs::start), 3.0);
    EXPECT_EQ (num (late, IDs::start), 12.0);
    EXPECT_EQ (num (frozenLate, IDs::start), 12.0);
    EXPECT_EQ (num (otherLate, IDs::start), 14.0);
    EXPECT_EQ (num (longRegion, IDs::start), 4.0) << "starts before the ripple";
    EXPECT_EQ (num (longRegion, IDs::end), 20.0);
    EXPECT_EQ (num (laterRegion, IDs::start), 14.0);
    EXPECT_EQ (num (laterRegion, IDs::end), 22.0);
    EXPECT_EQ (num (marker, IDs::time), 12.0);
    EXPECT_EQ (num (f.tempoNode (0), IDs::time), 15.0);
    EXPECT_EQ (num (point, IDs::time), 15.0);
    EXPECT_TRUE (probe.undoRestores());
}

//==============================================================================
// MIDI content through time edits and tempo changes

std::vector<std::pair<double, double>> noteTimes (const TempoMap& map, const juce::ValueTree& holder)
{
    // Turns stored beats into seconds through the tempo map and keeps notes that start within the
    // item, its start included and its end excluded, with 1e-9 s of slack for rounding. The halves
    // of a split item may still carry notes outside their window, and without this filter such a
    // note would be listed twice.
    std::vector<std::pair<double, double>> times;

    for (const auto& item : ItemFixture::items (holder))
        for (const auto& note : item)
            if (note.hasType (IDs::NOTE)
                && map.itemBeatToTime (item, num (note, IDs::beat)) < num (item, IDs::start) + num (item, IDs::length) - 1e-9
                && map.itemBeatToTime (item, num (note, IDs::beat)) >= num (item, IDs::start) - 1e-9)
                times.emplace_back (map.itemBeatToTime (item, num (note, IDs::beat)),
                                    map.itemBeatToTime (item, num (note, IDs::beat) + num (note, IDs::dur)));

    std::sort (times.begin(), times.end());
    return times;
}

void expectTimes (const std::vector<std::pair<double, double>>& actual,
                  const std::vector<std::pair<double, double>>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR (actual[i].first, expected[i].first, 1e-9) << "note " << i;
        EXPECT_NEAR (actual[i].second, expected[i].second, 1e-9) << "note " << i;
    }
}

// Notes on the beats of a MIDI item, with their sounding times before the edit.
struct MidiTimeline : TimelineFixture
{
    juce::ValueTree item;

    void makeItem (double start, double length, int beats)
    {
        item = midiItem (trackA, start, length);

        for (int b = 0; b < beats; ++b)
            addNote (item, 60 + b, b, 0.5, 100, nullptr);
    }

    // Must be called before the edit, since it reads the current note times. A note's start alone
    // decides whether it moves, and its end gets the same shift, so its length in seconds is kept.
    std::vector<std::pair<double, double>> shiftedFrom (double from, double amount)
    {
        auto times = noteTimes (tempo(), trackA);

        for (auto& t : times)
            if (t.first >= from - 1e-9)
                t = { t.first + amount, t.second + amount };

        return times;
    }
};

TEST (TimeEditsMidi, RippleAcrossATempoChangeKeepsTheNotesWithTheItem)
{
    MidiTimeline f;
    f.tempoChange (4.0, 60.0);
    f.makeItem (1.0, 2.0, 4); // 120 bpm: notes at 1, 1.5, 2, 2.5 s
    // Expected starts are 5, 5.5, 6 and 6.5 s. The item crosses the change at 4 s, which a ripple
    // does not move, so its notes must go from one beat apart at 120 bpm to half a beat apart at
    // 60 bpm to sound the same.
    const auto expected = f.shiftedFrom (0.0, 4.0);
    UndoProbe probe (f.session);

    f.session.rippleShift ({}, 0.5, 4.0);

    expectTimes (noteTimes (f.tempo(), f.trackA), expected);
    EXPECT_TRUE (probe.undoRestores());
}

TEST (TimeEditsMidi, InsertThroughAnItemAcrossATempoChange)
{
    MidiTimeline f;
    f.tempoChange (2.0, 60.0);
    f.makeItem (0.0, 8.0, 7); // beats 0..3 at 120 bpm, 4.. at 60 bpm from 2 s
    // Beats 4, 5 and 6 sound at 2, 3 and 4 s, so of the seven notes just the last one starts at or
    // after the position and moves, from 4 to 6 s.
    const auto expected = f.shiftedFrom (4.0, 2.0);
    UndoProbe probe (f.session);

    f.session.insertTime (4.0, 2.0);

    EXPECT_EQ (ItemFixture::items (f.trackA).size(), 2);
    expectTimes (noteTimes (f.tempo(), f.trackA), expected);
    EXPECT_TRUE (probe.undoRestores());
}

TEST (TimeEditsMidi, RemovingATempoChangeKeepsLaterNotesWhereTheySounded)
{
    MidiTimeline f;
    f.tempoChange (11.0, 60.0);
    f.makeItem (14.0, 4.0, 4); // at 60 bpm: 14, 15, 16, 17 s
    // Expected starts are 12, 13, 14 and 15 s. The change to 60 bpm goes with the range, so at 120
    // bpm these notes have to lie two beats apart.
    const auto expected = f.shiftedFrom (12.0, -2.0);
    UndoProbe probe (f.session);

    f.session.removeTime (10.0, 12.0);

    EXPECT_FALSE (f.project().getChildWithName (IDs::TEMPOMAP).getChild (0).isValid());
    expectTimes (noteTimes (f.tempo(), f.trackA), expected);
    EXPECT_TRUE (probe.undoRestores());
}

//==============================================================================
// Markers, regions, tempo

TEST (TimeEditsMarkers, EmptyNamesCountTheirOwnKind)
{
    TimelineFixture f;
    f.marker (1.0, "Verso");
    f.region (2.0, 3.0, "Refrao");
    UndoProbe probe (f.session);

    // The named marker counts as well, so the first unnamed one becomes 2. Regions have a count of
    // their own: the next one is number 2, although four markers exist by then.
    const auto second = f.session.addMarker (4.5, {});
    const auto third = f.session.addMarker (-1.0, {});
    const auto named = f.session.addMarker (6.0, "Ponte");
    const auto region = f.session.addRegion (7.0, 5.0, {});

    EXPECT_EQ (second[IDs::name].toString(), "2");
    EXPECT_EQ (third[IDs::name].toString(), "3");
    EXPECT_EQ (num (third, IDs::time), -1.0) << "stored as given";
    EXPECT_EQ (named[IDs::name].toString(), "Ponte");
    EXPECT_EQ (region[IDs::name].toString(), juce::String::fromUTF8 ("Região 2"));
    EXPECT_EQ (num (region, IDs::start), 7.0);
    EXPECT_EQ (num (region, IDs::end), 5.0);
    EXPECT_EQ (region.getParent(), getMarkers (f.project()));
    EXPECT_TRUE (probe.undoRestores());

    ItemFixture fresh;
    EXPECT_EQ (fresh.session.addRegion (0.0, 1.0, {})[IDs::name].toString(), juce::String::fromUTF8 ("Região 1"));
    EXPECT_EQ (fresh.session.addMarker (0.0, {})[IDs::name].toString(), "1");
}

TEST (TimeEditsTempo, ChangesAtZeroRewriteTheProjectOthersStaySorted)
{
    ItemFixture f;
    UndoProbe probe (f.session);

    // A change at zero goes into the project's own tempo and time signature, so no node is made
    // and the returned tree is invalid. The bpm is limited to 1 to 960: 2000 becomes 960 and, in
    // the next call, 0.5 becomes 1.
    EXPECT_FALSE (f.session.addTempoChange (0.0, 2000.0, 3, 4).isValid());
    EXPECT_EQ (num (f.project(), IDs::bpm), 960.0);
    EXPECT_EQ ((int) f.project()[IDs::timeSigNum], 3);
    EXPECT_FALSE (f.session.addTempoChange (0.0000005, 0.5, 6, 8).isValid());
    EXPECT_EQ (num (f.project(), IDs::bpm), 1.0);
    EXPECT_EQ ((int) f.project()[IDs::timeSigDen], 8);
    EXPECT_FALSE (f.project().getChildWithName (IDs::TEMPOMAP).isValid()) << "only a later change makes one";

    const auto at30 = f.session.addTempoChange (30.0, 90.0, 4, 4);
    const auto at40 = f.session.addTempoChange (40.0, 0.5, 4, 4);
    const auto at20 = f.session.addTempoChange (20.0, 2000.0, 7, 8);
    // Lies 0.4 microseconds from the change at 30, so it updates that node's tempo and time
    // signature instead of adding a second one beside it.
    const auto again = f.session.addTempoChange (30.0000004, 95.0, 5, 4);

    const auto map = f.project().getChildWithName (IDs::TEMPOMAP);
    ASSERT_EQ (map.getNumChildren(), 3);
    EXPECT_EQ (again, at30);
    EXPECT_EQ (num (at30, IDs::bpm), 95.0);
    EXPECT_EQ ((int) at30[IDs::timeSigNum], 5);
    EXPECT_EQ (num (at30, IDs::time), 30.0) << "the existing change keeps its time";
    EXPECT_EQ (map.getChild (0), at20);
    EXPECT_EQ (map.getChild (1), at30);
    EXPECT_EQ (map.getChild (2), at40);
    EXPECT_EQ (num (at20, IDs::bpm), 960.0);
    EXPECT_EQ (num (at40, IDs::bpm), 1.0);
    EXPECT_EQ (at20[IDs::id].toString().length(), 13);

    f.session.removeTempoChange (at30);
    EXPECT_EQ (map.getNumChildren(), 2);
    EXPECT_TRUE (probe.undoRestores());
}
} // namespace
