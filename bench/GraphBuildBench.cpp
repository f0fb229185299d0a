#include "engine/PlaybackGraph.h"
#include "engine/EngineLink.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

// One complete graph build of the active project, for generated projects of
// 50, 500 and 2 000 tracks: bus tracks first in TRACKS, folders of ten tracks
// (every fifth folder nested in the one before), a send from every other
// track to a bus, forty audio items over shared media on each track (20 000
// items at 500 tracks), a MIDI item with notes on every fifth, a volume lane
// on every track and an effect on every tenth. The media sits in the cache before timing starts, so the
// figures are those of routing, ordering, reading every item and the work buffers; the
// growth fitted over the three sizes is printed as the complexity line.
namespace
{
struct NullEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    void stop() override {}
};

juce::File benchFolder()
{
    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvan-graph-bench", {}, false);
        f.createDirectory();
        return f;
    }();
    return folder;
}

// The media of the generated items: short tones held by the session's cache
// under paths no file has, so nothing is decoded while timing.
juce::String mediaPath (int n)
{
    return "/orvan-bench/tom" + juce::String (n) + ".wav";
}

void putMedia (Session& session)
{
    for (int n = 0; n < 4; ++n)
    {
        auto source = std::make_shared<MediaSource>();
        source->sampleRate = 48000.0;
        source->audio.setSize (1, 24000);

        for (int k = 0; k < source->audio.getNumSamples(); ++k)
            source->audio.setSample (0, k, 0.3f * (float) std::sin (0.03 * (n + 1) * k));

        session.getMediaCache().put (mediaPath (n), source);
    }
}

juce::ValueTree generateProject (int numTracks)
{
    auto project = createEmptyProject();
    auto tracks = getTracks (project);
    const auto numBuses = std::max (2, numTracks / 50);

    auto idOf = [] (int n) { return "t" + juce::String (n); };

    juce::String lastFolder;

    for (int t = 0; t < numTracks; ++t)
    {
        auto track = createTrack ("Trilha " + juce::String (t + 1), colourForTrack (t));
        track.setProperty (IDs::id, idOf (t), nullptr);

        const bool bus = t < numBuses;
        const auto inGroup = (t - numBuses) % 10;

        if (! bus && inGroup == 0)
        {
            const auto folderNumber = (t - numBuses) / 10;

            if (folderNumber % 5 != 0 && lastFolder.isNotEmpty())
                track.setProperty (IDs::parent, lastFolder, nullptr);

            lastFolder = idOf (t);
        }
        else if (! bus)
        {
            track.setProperty (IDs::parent, lastFolder, nullptr);

            if (t % 2 == 0)
            {
                juce::ValueTree sends (IDs::SENDS), send (IDs::SEND);
                send.setProperty (IDs::id, newId(), nullptr);
                send.setProperty (IDs::target, idOf (t % numBuses), nullptr);
                sends.appendChild (send, nullptr);
                track.appendChild (sends, nullptr);
            }
        }

        for (int i = 0; i < 40; ++i)
            track.appendChild (createItem (mediaPath ((t + i) % 4), i * 2.0, 0.5), nullptr);

        if (t % 5 == 0)
        {
            juce::ValueTree item (IDs::ITEM);
            item.setProperty (IDs::kind, "midi", nullptr);
            item.setProperty (IDs::start, 10.0, nullptr);
            item.setProperty (IDs::length, 8.0, nullptr);

            for (int n = 0; n < 16; ++n)
            {
                juce::ValueTree note (IDs::NOTE);
                note.setProperty (IDs::beat, n * 0.5, nullptr);
                note.setProperty (IDs::dur, 0.4, nullptr);
                note.setProperty (IDs::pitch, 48 + n, nullptr);
                item.appendChild (note, nullptr);
            }

            track.appendChild (item, nullptr);
        }

        juce::ValueTree envelopes (IDs::ENVELOPES), envelope (IDs::ENVELOPE);
        envelope.setProperty (IDs::param, "volume", nullptr);

        for (int p = 0; p < 4; ++p)
        {
            juce::ValueTree point (IDs::POINT);
            point.setProperty (IDs::time, p * 1.0, nullptr);
            point.setProperty (IDs::value, 1.0 - 0.2 * p, nullptr);
            envelope.appendChild (point, nullptr);
        }

        envelopes.appendChild (envelope, nullptr);
        track.appendChild (envelopes, nullptr);

        if (t % 10 == 0)
        {
            juce::ValueTree chain (IDs::FXCHAIN), fx (IDs::FX);
            fx.setProperty (IDs::id, newId(), nullptr);
            fx.setProperty (IDs::kind, "builtin", nullptr);
            fx.setProperty (IDs::type, "utility", nullptr);
            chain.appendChild (fx, nullptr);
            track.appendChild (chain, nullptr);
        }

        tracks.appendChild (track, nullptr);
    }

    return project;
}

void BM_BuildGraph (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto numTracks = (int) state.range (0);
    const auto file = benchFolder().getChildFile ("projeto-" + juce::String (numTracks) + "-40.orvan");

    if (! file.existsAsFile())
        writeProjectFile (generateProject (numTracks), file);

    NullEngine engine;
    Session session (&engine, nullptr);
    juce::String error;

    if (! session.openProject (file, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    putMedia (session);
    size_t tracksBuilt = 0, clipsBuilt = 0;
    double bufferBytes = 0.0;

    for (auto _ : state)
    {
        // A session keeps the clips of tracks nothing changed under; media
        // stored anew is a change every track waits for, so each build reads
        // all of them again.
        state.PauseTiming();
        putMedia (session);
        state.ResumeTiming();

        auto graph = session.buildGraph();
        tracksBuilt = graph->tracks.size();
        clipsBuilt = 0;
        bufferBytes = 0.0;

        for (const auto& t : graph->tracks)
            clipsBuilt += t.clips.size();

        for (const auto& b : graph->trackBuffers)
            bufferBytes += (double) b.getNumChannels() * b.getNumSamples() * sizeof (float);

        benchmark::DoNotOptimize (graph);
    }

    state.SetComplexityN (numTracks);
    state.counters["tracks"] = (double) tracksBuilt;
    state.counters["clips"] = (double) clipsBuilt;
    // Most of a build is making and pre-faulting these (4 x 8192 per track).
    state.counters["bufferMB"] = bufferBytes / (1024.0 * 1024.0);
    state.counters["perTrack"] = benchmark::Counter ((double) numTracks,
                                                     benchmark::Counter::kIsIterationInvariantRate
                                                         | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_BuildGraph)->Arg (50)->Arg (500)->Arg (2000)->Unit (benchmark::kMillisecond)->Complexity();
