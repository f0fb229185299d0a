#include "BenchSupport.h"
#include "effects/BuiltinFactory.h"
#include "engine/FxInstance.h"
#include "engine/MediaSource.h"
#include "engine/RenderJob.h"
#include "engine/EngineLink.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/RenderTasks.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

// Offline render of 32 stereo 24-bit 48 kHz tracks of three minutes each to
// one 24-bit WAV file, the way a user gets it: a fresh session opens the
// project (decoding the 32 files made by sox in the set-up), builds the task
// and renders it. `sox -m` mixes the same files into one file in each
// iteration too; `ratio_to_sox` is our time over sox's (the goal is 1/3 or
// less). A second benchmark renders from four in-memory tones shared by the
// tracks, with and without one built-in equaliser per track: the mixing and
// effect cost alone, with no decoding.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = SoxFiles::seconds;
constexpr int benchTracks = SoxFiles::count;

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point started)
{
    return std::chrono::duration<double> (Clock::now() - started).count();
}

struct NullEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    void stop() override {}
};

// A project holding one track per file of soxFiles, written once.
struct FileProject
{
    FileProject()
    {
        const auto& sox = soxFiles();
        error = sox.error;
        auto project = createEmptyProject();
        auto tracks = getTracks (project);

        for (int t = 0; t < sox.files.size(); ++t)
        {
            auto track = createTrack ("Faixa " + juce::String (t + 1), colourForTrack (t));
            track.appendChild (createItem (sox.files[t], 0.0, benchSeconds), nullptr);
            tracks.appendChild (track, nullptr);
        }

        projectFile = sox.folder.getChildFile ("mixagem.orvan");
        writeProjectFile (project, projectFile);
    }

    juce::File projectFile;
    juce::String error;
};

FileProject& fileProject()
{
    static FileProject project;
    return project;
}

void BM_RenderFromFiles (benchmark::State& state)
{
    auto& bench = fileProject();

    if (bench.error.isNotEmpty())
    {
        state.SkipWithError (bench.error.toRawUTF8());
        return;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    double ours = 0.0, sox = 0.0;

    for (auto _ : state)
    {
        const auto soxSeconds = soxFiles().timeSoxMix();

        if (soxSeconds < 0.0)
        {
            state.SkipWithError ("sox -m failed");
            return;
        }

        sox += soxSeconds;
        const auto started = Clock::now();

        NullEngine engine;
        Session session (&engine, nullptr);
        juce::String error;
        juce::StringArray written;

        RenderJob::Settings settings;
        settings.bitDepth = 24;
        settings.sampleRate = benchRate;
        settings.folder = soxFiles().folder;
        settings.name = "ours";

        const auto ok = session.openProject (bench.projectFile, error)
                        && RenderJob::run (RenderJob::buildTasks (session, settings, error), written, error, {});
        const auto elapsed = secondsSince (started);
        state.SetIterationTime (elapsed);
        ours += elapsed;

        if (! ok || written.size() != 1)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
    }

    const auto n = (double) state.iterations();
    state.counters["ours_s"] = ours / n;
    state.counters["sox_s"] = sox / n;
    state.counters["ratio_to_sox"] = ours / std::max (sox, 1.0e-9);
}

// Decoded audio as the media cache holds it; four tones shared round the
// tracks keep the memory at a few hundred megabytes.
std::shared_ptr<const MediaSource> makeTrackSource (int index)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = benchRate;
    const auto length = (int) (benchRate * benchSeconds);
    source->audio.setSize (2, length);
    const auto step = juce::MathConstants<double>::twoPi * (110.0 + 37.0 * index) / benchRate;

    for (int i = 0; i < length; ++i)
    {
        const auto v = 0.02f * (float) std::sin (step * i);
        source->audio.setSample (0, i, v);
        source->audio.setSample (1, i, -v);
    }

    return source;
}

PlaybackGraph makeGraph (bool withEffects)
{
    PlaybackGraph graph;
    std::vector<std::shared_ptr<const MediaSource>> sources;

    for (int i = 0; i < 4; ++i)
        sources.push_back (makeTrackSource (i));

    for (int t = 0; t < benchTracks; ++t)
    {
        auto& track = graph.tracks.emplace_back();
        track.state = std::make_shared<TrackState>();

        PlaybackGraph::Clip clip;
        clip.source = sources[(size_t) t % sources.size()];
        clip.length = benchSeconds;
        track.clips.push_back (clip);

        if (withEffects)
        {
            auto fx = std::make_shared<FxInstance>();
            fx->processor = createBuiltinProcessor ("eq");
            fx->prepare (benchRate, 512);
            track.fx.push_back (fx);
        }

        graph.trackIds.push_back ("t" + juce::String (t));
    }

    graph.allocateBuffers();
    return graph;
}

void renderInMemory (benchmark::State& state, bool withEffects)
{
    auto graph = makeGraph (withEffects);
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("orvan-render-bench", ".wav", false);

    RenderJob::Options options;
    options.end = benchSeconds;
    options.bitDepth = 24;
    double wallSeconds = 0.0;

    for (auto _ : state)
    {
        const auto started = Clock::now();
        juce::String error;

        if (! RenderJob::renderTask (graph, options, file, error, {}))
            state.SkipWithError (error.toRawUTF8());

        wallSeconds += secondsSince (started);
    }

    state.counters["rt"] = benchSeconds * (double) state.iterations() / std::max (wallSeconds, 1.0e-9);
    file.deleteFile();
}
} // namespace

static void RenderJob32TracksInMemory (benchmark::State& state) { renderInMemory (state, false); }
static void RenderJob32TracksInMemoryWithEq (benchmark::State& state) { renderInMemory (state, true); }

BENCHMARK (BM_RenderFromFiles)->Unit (benchmark::kSecond)->Iterations (3)->UseManualTime();
BENCHMARK (RenderJob32TracksInMemory)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
BENCHMARK (RenderJob32TracksInMemoryWithEq)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
