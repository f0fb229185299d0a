/*
 * Checks the editing operations on items by their effect on the project tree: splitting, takes,
 * groups, crossfades, clearing a range, deleting and reversing, plus the folder for recordings. A
 * typical test builds items without undo history, creates an undo probe, runs one operation and
 * then reads starts, lengths, offsets and fades back. Splits and cleared ranges share one rule,
 * that what remains keeps playing the same material at the same time, so offsets are followed
 * through rate and tempo. The reversal tests also write audio and need a saved project, because
 * the reversed copies go to a folder beside the project file.
 */
#include "ItemOpsTestSupport.h"

using namespace itemtest;

namespace
{
//==============================================================================
// Splitting

struct AudioSplitCase
{
    // A position on the timeline, not inside the item. Cuts 2e-6 s from an edge still split, while
    // cuts 5e-7 s from it are refused, so the tolerance lies between the two and applies at both
    // ends.
    double at;
    bool splits;
};

TEST (ItemOpsSplit, AudioPartsPlayOnWhereTheLeftStopsInEveryTake)
{
    // Item [10, 14) at rate 2 with fades and three takes; the take in play is
    // the second.
    const AudioSplitCase cases[] = {
        { 11.0, true }, { 13.5, true }, { 10.000002, true }, { 13.999998, true },
        { 10.0000005, false }, { 13.9999995, false }, { 10.0, false }, { 14.0, false }, { 9.0, false }, { 15.0, false },
    };

    // Each position gets a fresh session, because a successful split changes the item that the
    // next case would start from.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at);
        ItemFixture f;
        auto track = f.track();
        auto item = f.audioItem (track, 10.0, 4.0, 1.5);
        item.setProperty (IDs::rate, 2.0, nullptr);
        item.setProperty (IDs::fadeIn, 0.3, nullptr);
        item.setProperty (IDs::fadeOut, 0.4, nullptr);
        item.setProperty (IDs::group, 3, nullptr);
        // Take index 1 is the one whose offset equals the item's own 1.5, so the item and its take
        // in play agree before the cut.
        item.setProperty (IDs::take, 1, nullptr);

        for (auto offset : { 0.0, 1.5, 7.0 })
        {
            juce::ValueTree take (IDs::TAKE);
            take.setProperty (IDs::offset, offset, nullptr);
            item.appendChild (take, nullptr);
        }

        // A later item makes the order visible: the right part has to come after this one, not
        // directly after the part it was cut from.
        auto other = f.audioItem (track, 20.0, 1.0);
        UndoProbe probe (f.session);
        const auto before = f.project().toXmlString();

        const auto right = splitItem (item, c.at, f.undo());

        // A refusal returns an invalid tree and leaves the XML identical, so the item must not be
        // shortened before the position has been checked.
        if (! c.splits)
        {
            EXPECT_FALSE (right.isValid());
            EXPECT_EQ (f.project().toXmlString(), before);
            continue;
        }

        ASSERT_TRUE (right.isValid());
        const auto cut = c.at - 10.0;
        EXPECT_NEAR (num (item, IDs::length), cut, 1e-12);
        // The two inner edges lose their fades and the outer ones keep theirs. A fade left at the
        // cut would make a dip where the sound used to be continuous.
        EXPECT_EQ (num (item, IDs::fadeOut), 0.0);
        EXPECT_EQ (num (item, IDs::fadeIn), 0.3);
        EXPECT_EQ (num (item, IDs::offset), 1.5);

        EXPECT_EQ (track.indexOf (right), track.getNumChildren() - 1) << "appended last, after " << other[IDs::id].toString();
        EXPECT_NE (right[IDs::id].toString(), item[IDs::id].toString());
        EXPECT_EQ (num (right, IDs::start), c.at);
        EXPECT_NEAR (num (right, IDs::length), 14.0 - c.at, 1e-12);
        EXPECT_EQ (num (right, IDs::fadeIn), 0.0);
        EXPECT_EQ (num (right, IDs::fadeOut), 0.4);
        // Offsets are seconds of source and rate 2 uses two of them per timeline second. A cut at
        // 11.0 is 1 s into the item, so the right part starts at 1.5 + 2 * 1 = 3.5.
        EXPECT_NEAR (num (right, IDs::offset), 1.5 + 2.0 * cut, 1e-12);
        EXPECT_EQ ((int) right[IDs::group], 3);
        EXPECT_EQ ((int) right[IDs::take], 1);
        ASSERT_EQ (getNumTakes (right), 3);
        // The takes not in play move by the same amount: for the cut at 11.0 their offsets go from
        // 0, 1.5 and 7 to 2, 3.5 and 9. Otherwise choosing another take on the right part would
        // start it too early.
        EXPECT_NEAR (num (right.getChild (0), IDs::offset), 0.0 + 2.0 * cut, 1e-12);
        EXPECT_NEAR (num (right.getChild (1), IDs::offset), 1.5 + 2.0 * cut, 1e-12);
        EXPECT_NEAR (num (right.getChild (2), IDs::offset), 7.0 + 2.0 * cut, 1e-12);
        EXPECT_EQ (num (item.getChild (2), IDs::offset), 7.0) << "the left part's takes stay";

        EXPECT_TRUE (probe.undoRestores());
    }
}

