#include "engine/GraphRenderer.h"
#include "engine/MediaSource.h"
#include "engine/PlaybackGraph.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

// The cost of mixing one block of a graph of stereo tracks with clips at
// 48 kHz, against a plain copy-and-add of the same source samples into a
// stereo master: the memory-bandwidth floor for that mix. Both report the CPU
// time of a block as a fraction of the block's duration and per track.
namespace
{
constexpr double benchRate = 48000.0;
constexpr int sourceSamples = 48000; // one second per track, each its own memory

std::vector<std::shared_ptr<const MediaSource>> makeSources (int count)
{
    std::vector<std::shared_ptr<const MediaSource>> sources;
    juce::Random random (99);

    for (int t = 0; t < count; ++t)
    {
        auto source = std::make_shared<MediaSource>();
        source->sampleRate = benchRate;
        source->audio.setSize (2, sourceSamples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < sourceSamples; ++i)
                source->audio.setSample (c, i, random.nextFloat() * 0.1f - 0.05f);

        sources.push_back (std::move (source));
    }

    return sources;
}

// CPU time of the calling thread, in seconds.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Plain numbers rather than rate counters, so they print without a unit:
// `block_fraction` of the block's duration spent mixing it, `us_per_track`
// microseconds of CPU per track and block.
void setCounters (benchmark::State& state, double cpuSeconds, int tracks, int block)
{
    const auto blocks = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    state.counters["block_fraction"] = cpuSeconds / blocks / (block / benchRate);
    state.counters["us_per_track"] = cpuSeconds / blocks / tracks * 1.0e6;
}

void BM_RenderGraph (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto sources = makeSources (tracks);

    PlaybackGraph graph;

    for (int t = 0; t < tracks; ++t)
    {
        auto& track = graph.tracks.emplace_back();
        track.state = std::make_shared<TrackState>();
        track.state->volume = 0.8f;
        track.state->pan = (float) (t % 5) * 0.2f - 0.4f;

        PlaybackGraph::Clip clip;
        clip.source = sources[(size_t) t];
        clip.start = 0.0;
        clip.length = sourceSamples / benchRate;
        track.clips.push_back (clip);
        graph.trackIds.push_back (juce::String (t));
    }

    graph.allocateBuffers();

    GraphRenderer renderer;
    renderer.prepare (block);
    juce::AudioBuffer<float> master (2, block);
    const GraphRenderer::IoContext io;
    juce::int64 position = 0;
    auto jumped = true;
    const auto started = threadCpuSeconds();

    for (auto _ : state)
    {
        master.clear();
        renderer.render (graph, benchRate, position, master, block, io, true, jumped);
        benchmark::DoNotOptimize (master.getReadPointer (0));
        jumped = false;
        position += block;

        if (position + block > sourceSamples)
        {
            position = 0;
            jumped = true;
        }
    }

    setCounters (state, threadCpuSeconds() - started, tracks, block);
}

void BM_CopyAndAdd (benchmark::State& state)
{
    const auto tracks = (int) state.range (0);
    const auto block = (int) state.range (1);
    const auto sources = makeSources (tracks);

    juce::AudioBuffer<float> scratch (2, block), master (2, block);
    int position = 0;
    const auto started = threadCpuSeconds();

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::clear (master.getWritePointer (c), block);

        for (const auto& source : sources)
        {
            for (int c = 0; c < 2; ++c)
            {
                juce::FloatVectorOperations::copy (scratch.getWritePointer (c),
                                                   source->audio.getReadPointer (c, position), block);
                juce::FloatVectorOperations::add (master.getWritePointer (c), scratch.getReadPointer (c), block);
            }
        }

        benchmark::DoNotOptimize (master.getReadPointer (0));
        position += block;

        if (position + block > sourceSamples)
            position = 0;
    }

    setCounters (state, threadCpuSeconds() - started, tracks, block);
}
} // namespace

BENCHMARK (BM_RenderGraph)->ArgsProduct ({ { 8, 64, 256 }, { 64, 512 } })->ArgNames ({ "tracks", "block" });
BENCHMARK (BM_CopyAndAdd)->ArgsProduct ({ { 8, 64, 256 }, { 64, 512 } })->ArgNames ({ "tracks", "block" });
