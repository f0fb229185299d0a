#include "effects/BuiltinFactory.h"
#include "engine/FxInstance.h"
#include "engine/PluginHost.h"

#include <benchmark/benchmark.h>

#include <ctime>

// Throughput of the equaliser, dynamics, delay, reverb, chorus, filter,
// saturation and utility built-ins on one minute of stereo noise at 48 kHz in
// 512-sample blocks, as seconds of audio per CPU second; and, for six of them,
// beside the comparable Debian VST3 plug-in hosted through PluginHost on the
// same audio, with the ratio built-in / VST3 of the two throughputs. Every
// processor runs inside an effect instance on a stereo track buffer, as the
// program runs it, so the mono plug-ins get the same two channels of audio
// (mixed to their one input, their output written to both) as the stereo
// built-ins.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 60.0;
constexpr int blockSize = 512;

const juce::AudioBuffer<float>& benchInput()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, (int) (benchRate * benchSeconds));
        juce::Random random (99);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        return b;
    }();

    return buffer;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Runs the minute of noise through the instance in blocks of a four-channel
// track buffer (main and sidechain) with a scratch buffer as the renderer
// keeps one; returns the CPU seconds taken.
double runMinute (FxInstance& fx)
{
    const auto& input = benchInput();
    juce::AudioBuffer<float> work (4, blockSize), scratch (16, blockSize);
    work.clear();
    juce::MidiBuffer midi;

    const auto start = threadCpuSeconds();

    for (int pos = 0; pos < input.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, input.getNumSamples() - pos);
        work.copyFrom (0, 0, input, 0, pos, n);
        work.copyFrom (1, 0, input, 1, pos, n);
        fx.process (work, n, scratch, midi);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    return threadCpuSeconds() - start;
}

// The processor inside a prepared effect instance.
std::unique_ptr<FxInstance> instanceOf (std::unique_ptr<juce::AudioProcessor> processor)
{
    if (processor == nullptr)
        return nullptr;

    auto fx = std::make_unique<FxInstance>();
    fx->processor = std::move (processor);
    fx->prepare (benchRate, blockSize);
    return fx;
}

std::unique_ptr<FxInstance> preparedBuiltin (const char* id)
{
    return instanceOf (createBuiltinProcessor (id));
}

// The plug-ins are hosted the way the program hosts them: scanned onto the
// known list, then created from it.
std::unique_ptr<FxInstance> preparedPlugin (PluginHost& host, const juce::String& bundleName, juce::String& error)
{
    const auto file = juce::File ("/usr/lib/vst3").getChildFile (bundleName + ".vst3");
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : host.formatManager.getFormats())
        if (format->getName() == "VST3")
            host.knownList.scanAndAddFile (file.getFullPathName(), true, found, *format);

    if (found.isEmpty())
    {
        error = "not found: " + file.getFullPathName();
        return nullptr;
    }

    return instanceOf (host.createInstance (*found[0], benchRate, blockSize, error));
}

void BM_Builtin (benchmark::State& state, const char* id)
{
    auto processor = preparedBuiltin (id);
    if (processor == nullptr)
    {
        state.SkipWithError ("built-in not available");
        return;
    }

    double cpu = 0.0;
    for (auto _ : state)
        cpu += runMinute (*processor);

    state.counters["audio_s_per_cpu_s"] = benchSeconds * (double) state.iterations() / cpu;
}

void BM_BuiltinVersusVst3 (benchmark::State& state, const char* id, const char* plugin)
{
    // Declared in this order so the plug-in goes before its host and the
    // host before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI juceRunning;
    PluginHost host;
    auto builtin = preparedBuiltin (id);
    juce::String error;
    auto hosted = preparedPlugin (host, plugin, error);

    if (builtin == nullptr || hosted == nullptr)
    {
        state.SkipWithError ((builtin == nullptr ? juce::String ("built-in not available") : error).toRawUTF8());
        return;
    }

    double builtinCpu = 0.0, hostedCpu = 0.0;
    for (auto _ : state)
    {
        builtinCpu += runMinute (*builtin);
        hostedCpu += runMinute (*hosted);
    }

    hosted->processor->releaseResources();

    const auto audio = benchSeconds * (double) state.iterations();
    state.counters["builtin_audio_s_per_cpu_s"] = audio / builtinCpu;
    state.counters["vst3_audio_s_per_cpu_s"] = audio / hostedCpu;
    state.counters["ratio_builtin_over_vst3"] = (audio / builtinCpu) / (audio / hostedCpu);
}
} // namespace

BENCHMARK_CAPTURE (BM_Builtin, eq, "eq")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, comp, "comp")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, gate, "gate")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, limiter, "limiter")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, delay, "delay")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, reverb, "reverb")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, chorus, "chorus")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, filter, "filter")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, distortion, "distortion")->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_Builtin, utility, "utility")->Unit (benchmark::kMillisecond);

BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, eq_ZamEQ2, "eq", "ZamEQ2")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, comp_ZamComp, "comp", "ZamComp")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, gate_ZamGate, "gate", "ZamGate")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, limiter_ZaMaximX2, "limiter", "ZaMaximX2")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, delay_ZamDelay, "delay", "ZamDelay")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_BuiltinVersusVst3, reverb_ZamVerb, "reverb", "ZamVerb")->Unit (benchmark::kMillisecond)->Iterations (3);
