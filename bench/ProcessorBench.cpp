#include "effects/BuiltinFactory.h"
#include "effects/Convolution.h"
#include "engine/FxInstance.h"
#include "engine/PluginHost.h"

#include <benchmark/benchmark.h>

#include <ctime>

// Throughput of every built-in processor on one minute of stereo audio at
// 48 kHz in 512-sample blocks, as seconds of audio per CPU second
// ("audio_s_per_cpu_s"); and, for six of them, beside the comparable Debian
// VST3 plug-in hosted through PluginHost on the same audio, with the ratio
// built-in / VST3 of the two throughputs. Every processor runs inside an
// effect instance on a stereo track buffer, as the program runs it, so the
// mono plug-ins get the same two channels of audio (mixed to their one input,
// their output written to both) as the stereo built-ins.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 60.0;
constexpr int blockSize = 512;

enum class Signal
{
    noise,  // a minute of stereo noise
    chords, // an 8-note chord every half second, into an instrument
};

struct Row
{
    const char* name; // after BM_Builtin/
    const char* id;
    Signal signal = Signal::noise;
    bool irFile = false;        // the convolution reverb with a 4-second impulse-response file
    const char* vst3 = nullptr; // a Debian VST3 bundle measured beside the built-in
    int iterations = 0;         // 0: as many as the library chooses
};

const Row rows[] = {
    { "eq", "eq", Signal::noise, false, "ZamEQ2" },
    { "comp", "comp", Signal::noise, false, "ZamComp" },
    { "gate", "gate", Signal::noise, false, "ZamGate" },
    { "limiter", "limiter", Signal::noise, false, "ZaMaximX2" },
    { "delay", "delay", Signal::noise, false, "ZamDelay" },
    { "reverb", "reverb", Signal::noise, false, "ZamVerb" },
    { "chorus", "chorus" },
    { "filter", "filter" },
    { "distortion", "distortion" },
    { "utility", "utility" },
    { "synth_8_voice_chords", "synth", Signal::chords, false, nullptr, 3 },
    { "convolution_synthetic_room", "convolution", Signal::noise, false, nullptr, 3 },
    { "convolution_4s_ir_file", "convolution", Signal::noise, true, nullptr, 3 },
    { "multiband", "multiband", Signal::noise, false, nullptr, 3 },
    { "pitch", "pitch", Signal::noise, false, nullptr, 3 },
    { "tuner", "tuner", Signal::noise, false, nullptr, 3 },
};

int numBlocks() { return (int) (benchRate * benchSeconds) / blockSize; }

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

// An 8-note chord every half second, the previous one released.
std::vector<juce::MidiBuffer> chordPattern()
{
    std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks());
    const int blocksPerChord = (int) (0.5 * benchRate) / blockSize;
    const int roots[] = { 48, 53, 55, 50 };
    const int offsets[] = { 0, 4, 7, 12, 16, 19, 24, 28 };

    for (int b = 0, chord = 0; b < numBlocks(); b += blocksPerChord, ++chord)
    {
        const int root = roots[chord % 4];
        const int previous = roots[(chord + 3) % 4];
        for (int k = 0; k < 8; ++k)
        {
            if (chord > 0)
                blocks[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, previous + offsets[k]), 0);
            blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, root + offsets[k], (juce::uint8) 90), k);
        }
    }

    return blocks;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// Runs the minute through the instance in blocks of a four-channel track
