#include "SessionTestSupport.h"
#include "engine/TempoMap.h"
#include "model/ProcessedMedia.h"

using sessiontest::FakeEngine;

namespace
{
juce::ValueTree addItem (Session& session, juce::ValueTree track, const juce::String& path, double start,
                         double length)
{
    auto item = createItem (path, start, length);
    track.appendChild (item, session.getUndoManager());
    return item;
}

// A long source held by the session's cache under a path no file has, so that
// its processing takes a while.
juce::String putLongSource (Session& session, double seconds)
{
    const juce::String path = "/orvan-teste/longa.wav";
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = 44100.0;
    source->audio.setSize (1, (int) (seconds * 44100.0));
    auto* samples = source->audio.getWritePointer (0);
    for (int i = 0; i < source->audio.getNumSamples(); ++i)
        samples[i] = 0.25f * std::sin (0.03f * (float) i);
    session.getMediaCache().put (path, source);
    return path;
}
} // namespace

TEST (SessionGraphBuild, BuildsTheActiveProjectWithTheSessionsLiveObjects)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto bus = sessiontest::addTrack (session, "Bus");
    auto voice = sessiontest::addTrack (session, "Voz");
    const auto send = session.addSend (voice, bus);
    const auto eq = session.addBuiltinEffect (voice, "eq", 0);
    const auto limiter = session.addBuiltinEffect (getMaster (session.getProject()), "limiter", 0);
    const auto synth = session.addBuiltinEffect (bus, "synth", 0);
    session.getProject().setProperty (IDs::bpm, 100.0, session.getUndoManager());
    ASSERT_TRUE (send.isValid() && eq.isValid() && limiter.isValid() && synth.isValid());

    const auto graph = session.buildGraph();

    ASSERT_EQ (graph->trackIds, (std::vector<juce::String> { voice[IDs::id].toString(), bus[IDs::id].toString() }));
    const auto& v = graph->tracks[0];
    EXPECT_EQ (v.state, session.getTrackState (voice[IDs::id].toString()));
    ASSERT_EQ (v.sends.size(), 1u);
    EXPECT_EQ (v.sends[0].state, session.getSendState (send[IDs::id].toString()));
    EXPECT_EQ (v.sends[0].targetIndex, 1);
    ASSERT_EQ (v.fx.size(), 1u);
    EXPECT_EQ (v.fx[0], session.getFx (eq[IDs::id].toString()));
    EXPECT_FALSE (v.usesMidi);
    EXPECT_TRUE (graph->tracks[1].usesMidi); // the instrument takes MIDI
    ASSERT_EQ (graph->masterFx.size(), 1u);
    EXPECT_EQ (graph->masterFx[0], session.getFx (limiter[IDs::id].toString()));
    EXPECT_EQ (graph->master, session.getMasterState());
    EXPECT_EQ (graph->tempoMap->segments.front().bpm, 100.0);
    EXPECT_EQ (session.getTempoMap().segments.front().bpm, 100.0);
    EXPECT_EQ (graph->trackBuffers.size(), 2u);
}

TEST (SessionGraphBuild, ProcessedCopyReplacesTheFileAfterOneRebuild)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("voz.wav");
    ASSERT_TRUE (orvantest::writeSineWav (file, 44100.0, 1, 1.0));

    FakeEngine engine;
    Session session (&engine, nullptr);
    auto track = sessiontest::addTrack (session, "Voz");
    auto item = addItem (session, track, file.getFullPathName(), 0.5, 0.5);
    item.setProperty (IDs::offset, 0.5, nullptr);
    sessiontest::drainMessages();
    const auto graphsBefore = engine.graphCount();

    // The rebuild this edit asks for waits for the message loop, so the build
    // below is the first to want the copy.
    item.setProperty (IDs::rate, 2.0, nullptr);

    // Until the copy exists the file plays at the item's rate.
    const auto first = session.buildGraph();
    ASSERT_EQ (first->tracks.at (0).clips.size(), 1u);
    const auto& waiting = first->tracks[0].clips[0];
    EXPECT_EQ (waiting.source->file, file.getFullPathName());
    EXPECT_EQ (waiting.playbackRate, 2.0);
    EXPECT_EQ (waiting.offset, 0.5);

    // A second build while the job runs orders nothing more.
    session.buildGraph();
    EXPECT_LE (SessionTestAccess::pool (session).getNumJobs(), 1);

    session.waitForPendingMedia();
    EXPECT_FALSE (session.hasPendingMedia());
    sessiontest::drainMessages();
    const auto key = processedMediaKey (processedMediaRequest (file, 2.0, 0.0, true));

    // The edit's rebuild and the job's are one, and it hands the engine a
    // graph that plays the copy.
    ASSERT_EQ (engine.graphCount(), graphsBefore + 1);
    EXPECT_EQ (engine.lastGraph().tracks.at (0).clips.at (0).source, session.getMediaCache().find (key));

    const auto after = session.buildGraph();
    const auto& processed = after->tracks.at (0).clips.at (0);
    EXPECT_EQ (processed.source->file, key);
    EXPECT_EQ (processed.source, session.getMediaCache().find (key));
    EXPECT_EQ (processed.playbackRate, 1.0);
    EXPECT_EQ (processed.offset, 0.25);
    EXPECT_NEAR (processed.source->audio.getNumSamples(), 22050, 2);
    EXPECT_FALSE (session.hasPendingMedia());
}

