/*
 * Checks what an edit to the project tree sets off in a Session: a value pushed into a live state
 * record, a new playback graph for the engine, or just the dirty flag. The tests edit the
 * ValueTree nodes themselves and leave it to the session to react. Live values are there straight
 * after the edit, but graphs and change broadcasts come through the message loop, so they are
 * counted after drainMessages. The group tests do without an engine and compare the tree with the
 * live records through edit, undo and redo.
 */
#include "SessionTestSupport.h"

using namespace sessiontest;

namespace
{
// A project with one of everything the change flow distinguishes.
struct ChangeFixture
{
    // Declared before the session, which holds its address: members are destroyed in reverse
    // order, so the engine outlives the session.
    FakeEngine engine;
    Session session { &engine, nullptr };
    juce::ValueTree track, monitoredTrack, item, send, fx, envelope, marker, master;

    ChangeFixture()
    {
        auto tracks = getTracks (session.getProject());
        track = createTrack ("A", colourForTrack (0));
        monitoredTrack = createTrack ("B", colourForTrack (1));
        // Arming a track rebuilds the graph when the track is monitoring and not otherwise, so the
        // cases need one track of each kind.
        monitoredTrack.setProperty (IDs::monitor, true, nullptr);

        item = createItem ("/nada.wav", 0.0, 1.0);
        track.appendChild (item, nullptr);

        juce::ValueTree sends (IDs::SENDS);
        send = juce::ValueTree (IDs::SEND);
        // The send and the envelope are put together by hand with few properties; values such as
        // volume, mute or active are absent until a case sets them.
        send.setProperty (IDs::id, newId(), nullptr);
        send.setProperty (IDs::target, monitoredTrack[IDs::id], nullptr);
        sends.appendChild (send, nullptr);
        track.appendChild (sends, nullptr);

        juce::ValueTree envelopes (IDs::ENVELOPES);
        envelope = juce::ValueTree (IDs::ENVELOPE);
        envelope.setProperty (IDs::id, newId(), nullptr);
        envelope.setProperty (IDs::param, "volume", nullptr);
        envelopes.appendChild (envelope, nullptr);
        track.appendChild (envelopes, nullptr);

        // The tracks join the project with their children already in place, so each arrives as one
        // finished subtree.
        tracks.appendChild (track, nullptr);
        tracks.appendChild (monitoredTrack, nullptr);
        fx = session.addBuiltinEffect (track, "utility", -1);

        marker = createMarker (1.0, "M");
        getMarkers (session.getProject()).appendChild (marker, nullptr);
        master = getMaster (session.getProject());

        // Graphs caused by the setup are delivered here, before a test takes its first count. The
        // save then clears the dirty flag, which the tests expect to start out false.
        drainMessages();
        session.saveProject (orvantest::testHome().getChildFile ("changes.orvan"));
    }

    // Looked up by id at each call, so a check reads the record the session holds at that moment.
    TrackState& trackState() { return *session.getTrackState (track[IDs::id].toString()); }
};

struct PropertyCase
{
    const char* label;
    // A pointer to member, because the table is built before any fixture exists; f.*(c.node) picks
    // the node from the fixture of the current case.
    juce::ValueTree ChangeFixture::*node;
    juce::Identifier property;
    juce::var value;
    // True asks for exactly one more graph, false for none.
    bool rebuilds;
    std::function<bool (ChangeFixture&)> live; // the pushed value, when there is one
};
} // namespace

