/*
 * Builds small project trees, turns them into a playback graph with buildPlaybackGraph, and checks
 * the graph field by field. Routing tests cover track order, refused loops and the feeder and
 * ancestor lists that solo relies on; later tests cover track settings, effect chains, clips, MIDI
 * conversion and envelope lanes. A FakeSources object supplies the effects, states and clips, so
 * it must be filled before the build that reads it. State objects stay shared between it and the
 * graph, which lets the solo test change flags without rebuilding.
 */
#include "TestBuilders.h"
#include "GraphTestSupport.h"
#include "engine/TempoMap.h"

#include <set>

using namespace graphtest;

namespace
{
// One edge between two track ids. The list that holds it decides its kind, so the same pair of ids
// may appear once as a folder link and once as a send.
struct Route
{
    const char* from;
    const char* to;
};

// One row of the ordering table: tracks in tree order, the routes requested, and what the built
// graph should hold. A requested route that is absent from accepted is expected to be refused.
struct OrderCase
{
    const char* name;
    std::vector<const char*> tracks;
    std::vector<Route> parents;   // child -> folder
    std::vector<Route> sends;     // sender -> target
    const char* order;
    // accepted routes as "from>to" texts, folder links marked "from/to"
    std::set<juce::String> accepted;
};

// g > f > (a, b); c sends to bus; d stands alone.
juce::ValueTree foldersAndBusProject()
{
    auto project = projectWithTracks ({ "g", "f", "a", "b", "c", "bus", "d" });
    setParent (project, "f", "g");
    setParent (project, "a", "f");
    setParent (project, "b", "f");
    addSendNode (project, "c", "bus");
    return project;
}

// Translates the graph's index-based routes back to track ids, so a row can state them without
// knowing the final positions. The set makes the comparison independent of order. A refused send
// must be absent from the sends list altogether, because targetIndex is used as an index without a
// check.
std::set<juce::String> acceptedRoutes (const PlaybackGraph& g)
{
    std::set<juce::String> routes;

    for (size_t i = 0; i < g.tracks.size(); ++i)
    {
        const auto& t = g.tracks[i];

        // A track without a folder holds -1, which must not reach the cast to size_t below.
        if (t.parentIndex >= 0)
            routes.insert (g.trackIds[i] + "/" + g.trackIds[(size_t) t.parentIndex]);

        for (const auto& s : t.sends)
            routes.insert (g.trackIds[i] + ">" + g.trackIds[(size_t) s.targetIndex]);
    }

    return routes;
}
} // namespace

