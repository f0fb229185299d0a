/*
 * Tests the operations that change or measure the track list: adding, deleting, nesting, lane
 * heights and expanding item groups. The fixture gives tracks ids equal to their names, so a test
 * can set up links by name and read results back as short strings. Nesting is a parent id stored
 * on the child, and a child feeds its folder, so it also changes the graph order and is refused
 * when a send would close a loop. Tests that undo open a transaction before each step and rely on
 * earlier history having been cleared.
 */
#include "SessionTestSupport.h"

#include "model/Routing.h"

using namespace sessiontest;

namespace
{
// A session whose tracks have the given names as ids and names, in order.
struct TrackFixture
{
    FakeEngine engine;
    Session session { &engine, nullptr };

    explicit TrackFixture (std::initializer_list<const char*> names)
    {
        for (auto name : names)
        {
            auto track = session.addTrack (name, -1);
            // Must come before sends or folder links are made, because those refer to tracks by
            // id.
            track.setProperty (IDs::id, name, nullptr);
        }

        // Otherwise an undo in a test could go past its own steps and take away the fixture's
        // tracks.
        session.getUndoManager()->clearUndoHistory();
    }

    juce::ValueTree tracks() const { return getTracks (session.getProject()); }
    // The returned tree shares its data with the session, so setting a property through it changes
    // the real track.
    juce::ValueTree operator[] (const char* id) const { return findTrackIn (tracks(), id); }

    void setParent (const char* child, const char* parent)
    {
        (*this)[child].setProperty (IDs::parent, parent, nullptr);
    }

    // A track without the property and one with an empty parent both read as "", which the tests
    // take as the top level.
    juce::String parentOf (const char* id) const { return (*this)[id][IDs::parent].toString(); }

    juce::String names() const
    {
        juce::StringArray result;

        for (const auto& track : tracks())
            result.add (track[IDs::name].toString());

        return result.joinIntoString (" ");
    }

    static juce::String idsOf (const juce::Array<juce::ValueTree>& list)
    {
        juce::StringArray result;

        for (const auto& track : list)
            result.add (track[IDs::id].toString());

        return result.joinIntoString (" ");
    }

    // Clears the undo history after adding the send, so call it before the transactions under
    // test; it would erase them too.
    juce::ValueTree addSend (const char* from, const char* to)
    {
        auto send = session.addSend ((*this)[from], (*this)[to]);
        session.getUndoManager()->clearUndoHistory();
        return send;
    }

    // A track without a SENDS node gives 0, because JUCE returns an invalid tree that has no
    // children.
    int sendCount (const char* id) const { return (*this)[id].getChildWithName (IDs::SENDS).getNumChildren(); }

    // Builds a new graph on each call, so the result reflects the links as they are now. A track
    // is listed after those that feed it.
    juce::String graphOrder()
    {
        juce::StringArray ids;
        const auto graph = session.buildGraph();

        for (const auto& id : graph->trackIds)
            ids.add (id);

        return ids.joinIntoString (" ");
    }
};
} // namespace

TEST (TrackOps, AddTrackNamesColoursAndPlacesIt)
{
    struct Case
    {
        int index;
        int expectedPosition;
    };

    // Negative and too large indexes append: with three tracks, -1, -7, 3 and 99 give position 3,
    // while 0 and 1 insert in front of the track standing there.
    for (const auto& c : { Case { -1, 3 }, Case { 99, 3 }, Case { 3, 3 }, Case { -7, 3 }, Case { 0, 0 }, Case { 1, 1 } })
    {
        SCOPED_TRACE (c.index);
        TrackFixture f { "a", "b", "c" };

        f.session.getUndoManager()->beginNewTransaction ("Nova trilha");
        auto track = f.session.addTrack ({}, c.index);

        // An empty name is replaced by a numbered one: three tracks exist, hence "Trilha 4" and
        // the zero-based colour 3. Neither depends on the insertion position.
        EXPECT_EQ (track[IDs::name].toString(), "Trilha 4");
        EXPECT_EQ (track[IDs::colour].toString(), colourForTrack (3).toString());
        EXPECT_EQ (f.tracks().indexOf (track), c.expectedPosition);
        EXPECT_EQ (f.tracks().getNumChildren(), 4);

        f.session.getUndoManager()->undo();
        EXPECT_EQ (f.names(), "a b c");
    }

    TrackFixture f { "a" };
    EXPECT_EQ (f.session.addTrack ("Voz")[IDs::name].toString(), "Voz");
}

