/*
 * Measures how fast single built-in processors turn a minute of audio around, with each processor
 * driven directly rather than inside an effect instance. A registered benchmark obtains its
 * processor, from the factory by id or built by hand with an impulse-response file, and passes it
 * to runMinute, which prepares it once and feeds it block by block. The noise is generated on
 * first use and shared by the benchmarks that follow. Input and notes are ready before the timed
 * loop starts, so generating them is not measured.
 */
#include "effects/BuiltinFactory.h"
#include "effects/Convolution.h"

#include <benchmark/benchmark.h>

// Throughput of the synthesiser, convolution reverb, multiband compressor,
// pitch shifter and tuner on one minute of stereo audio at 48 kHz in
// 512-sample blocks. The counter "audio_s_per_cpu_s" is seconds of audio
// processed per CPU second.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double minute = 60.0;
constexpr int block = 512;

const juce::AudioBuffer<float>& minuteOfNoise()
{
    static const juce::AudioBuffer<float> noise = []
    {
        juce::AudioBuffer<float> b (2, (int) (sampleRate * minute));
        // The fixed seed gives the same samples in every run, within plus or minus 0.3.
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.3f * (2.0f * random.nextFloat() - 1.0f));
        return b;
    }();
    return noise;
}

// An 8-note chord every half second, the previous one released.
std::vector<juce::MidiBuffer> chordPattern (int numBlocks)
{
    std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks);
    // Whole blocks only: 24000 / 512 truncates to 46, so chords really start every 23552 samples,
    // about 0.49 s.
    const int blocksPerChord = (int) (0.5 * sampleRate) / block;
    const int roots[] = { 48, 53, 55, 50 };

    for (int b = 0, chord = 0; b < numBlocks; b += blocksPerChord, ++chord)
    {
        const int root = roots[chord % 4];
        // Adding 3 steps back one root without a negative index: chord 4 plays 48 and releases
        // roots[7 % 4], which is 50.
        const int previous = roots[(chord + 3) % 4];
        for (int k = 0; k < 8; ++k)
        {
            const int offsets[] = { 0, 4, 7, 12, 16, 19, 24, 28 };
            // Releases sit at sample 0 and the new notes at samples 0 to 7, so a note common to
            // both chords, such as 60 for roots 48 and 53, is released before it is struck again.
            if (chord > 0)
                blocks[(size_t) b].addEvent (juce::MidiMessage::noteOff (1, previous + offsets[k]), 0);
            blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (1, root + offsets[k], (juce::uint8) 90), k);
        }
    }

    return blocks;
}

void runMinute (benchmark::State& state, BuiltinProcessor& processor, bool playChords)
{
    processor.prepareToPlay (sampleRate, block);

    const auto& input = minuteOfNoise();
    // 2880000 samples make exactly 5625 blocks, so no partial block is left over.
    const int numBlocks = input.getNumSamples() / block;
    auto chords = playChords ? chordPattern (numBlocks) : std::vector<juce::MidiBuffer> ((size_t) numBlocks);
    juce::AudioBuffer<float> work (2, block);

    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            // The block is processed in place, so it is refilled each time; otherwise the
            // processor would receive its own previous output.
            if (playChords)
                work.clear();
            else
                for (int ch = 0; ch < 2; ++ch)
                    work.copyFrom (ch, 0, input, ch, b * block, block);

            processor.processBlock (work, chords[(size_t) b]);
        }

        benchmark::DoNotOptimize (work.getReadPointer (0)[0]);
    }

    // The library multiplies the 60 s by the iterations and divides by the CPU time.
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (minute, benchmark::Counter::kIsIterationInvariantRate);
}

void builtin (benchmark::State& state, const char* id)
{
    auto processor = createBuiltinProcessor (id);
    // Only "synth" gets chords over silence; the other ids get noise and empty MIDI buffers.
    runMinute (state, *processor, juce::String (id) == "synth");
}

// The convolution reverb with a 4-second impulse-response file.
void convolutionWithFile (benchmark::State& state)
{
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::AudioBuffer<float> ir (2, (int) (4.0 * sampleRate));
        juce::Random random (3);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < ir.getNumSamples(); ++i)
                ir.setSample (ch, i, std::exp (-5.0f * (float) i / (float) ir.getNumSamples()) * (2.0f * random.nextFloat() - 1.0f));

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, 2, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples()))
        {
            state.SkipWithError ("could not write the impulse-response file");
            return;
        }
    }

    ConvolutionProcessor processor;
    processor.setIrFile (file);
    runMinute (state, processor, false);
    file.deleteFile();
}
} // namespace

// A fixed iteration count also spares repeating the set-up while the library searches for one.
BENCHMARK_CAPTURE (builtin, synth_8_voice_chords, "synth")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (builtin, convolution_synthetic_room, "convolution")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (convolutionWithFile)->Name ("convolution_4s_ir_file")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (builtin, multiband, "multiband")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (builtin, pitch, "pitch")->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (builtin, tuner, "tuner")->Unit (benchmark::kMillisecond)->Iterations (3);
