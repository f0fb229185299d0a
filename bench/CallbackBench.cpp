#include "AudioEngineTestAccess.h"
#include "BenchSupport.h"
#include "engine/GraphRenderer.h"
#include "engine/MediaSource.h"
#include "engine/PlaybackGraph.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

// The device callback of the engine playing 256 stereo tracks of clips at 64
// samples and 48 kHz, every call timed: the mean and the 99th percentile of
// its wall time as a fraction of the block period (the tail is what drops
// out), the 99th percentile of its CPU time, and beside them the tail the
// machine alone gives plain arithmetic of the callback's median length; once
// through a graph put together here and once through the graph a session
// built from a project file, as the program plays. Beside them, the renderer
// alone on graphs of 8 to 256 tracks, against a plain copy-and-add of the
// same source samples into a stereo master: the memory-bandwidth floor for
// that mix, as CPU time per block and per track.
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

// A device that never runs: the benchmark calls the engine's callback itself.
class BenchDevice : public juce::AudioIODevice
{
public:
    explicit BenchDevice (int blockSize) : juce::AudioIODevice ("Bench", "Bench"), block (blockSize) {}

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { benchRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return benchRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    int block;
};

// Each track plays one-second clips back to back, each clip its own source
// among `tracks` of them, so clip starts and ends fall inside blocks.
std::shared_ptr<PlaybackGraph> makeClipGraph (const std::vector<std::shared_ptr<const MediaSource>>& sources,
                                              int clipsPerTrack)
{
    auto graph = std::make_shared<PlaybackGraph>();
    const auto n = (int) sources.size();

    for (int t = 0; t < n; ++t)
    {
        auto& track = graph->tracks.emplace_back();
        track.state = std::make_shared<TrackState>();
        track.state->volume = 0.8f;
        track.state->pan = (float) (t % 5) * 0.2f - 0.4f;

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            PlaybackGraph::Clip clip;
            clip.source = sources[(size_t) ((t + c) % n)];
            clip.start = c * sourceSamples / benchRate + 0.0001 * (t % 7);
            clip.length = sourceSamples / benchRate - 0.0002 * (t % 7);
            clip.fadeIn = clip.fadeOut = 0.005;
            track.clips.push_back (clip);
        }

        graph->trackIds.push_back (juce::String (t));
    }

    graph->allocateBuffers();
    return graph;
}

// The 99th percentile of the values, which it sorts.
double percentile99 (std::vector<double>& values)
{
    std::sort (values.begin(), values.end());
    return values[(size_t) ((double) (values.size() - 1) * 0.99)];
}

// The 99th percentile of `calls` runs of plain arithmetic, each lasting as
// long as `medianSeconds` and timed as the callbacks are, as a fraction of
// the period: what the machine alone adds to the tail of a call that long
// (timer interrupts, other programs or guests taking the core for a moment).
// A callback's tail near this figure has nothing of its own left to remove.
double floorP99Pct (double medianSeconds, size_t calls, double period)
{
    // A start the compiler cannot know, so the chain is run, not folded.
    volatile double seed = 1.0;

    const auto spin = [&seed] (int steps)
    {
        double x = seed;

        for (int i = 0; i < steps; ++i)
            x = x * 1.0000001 + 1.0e-9;

        return x;
    };

    const auto timed = [] (auto&& work)
    {
        const auto started = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    };

    constexpr int probeSteps = 100000;
    std::vector<double> probes;

    for (int k = 0; k < 7; ++k)
        probes.push_back (timed ([&] { benchmark::DoNotOptimize (spin (probeSteps)); }));

    std::sort (probes.begin(), probes.end());
    const auto steps = std::max (1, (int) (medianSeconds / probes[probes.size() / 2] * probeSteps));
    std::vector<double> times;
    times.reserve (calls);

    for (size_t k = 0; k < calls; ++k)
        times.push_back (timed ([&] { benchmark::DoNotOptimize (spin (steps)); }));

    return 100.0 * percentile99 (times) / period;
}