TEST (SessionGraphBuild, ARequestNoBuildAsksForLeavesThePendingSet)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    const auto path = putLongSource (session, 30.0);
    auto track = sessiontest::addTrack (session, "Voz");
    auto item = addItem (session, track, path, 0.0, 20.0);
    item.setProperty (IDs::rate, 1.5, nullptr);

    session.buildGraph();
    EXPECT_TRUE (session.hasPendingMedia());

    // Another rate supersedes the first copy at the next build.
    item.setProperty (IDs::rate, 1.25, nullptr);
    session.buildGraph();
    EXPECT_TRUE (session.hasPendingMedia());

    item.setProperty (IDs::rate, 1.0, nullptr);
    const auto graph = session.buildGraph();
    EXPECT_FALSE (session.hasPendingMedia());
    EXPECT_EQ (graph->tracks.at (0).clips.at (0).playbackRate, 1.0);

    // Neither copy is on its way any more; what still runs ends promptly, so
    // the session's destructor does not have to wait for it.
    EXPECT_TRUE (SessionTestAccess::pool (session).removeAllJobs (true, 10000));
    EXPECT_EQ (session.getMediaCache().find (processedMediaKey (processedMediaRequest (juce::File (path), 1.5, 0, true))),
               nullptr);
}

TEST (SessionGraphBuild, DestroyingTheSessionStopsARunningJob)
{
    FakeEngine engine;
    auto session = std::make_unique<Session> (&engine, nullptr);
    const auto path = putLongSource (*session, 30.0);
    auto track = sessiontest::addTrack (*session, "Voz");
    auto item = addItem (*session, track, path, 0.0, 20.0);
    item.setProperty (IDs::rate, 0.8, nullptr);
    item.setProperty (IDs::semitones, 2.0, nullptr);

    session->buildGraph();
    ASSERT_TRUE (session->hasPendingMedia());
    auto& pool = SessionTestAccess::pool (*session);
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&pool] { return pool.getNumJobs() == 1; }));

    const auto token = SessionTestAccess::token (*session);
    session.reset();
    EXPECT_TRUE (token.expired());
}

// A rebuild after an edit reads again only the tracks the edit touched; what
// the others asked for still stands: their processed copies stay on their
// way, and media they could not load is looked for again.
TEST (SessionGraphBuild, TracksAnEditLeftAloneKeepWhatTheyAskedFor)
{
    orvantest::TempFolder folder;
    FakeEngine engine;
    Session session (&engine, nullptr);
    const auto path = putLongSource (session, 30.0);
    auto stretched = sessiontest::addTrack (session, "Voz");
    addItem (session, stretched, path, 0.0, 20.0).setProperty (IDs::rate, 1.5, nullptr);
    const auto late = folder.child ("depois.wav");
    auto waiting = sessiontest::addTrack (session, "Espera");
    addItem (session, waiting, late.getFullPathName(), 0.0, 0.5);

    auto graph = session.buildGraph();
    EXPECT_TRUE (session.hasPendingMedia());
    EXPECT_TRUE (graph->tracks.at (1).clips.empty());

    ASSERT_TRUE (orvantest::writeSineWav (late, 48000.0, 1, 1.0));
    sessiontest::addTrack (session, "Outra");
    graph = session.buildGraph();

    EXPECT_TRUE (session.hasPendingMedia()) << "the copy the first track plays is not dropped";
    ASSERT_EQ (graph->tracks.at (1).clips.size(), 1u) << "the file that appeared is found";
    EXPECT_EQ (graph->tracks[1].clips[0].source->file, late.getFullPathName());
    EXPECT_EQ (graph->tracks.at (0).clips.at (0).playbackRate, 1.5);

    EXPECT_TRUE (SessionTestAccess::pool (session).removeAllJobs (true, 10000));
}