TEST (TrackOps, DeletingAFolderMovesItsTracksUpAndUndoRestoresAll)
{
    TrackFixture f { "outer", "folder", "x", "y", "other" };
    f.setParent ("folder", "outer");
    f.setParent ("x", "folder");
    f.setParent ("y", "folder");
    f.addSend ("other", "folder");
    f.addSend ("other", "outer");
    f.addSend ("x", "other");

    auto* undo = f.session.getUndoManager();
    undo->beginNewTransaction ("Excluir trilha");
    f.session.deleteTrack (f["folder"]);

    // x and y climb one level, to the parent of the deleted folder, and not to the top. The send
    // from other to folder goes with its target, the one to outer stays, and x keeps its own.
    EXPECT_EQ (f.names(), "outer x y other");
    EXPECT_EQ (f.parentOf ("x"), "outer");
    EXPECT_EQ (f.parentOf ("y"), "outer");
    ASSERT_EQ (f.sendCount ("other"), 1);
    EXPECT_EQ (f["other"].getChildWithName (IDs::SENDS).getChild (0)[IDs::target].toString(), "outer");
    EXPECT_EQ (f.sendCount ("x"), 1);

    // A top-level folder leaves its tracks at the top level.
    undo->beginNewTransaction ("Excluir trilha");
    f.session.deleteTrack (f["outer"]);
    EXPECT_EQ (f.names(), "x y other");
    EXPECT_EQ (f.parentOf ("x"), "");
    // The remaining send from other pointed to outer, so it goes with this second deletion.
    EXPECT_EQ (f.sendCount ("other"), 0);

    undo->undo();
    undo->undo();
    // The undos run newest first and must restore positions, folder links and both sends.
    EXPECT_EQ (f.names(), "outer folder x y other");
    EXPECT_EQ (f.parentOf ("folder"), "outer");
    EXPECT_EQ (f.parentOf ("x"), "folder");
    EXPECT_EQ (f.sendCount ("other"), 2);
}

TEST (TrackOps, IndentAndOutdentFollowTheFolderRules)
{
    TrackFixture f { "a", "a1", "b", "c" };
    f.setParent ("a1", "a");

    // The first track has no folder above it.
    f.session.indentTrack (f["a"], true);
    EXPECT_EQ (f.parentOf ("a"), "");

    // B goes into A, at its own depth + 1, not into A1.
    f.session.indentTrack (f["b"], true);
    EXPECT_EQ (f.parentOf ("b"), "a");

    // Outdent: out of a top-level folder to the top; a top-level track stays.
    f.session.indentTrack (f["b"], false);
    EXPECT_EQ (f.parentOf ("b"), "");
    f.session.indentTrack (f["b"], false);
    EXPECT_EQ (f.parentOf ("b"), "");

    // A track nested twice outdents into the outer folder.
    f.setParent ("b", "a1");
    // Leaving a1 gives b the parent of a1, so its depth falls from 2 to 1.
    f.session.indentTrack (f["b"], false);
    EXPECT_EQ (f.parentOf ("b"), "a");

    // A send in the same direction as the new folder link closes no loop.
    f.setParent ("b", "");
    f.addSend ("c", "b");
    f.session.indentTrack (f["c"], true);
    EXPECT_EQ (f.parentOf ("c"), "b");

    TrackFixture g { "a", "b" };
    g.addSend ("a", "b");
    g.session.indentTrack (g["b"], true);
    // Inside a, b would feed a through the folder while a feeds b through the send. Such a loop
    // has no processing order, so the link is not made.
    EXPECT_EQ (g.parentOf ("b"), "") << "A already flows into B";
}

TEST (TrackOps, NestingKeepsTheGraphOrderAndUndoes)
{
    TrackFixture f { "a", "b", "c" };
    EXPECT_EQ (f.graphOrder(), "a b c");

    auto* undo = f.session.getUndoManager();
    undo->beginNewTransaction ("Recuar trilha");
    f.session.indentTrack (f["b"], true);
    undo->beginNewTransaction ("Recuar trilha");
    f.session.indentTrack (f["c"], true);

    // C's depth is 0, so it climbs from B (depth 1) to A.
    EXPECT_EQ (f.parentOf ("c"), "a");
    EXPECT_TRUE (f.session.isFolder (f["a"]));
    EXPECT_FALSE (f.session.isFolder (f["b"]));
    // Tracks inside a folder are processed before it, so a goes from first to last although the
    // track list keeps its order.
    EXPECT_EQ (f.graphOrder(), "b c a");

    undo->beginNewTransaction (juce::String::fromUTF8 ("Avançar trilha"));
    f.session.indentTrack (f["b"], false);
    EXPECT_EQ (f.graphOrder(), "b c a") << "C still feeds A, B is ready first";
    EXPECT_EQ (f.parentOf ("b"), "");

    undo->undo();
    undo->undo();
    undo->undo();
    EXPECT_EQ (f.parentOf ("b"), "");
    EXPECT_EQ (f.parentOf ("c"), "");
    EXPECT_EQ (f.graphOrder(), "a b c");
}