// An item without a parent has nowhere to put its right part. The unchanged length shows that the
// refusal comes before the left part is shortened.
TEST (ItemOpsSplit, DetachedItemIsRefused)
{
    auto item = createItem ("/a.wav", 0.0, 4.0);
    EXPECT_FALSE (splitItem (item, 2.0, nullptr).isValid());
    EXPECT_EQ (num (item, IDs::length), 4.0);
}

// Each note's start and end on the timeline, in child order.
std::vector<std::pair<double, double>> noteTimes (const TempoMap& map, const juce::ValueTree& item)
{
    std::vector<std::pair<double, double>> times;

    // The end is converted from its own beat instead of adding a duration to the start. A note
    // that crosses a tempo change would otherwise get the wrong end.
    for (const auto& note : item)
        if (note.hasType (IDs::NOTE))
            times.emplace_back (map.itemBeatToTime (item, num (note, IDs::beat)),
                                map.itemBeatToTime (item, num (note, IDs::beat) + num (note, IDs::dur)));

    return times;
}

// The first three cases change tempo inside the item, two of them adding an offset or a rate. The
// last stays at one tempo and also pins down the offset's value.
struct MidiSplitCase
{
    const char* label;
    bool tempoChange;
    double rate;
    double offset;
};

TEST (ItemOpsSplit, MidiNotesKeepTheirTimesInBothParts)
{
    // 120 bpm, then 60 bpm from 2 s: the cut at 4 s spans 4 + 2 beats, not
    // 4 s of beats at the new tempo.
    const MidiSplitCase cases[] = {
        { "tempo change", true, 1.0, 0.0 },
        { "tempo change, offset", true, 1.0, 0.25 },
        { "tempo change, rate 2", true, 2.0, 0.0 },
        { "constant tempo", false, 1.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ItemFixture f;

        if (c.tempoChange)
            f.tempoChange (2.0, 60.0);

        auto track = f.track();
        auto item = f.midiItem (track, 0.0, 8.0);
        item.setProperty (IDs::rate, c.rate, nullptr);
        item.setProperty (IDs::offset, c.offset, nullptr);

        // Notes before, across and after the cut, and a controller after it.
        for (auto beat : { 0.5, 2.0, 4.0, 5.0, 5.5, 6.5, 7.0 })
            addNote (item, 60, beat, beat == 5.5 ? 1.0 : 0.5, 100, nullptr);

        // Controllers are placed in item beats like notes, so the right part has to treat them the
        // same way when its start and offset change.
        setControllerEvent (item, 7, 6.5, 90, nullptr);

        // One map serves both measurements, as a split does not touch the tempo. Differences in
        // the times can then come just from the items.
        const auto map = f.tempo();
        const auto before = noteTimes (map, item);
        const auto ccTime = map.itemBeatToTime (item, 6.5);
        UndoProbe probe (f.session);

        const auto right = splitItem (item, 4.0, f.undo());
        ASSERT_TRUE (right.isValid());

        // Notes outside a part's range stay in it as children. That is why the times can be
        // compared by index, and why shortening or lengthening a part later still finds its notes.
        EXPECT_EQ (right.getNumChildren(), item.getNumChildren()) << "both parts keep every note and controller";
        const auto leftTimes = noteTimes (map, item);
        const auto rightTimes = noteTimes (map, right);
        ASSERT_EQ (rightTimes.size(), before.size());

        // The right part's start and offset are new, yet each note's start and end must stay at
        // the same second. At rate 1 without offset the note from beat 5.5 to 6.5 crosses the cut,
        // since 4 s is beat 6.
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_NEAR (leftTimes[i].first, before[i].first, 1e-9);
            EXPECT_NEAR (rightTimes[i].first, before[i].first, 1e-9) << "note " << i;
            EXPECT_NEAR (rightTimes[i].second, before[i].second, 1e-9) << "note " << i;
        }

        const auto cc = right.getChildWithName (IDs::CC);
        EXPECT_NEAR (map.itemBeatToTime (right, num (cc, IDs::beat)), ccTime, 1e-9);

        // At one tempo and rate 1 the offset just grows by the 4 s that were cut off. With a tempo
        // change that simple sum is not expected, so those cases are judged by note times alone.
        if (! c.tempoChange)
        {
            EXPECT_NEAR (num (right, IDs::offset), c.offset + 4.0, 1e-9) << "plain offset rule at one tempo";
        }

        EXPECT_TRUE (probe.undoRestores());
    }
}