// Calls the engine's device callback once per iteration, playing from the
// start and back there after `blocksOfClips` blocks, and reports the wall time
// of the calls as a fraction of the block period.
void timeCallbacks (benchmark::State& state, AudioEngine& engine, AudioEngineTestAccess& access, int block,
                    juce::int64 blocksOfClips)
{
    engine.setPosition (0.0);
    engine.play();

    juce::AudioBuffer<float> in (2, block), out (2, block);
    in.clear();
    std::vector<double> times, cpuTimes;
    times.reserve (200000);
    cpuTimes.reserve (200000);
    juce::int64 played = 0;

    for (auto _ : state)
    {
        const auto cpuStarted = threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        access.callback (in.getArrayOfReadPointers(), 2, out.getArrayOfWritePointers(), 2, block);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
        cpuTimes.push_back (threadCpuSeconds() - cpuStarted);
        state.SetIterationTime (seconds);
        times.push_back (seconds);
        benchmark::DoNotOptimize (out.getReadPointer (0));

        if (++played == blocksOfClips)
        {
            played = 0;
            engine.setPosition (0.0);
        }
    }

    engine.stop();

    if (times.empty())
        return;

    const auto period = block / benchRate;
    double sum = 0.0;

    for (auto t : times)
        sum += t;

    state.counters["mean_pct"] = 100.0 * sum / (double) times.size() / period;
    state.counters["p99_pct"] = 100.0 * percentile99 (times) / period;
    state.counters["max_pct"] = 100.0 * times.back() / period;
    state.counters["p99_floor_pct"] = floorP99Pct (times[times.size() / 2], 20000, period);
    // The same calls in CPU time of the calling thread: what is left of the
    // tail once the time other programs take the core from it is removed.
    state.counters["p99_cpu_pct"] = 100.0 * percentile99 (cpuTimes) / period;
}

// A graph assembled here, its buffers allocated by the graph itself.
void BM_EngineCallback (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto tracks = (int) state.range (0);
    const auto block = (int) state.range (1);
    constexpr int clipsPerTrack = 8;
    const auto sources = makeSources (tracks);

    AudioEngine engine;
    BenchDevice device (block);
    AudioEngineTestAccess access (engine);
    access.aboutToStart (&device);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    engine.setGraph (makeClipGraph (sources, clipsPerTrack));
    timeCallbacks (state, engine, access, block, (juce::int64) (clipsPerTrack * sourceSamples / block));
    engine.setGraph (nullptr);
}

// The same playback as the program has it: a project of `tracks` tracks, each
// playing eight one-second items back to back from media files of its own,
// opened in a session that builds the graph, hands it to the engine and keeps
// the tracks' buffers in its pool.
void BM_SessionEngineCallback (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto tracks = (int) state.range (0);
    const auto block = (int) state.range (1);
    constexpr int itemsPerTrack = 8;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("orvan-callback-bench", {}, false);
    folder.getChildFile ("Midia").createDirectory();
    auto project = createEmptyProject();
    auto list = getTracks (project);

    for (int t = 0; t < tracks; ++t)
    {
        const auto media = writeToneFile (folder.getChildFile ("Midia").getChildFile ("tom" + juce::String (t) + ".wav"),
                                          110.0 + 3.0 * t);
        auto track = createTrack ("Trilha " + juce::String (t + 1), colourForTrack (t));
        track.setProperty (IDs::volume, 0.8, nullptr);
        track.setProperty (IDs::pan, (t % 5) * 0.2 - 0.4, nullptr);

        for (int i = 0; i < itemsPerTrack; ++i)
        {
            auto item = createItem (media, i + 0.0001 * (t % 7), 1.0 - 0.0002 * (t % 7));
            item.setProperty (IDs::fadeIn, 0.005, nullptr);
            item.setProperty (IDs::fadeOut, 0.005, nullptr);
            track.appendChild (item, nullptr);
        }

        list.appendChild (track, nullptr);
    }

    const auto file = folder.getChildFile ("reproducao.orvan");
    writeProjectFile (project, file);

    {
        AudioEngine engine;
        BenchDevice device (block);
        AudioEngineTestAccess access (engine);
        access.aboutToStart (&device);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        Session session (&engine, nullptr);
        juce::String error;

        if (! session.openProject (file, error))
            state.SkipWithError (error.toRawUTF8());
        else
            timeCallbacks (state, engine, access, block, (juce::int64) (itemsPerTrack * sourceSamples / block));

        engine.setGraph (nullptr);
    }

    folder.deleteRecursively();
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

BENCHMARK (BM_EngineCallback)->Args ({ 256, 64 })->ArgNames ({ "tracks", "block" })->Iterations (60000)->UseManualTime();
BENCHMARK (BM_SessionEngineCallback)->Args ({ 256, 64 })->ArgNames ({ "tracks", "block" })->Iterations (60000)->UseManualTime();
BENCHMARK (BM_RenderGraph)->ArgsProduct ({ { 8, 64, 256 }, { 64, 512 } })->ArgNames ({ "tracks", "block" });
BENCHMARK (BM_CopyAndAdd)->ArgsProduct ({ { 8, 64, 256 }, { 64, 512 } })->ArgNames ({ "tracks", "block" });