TEST (GraphBuild, TracksComeAfterEverythingThatFeedsThem)
{
    // The expected orders follow one rule: repeatedly take the first track in tree order whose
    // feeders are all placed. With f1, f2, a, b, where a is in f2 and f2 in f1, only a is ready
    // among the first three; then f2, then f1, and b comes last. Routes are tried track by track,
    // and one that would close a loop is refused. In the three-track loop a>c and b>a are accepted
    // first, so putting c into folder b would close c, b, a, c and is dropped.
    const std::vector<OrderCase> cases {
        { "no routing keeps the track order", { "a", "b", "c", "d" }, {}, {}, "a b c d", {} },
        { "a folder above its children follows the last of them",
          { "f", "a", "b", "c" }, { { "a", "f" }, { "b", "f" } }, {}, "a b f c", { "a/f", "b/f" } },
        { "a send target placed first follows every sender",
          { "bus", "a", "b" }, {}, { { "a", "bus" }, { "b", "bus" } }, "a b bus", { "a>bus", "b>bus" } },
        { "a folder goes as soon as no earlier track is ready",
          { "f1", "f2", "a", "b" }, { { "f2", "f1" }, { "a", "f2" } }, {}, "a f2 f1 b", { "a/f2", "f2/f1" } },
        { "of two tracks sending to each other the first keeps its send",
          { "a", "b" }, {}, { { "a", "b" }, { "b", "a" } }, "a b", { "a>b" } },
        { "of two folders holding each other the first keeps its link",
          { "a", "b" }, { { "a", "b" }, { "b", "a" } }, {}, "a b", { "a/b" } },
        { "a loop through a folder and two sends drops the last edge made",
          { "a", "b", "c" }, { { "c", "b" } }, { { "a", "c" }, { "b", "a" } }, "b a c", { "a>c", "b>a" } },
        { "a folder link is tried before the track's sends",
          { "a", "b" }, { { "b", "a" } }, { { "a", "b" }, { "b", "a" } }, "a b", { "a>b" } },
        { "a track that is its own folder or names no track has no parent",
          { "a", "b" }, { { "a", "a" }, { "b", "zz" } }, { { "a", "zz" } }, "a b", {} },
        { "a track may send to its own folder", { "f", "a" }, { { "a", "f" } }, { { "a", "f" } }, "a f",
          { "a/f", "a>f" } },
        { "a folder above its child that sends to it keeps the send, the child loses its folder",
          { "f", "a" }, { { "a", "f" } }, { { "f", "a" } }, "f a", { "f>a" } },
        { "a child above its folder keeps the folder, the folder's send to it is dropped",
          { "a", "f" }, { { "a", "f" } }, { { "f", "a" } }, "a f", { "a/f" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto project = projectWithTracks (c.tracks);

        for (const auto& p : c.parents)
            setParent (project, p.from, p.to);

        for (const auto& s : c.sends)
            addSendNode (project, s.from, s.to);

        // Counted before the build and called on the spot, so the check at the end of the loop
        // compares against the untouched tree. A track without a SENDS child yields an invalid
        // ValueTree, which has no children and adds 0.
        const auto sendsInTree = [&]
        {
            int n = 0;
            for (const auto& t : getTracks (project))
                n += t.getChildWithName (IDs::SENDS).getNumChildren();
            return n;
        }();

        FakeSources sources;
        // The null master is accepted here; the empty project test at the end checks that the
        // graph still has one.
        const auto graph = buildPlaybackGraph (project, nullptr, sources);

        EXPECT_EQ (orderOf (*graph), c.order);
        EXPECT_EQ (acceptedRoutes (*graph), c.accepted);

        for (size_t i = 0; i < graph->tracks.size(); ++i)
        {
            const auto& t = graph->tracks[i];
            // The order rule stated on positions: a track's folder and send targets lie behind it,
            // so one pass from front to back meets a feeder before what it feeds. This holds for
            // the accepted routes whatever the row's expected text says.
            EXPECT_TRUE (t.parentIndex == -1 || t.parentIndex > (int) i);

            for (const auto& s : t.sends)
                EXPECT_GT (s.targetIndex, (int) i);
        }

        // Refused routes stay in the tree; only the graph leaves them out.
        int sendsInTreeAfter = 0;
        for (const auto& t : getTracks (project))
            sendsInTreeAfter += t.getChildWithName (IDs::SENDS).getNumChildren();
        EXPECT_EQ (sendsInTreeAfter, sendsInTree);
    }
}

TEST (GraphBuild, RoutesReferToTheLaterOfTwoTracksSharingAnId)
{
    auto project = projectWithTracks ({ "x", "y", "z" });
    // getChild returns a handle to the shared node, so setting the property on this temporary
    // changes the project. Tracks 0 and 2 now both carry the id x.
    getTracks (project).getChild (2).setProperty (IDs::id, "x", nullptr);
    setParent (project, "y", "x");

    FakeSources sources;
    const auto graph = buildPlaybackGraph (project, nullptr, sources);

    ASSERT_EQ (graph->tracks.size(), 3u);
    // Because y feeds the later x, which already stands behind it, the tree order survives and y
    // keeps position 1. Had the first x been chosen, y would have had to move in front of it.
    EXPECT_EQ (graph->tracks[1].parentIndex, 2);
    EXPECT_EQ (graph->tracks[0].parentIndex, -1);
}

TEST (GraphBuild, FeedersAndAncestorsFollowTheAcceptedRoutes)
{
    const auto project = foldersAndBusProject();

    FakeSources sources;
    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    // After a and b both folders become ready in turn, f and then g, before c is reached. The test
    // stops here on a different order, since the lists below hold positions in this order.
    ASSERT_EQ (orderOf (*graph), "a b f g c bus d");

    // Joins the ids in list order without sorting, so the comparisons below check the sequence of
    // the positions as well as their presence.
    auto ids = [&] (const std::vector<int>& positions)
    {
        juce::StringArray s;
        for (auto p : positions)
            s.add (graph->trackIds[(size_t) p]);
        return s.joinIntoString (" ");
    };

    const auto& g = graph->tracks[(size_t) positionOf (*graph, "g")];
    const auto& f = graph->tracks[(size_t) positionOf (*graph, "f")];
    const auto& a = graph->tracks[(size_t) positionOf (*graph, "a")];
    const auto& bus = graph->tracks[(size_t) positionOf (*graph, "bus")];

    // Feeders come in TRACKS order of the feeding tracks, ancestors nearest first.
    EXPECT_EQ (ids (g.feeders), "f a b");
    // The lists reach through nested folders: g also has a and b as feeders, though only f feeds
    // it directly. The text for g starts with f because f precedes its children in the tree,
    // although it is rendered after them.
    EXPECT_EQ (ids (f.feeders), "a b");
    EXPECT_EQ (ids (bus.feeders), "c");
    EXPECT_EQ (ids (a.ancestors), "f g");
    EXPECT_EQ (ids (f.ancestors), "g");
    EXPECT_TRUE (a.feeders.empty());
    EXPECT_TRUE (g.ancestors.empty());
}

namespace
{
// The solo rule the renderer applies to these lists.
std::set<juce::String> audible (const PlaybackGraph& graph)
{
    // Solo anywhere changes the rule for the whole graph, so it has to be known before the first
    // track is judged. A muted track counts too: with d both soloed and muted, nothing plays.
    bool anySolo = false;
    for (const auto& t : graph.tracks)
        anySolo = anySolo || t.state->solo.load();

    std::set<juce::String> result;

    for (size_t i = 0; i < graph.tracks.size(); ++i)
    {
        const auto& t = graph.tracks[i];

        // Mute is checked first and only on the track itself, so no solo can override it. It does
        // not spread along the lists: with a soloed and f muted, g still plays because a is among
        // its feeders.
        if (t.state->mute.load())
            continue;

        // Without a solo every unmuted track plays, and the two loops below can only turn a silent
        // track on, not off.
        bool plays = ! anySolo || t.state->solo.load();

        // Keeps the path downstream of a soloed track open. With c soloed, bus plays because c is
        // one of its feeders.
        for (auto p : t.feeders)
            plays = plays || graph.tracks[(size_t) p].state->solo.load();

        // Lets a soloed folder bring in its contents at any depth: with g soloed, a plays although
        // g is two levels up. Ancestors are folders and not send targets, which is why soloing bus
        // leaves c silent.
        for (auto p : t.ancestors)
            plays = plays || graph.tracks[(size_t) p].state->solo.load();

        if (plays)
            result.insert (graph.trackIds[i]);
    }

    return result;
}
} // namespace

TEST (GraphBuild, SoloTable)
{
    // Lists the ids to solo and to mute, and the ids expected to remain audible. Tracks not named
    // have both flags cleared.
    struct SoloCase
    {
        std::vector<const char*> solo, mute;
        std::set<juce::String> plays;
    };

    const std::vector<SoloCase> cases {
        { {}, {}, { "g", "f", "a", "b", "c", "bus", "d" } },
        { {}, { "a", "bus" }, { "g", "f", "b", "c", "d" } },
        { { "a" }, {}, { "a", "f", "g" } },                 // its folders stay audible
        { { "f" }, {}, { "f", "a", "b", "g" } },            // its subtree plays, and the folder it feeds
        { { "g" }, {}, { "g", "f", "a", "b" } },
        { { "c" }, {}, { "c", "bus" } },                    // its send target stays audible
        { { "bus" }, {}, { "bus" } },                       // the target's sources stay silent
        { { "a", "d" }, {}, { "a", "f", "g", "d" } },
        { { "a" }, { "f" }, { "a", "g" } },                 // mute wins
        { { "f" }, { "a" }, { "f", "b", "g" } },
        { { "d" }, { "d" }, {} },
    };

    const auto project = foldersAndBusProject();

    FakeSources sources;
    // One graph serves all the rows. Its tracks point to the state objects held in sources, so
    // flags written there are seen by audible without another build.
    const auto graph = buildPlaybackGraph (project, nullptr, sources);

    for (const auto& c : cases)
    {
        // Both flags are assigned on every state for each row, so nothing carries over from the
        // row before.
        for (auto& [id, state] : sources.trackStates)
        {
            // The comparison is between a juce::String and a C string, so it goes by text and not
            // by pointer.
            state->solo = std::find_if (c.solo.begin(), c.solo.end(), [&] (auto s) { return id == s; }) != c.solo.end();
            state->mute = std::find_if (c.mute.begin(), c.mute.end(), [&] (auto s) { return id == s; }) != c.mute.end();
        }

        juce::StringArray label;
        for (auto s : c.solo)
            label.add (juce::String ("solo ") + s);
        for (auto m : c.mute)
            label.add (juce::String ("mute ") + m);
        SCOPED_TRACE (label.joinIntoString (", "));

        EXPECT_EQ (audible (*graph), c.plays);
    }
}

TEST (GraphBuild, TrackRecordCarriesItsStateRoutingAndDevices)
{
    auto project = projectWithTracks ({ "a", "b" });
    auto a = track (project, "a");
    a.setProperty (IDs::hwOut, 4, nullptr);
    a.setProperty (IDs::masterSend, false, nullptr);
    a.setProperty (IDs::midiInDevice, "in-1", nullptr);
    a.setProperty (IDs::midiInChannel, 3, nullptr);
    a.setProperty (IDs::midiOutChannel, 9, nullptr);
    // The last argument is the send's own id, under which its state is looked up in
    // sources.sendStates further down.
    auto send = addSendNode (project, "a", "b", "s1");
    send.setProperty (IDs::pre, true, nullptr);
    send.setProperty (IDs::sidechain, true, nullptr);

    FakeSources sources;
    auto master = std::make_shared<TrackState>();
    const auto graph = buildPlaybackGraph (project, master, sources);

    // Compares the shared pointers, so the graph must hold the very object passed in, not a copy
    // of its values.
    EXPECT_EQ (graph->master, master);
    ASSERT_EQ (graph->tracks.size(), 2u);
    const auto& ta = graph->tracks[0];
    const auto& tb = graph->tracks[1];

    EXPECT_EQ (ta.state, sources.trackStates["a"]);
    EXPECT_EQ (ta.hwOut, 4);
    EXPECT_FALSE (ta.masterSend);
    EXPECT_EQ (ta.midiInDevice, "in-1");
    EXPECT_EQ (ta.midiInChannel, 3);
    EXPECT_EQ (ta.midiOutChannel, 9);
    ASSERT_EQ (ta.sends.size(), 1u);
    // The target is a position in the graph, not an id. The send keeps b behind a, so b is at 1.
    EXPECT_EQ (ta.sends[0].targetIndex, 1);
    EXPECT_EQ (ta.sends[0].state, sources.sendStates["s1"]);
    EXPECT_TRUE (ta.sends[0].pre);
    EXPECT_TRUE (ta.sends[0].sidechain);

    // Defaults of a bare track.
    EXPECT_EQ (tb.hwOut, -1);
    EXPECT_TRUE (tb.masterSend);
    EXPECT_TRUE (tb.midiInDevice.isEmpty());
    EXPECT_TRUE (tb.midiOutDevice.isEmpty());
    EXPECT_EQ (tb.midiInChannel, 0);
    // -1 stands for no monitored input, while the channel count stays at 1 even then.
    EXPECT_EQ (tb.inputChannel, -1);
    EXPECT_EQ (tb.inputChannelCount, 1);
    EXPECT_FALSE (tb.monitorMidiInput);
    EXPECT_FALSE (tb.usesMidi);

    // Every track has a 4-channel buffer of the largest block, and a MIDI buffer.
    ASSERT_EQ (graph->trackBuffers.size(), 2u);
    EXPECT_EQ (graph->trackBuffers[0].getNumChannels(), 4);
    EXPECT_EQ (graph->trackBuffers[0].getNumSamples(), 8192);
    EXPECT_EQ (graph->midiOutBuffers.size(), 2u);
}

TEST (GraphBuild, InputMonitoringAndMidiUse)
{
    // setUp edits a bare track before the build, and the other fields are what the graph should
    // then report for it.
    struct MonitorCase
    {
        const char* name;
        std::function<void (juce::ValueTree&)> setUp;
        int inputChannel, inputCount;
        bool monitorMidi, usesMidi;
    };

    // This single instance is offered to every row, but it matters only where a track has an
    // effect node named synth. Being available is not enough to make a track use MIDI.
    auto fx = makeFx ("synth", 0, true);

    // An audio input is reported only when the track is both armed and monitoring; otherwise the
    // channel is -1 and the count 1. The mono row sets no input and so gets channel 0, and its
    // flags are the text "1", which must count as true.
    const std::vector<MonitorCase> cases {
        { "armed and monitoring a stereo audio input",
          [] (auto& t) { t.setProperty (IDs::armed, true, nullptr); t.setProperty (IDs::monitor, true, nullptr);
                         t.setProperty (IDs::input, 3, nullptr); t.setProperty (IDs::inputStereo, true, nullptr); },
          3, 2, false, false },
        { "armed and monitoring a mono input",
          [] (auto& t) { t.setProperty (IDs::armed, "1", nullptr); t.setProperty (IDs::monitor, "1", nullptr); },
          0, 1, false, false },
        { "armed without monitoring",
          [] (auto& t) { t.setProperty (IDs::armed, true, nullptr); t.setProperty (IDs::input, 3, nullptr); },
          -1, 1, false, false },
        { "monitoring without being armed",
          [] (auto& t) { t.setProperty (IDs::monitor, true, nullptr); }, -1, 1, false, false },
        { "armed MIDI track with monitoring",
          [] (auto& t) { t.setProperty (IDs::armed, true, nullptr); t.setProperty (IDs::monitor, true, nullptr);
                         // The input number is set on purpose: on a MIDI track it must not show up
                         // as audio channel 3, so -1 is expected.
                         t.setProperty (IDs::inputType, "midi", nullptr); t.setProperty (IDs::input, 3, nullptr); },
          -1, 1, true, true },
        { "only a MIDI output device",
          [] (auto& t) { t.setProperty (IDs::midiOutDevice, "out-1", nullptr); }, -1, 1, false, true },
        { "an instrument in the chain", [] (auto& t) { addFxNode (t, "synth"); }, -1, 1, false, true },
        { "an effect without instance", [] (auto& t) { addFxNode (t, "gone"); }, -1, 1, false, false },
        { "a MIDI item with one note",
          [] (auto& t)
          {
              juce::ValueTree item (IDs::ITEM);
              item.setProperty (IDs::kind, "midi", nullptr);
              item.setProperty (IDs::length, 4.0, nullptr);
              // The note has a duration but no beat, pitch or velocity, and that is still enough
              // for the track to count as using MIDI.
              juce::ValueTree note (IDs::NOTE);
              note.setProperty (IDs::dur, 1.0, nullptr);
              item.appendChild (note, nullptr);
              t.appendChild (item, nullptr);
          },
          -1, 1, false, true },
        { "an empty MIDI item", [] (auto& t)
          {
              // The kind alone does not make the track use MIDI; without a note inside, the item
              // leaves usesMidi false.
              juce::ValueTree item (IDs::ITEM);
              item.setProperty (IDs::kind, "midi", nullptr);
              t.appendChild (item, nullptr);
          },
          -1, 1, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto project = projectWithTracks ({ "t" });
        auto t = track (project, "t");
        c.setUp (t);

        FakeSources sources;
        sources.fx["synth"] = fx;
        const auto graph = buildPlaybackGraph (project, nullptr, sources);
        const auto& out = graph->tracks.at (0);

        EXPECT_EQ (out.inputChannel, c.inputChannel);
        EXPECT_EQ (out.inputChannelCount, c.inputCount);
        EXPECT_EQ (out.monitorMidiInput, c.monitorMidi);
        EXPECT_EQ (out.usesMidi, c.usesMidi);
    }
}

TEST (GraphBuild, ChainsKeepTheirOrderAndCloseUpOverMissingInstances)
{
    auto project = projectWithTracks ({ "t" });
    auto t = track (project, "t");
    addFxNode (t, "one");
    // No instance is registered under this id. Placed between two live effects, it shows that the
    // gap closes: two ends up at index 1 and no null entry is left in the chain.
    addFxNode (t, "missing");
    addFxNode (t, "two");
    addFxNode (getMaster (project), "m1");
    addFxNode (getMaster (project), "missing");

    FakeSources sources;
    sources.fx["one"] = makeFx ("one", 0);
    sources.fx["two"] = makeFx ("two", 0);
    sources.fx["m1"] = makeFx ("m1", 0);

    // A frozen track's former chain lies under FROZEN and never plays.
    juce::ValueTree frozen (IDs::FROZEN);
    // Reuses an id that has a live instance. If the chain under FROZEN were read, the effect would
    // resolve and the size check below would find three entries instead of two.
    addFxNode (frozen, "one");
    t.appendChild (frozen, nullptr);

    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    const auto& fx = graph->tracks.at (0).fx;

    ASSERT_EQ (fx.size(), 2u);
    EXPECT_EQ (fx[0], sources.fx["one"]);
    EXPECT_EQ (fx[1], sources.fx["two"]);
    ASSERT_EQ (graph->masterFx.size(), 1u);
    EXPECT_EQ (graph->masterFx[0], sources.fx["m1"]);
}

TEST (GraphBuild, OnlyUnmutedItemsWithMediaBecomeClipsInStartOrder)
{
    auto project = projectWithTracks ({ "t" });
    auto t = track (project, "t");

    // The parent is taken by value, but a ValueTree is a handle to a shared node, so the item
    // still lands in the caller's tree.
    auto addItem = [&t] (juce::ValueTree parent, const char* file, double start, bool muted)
    {
        auto item = createItem (file, start, 1.0);
        if (muted)
            item.setProperty (IDs::itemMute, true, nullptr);
        parent.appendChild (item, nullptr);
        return item;
    };

    // Added before the item at 2 s, so the clips come out in start order only if they are sorted.
    addItem (t, "/m/late.wav", 5.0, false);
    addItem (t, "/m/muted.wav", 0.0, true);
    addItem (t, "", 1.0, false);                 // media that does not load
    addItem (t, "/m/early.wav", 2.0, false);

    juce::ValueTree frozen (IDs::FROZEN);
    addItem (frozen, "/m/frozen.wav", 0.5, false);
    t.appendChild (frozen, nullptr);

    juce::ValueTree stray (IDs::MARKER);          // not an item
    // The marker carries a file just like an item, so only its type keeps it from becoming a clip.
    stray.setProperty (IDs::file, "/m/marker.wav", nullptr);
    t.appendChild (stray, nullptr);

    FakeSources sources;
    std::vector<juce::String> asked;
    // Stands in for loading media. It receives a clip with its defaults already set, fills in the
    // start and returns whether the clip is to be kept. Recording each call also shows which items
    // were considered at all.
    sources.clipMaker = [&asked] (const juce::ValueTree& item, PlaybackGraph::Clip& clip)
    {
        asked.push_back (item[IDs::file].toString());
        EXPECT_EQ (clip.gain, 1.0f);
        EXPECT_EQ (clip.playbackRate, 1.0);
        clip.start = (double) item[IDs::start];
        return item[IDs::file].toString().isNotEmpty();
    };

    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    const auto& clips = graph->tracks.at (0).clips;

    // Requests come in tree order, before any sorting. The muted, frozen and marker entries are
    // missing, so they were skipped without being asked for, while the empty file was asked for
    // and then rejected.
    EXPECT_EQ (asked, (std::vector<juce::String> { "/m/late.wav", "", "/m/early.wav" }));
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (clips[0].start, 2.0);
    EXPECT_EQ (clips[1].start, 5.0);
}

namespace
{
// 120 BPM up to 2 s (beat 4), then 60 BPM.
juce::ValueTree projectWithTempoChange()
{
    auto project = projectWithTracks ({ "t" });
    juce::ValueTree tempoMap (IDs::TEMPOMAP);
    juce::ValueTree change (IDs::TEMPO);
    // The change is placed by time in seconds, not by beat. Before it a beat lasts 0.5 s, after it
    // 1 s, so beat 6 falls at 2 + (6 - 4) * 1 = 4 s.
    change.setProperty (IDs::time, 2.0, nullptr);
    change.setProperty (IDs::bpm, 60.0, nullptr);
    tempoMap.appendChild (change, nullptr);
    project.appendChild (tempoMap, nullptr);
    return project;
}

// Appends a controller event whose beat counts from the item's content origin, like that of a
// note. No channel is written, and the test below expects channel 1 for such events.
void addCc (juce::ValueTree item, double beat, int ctrl, int value)
{
    juce::ValueTree cc (IDs::CC);
    cc.setProperty (IDs::beat, beat, nullptr);
    cc.setProperty (IDs::ctrl, ctrl, nullptr);
    cc.setProperty (IDs::value, value, nullptr);
    item.appendChild (cc, nullptr);
}
} // namespace

TEST (GraphBuild, MidiItemsAreConvertedAcrossATempoChangeAndClipped)
{
    auto project = projectWithTempoChange();
    auto t = track (project, "t");

    // The item spans 1 s .. 4 s; its content origin is beat 2 (1 s at 120 BPM).
    auto item = orvantest::midiItem (1.0, 3.0);
    // Arguments are beat, length in beats, pitch and velocity. The project beat is the note's beat
    // plus 2, so this note runs from beat 5 to beat 7. Both ends must be converted separately: the
    // next note runs from beat 3.5 to 4.5, spending 0.25 s before the tempo change and 0.5 s after
    // it, 0.75 s in all.
    orvantest::addNote (item, 3.0, 2.0, 64, 200);      // 3 s .. 5 s: cut at the item end, velocity 127
    orvantest::addNote (item, 1.5, 1.0, 62);           // 1.75 s .. 2.5 s, across the change; velocity 100
    orvantest::addNote (item, 0.0, 1.0, 60, 0);        // 1 s .. 1.5 s; velocity 0 becomes 1
    orvantest::addNote (item, -1.0, 2.0, 59, -5);      // 0.5 s .. 1.5 s: starts at the item start
    orvantest::addNote (item, 5.0, 1.0, 70);           // 5 s: outside
    orvantest::addNote (item, -3.0, 1.0, 71);          // 0 s .. 0.5 s: ends before the item
    orvantest::addNote (item, 2.0, 1.0, 72, "90");     // text from a file reads as a number

    addCc (item, 1.0, 7, 100);              // 1.5 s
    addCc (item, 0.5, 1, 10);               // 1.25 s
    addCc (item, 1.0, 10, 64);              // 1.5 s, after the first one at that time
    // This event and the next one bracket the tolerance at the item start: 0.5 ns early is
    // accepted and 2 ns early is not. The end has no such case; beat 4 lands exactly on 4 s and is
    // excluded.
    addCc (item, -1e-9, 11, 1);             // half a nanosecond early: taken
    addCc (item, -4e-9, 12, 2);             // two nanoseconds early: left out
    addCc (item, 4.0, 13, 3);               // at the item end: left out
    addCc (item, 3.0, 128, -8192);          // 3 s: pitch bend
    item.appendChild (juce::ValueTree (IDs::TAKE), nullptr); // ignored
    t.appendChild (item, nullptr);

    FakeSources sources;
    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    const auto& out = graph->tracks.at (0);

    struct N { double start, end; int pitch, velocity; };
    const std::vector<N> expected { { 1.0, 1.5, 60, 1 }, { 1.0, 1.5, 59, 1 }, { 1.75, 2.5, 62, 100 },
                                    { 2.0, 3.0, 72, 90 }, { 3.0, 4.0, 64, 127 } };

    ASSERT_EQ (out.notes.size(), expected.size());

    // Notes with equal starts may come in either order.
    std::vector<PlaybackGraph::Note> notes = out.notes;
    // Sorts a copy with the higher pitch first among equal starts, matching the expected list,
    // where 60 stands before 59 at 1 s.
    std::stable_sort (notes.begin(), notes.end(), [] (auto& a, auto& b)
                      { return a.start < b.start || (a.start == b.start && a.pitch > b.pitch); });

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE (expected[i].pitch);
        EXPECT_NEAR (notes[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR (notes[i].end, expected[i].end, 1e-9);
        EXPECT_EQ (notes[i].pitch, expected[i].pitch);
        EXPECT_EQ (notes[i].velocity, expected[i].velocity);
        EXPECT_EQ (notes[i].channel, 1);
    }

    // Checks the graph's own list, because the sorted copy above would hide a wrong order.
    for (size_t i = 1; i < out.notes.size(); ++i)
        EXPECT_LE (out.notes[i - 1].start, out.notes[i].start);

    juce::StringArray ccs;
    // Each event becomes time:controller=value/channel. Times are rounded to three decimals, so
    // the event half a nanosecond early reads 1.000.
    for (const auto& cc : out.ccEvents)
        ccs.add (juce::String (cc.time, 3) + ":" + juce::String (cc.controller) + "=" + juce::String (cc.value)
                 + "/" + juce::String (cc.channel));

    // Controllers 7 and 10 share 1.5 s and must keep the order in which they were added, while
    // controller 1, added after 7, moves ahead of it by time.
    EXPECT_EQ (ccs.joinIntoString (" "), "1.000:11=1/1 1.250:1=10/1 1.500:7=100/1 1.500:10=64/1 3.000:128=-8192/1");
}

TEST (GraphBuild, MidiItemOffsetMovesItsContentOrigin)
{
    auto project = projectWithTracks ({ "t" });
    // Start 2 s (beat 4) with 1 s of offset: the origin is beat 2 at 120 BPM.
    auto item = orvantest::midiItem (2.0, 2.0, 1.0);
    orvantest::addNote (item, 2.5, 1.0, 60);   // beat 4.5 .. 5.5: 2.25 s .. 2.75 s
    orvantest::addNote (item, 1.0, 1.0, 61);   // beat 3 .. 4: ends at the item start, left out
    track (project, "t").appendChild (item, nullptr);

    FakeSources sources;
    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    const auto& notes = graph->tracks.at (0).notes;

    // Both checks depend on the offset. If it were ignored, the origin would be beat 4 and both
    // notes would fall inside the item, at 3.25 s and 2.5 s.
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_NEAR (notes[0].start, 2.25, 1e-9);
    EXPECT_NEAR (notes[0].end, 2.75, 1e-9);
}

TEST (GraphBuild, EnvelopeLanesResolveTheirTargets)
{
    auto project = projectWithTracks ({ "t", "b1", "b2" });
    auto t = track (project, "t");
    addSendNode (project, "t", "b1", "s1");
    // Placed between the two valid sends so that the numbering shows: this one gets no entry in
    // the graph, and s2 therefore has index 1 rather than 2.
    addSendNode (project, "t", "nowhere", "s-gone");
    addSendNode (project, "t", "b2", "s2");
    addFxNode (t, "fx1");

    FakeSources sources;
    sources.fx["fx1"] = makeFx ("fx1", 0);
    sources.fx["other"] = makeFx ("other", 0); // an instance on no chain of this track

    auto envelopes = childOf (t, IDs::ENVELOPES);

    auto lane = [&envelopes] (const juce::String& param, std::vector<std::tuple<double, double, int>> points,
                              juce::var active = {})
    {
        juce::ValueTree e (IDs::ENVELOPE);
        e.setProperty (IDs::param, param, nullptr);
        // A lane without the property counts as active, so it is written only when the caller
        // passes a value.
        if (! active.isVoid())
            e.setProperty (IDs::active, active, nullptr);

        for (auto [time, value, shape] : points)
        {
            juce::ValueTree p (IDs::POINT);
            p.setProperty (IDs::time, time, nullptr);
            p.setProperty (IDs::value, value, nullptr);
            // A negative shape leaves the property out, and such points are expected to come out
            // as linear.
            if (shape >= 0)
                p.setProperty (IDs::shape, shape, nullptr);
            e.appendChild (p, nullptr);
        }

        envelopes.appendChild (e, nullptr);
    };

    const std::vector<std::tuple<double, double, int>> one { { 0.0, 0.5, -1 } };

    // Of the fourteen lanes from here on, seven survive. Those with an unknown or wrongly cased
    // name, no points, an inactive flag or a target that cannot be found are dropped without
    // leaving a gap.
    lane ("volume", { { 0.0, 1.0, -1 }, { 1.0, 0.25, 1 }, { 2.0, 0.5, 9 }, { 3.0, 0.0, -2 } });
    lane ("pan", one, false);           // inactive
    lane ("Volume", one);               // case matters
    lane ("pan", {});                   // no points
    lane ("pan", one, "1");             // active as read from a file
    lane ("send:s2", one);
    lane ("send:s-gone", one);          // its send's target is missing
    lane ("send:zz", one);
    lane ("fx:fx1:3", one);
    lane ("fx:fx1", one);               // no index: parameter 0
    lane ("fx:fx1:abc", one);           // not a number: parameter 0
    // Resolves although the effect is on no chain of this track: the lookup goes by the live
    // instances, not by the track's own effects.
    lane ("fx:other:2", one);
    lane ("fx:missing:1", one);         // no live instance
    lane ("mute", one);

    const auto graph = buildPlaybackGraph (project, nullptr, sources);
    const auto& lanes = graph->tracks.at ((size_t) positionOf (*graph, "t")).envelopes;

    juce::StringArray summary;
    // Each lane is written as kind/send index/parameter index/effect, with -1 or a dash where a
    // part does not apply. The lane for send s2 reads 2/1/-1/-, and fx:fx1:3 reads 3/-1/3/fx1.
    for (const auto& e : lanes)
        summary.add (juce::String (e.kind) + "/" + juce::String (e.sendIndex) + "/" + juce::String (e.paramIndex)
                     + "/" + (e.fx == sources.fx["fx1"] ? "fx1" : e.fx == sources.fx["other"] ? "other"
                                                                 : e.fx == nullptr ? "-" : "?"));

    EXPECT_EQ (summary.joinIntoString (" "),
               "0/-1/-1/- 1/-1/-1/- 2/1/-1/- 3/-1/3/fx1 3/-1/0/fx1 3/-1/0/fx1 3/-1/2/other");

    ASSERT_FALSE (lanes.empty());
    const auto& volume = lanes[0];
    EXPECT_EQ (volume.times, (std::vector<double> { 0.0, 1.0, 2.0, 3.0 }));
    EXPECT_EQ (volume.values, (std::vector<float> { 1.0f, 0.25f, 0.5f, 0.0f }));
    EXPECT_EQ (volume.shapes, (std::vector<EnvelopeShape> { EnvelopeShape::linear, EnvelopeShape::hold,
                                                             EnvelopeShape::slowStart, EnvelopeShape::linear }));
    // The point at 1 s holds 0.25 until the next one at 2 s; a linear segment would give 0.375
    // halfway.
    EXPECT_EQ (volume.valueAt (1.5), 0.25f); // the hold shape reaches the lane
}

TEST (GraphBuild, EmptyProjectHasOnlyTheMasterChainAndTheTempo)
{
    auto project = createEmptyProject();
    project.setProperty (IDs::bpm, 90.0, nullptr);
    addFxNode (getMaster (project), "m");

    FakeSources sources;
    // The second argument is the latency. With no tracks present, the master chain alone must
    // account for the graph's total of 64.
    sources.fx["m"] = makeFx ("m", 64);

    const auto graph = buildPlaybackGraph (project, nullptr, sources);

    EXPECT_TRUE (graph->tracks.empty());
    EXPECT_TRUE (graph->trackIds.empty());
    EXPECT_TRUE (graph->trackBuffers.empty());
    EXPECT_TRUE (graph->soloMask.empty());
    // The build was given a null master, so the graph has to supply a state of its own.
    EXPECT_NE (graph->master, nullptr);
    EXPECT_EQ (graph->masterFx.size(), 1u);
    EXPECT_EQ (graph->totalLatency, 64);
    EXPECT_EQ (graph->tempoMap->segments.front().bpm, 90.0);

    // A project without TRACKS (as a damaged file might be) builds the same.
    const auto bare = buildPlaybackGraph (juce::ValueTree (IDs::PROJECT), nullptr, sources);
    EXPECT_TRUE (bare->tracks.empty());
}