// Reaches the split through another operation. Beat 7 is at 5 s, with four beats in the first 2 s
// and three more at one second each, so the note lies in the tail from 4 s to 8 s.
TEST (ItemOpsSplit, ThroughClearTrackRangeMidiTailKeepsItsNotes)
{
    ItemFixture f;
    f.tempoChange (2.0, 60.0);
    auto track = f.track();
    auto item = f.midiItem (track, 0.0, 8.0);
    addNote (item, 64, 7.0, 0.5, 100, nullptr); // 5 s at 60 bpm
    const auto noteTime = f.tempo().itemBeatToTime (item, 7.0);

    f.session.clearTrackRange (track, 3.0, 4.0, {});

    const auto parts = ItemFixture::items (track);
    ASSERT_EQ (parts.size(), 2);
    // The tail is picked by its start, which avoids relying on the order of the two parts in the
    // track.
    const auto tail = num (parts[0], IDs::start) > num (parts[1], IDs::start) ? parts[0] : parts[1];
    EXPECT_EQ (num (tail, IDs::start), 4.0);
    EXPECT_NEAR (f.tempo().itemBeatToTime (tail, num (tail.getChildWithName (IDs::NOTE), IDs::beat)), noteTime, 1e-9);
}

//==============================================================================
// Takes

juce::ValueTree itemWithTakes (juce::ValueTree track, int inPlay)
{
    // The item begins with a file that belongs to none of its takes. Selecting a take replaces it,
    // so a selection that did nothing would leave this path behind.
    auto item = ItemFixture::audioItem (track, 1.0, 2.0, 0.0, "/t/b.wav");

    // Take i has offset 0.5 * i and a name that counts from 1, so index 2 is "Tomada 3" at offset
    // 1.0. The differing values let the tests tell which take was applied.
    for (int i = 0; i < 3; ++i)
    {
        juce::ValueTree take (IDs::TAKE);
        take.setProperty (IDs::file, "/t/take" + juce::String (i) + ".wav", nullptr);
        take.setProperty (IDs::offset, 0.5 * i, nullptr);
        take.setProperty (IDs::name, "Tomada " + juce::String (i + 1), nullptr);
        item.appendChild (take, nullptr);
    }

    // A MIDI-only child between the takes does not count as one.
    item.addChild (juce::ValueTree (IDs::NOTE), 1, nullptr);
    // With the note in between, take 1 is child 2 and take 2 is child 3. Take numbers must count
    // TAKE children and cannot serve as child indexes.
    selectTake (item, inPlay, nullptr);
    return item;
}

TEST (ItemOpsTakes, SelectCountAndShift)
{
    ItemFixture f;
    auto item = itemWithTakes (f.track(), 0);
    EXPECT_EQ (getNumTakes (item), 3);
    EXPECT_EQ (getNumTakes (juce::ValueTree (IDs::ITEM)), 0);

    UndoProbe probe (f.session);
    // Selecting copies the take's file, offset and name onto the item and records its index. The
    // four changes have to go back in a single undo.
    selectTake (item, 2, f.undo());
    EXPECT_EQ (item[IDs::file].toString(), "/t/take2.wav");
    EXPECT_EQ (num (item, IDs::offset), 1.0);
    EXPECT_EQ (item[IDs::name].toString(), "Tomada 3");
    EXPECT_EQ ((int) item[IDs::take], 2);
    EXPECT_TRUE (probe.undoRestores());

    const auto before = item.toXmlString();
    // Three takes have the indexes 0 to 2, so 3 and -1 are the nearest wrong values on either
    // side.
    selectTake (item, 3, f.undo());
    selectTake (item, -1, f.undo());
    EXPECT_EQ (item.toXmlString(), before) << "no such take: nothing";

    UndoProbe shift (f.session);
    // The earlier undo put take 0 back in play, so the item's offset goes from 0 to -0.25. The
    // takes shift along with it: child 3 is take 2, which goes from 1.0 to 0.75.
    shiftItemContent (item, -0.25, f.undo());
    EXPECT_EQ (num (item, IDs::offset), -0.25) << "not clamped";
    EXPECT_EQ (num (item.getChild (3), IDs::offset), 0.75);
    EXPECT_TRUE (shift.undoRestores());
}

