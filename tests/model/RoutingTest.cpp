#include "GraphTestSupport.h"
#include "SessionTestSupport.h"
#include "model/Routing.h"

using namespace graphtest;

TEST (Routing, WouldCreateCycleFollowsFoldersAndSends)
{
    // g > f > a; b sends to c; e stands alone.
    auto project = projectWithTracks ({ "g", "f", "a", "b", "c", "e" });
    setParent (project, "f", "g");
    setParent (project, "a", "f");
    addSendNode (project, "b", "c");
    const auto tracks = getTracks (project);

    struct Case
    {
        const char* source;
        const char* destination;
        bool loops;
    };

    const std::vector<Case> cases {
        { "a", "a", true },     // into itself
        { "f", "a", true },     // a folder into its own child
        { "a", "f", false },    // a send to its own folder
        { "g", "a", true },     // a folder into a track below it
        { "c", "b", true },     // back along a send
        { "b", "c", false },    // a second send along the same way
        { "a", "b", false },
        { "c", "a", false },
        { "e", "g", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + c.destination);
        EXPECT_EQ (routeWouldCreateCycle (tracks, track (project, c.source), track (project, c.destination)), c.loops);
    }

    // A destination that is not in the project leads nowhere.
    juce::ValueTree stranger (IDs::TRACK);
    stranger.setProperty (IDs::id, "zz", nullptr);
    EXPECT_FALSE (routeWouldCreateCycle (tracks, track (project, "a"), stranger));
}

TEST (Routing, LoopsInALoadedProjectEndEveryWalk)
{
    // p and q are each other's folder, r sends to q, and q sends back to r.
    auto project = projectWithTracks ({ "p", "q", "r" });
    setParent (project, "p", "q");
    setParent (project, "q", "p");
    addSendNode (project, "r", "q");
    addSendNode (project, "q", "r");
    const auto tracks = getTracks (project);

    juce::ValueTree outsider (IDs::TRACK);
    outsider.setProperty (IDs::id, "s", nullptr);
    EXPECT_FALSE (routeWouldCreateCycle (tracks, outsider, track (project, "p")));
    EXPECT_TRUE (routeWouldCreateCycle (tracks, track (project, "p"), track (project, "r")));

    // The build keeps the first route of each loop in TRACKS order: p's folder
    // link and q's send.
    const auto routing = routeTracks (tracks);
    ASSERT_EQ (routing.size(), 3);
    EXPECT_EQ (routing.parent, (std::vector<int> { 1, -1, -1 }));
    ASSERT_EQ (routing.sends[1].size(), 1u);
    EXPECT_EQ (routing.sends[1][0].target, 2);
    EXPECT_TRUE (routing.sends[2].empty());
    EXPECT_EQ (routing.findAncestors (0), (std::vector<int> { routing.position[1] }));
    EXPECT_TRUE (routing.findAncestors (1).empty());

    FakeSources sources;
    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    EXPECT_EQ (orderOf (*graph), "p q r");
}

TEST (Routing, FindTrackTakesTheFirstExactIdAndNeverAnEmptyOne)
{
    auto project = projectWithTracks ({ "a", "b", "a" });
    getTracks (project).getChild (1).removeProperty (IDs::id, nullptr);
    const auto tracks = getTracks (project);

    EXPECT_EQ (findTrackIn (tracks, "a"), tracks.getChild (0));
    EXPECT_FALSE (findTrackIn (tracks, "").isValid());
    EXPECT_FALSE (findTrackIn (tracks, "A").isValid());
}

TEST (Routing, SessionAddsSendsUnlessTheyLoopAndUndoesThem)
{
    sessiontest::FakeEngine engine;
    Session session (&engine, nullptr);
    auto a = sessiontest::addTrack (session, "A");
    auto b = sessiontest::addTrack (session, "B");
    auto* undo = session.getUndoManager();

    EXPECT_FALSE (session.addSend (a, a).isValid());

    undo->beginNewTransaction();
    const auto send = session.addSend (a, b);
    ASSERT_TRUE (send.isValid());
    EXPECT_EQ (send.getParent(), a.getChildWithName (IDs::SENDS));
    EXPECT_EQ (send[IDs::target].toString(), b[IDs::id].toString());
    EXPECT_EQ (send[IDs::id].toString().length(), 13);
    EXPECT_EQ ((double) send[IDs::volume], 1.0);
    EXPECT_EQ ((double) send[IDs::pan], 0.0);
    EXPECT_FALSE ((bool) send[IDs::mute]);
    EXPECT_TRUE (send.hasProperty (IDs::pre));
    EXPECT_FALSE ((bool) send[IDs::pre]);
    EXPECT_FALSE (send.hasProperty (IDs::sidechain));

    EXPECT_TRUE (session.wouldCreateCycle (b, a));
    EXPECT_FALSE (session.addSend (b, a).isValid());
    EXPECT_FALSE (b.getChildWithName (IDs::SENDS).isValid());

    // One undo step takes the send and the SENDS node made for it.
    undo->beginNewTransaction();
    ASSERT_TRUE (undo->undo());
    EXPECT_FALSE (a.getChildWithName (IDs::SENDS).isValid());
    EXPECT_TRUE (session.addSend (b, a).isValid());

    EXPECT_EQ (session.findTrackById (b[IDs::id].toString()), b);
    EXPECT_FALSE (session.findTrackById ({}).isValid());
}