TEST (TrackOps, FolderWalksEndOnLoopingLinks)
{
    // Links as a file written elsewhere may hold them: x and y name each other,
    // w hangs below the loop, z's folder was deleted.
    TrackFixture f { "top", "w", "x", "y", "z", "kid" };
    f.setParent ("x", "y");
    f.setParent ("y", "x");
    f.setParent ("w", "x");
    f.setParent ("z", "gone");
    f.setParent ("kid", "top");

    EXPECT_EQ (f.session.getTrackDepth (f["top"]), 0);
    EXPECT_EQ (f.session.getTrackDepth (f["kid"]), 1);
    EXPECT_EQ (f.session.getTrackDepth (f["z"]), 1) << "a link to a deleted track is one level";
    // Each link on the way up counts once before the walk stops: x to y and y to x give 2, and w
    // adds its own link for 3.
    EXPECT_EQ (f.session.getTrackDepth (f["x"]), 2);
    EXPECT_EQ (f.session.getTrackDepth (f["w"]), 3);

    EXPECT_EQ (TrackFixture::idsOf (f.session.trackWithChildren (f["top"])), "top kid");
    // The result follows list order, not the hierarchy: w stands before x in the session, so it
    // comes first here.
    EXPECT_EQ (TrackFixture::idsOf (f.session.trackWithChildren (f["x"])), "w x y");
    EXPECT_EQ (TrackFixture::idsOf (f.session.trackWithChildren (f["w"])), "w");
    EXPECT_EQ (TrackFixture::idsOf (f.session.trackWithChildren (f["z"])), "z");

    EXPECT_EQ (f.session.getItemLaneHeight (f["w"]), 80);
    // y is above w by way of x, so collapsing it hides w two links down.
    f["y"].setProperty (IDs::collapsed, true, nullptr);
    EXPECT_EQ (f.session.getItemLaneHeight (f["w"]), 0);

    // Indenting the track below the loop climbs through it without hanging.
    f.session.indentTrack (f["z"], true);
    // z has depth 1, while x and y in the loop above it have depth 2, so the climb finds no folder
    // there and the old link stays.
    EXPECT_EQ (f.parentOf ("z"), "gone");
}

TEST (TrackOps, LaneHeights)
{
    TrackFixture f { "folder", "t", "hidden", "orphan" };
    f.setParent ("t", "folder");
    f.setParent ("orphan", "deleted");
    f["t"].setProperty (IDs::height, 100, nullptr);
    // With no stored height the track falls back to 80.
    f["orphan"].removeProperty (IDs::height, nullptr);

    juce::ValueTree envelopes (IDs::ENVELOPES);

    for (const auto visible : { true, false, true })
    {
        juce::ValueTree envelope (IDs::ENVELOPE);
        envelope.setProperty (IDs::visible, visible, nullptr);
        envelopes.appendChild (envelope, nullptr);
    }

    f["t"].appendChild (envelopes, nullptr);

    EXPECT_EQ (f.session.getItemLaneHeight (f["t"]), 100);
    // Two of the three envelopes are visible and the hidden one takes no room: 212 - 100 = 112, so
    // 56 for each visible lane.
    EXPECT_EQ (f.session.getLaneHeight (f["t"]), 212);
    EXPECT_EQ (f.session.getLaneHeight (f["orphan"]), 80) << "an unknown folder hides nothing";

    // This hides the track by its own property, with no folder involved.
    f["hidden"].setProperty (IDs::hideTcp, true, nullptr);
    EXPECT_EQ (f.session.getItemLaneHeight (f["hidden"]), 0);
    EXPECT_EQ (f.session.getLaneHeight (f["hidden"]), 0);

    f["folder"].setProperty (IDs::collapsed, true, nullptr);
    EXPECT_EQ (f.session.getItemLaneHeight (f["t"]), 0);
    EXPECT_EQ (f.session.getLaneHeight (f["t"]), 0) << "envelopes hide with their track";
    EXPECT_EQ (f.session.getLaneHeight (f["folder"]), 80) << "a collapsed folder shows itself";
}

TEST (TrackOps, ExpandToGroups)
{
    TrackFixture f { "a", "b" };
    // Group 0 means no group here, and the property is then left off the item instead of being
    // stored as 0.
    const auto addItem = [&] (const char* track, const char* id, int group)
    {
        auto item = createItem ("/tmp/x.wav", 0.0, 1.0);
        item.setProperty (IDs::id, id, nullptr);

        if (group != 0)
            item.setProperty (IDs::group, group, nullptr);

        f[track].appendChild (item, nullptr);
    };

    // Group 1 spans both tracks, group 2 lies within b, and group 3 has i6 alone, which must not
    // turn up in the results below.
    addItem ("a", "i1", 1);
    addItem ("a", "i2", 0);
    addItem ("b", "i3", 1);
    addItem ("b", "i4", 2);
    addItem ("b", "i5", 2);
    addItem ("a", "i6", 3);

    const auto expand = [&] (const juce::StringArray& ids) { return f.session.expandToGroups (ids).joinIntoString (" "); };

    EXPECT_EQ (expand ({ "i2" }), "i2");
    // An id that no item has is passed through, and i2, having no group, brings nothing in.
    EXPECT_EQ (expand ({ "nothing", "i2" }), "nothing i2");
    EXPECT_EQ (expand ({ "i3" }), "i3 i1");
    // The ids asked for come first, in the order given, and the other members follow in track
    // order: i1 brings i3 and i5 brings i4, and i3 stands before i4 on track b.
    EXPECT_EQ (expand ({ "i5", "i1" }), "i5 i1 i3 i4");
    EXPECT_EQ (expand ({}), "");
}