// Starts with take 1 in play and another track below. The new tracks must go between the two in
// take order, and all of it must be undone in one step.
TEST (ItemOpsTakes, ExplodeMakesOneTrackPerTakeBelowTheItemsTrack)
{
    ItemFixture f;
    auto drums = f.track ("Bateria");
    auto below = f.track ("Baixo");
    auto item = itemWithTakes (drums, 1);
    const auto itemBefore = item.toXmlString();
    UndoProbe probe (f.session);

    const auto copies = f.session.explodeTakes (item);

    ASSERT_EQ (copies.size(), 3);
    const auto tracks = getTracks (f.project());
    ASSERT_EQ (tracks.getNumChildren(), 5);

    // The new tracks have the indexes 1 to 3, which moves the track below to 4. Each holds the
    // copy made from the take with the same number.
    for (int k = 0; k < 3; ++k)
    {
        const auto t = tracks.getChild (1 + k);
        EXPECT_EQ (t[IDs::name].toString(), "Bateria - Tomada " + juce::String (k + 1));
        ASSERT_EQ (t.indexOf (copies[k]), 0);
        // A copy is a plain item: it has no TAKE children and no take property, just the file and
        // offset of the take it came from.
        EXPECT_EQ (copies[k].getNumChildren(), 0);
        EXPECT_EQ (copies[k][IDs::file].toString(), "/t/take" + juce::String (k) + ".wav");
        EXPECT_EQ (num (copies[k], IDs::offset), 0.5 * k);
        EXPECT_FALSE (copies[k].hasProperty (IDs::take));
        // The copy of take 1, the one in play, is the one left unmuted, so the exploded tracks do
        // not all sound at once.
        EXPECT_EQ ((bool) copies[k][IDs::itemMute], k != 1);
        EXPECT_NE (copies[k][IDs::id].toString(), item[IDs::id].toString());
    }

    EXPECT_EQ (tracks.getChild (4), below);
    EXPECT_EQ (item.toXmlString(), itemBefore);
    EXPECT_TRUE (probe.undoRestores());
}

//==============================================================================
// Groups

TEST (ItemOpsGroups, GroupTakesTheNextNumberAndUngroupWidensToTheGroup)
{
    ItemFixture f;
    auto track = f.track();
    auto a = f.audioItem (track, 0.0, 1.0);
    auto b = f.audioItem (track, 2.0, 1.0);
    auto c = f.audioItem (track, 4.0, 1.0);
    auto grouped = f.audioItem (track, 6.0, 1.0);
    grouped.setProperty (IDs::group, 4, nullptr);

    // A frozen item's group counts too.
    auto frozen = track.getOrCreateChildWithName (IDs::FROZEN, nullptr);
    // The highest number sits inside the FROZEN child, so the next group is 7. Counting just the
    // items directly in the track would find 4 and hand out 5.
    f.audioItem (frozen, 0.0, 1.0).setProperty (IDs::group, 6, nullptr);

    const auto id = [] (const juce::ValueTree& n) { return n[IDs::id].toString(); };

    {
        const auto before = f.project().toXmlString();
        // A call that changes nothing has to leave the XML identical, so no number may be written
        // before at least two items have been found.
        f.session.groupItems ({ id (a) });
        EXPECT_EQ (f.project().toXmlString(), before) << "one item is no group";
    }

    UndoProbe probe (f.session);
    // The unknown id is ignored and the two real ones still form a group. It does not count as a
    // member, and it does not make the call fail.
    f.session.groupItems ({ id (a), "nenhum", id (b) });
    EXPECT_EQ ((int) a[IDs::group], 7);
    EXPECT_EQ ((int) b[IDs::group], 7);
    EXPECT_FALSE (c.hasProperty (IDs::group));
    EXPECT_TRUE (probe.undoRestores());

    // The probe above undid the grouping, so the group is made again before ungrouping is tried.
    f.session.groupItems ({ id (a), id (b) });
    UndoProbe ungroup (f.session);
    // Naming b alone also releases a, since the whole group is dissolved. Group 4 on the other
    // item shows that different numbers are left alone.
    f.session.ungroupItems ({ id (b) });
    EXPECT_FALSE (a.hasProperty (IDs::group));
    EXPECT_FALSE (b.hasProperty (IDs::group));
    EXPECT_EQ ((int) grouped[IDs::group], 4);
    EXPECT_TRUE (ungroup.undoRestores());
}

//==============================================================================
// Crossfades, clearing, deleting

