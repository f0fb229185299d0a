#include "effects/BuiltinFactory.h"
#include "engine/FxInstance.h"
#include "engine/MediaSource.h"
#include "engine/RenderJob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

// Offline render of 32 stereo tracks of three minutes each to a 24-bit WAV
// file, without effects and with one built-in equaliser per track. The
// counter "rt" is seconds of audio per second of wall time, to set beside
// `sox -m` mixing 32 such files into one.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 180.0;
constexpr int benchTracks = 32;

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

void renderToWav (benchmark::State& state, bool withEffects)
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
        const auto started = std::chrono::steady_clock::now();
        juce::String error;

        if (! RenderJob::renderTask (graph, options, file, error, {}))
            state.SkipWithError (error.toRawUTF8());

        wallSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    }

    state.counters["rt"] = benchSeconds * (double) state.iterations() / std::max (wallSeconds, 1.0e-9);
    file.deleteFile();
}
} // namespace

static void RenderJob32Tracks (benchmark::State& state) { renderToWav (state, false); }
static void RenderJob32TracksWithEq (benchmark::State& state) { renderToWav (state, true); }

BENCHMARK (RenderJob32Tracks)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
BENCHMARK (RenderJob32TracksWithEq)->Unit (benchmark::kSecond)->Iterations (2)->UseRealTime();