// buffer (main and sidechain) with a scratch buffer as the renderer keeps
// one: the noise, or silence with the chords for an instrument. Returns the
// CPU seconds taken.
double runMinute (FxInstance& fx, std::vector<juce::MidiBuffer>& midiPerBlock)
{
    const auto& input = benchInput();
    juce::AudioBuffer<float> work (4, blockSize), scratch (16, blockSize);
    work.clear();
    juce::MidiBuffer noMidi;

    const auto start = threadCpuSeconds();

    for (int b = 0; b < numBlocks(); ++b)
    {
        if (midiPerBlock.empty())
        {
            work.copyFrom (0, 0, input, 0, b * blockSize, blockSize);
            work.copyFrom (1, 0, input, 1, b * blockSize, blockSize);
            fx.process (work, blockSize, scratch, noMidi);
        }
        else
        {
            work.clear();
            fx.process (work, blockSize, scratch, midiPerBlock[(size_t) b]);
        }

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

// A decaying noise burst of four seconds as a 24-bit WAV file.
bool writeImpulseResponse (const juce::File& file)
{
    juce::AudioBuffer<float> ir (2, (int) (4.0 * benchRate));
    juce::Random random (3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ir.getNumSamples(); ++i)
            ir.setSample (ch, i, std::exp (-5.0f * (float) i / (float) ir.getNumSamples()) * (2.0f * random.nextFloat() - 1.0f));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), benchRate, 2, 24, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
}

std::unique_ptr<FxInstance> preparedBuiltin (const Row& row, const juce::File& irFile)
{
    if (! row.irFile)
        return instanceOf (createBuiltinProcessor (row.id));

    auto convolution = std::make_unique<ConvolutionProcessor>();
    convolution->setIrFile (irFile);
    return instanceOf (std::move (convolution));
}

std::vector<juce::MidiBuffer> midiFor (const Row& row)
{
    return row.signal == Signal::chords ? chordPattern() : std::vector<juce::MidiBuffer>();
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

void builtin (benchmark::State& state, const Row& row)
{
    juce::TemporaryFile irFile (".wav");
    if (row.irFile && ! writeImpulseResponse (irFile.getFile()))
    {
        state.SkipWithError ("could not write the impulse-response file");
        return;
    }

    auto processor = preparedBuiltin (row, irFile.getFile());
    if (processor == nullptr)
    {
        state.SkipWithError ("built-in not available");
        return;
    }

    auto midi = midiFor (row);
    double cpu = 0.0;
    for (auto _ : state)
        cpu += runMinute (*processor, midi);

    state.counters["audio_s_per_cpu_s"] = benchSeconds * (double) state.iterations() / cpu;
}

void builtinVersusVst3 (benchmark::State& state, const Row& row)
{
    // Declared in this order so the plug-in goes before its host and the
    // host before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI juceRunning;
    PluginHost host;
    auto builtin = preparedBuiltin (row, {});
    juce::String error;
    auto hosted = preparedPlugin (host, row.vst3, error);

    if (builtin == nullptr || hosted == nullptr)
    {
        state.SkipWithError ((builtin == nullptr ? juce::String ("built-in not available") : error).toRawUTF8());
        return;
    }

    auto midi = midiFor (row);
    double builtinCpu = 0.0, hostedCpu = 0.0;
    for (auto _ : state)
    {
        builtinCpu += runMinute (*builtin, midi);
        hostedCpu += runMinute (*hosted, midi);
    }

    hosted->processor->releaseResources();

    const auto audio = benchSeconds * (double) state.iterations();
    state.counters["builtin_audio_s_per_cpu_s"] = audio / builtinCpu;
    state.counters["vst3_audio_s_per_cpu_s"] = audio / hostedCpu;
    state.counters["ratio_builtin_over_vst3"] = (audio / builtinCpu) / (audio / hostedCpu);
}

[[maybe_unused]] const bool registered = []
{
    for (const auto& row : rows)
    {
        auto* b = benchmark::RegisterBenchmark ((juce::String ("BM_Builtin/") + row.name).toRawUTF8(),
                                                [&row] (benchmark::State& state) { builtin (state, row); });
        b->Unit (benchmark::kMillisecond);
        if (row.iterations > 0)
            b->Iterations (row.iterations);

        if (row.vst3 != nullptr)
            benchmark::RegisterBenchmark ((juce::String ("BM_BuiltinVersusVst3/") + row.id + "_" + row.vst3).toRawUTF8(),
                                          [&row] (benchmark::State& state) { builtinVersusVst3 (state, row); })
                ->Unit (benchmark::kMillisecond)
                ->Iterations (3);
    }
    return true;
}();
} // namespace