TEST (ItemOpsCrossfades, OverlapsRaiseFadesOnly)
{
    ItemFixture f;
    auto track = f.track();
    // Added out of order: the pass sorts by start.
    auto second = f.audioItem (track, 4.0, 4.0);
    // By start, the items are [0, 5), [1, 3), [4, 8), [7.5, 10.5) and [10.4995, 11.4995). They
    // give one overlap of 1 s, one of 0.5 s, one item wholly inside another, and one overlap too
    // small to count.
    auto first = f.audioItem (track, 0.0, 5.0);
    auto inside = f.audioItem (track, 1.0, 2.0);
    auto longFade = f.audioItem (track, 7.5, 3.0);
    longFade.setProperty (IDs::fadeIn, 2.0, nullptr);
    auto grazing = f.audioItem (track, 10.4995, 1.0);
    UndoProbe probe (f.session);

    f.session.applyCrossfades (track);

    // The overlap is 5 - 4 = 1 s. The short item lies between these two in start order and does
    // not reach the later one, so comparing just neighbours would miss this pair.
    EXPECT_DOUBLE_EQ (num (first, IDs::fadeOut), 1.0);
    EXPECT_DOUBLE_EQ (num (second, IDs::fadeIn), 1.0);
    EXPECT_DOUBLE_EQ (num (second, IDs::fadeOut), 0.5);
    EXPECT_EQ (num (inside, IDs::fadeIn), 0.0) << "wholly inside: nothing";
    EXPECT_EQ (num (inside, IDs::fadeOut), 0.0);
    // The overlap is 8 - 7.5 = 0.5 s, less than the 2 s fade already set. The item before it had
    // no fade-out and is raised to 0.5.
    EXPECT_EQ (num (longFade, IDs::fadeIn), 2.0) << "never shortened";
    EXPECT_EQ (num (longFade, IDs::fadeOut), 0.0) << "an overlap of 0.0005 s is none";
    EXPECT_EQ (num (grazing, IDs::fadeIn), 0.0);
    EXPECT_TRUE (probe.undoRestores());
}

// One range and the pieces expected to survive it. An empty list means that the item is removed
// altogether.
struct ClearCase
{
    const char* label;
    double from, to;
    std::vector<std::pair<double, double>> left; // (start, offset) of what remains, by start
};

