/*
 * Times a complete decode of one generated signal, as WAV, FLAC and MP3 through MediaCache and as
 * FLAC and MP3 through outside programs. The first benchmark to ask for the shared test files
 * makes them, before its timed loop starts, and they last until the process exits. A format that
 * could not be made travels as an empty juce::File, which the decode functions turn into a skipped
 * benchmark.
 */
#include "engine/MediaCache.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Decoding a ten-minute stereo 48 kHz file whole into a MediaSource, peaks
// included, beside the reference command-line decoders (`flac -d`, `mpg123`)
// decoding the same files to a WAV file. All in wall-clock time, since the
// command-line decoders run as processes of their own.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 600.0;

// The files are written once per run with the program's own writers and
// removed when the run ends.
class BenchFiles
{
public:
    BenchFiles()
    {
        // The name must not be in use yet, because the destructor deletes this folder with
        // everything in it.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvan-media-bench", {}, false);
        folder.createDirectory();

        juce::WavAudioFormat wavFormat;
        juce::FlacAudioFormat flacFormat;
        wav = write (wavFormat, "ten-minutes.wav");
        flac = write (flacFormat, "ten-minutes.flac");

        // The MP3 comes from the reference encoder, when it is installed.
        const auto mp3File = folder.getChildFile ("ten-minutes.mp3");
        // The WAV is complete by now, since write() has destroyed its writer. If the encoder
        // fails, mp3 stays an empty File.
        if (wav != juce::File() && runProgram ({ "lame", "--quiet", "-b", "192", wav.getFullPathName(),
                                                 mp3File.getFullPathName() }))
            mp3 = mp3File;

        std::fprintf (stderr, "Arquivos de teste: %s %s %s\n", wav.getFullPathName().toRawUTF8(),
                      flac.getFullPathName().toRawUTF8(), mp3.getFullPathName().toRawUTF8());
    }

    ~BenchFiles() { folder.deleteRecursively(); }

    // True only when the program starts, ends within 600000 ms (ten minutes) and exits with 0. The
    // flags of 0 ask for neither output stream, so what it prints is not collected.
    static bool runProgram (const juce::StringArray& args)
    {
        juce::ChildProcess process;
        return process.start (args, 0) && process.waitForProcessToFinish (600000) && process.getExitCode() == 0;
    }

    juce::File folder, wav, flac, mp3;

private:
    // Harmonics with a slow vibrato and a little noise, so that FLAC's
    // prediction has real work to do.
    juce::File write (juce::AudioFormat& format, const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            out != nullptr ? format.createWriterFor (out.get(), benchRate, 2, 24, {}, 0) : nullptr);

        if (writer == nullptr)
            return {};

        // The writer owns the stream from here on; without this release both pointers would delete
        // it. When no writer was made, out still frees it.
        out.release();
        // 48000 x 600 = 28,800,000 frames, which fits an int, written one second at a time.
        const int total = (int) (benchRate * benchSeconds), block = (int) benchRate;
        juce::AudioBuffer<float> buffer (2, block);
        juce::Random random (1234);
        double phase = 0.0;

        for (int start = 0; start < total; start += block)
        {
            for (int k = 0; k < block; ++k)
            {
                const double t = (start + k) / benchRate;
                // Adding up the phase keeps the wave continuous while the frequency swings 1%
                // around 220 Hz, between 217.8 and 222.2.
                phase += juce::MathConstants<double>::twoPi * 220.0
                         * (1.0 + 0.01 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * t)) / benchRate;
                // The tone stays within 0.4 + 0.2 + 0.1 = 0.7 and the noise adds at most 0.01, so
                // no sample clips.
                const double tone = 0.4 * std::sin (phase) + 0.2 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase);
                buffer.setSample (0, k, (float) (tone + 0.02 * (random.nextFloat() - 0.5f)));
                buffer.setSample (1, k, (float) (0.8 * tone + 0.02 * (random.nextFloat() - 0.5f)));
            }

            if (! writer->writeFromAudioSampleBuffer (buffer, 0, std::min (block, total - start)))
                return {};
        }

        return file;
    }
};

const BenchFiles& benchFiles()
{
    static const BenchFiles files;
    return files;
}

void decodeWhole (benchmark::State& state, const juce::File& file)
{
    if (file == juce::File())
    {
        state.SkipWithError ("could not write the test file");
        return;
    }

    for (auto _ : state)
    {
        // A new cache for each pass, so that no decode can reuse what an earlier pass left in it.
        MediaCache cache;
        juce::String error;
        auto source = cache.get (file, &error);

        if (source == nullptr)
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }

        benchmark::DoNotOptimize (source->peaks.data());
    }

    // The library multiplies this by the iterations and divides by the elapsed time: three passes
    // in 6 s give 600 x 3 / 6 = 300.
    state.counters["audio_s_per_s"] = benchmark::Counter (benchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The reference decoder writing the file out as WAV, for comparison.
void decodeWithProgram (benchmark::State& state, const juce::File& file, const juce::StringArray& args)
{
    if (file == juce::File())
    {
        state.SkipWithError ("no test file (is lame installed?)");
        return;
    }

    // Must name the same file as decodedPath(), which the callers put into args, or the output is
    // not the file deleted below.
    const auto out = benchFiles().folder.getChildFile ("decoded.wav");

    for (auto _ : state)
        if (! BenchFiles::runProgram (args))
        {
            state.SkipWithError (("could not run " + args[0]).toRawUTF8());
            return;
        }

    out.deleteFile();
    state.counters["audio_s_per_s"] = benchmark::Counter (benchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

juce::String decodedPath() { return benchFiles().folder.getChildFile ("decoded.wav").getFullPathName(); }

void BM_DecodeFlac10Minutes (benchmark::State& state) { decodeWhole (state, benchFiles().flac); }
void BM_DecodeWav10Minutes (benchmark::State& state) { decodeWhole (state, benchFiles().wav); }
void BM_DecodeMp310Minutes (benchmark::State& state) { decodeWhole (state, benchFiles().mp3); }

void BM_FlacProgram10Minutes (benchmark::State& state)
{
    const auto& f = benchFiles().flac;
    // -f lets each pass overwrite the decoded.wav of the one before.
    decodeWithProgram (state, f, { "flac", "-d", "-s", "-f", "-o", decodedPath(), f.getFullPathName() });
}

void BM_Mpg123Program10Minutes (benchmark::State& state)
{
    const auto& f = benchFiles().mp3;
    decodeWithProgram (state, f, { "mpg123", "-q", "-w", decodedPath(), f.getFullPathName() });
}
} // namespace

// Waiting for a child process uses hardly any CPU time here, so without UseRealTime the outside
// programs would seem almost free.
BENCHMARK (BM_DecodeFlac10Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_FlacProgram10Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeMp310Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_Mpg123Program10Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_DecodeWav10Minutes)->Unit (benchmark::kMillisecond)->UseRealTime();