TEST (SessionChanges, PropertyChangesGoLiveAreIgnoredOrRebuild)
{
    using F = ChangeFixture;

    // Three groups: values pushed live, values that are just stored, and values that need a new
    // graph. A case must use a value that differs from the node's present one, since a ValueTree
    // reports no change when it is set to an equal value.
    const std::vector<PropertyCase> cases {
        { "track volume", &F::track, IDs::volume, 0.5, false, [] (F& f) { return f.trackState().volume.load() == 0.5f; } },
        { "track pan", &F::track, IDs::pan, -0.25, false, [] (F& f) { return f.trackState().pan.load() == -0.25f; } },
        { "track mute", &F::track, IDs::mute, true, false, [] (F& f) { return f.trackState().mute.load(); } },
        { "track solo", &F::track, IDs::solo, true, false, [] (F& f) { return f.trackState().solo.load(); } },
        { "track phase", &F::track, IDs::phaseInvert, true, false, [] (F& f) { return f.trackState().phaseInvert.load(); } },
        { "track side clamped", &F::track, IDs::outSide, 5, false,
          [] (F& f) { return f.trackState().outSide.load() == OutSide::right; } },
        { "master volume", &F::master, IDs::volume, 0.3, false,
          [] (F& f) { return f.session.getMasterState()->volume.load() == 0.3f; } },
        { "master mono", &F::master, IDs::mono, true, false, [] (F& f) {
              // Turning mono on leaves the output side at both. The master also ignores a side of
              // 2 in the next case, whereas a track clamps 5 to right.
              auto& m = *f.session.getMasterState();
              return m.mono.load() && m.outSide.load() == OutSide::both; } },
        { "master side stays 0", &F::master, IDs::outSide, 2, false,
          [] (F& f) { return f.session.getMasterState()->outSide.load() == OutSide::both; } },
        { "send volume", &F::send, IDs::volume, 0.7, false,
          [] (F& f) { return f.session.getSendState (f.send[IDs::id].toString())->volume.load() == 0.7f; } },
        { "send mute", &F::send, IDs::mute, true, false,
          [] (F& f) { return f.session.getSendState (f.send[IDs::id].toString())->mute.load(); } },
        { "fx bypass", &F::fx, IDs::bypass, true, false,
          [] (F& f) { return f.session.getFx (f.fx[IDs::id].toString())->bypass.load(); } },

        { "track name", &F::track, IDs::name, "Outro", false, nullptr },
        { "track colour", &F::track, IDs::colour, "ff000000", false, nullptr },
        { "track height", &F::track, IDs::height, 120, false, nullptr },
        { "track collapsed", &F::track, IDs::collapsed, true, false, nullptr },
        { "track group", &F::track, IDs::trackGroup, 3, false, nullptr },
        { "armed, not monitoring", &F::track, IDs::armed, true, false, nullptr },
        { "fx state", &F::fx, IDs::state, "abc", false, nullptr },
        { "item name", &F::item, IDs::name, "Outro", false, nullptr },
        { "envelope visible", &F::envelope, IDs::visible, false, false, nullptr },
        { "marker time", &F::marker, IDs::time, 2.0, false, nullptr },

        { "armed while monitoring", &F::monitoredTrack, IDs::armed, true, true, nullptr },
        { "monitor", &F::track, IDs::monitor, true, true, nullptr },
        { "folder parent", &F::track, IDs::parent, "x", true, nullptr },
        { "item colour", &F::item, IDs::colour, "ff000000", true, nullptr },
        { "item locked", &F::item, IDs::locked, true, true, nullptr },
        { "item group", &F::item, IDs::group, 2, true, nullptr },
        { "item start", &F::item, IDs::start, 3.0, true, nullptr },
        { "send target", &F::send, IDs::target, "y", true, nullptr },
        { "envelope active", &F::envelope, IDs::active, false, true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new fixture for each case, so no edit or graph of an earlier case is counted.
        ChangeFixture f;
        // If the project were dirty already, the check after the edit would pass even when the
        // edit had been missed.
        ASSERT_FALSE (f.session.isDirty());
        const auto graphs = f.engine.graphCount();

        (f.*(c.node)).setProperty (c.property, c.value, f.session.getUndoManager());

        // Live values are there at once, before the message loop runs.
        if (c.live != nullptr)
        {
            EXPECT_TRUE (c.live (f));
        }

        drainMessages();
        // An edit the engine never hears of still has to be saved, so the flag is expected in all
        // three groups.
        EXPECT_TRUE (f.session.isDirty());
        EXPECT_EQ (f.engine.graphCount(), graphs + (c.rebuilds ? 1 : 0));
    }

    // Project-level settings that only the views read.
    for (auto property : { IDs::metronome, IDs::recordFolder })
    {
        ChangeFixture f;
        const auto graphs = f.engine.graphCount();
        f.session.getProject().setProperty (property, "1", nullptr);
        drainMessages();
        EXPECT_EQ (f.engine.graphCount(), graphs) << property.toString();
    }

    ChangeFixture f;
    const auto graphs = f.engine.graphCount();
    // Set on the same node as the two settings above, so it is the property and not the node that
    // decides about a rebuild.
    f.session.getProject().setProperty (IDs::bpm, 90.0, nullptr);
    drainMessages();
    EXPECT_EQ (f.engine.graphCount(), graphs + 1);
}

TEST (SessionChanges, ChildrenAddedRemovedOrMovedRebuild)
{
    ChangeFixture f;
    auto* undo = f.session.getUndoManager();
    auto tracks = getTracks (f.session.getProject());

    struct Case
    {
        const char* label;
        std::function<void()> edit;
    };

    // Removing a marker rebuilds although changing its time does not: an edit to the list of
    // children takes the rebuild path even where the node's properties need none.
    const std::vector<Case> cases {
        { "track added", [&] { tracks.appendChild (createTrack ("C", colourForTrack (2)), undo); } },
        { "tracks reordered", [&] { tracks.moveChild (0, 1, undo); } },
        { "marker removed", [&] { getMarkers (f.session.getProject()).removeChild (f.marker, undo); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The edits pile up in one fixture, so the count is taken again before each of them.
        const auto graphs = f.engine.graphCount();
        c.edit();
        drainMessages();
        EXPECT_EQ (f.engine.graphCount(), graphs + 1);
    }

    // An added track has its live record at once, with the tree's values.
    auto added = createTrack ("D", colourForTrack (3));
    added.setProperty (IDs::volume, 0.25, nullptr);
    tracks.appendChild (added, undo);
    EXPECT_EQ (f.session.getTrackState (added[IDs::id].toString())->volume.load(), 0.25f);
}

TEST (SessionChanges, FiftyChangesInOnePassGiveOneGraph)
{
    ChangeFixture f;
    const auto graphs = f.engine.graphCount();

    for (int i = 0; i < 50; ++i)
        f.item.setProperty (IDs::start, 0.1 * i, f.session.getUndoManager());

    // No messages were delivered during the loop, so all its rebuild requests are still waiting
    // here and fold into one graph.
    drainMessages();
    EXPECT_EQ (f.engine.graphCount(), graphs + 1);

    // A fader drag builds nothing at all.
    for (int i = 0; i < 50; ++i)
        f.track.setProperty (IDs::volume, 0.01 * i, f.session.getUndoManager());

    drainMessages();
    // This is the same total as after the item edits, so the volume loop added nothing.
    EXPECT_EQ (f.engine.graphCount(), graphs + 1);
}

TEST (SessionChanges, OnlyTheFirstChangeAfterASaveIsAnnounced)
{
    ChangeFixture f;
    ChangeCounter counter (f.session.changes);

    f.track.setProperty (IDs::name, "X", nullptr);
    drainMessages();
    EXPECT_EQ (counter.count, 1);
    EXPECT_TRUE (f.session.isDirty());

    // The project is dirty by now, so a second rename changes no state worth announcing.
    f.track.setProperty (IDs::name, "Y", nullptr);
    drainMessages();
    EXPECT_EQ (counter.count, 1);

    // Going from dirty to clean is announced too, which makes 2. It also arms the next first
    // change, so the volume edit below makes 3.
    ASSERT_TRUE (f.session.saveProject (f.session.getFile()));
    drainMessages();
    EXPECT_EQ (counter.count, 2);
    EXPECT_FALSE (f.session.isDirty());

    f.track.setProperty (IDs::volume, 0.5, nullptr);
    drainMessages();
    EXPECT_EQ (counter.count, 3);
}

namespace
{
struct GroupFixture
{
    // Following within a group and the live records both work without an engine.
    Session session { nullptr, nullptr };
    juce::ValueTree a, b, c, loner;

    GroupFixture (double va, double vb, double vc)
    {
        auto tracks = getTracks (session.getProject());

        for (auto* t : { &a, &b, &c, &loner })
        {
            *t = createTrack ("T", colourForTrack (0));
            tracks.appendChild (*t, nullptr);
        }

        // Volumes are set while no track has a group yet, which keeps the three assignments
        // independent of each other.
        a.setProperty (IDs::volume, va, nullptr);
        b.setProperty (IDs::volume, vb, nullptr);
        c.setProperty (IDs::volume, vc, nullptr);

        // The loner stays outside the group and shows that an edit does not spread to other
        // tracks.
        for (auto* t : { &a, &b, &c })
            t->setProperty (IDs::trackGroup, 1, nullptr);

        // With an empty history, the first undo step is the test's own edit.
        session.getUndoManager()->clearUndoHistory();
    }

    void set (juce::ValueTree& t, const juce::Identifier& property, const juce::var& value)
    {
        // Each call opens its own transaction, so one undo should take back the edit and whatever
        // the group did in answer to it.
        session.getUndoManager()->beginNewTransaction ("Volume");
        t.setProperty (property, value, session.getUndoManager());
    }

    // This reads the tree, with 1.0 for a missing property, while live() reads the session's
    // record. A follower has to be right in both.
    double volume (const juce::ValueTree& t) const { return (double) t.getProperty (IDs::volume, 1.0); }
    float live (const juce::ValueTree& t) { return session.getTrackState (t[IDs::id].toString())->volume.load(); }
};
} // namespace

TEST (SessionChanges, GroupVolumesFollowByRatioAndUndoTogether)
{
    GroupFixture g (1.0, 0.5, 0.0);

    // Going from 1.0 to 0.5 is a ratio of 0.5, so b moves from 0.5 to 0.25. Track c is silent, and
    // zero times the ratio stays zero.
    g.set (g.a, IDs::volume, 0.5);
    EXPECT_DOUBLE_EQ (g.volume (g.b), 0.25);
    EXPECT_DOUBLE_EQ (g.volume (g.c), 0.0);
    EXPECT_DOUBLE_EQ (g.volume (g.loner), 1.0);
    EXPECT_EQ (g.live (g.b), 0.25f);

    // From silence the ratio is 1: nobody else moves.
    g.set (g.c, IDs::volume, 0.5);
    EXPECT_DOUBLE_EQ (g.volume (g.a), 0.5);
    EXPECT_DOUBLE_EQ (g.volume (g.b), 0.25);

    // The undo manager takes no new action while it undoes: propagation must
    // not even try (JUCE reports the attempt as an assertion failure).
    testing::internal::CaptureStderr();
    // The first undo takes c back to silence; the second restores a to 1.0 and b to 0.5 in one
    // step.
    ASSERT_TRUE (g.session.getUndoManager()->undo());
    ASSERT_TRUE (g.session.getUndoManager()->undo());
    EXPECT_EQ (testing::internal::GetCapturedStderr().find ("Assertion"), std::string::npos);
    EXPECT_DOUBLE_EQ (g.volume (g.a), 1.0);
    EXPECT_DOUBLE_EQ (g.volume (g.b), 0.5);
    EXPECT_DOUBLE_EQ (g.volume (g.c), 0.0);
    EXPECT_EQ (g.live (g.a), 1.0f);
    EXPECT_EQ (g.live (g.b), 0.5f);

    // Redo replays the recorded values and adds nothing.
    ASSERT_TRUE (g.session.getUndoManager()->redo());
    EXPECT_DOUBLE_EQ (g.volume (g.a), 0.5);
    EXPECT_DOUBLE_EQ (g.volume (g.b), 0.25);
    EXPECT_DOUBLE_EQ (g.volume (g.c), 0.0);
    // One of the two undone transactions is still waiting. A new action recorded after the redo
    // would have discarded it.
    EXPECT_TRUE (g.session.getUndoManager()->canRedo());
}

TEST (SessionChanges, GroupVolumeStopsAtFour)
{
    GroupFixture g (0.5, 1.0, 0.25);

    // The ratio is 4.0 / 0.5 = 8: b would reach 8.0 and is held at 4.0, while c goes from 0.25 to
    // 2.0 and is not limited.
    g.set (g.a, IDs::volume, 4.0);
    EXPECT_DOUBLE_EQ (g.volume (g.b), 4.0);
    EXPECT_DOUBLE_EQ (g.volume (g.c), 2.0);
    EXPECT_EQ (g.live (g.b), 4.0f);
}

TEST (SessionChanges, GroupMuteAndSoloFollowInOneTransaction)
{
    GroupFixture g (1.0, 1.0, 1.0);

    for (auto property : { IDs::mute, IDs::solo })
    {
        SCOPED_TRACE (property.toString().toStdString());
        // The edit starts at the second member, so following does not depend on which track of the
        // group is touched.
        g.set (g.b, property, true);

        for (auto* t : { &g.a, &g.b, &g.c })
        {
            EXPECT_TRUE ((bool) t->getProperty (property, false));
            EXPECT_TRUE (property == IDs::mute ? g.session.getTrackState ((*t)[IDs::id].toString())->mute.load()
                                               : g.session.getTrackState ((*t)[IDs::id].toString())->solo.load());
        }

        EXPECT_FALSE ((bool) g.loner.getProperty (property, false));

        // A single undo has to clear all three tracks, which works only if the followers were
        // recorded in the transaction of the edit.
        ASSERT_TRUE (g.session.getUndoManager()->undo());

        for (auto* t : { &g.a, &g.b, &g.c })
            EXPECT_FALSE ((bool) t->getProperty (property, false));
    }
}

TEST (SessionChanges, DeletedTrackComesBackWithItsEffectSettings)
{
    ChangeFixture f;
    auto* undo = f.session.getUndoManager();
    const auto fxId = f.fx[IDs::id].toString();
    setFxParameter (f.session, f.fx, 0, 0.8f);

    undo->beginNewTransaction ("Remover trilha");
    getTracks (f.session.getProject()).removeChild (f.track, undo);
    // The lookup fails as soon as the track is removed, before any message is delivered.
    EXPECT_EQ (f.session.getFx (fxId), nullptr);

    drainMessages();
    EXPECT_TRUE (f.engine.lastGraph().tracks.size() == 1);

    ASSERT_TRUE (undo->undo());
    ASSERT_NE (f.session.getFx (fxId), nullptr);
    EXPECT_NEAR (getFxParameter (f.session, f.fx, 0), 0.8f, 1.0e-4f);

    // The live record of the track was kept under its id.
    drainMessages();
    // The undo puts the track back at its old index, so tracks[0] below is the restored one; the
    // ASSERT keeps that access within range.
    ASSERT_EQ (f.engine.lastGraph().tracks.size(), 2u);
    // The graph must hold the same record that the session hands out, or later volume and mute
    // changes would go to a record the graph does not read.
    EXPECT_EQ (f.engine.lastGraph().tracks[0].state, f.session.getTrackState (f.track[IDs::id].toString()));
    ASSERT_EQ (f.engine.lastGraph().tracks[0].fx.size(), 1u);
    EXPECT_EQ (f.engine.lastGraph().tracks[0].fx[0], f.session.getFx (fxId));
}