// A piece that begins later must play from further into the source: a start of 3 gives the offset
// 1 + 2 * 3 = 7, and a start of 4 gives 9. Remainders shorter than the tolerance are dropped
// instead of being left as slivers.
TEST (ItemOpsClear, RangeIsCutOutOfEveryItemNotKept)
{
    // Item [0, 10) at rate 2 with offset 1.
    const ClearCase cases[] = {
        { "middle", 2.0, 3.0, { { 0.0, 1.0 }, { 3.0, 7.0 } } },
        { "head", -1.0, 4.0, { { 4.0, 9.0 } } },
        { "tail", 6.0, 12.0, { { 0.0, 1.0 } } },
        { "whole", 0.0, 10.0, {} },
        { "range ends a hair into the item", -2.0, 0.0000005, { { 0.0, 1.0 } } },
        { "range starts a hair into the item", 0.0000005, 2.0, { { 2.0, 5.0 } } },
        { "range inside the tolerance", 5.0, 5.0000005, { { 0.0, 1.0 } } },
        { "before", -3.0, -1.0, { { 0.0, 1.0 } } },
        { "reversed", 3.0, 2.0, { { 0.0, 1.0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ItemFixture f;
        auto track = f.track();
        auto item = f.audioItem (track, 0.0, 10.0, 1.0);
        item.setProperty (IDs::rate, 2.0, nullptr);
        UndoProbe probe (f.session);

        // The last argument lists the ids of items to leave alone. It is empty here, so the item
        // is open to cutting.
        f.session.clearTrackRange (track, c.from, c.to, {});

        auto remaining = ItemFixture::items (track);
        // A split appends its right part at the end of the track, so the order in the track says
        // nothing about time. Sorting lines the pieces up with the expected list.
        std::sort (remaining.begin(), remaining.end(), [] (const auto& a, const auto& b)
                   { return num (a, IDs::start) < num (b, IDs::start); });
        // The loop below indexes the expected list by the number of items found, so it must not
        // run when the counts differ.
        ASSERT_EQ ((size_t) remaining.size(), c.left.size());

        double covered = 0.0;

        for (int i = 0; i < remaining.size(); ++i)
        {
            EXPECT_NEAR (num (remaining[i], IDs::start), c.left[(size_t) i].first, 1e-12);
            EXPECT_NEAR (num (remaining[i], IDs::offset), c.left[(size_t) i].second, 1e-12);
            covered += num (remaining[i], IDs::length);
        }

        // The length check is for the range that lies wholly inside the item: 10 - (3 - 2) = 9.
        // Elsewhere part of the range lies outside the item or inside the tolerance, and the
        // subtraction would not hold.
        if (c.from < c.to && c.left.size() == 2)
        {
            EXPECT_NEAR (covered, 10.0 - (c.to - c.from), 1e-12);
        }

        EXPECT_TRUE (probe.undoRestores());
    }
}

TEST (ItemOpsClear, KeptItemsAndOtherTracksAreUntouched)
{
    ItemFixture f;
    auto track = f.track();
    // This item, [2, 3), lies completely inside the cleared range and would be removed if its id
    // were not passed.
    auto kept = f.audioItem (track, 2.0, 1.0);
    auto other = f.audioItem (f.track ("B"), 0.0, 10.0);
    auto cleared = f.audioItem (track, 0.0, 10.0);

    f.session.clearTrackRange (track, 1.0, 4.0, { kept[IDs::id].toString() });

    EXPECT_EQ (kept.getParent(), track);
    EXPECT_EQ (num (kept, IDs::length), 1.0);
    EXPECT_EQ (num (other, IDs::length), 10.0);
    // The handle still names the left piece, now [0, 1), and the rest from 4 s is a new item.
    // Together with the kept one that makes three on the track.
    EXPECT_EQ (num (cleared, IDs::length), 1.0);
    EXPECT_EQ (ItemFixture::items (track).size(), 3);
}

TEST (ItemOpsDelete, RemovesAnyNodeWithAParent)
{
    ItemFixture f;
    auto track = f.track();
    auto item = f.audioItem (track, 0.0, 1.0);
    UndoProbe probe (f.session);

    f.session.deleteNode (item);
    EXPECT_FALSE (item.getParent().isValid());
    EXPECT_TRUE (probe.undoRestores());
    // The handle stays usable while its node is out of the tree, because a ValueTree is a counted
    // reference. Undo puts the same node back, so its parent can be asked for again.
    EXPECT_EQ (item.getParent(), track);

    f.session.deleteNode (f.project()); // no parent: nothing
    EXPECT_TRUE (f.project().isValid());
    EXPECT_EQ (getTracks (f.project()).getNumChildren(), 1);
}

//==============================================================================
// Reversing

juce::AudioBuffer<float> readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer;

    // A file that cannot be read gives an empty buffer and no error, so callers have to check the
    // number of samples before they trust a comparison.
    if (reader != nullptr)
    {
        buffer.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return buffer;
}

// A session whose project is saved in a folder of its own, so that reversed
// copies land in that folder's recordings.
struct ReverseFixture : ItemFixture
{
    orvantest::TempFolder folder;
    juce::ValueTree track;

    ReverseFixture()
    {
        // The member hides the fixture's method of the same name, so the call has to be qualified.
        track = ItemFixture::track();
        // Saving gives the project a folder of its own. Without this the recordings folder would
        // be the one in the user's documents, and the reversed copies would be written there.
        session.saveProject (folder.child ("projeto.orvan"));
    }

    juce::File invertedFolder() const { return folder.child ("Gravacoes").getChildFile ("Invertidos"); }
};

TEST (ItemOpsReverse, MirrorsTheWindowAndReversingTwiceRestores)
{
    ReverseFixture f;
    const auto source = f.folder.child ("voz.wav");
    // The source is mono and 10 s long, which gives 80000 samples. Its length decides the mirrored
    // offset below.
    ASSERT_TRUE (orvantest::writeSineWav (source, 8000.0, 1, 10.0, 3.0, 0.5f, 24));

    // The item plays source seconds 9 to 10. Back to front that stretch comes first, so the new
    // offset is 10 - (9 + 1) = 0.
    auto item = ItemFixture::audioItem (f.track, 2.0, 1.0, 9.0, source.getFullPathName());
    item.setProperty (IDs::fadeIn, 0.1, nullptr);
    item.setProperty (IDs::fadeOut, 0.2, nullptr);
    const auto original = item.toXmlString();

    UndoProbe probe (f.session);
    juce::String error;
    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;

    const juce::File reversed (item[IDs::file].toString());
    // The path of the source is kept beside that of the copy. The second reversal needs it to get
    // back to the recorded file.
    EXPECT_EQ (item[IDs::reversedFrom].toString(), source.getFullPathName());
    EXPECT_EQ (reversed.getParentDirectory(), f.invertedFolder());
    EXPECT_TRUE (reversed.getFileName().startsWith ("voz-"));
    EXPECT_TRUE (reversed.getFileName().endsWith ("-invertido.wav"));
    EXPECT_NEAR (num (item, IDs::offset), 0.0, 1e-9);
    // The fades change sides with the sound: the 0.2 s at the end is now at the start. The item
    // keeps its place and length on the timeline.
    EXPECT_EQ (num (item, IDs::fadeIn), 0.2);
    EXPECT_EQ (num (item, IDs::fadeOut), 0.1);

    // The copy holds the source's samples back to front, in both channels.
    const auto in = readAll (source);
    const auto out = readAll (reversed);
    // Equal lengths are needed for the index n - 1 - i to be valid in both buffers. The copy is
    // stereo even though the source is mono, with the same samples in both channels.
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    ASSERT_EQ (out.getNumChannels(), 2);
    const auto n = in.getNumSamples();

    // The first two, the last, the middle and one other sample are compared exactly, so a shift by
    // a single sample or a loss of precision would show.
    for (int i : { 0, 1, 777, n / 2, n - 1 })
    {
        EXPECT_EQ (out.getSample (0, i), in.getSample (0, n - 1 - i)) << i;
        EXPECT_EQ (out.getSample (1, i), in.getSample (0, n - 1 - i)) << i;
    }

    // The second reversal switches back to the source file and does not reverse the copy again.
    // The offset returns to 10 - (0 + 1) = 9, and the XML must match down to the missing
    // reversedFrom property.
    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;
    EXPECT_EQ (item.toXmlString(), original);
    EXPECT_EQ (item[IDs::file].toString(), source.getFullPathName());
    EXPECT_NEAR (num (item, IDs::offset), 9.0, 1e-9);
    EXPECT_FALSE (item.hasProperty (IDs::reversedFrom));

    EXPECT_TRUE (probe.undoRestores());
}

TEST (ItemOpsReverse, SameNamedSourcesGetTheirOwnCopiesAndACopyIsReused)
{
    ReverseFixture f;
    // Equal file names in different folders are the point here: a copy named after the file alone
    // would be shared by two different sounds.
    const auto low = f.folder.child ("um").getChildFile ("kick.wav");
    const auto high = f.folder.child ("dois").getChildFile ("kick.wav");
    // The folders must exist before the writer can create files in them.
    low.getParentDirectory().createDirectory();
    high.getParentDirectory().createDirectory();
    // Different pitches make the two copies distinguishable by their samples. Rate and length are
    // equal, 8000 samples each, so one last index of 7999 serves both.
    ASSERT_TRUE (orvantest::writeSineWav (low, 8000.0, 1, 1.0, 50.0));
    ASSERT_TRUE (orvantest::writeSineWav (high, 8000.0, 2, 1.0, 900.0));

    auto a = ItemFixture::audioItem (f.track, 0.0, 1.0, 0.0, low.getFullPathName());
    auto b = ItemFixture::audioItem (f.track, 2.0, 1.0, 0.0, high.getFullPathName());
    auto c = ItemFixture::audioItem (f.track, 4.0, 0.5, 0.0, low.getFullPathName());

    juce::String error;
    ASSERT_TRUE (f.session.reverseItems (a, error)) << error;
    ASSERT_TRUE (f.session.reverseItems (b, error)) << error;
    const auto firstCopy = juce::File (a[IDs::file].toString());
    // Taken before the third item is reversed. An unchanged time afterwards shows that the
    // existing copy was used and not written over.
    const auto writtenAt = firstCopy.getLastModificationTime();

    EXPECT_NE (a[IDs::file].toString(), b[IDs::file].toString());
    const auto fromLow = readAll (firstCopy);
    const auto fromHigh = readAll (juce::File (b[IDs::file].toString()));
    const auto lowIn = readAll (low);
    const auto highIn = readAll (high);
    const auto last = lowIn.getNumSamples() - 1;
    EXPECT_EQ (fromLow.getSample (0, 10), lowIn.getSample (0, last - 10));
    EXPECT_EQ (fromHigh.getSample (0, 10), highIn.getSample (0, last - 10));

    ASSERT_TRUE (f.session.reverseItems (c, error)) << error;
    EXPECT_EQ (c[IDs::file].toString(), a[IDs::file].toString()) << "same source, same copy";
    EXPECT_EQ (firstCopy.getLastModificationTime(), writtenAt);
    // The third item plays the first 0.5 s of a 1 s source, so its mirrored offset is 1 - (0 +
    // 0.5) = 0.5. The offset belongs to the item, which lets items with different ranges share one
    // copy.
    EXPECT_NEAR (num (c, IDs::offset), 0.5, 1e-9);
    // Three items were reversed but there are two sources, so two files are expected.
    EXPECT_EQ (f.invertedFolder().getNumberOfChildFiles (juce::File::findFiles), 2);
}

// Reversal belongs to the take it was made of: choosing another take plays
// that take as recorded, and reversing then reverses the take in play, never
// the one reversed before.
TEST (ItemOpsReverse, ReversalStaysWithItsTakeAcrossTakeSwitches)
{
    ReverseFixture f;
    const auto first = f.folder.child ("primeira.wav");
    const auto second = f.folder.child ("segunda.wav");
    ASSERT_TRUE (orvantest::writeSineWav (first, 8000.0, 1, 4.0, 100.0));
    ASSERT_TRUE (orvantest::writeSineWav (second, 8000.0, 1, 4.0, 700.0));

    auto item = ItemFixture::audioItem (f.track, 0.0, 1.0, 0.5, first.getFullPathName());
    item.setProperty (IDs::fadeIn, 0.1, nullptr);
    item.setProperty (IDs::fadeOut, 0.3, nullptr);

    // The first take repeats the item's own file and offset, so the item begins with that take in
    // play.
    for (const auto& file : { first, second })
    {
        juce::ValueTree take (IDs::TAKE);
        take.setProperty (IDs::file, file.getFullPathName(), nullptr);
        take.setProperty (IDs::offset, 0.5, nullptr);
        take.setProperty (IDs::name, file.getFileNameWithoutExtension(), nullptr);
        item.appendChild (take, nullptr);
    }

    const auto plays = [&item] { return juce::File (item[IDs::file].toString()); };
    // Both signs are required: the file played has the source's name followed by a dash, and the
    // recorded origin is that source. Either alone could be left over from an earlier take.
    const auto reversedCopyOf = [&] (const juce::File& source)
    {
        return plays().getFileName().startsWith (source.getFileNameWithoutExtension() + "-")
               && item[IDs::reversedFrom].toString() == source.getFullPathName();
    };

    juce::String error;
    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;
    ASSERT_TRUE (reversedCopyOf (first));

    // Choosing another take has to end the reversal completely: the origin is removed and the
    // swapped fades return to 0.1 and 0.3. An origin left behind would make the next reversal act
    // on the first take.
    selectTake (item, 1, f.undo());
    EXPECT_EQ (plays(), second);
    EXPECT_FALSE (item.hasProperty (IDs::reversedFrom));
    EXPECT_EQ (num (item, IDs::fadeIn), 0.1) << "the take plays as recorded, fades as they were";
    EXPECT_EQ (num (item, IDs::fadeOut), 0.3);

    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;
    EXPECT_TRUE (reversedCopyOf (second)) << plays().getFullPathName();

    // The second reversal of the same take goes back to its recorded file, which confirms that the
    // origin stored last was this take's.
    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;
    EXPECT_EQ (plays(), second);

    // The first take was reversed at the start but comes back as recorded. Switching away does not
    // store the reversal for a later return.
    selectTake (item, 0, f.undo());
    EXPECT_EQ (plays(), first);

    // A project saved before takes carried their reversal: the item names a
    // reversed origin that is not what it plays; reversing reverses what plays.
    item.setProperty (IDs::reversedFrom, second.getFullPathName(), nullptr);
    // If the stale origin were followed without comparing it to the file in play, this call would
    // put segunda.wav in the item. A new reversal of primeira.wav is expected instead.
    ASSERT_TRUE (f.session.reverseItems (item, error)) << error;
    EXPECT_TRUE (reversedCopyOf (first)) << plays().getFullPathName();
}

// Three reasons to refuse: no audio at all, an audio file that is gone, and a copy that cannot be
// written. In each case the message is checked and the item must stay identical.
TEST (ItemOpsReverse, RefusalsLeaveTheItemAsItWas)
{
    ReverseFixture f;
    juce::String error;

    auto midi = f.midiItem (f.track, 0.0, 1.0);
    const auto midiBefore = midi.toXmlString();
    EXPECT_FALSE (f.session.reverseItems (midi, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Itens MIDI não podem ser invertidos."));
    EXPECT_EQ (midi.toXmlString(), midiBefore);

    auto missing = ItemFixture::audioItem (f.track, 0.0, 1.0, 0.0, f.folder.child ("sumiu.wav").getFullPathName());
    const auto missingBefore = missing.toXmlString();
    // Cleared before each attempt, so a message left from the previous refusal cannot satisfy the
    // check.
    error.clear();
    EXPECT_FALSE (f.session.reverseItems (missing, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Mídia ausente: sumiu.wav"));
    EXPECT_EQ (missing.toXmlString(), missingBefore);

    // "Invertidos" taken by a file: the copy cannot be written.
    const auto source = f.folder.child ("a.wav");
    ASSERT_TRUE (orvantest::writeSineWav (source, 8000.0, 1, 1.0));
    // The parent folder is created first so that a plain file can be put where the folder for
    // reversed copies belongs. Creating that folder then has to fail.
    f.invertedFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (f.invertedFolder().replaceWithText ("x"));
    auto blocked = ItemFixture::audioItem (f.track, 0.0, 1.0, 0.0, source.getFullPathName());
    const auto blockedBefore = blocked.toXmlString();
    error.clear();
    EXPECT_FALSE (f.session.reverseItems (blocked, error));
    // Just the beginning is compared, unlike the two messages above, which are checked in full.
    EXPECT_TRUE (error.startsWith (juce::String::fromUTF8 ("Não foi possível criar "))) << error;
    EXPECT_EQ (blocked.toXmlString(), blockedBefore);
}

TEST (ItemOpsRecordings, FolderFollowsTheProjectFile)
{
    ItemFixture f;
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // A project that has not been saved has no folder of its own, so the one in the user's
    // documents is used. The paths alone are compared; the folder need not exist.
    EXPECT_EQ (f.session.getRecordingsFolder(), documents.getChildFile ("Orvan").getChildFile ("Gravacoes"));

    orvantest::TempFolder folder;
    // Once saved, the same call answers with a folder beside the project file. The location
    // follows the project, so a path fetched before saving is out of date afterwards.
    ASSERT_TRUE (f.session.saveProject (folder.child ("p.orvan")));
    EXPECT_EQ (f.session.getRecordingsFolder(), folder.child ("Gravacoes"));
}
} // namespace
