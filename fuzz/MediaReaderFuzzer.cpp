#include "FuzzTarget.h"

#include "engine/MediaSource.h"
#include "platform/Mpg123AudioFormat.h"
#include "platform/SndfileAudioFormat.h"

// Reads the input whole, as the media cache does, with each of the program's
// own readers (libsndfile finds WAV, AIFF, FLAC or Ogg by content; libmpg123
// looks for MPEG frames), then reads a stretch again at a position taken from
// the input, as other readers' users do.
namespace
{
// Far below the per-channel limit of real files: a few bytes of FLAC that
// repeat one value can stand for millions of frames, and every input counts.
constexpr int framesPerInput = 1 << 21;

void readWith (juce::AudioFormat& format, const std::uint8_t* data, size_t size)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return;

    juce::AudioBuffer<float> audio;
    double rate = 0.0;

    if (readWholeReader (*reader, 2, audio, rate, (juce::int64) size, framesPerInput))
    {
        if (audio.getNumSamples() <= 0 || audio.getNumSamples() > framesPerInput || audio.getNumChannels() < 1
            || audio.getNumChannels() > 2)
            orvanfuzz::fuzzFailure ("a whole read gave a buffer outside its bounds");

        MediaSource source;
        source.audio = std::move (audio);
        source.buildPeaks();
    }

    const auto start = size >= 2 ? (juce::int64) (data[0] | (data[1] << 8)) * 37 : 0;
    juce::AudioBuffer<float> part (2, 4096);
    reader->read (&part, 0, part.getNumSamples(), start, true, true);
}
} // namespace

// Debian's libsndfile (1.2.0) leaves the Vorbis stream information of an Ogg
// file whose headers it refuses behind: a few kilobytes per such file, inside
// the library, which this target cannot mend and should not stop at.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    static SndfileAudioFormat sndfile;
    static Mpg123AudioFormat mpg123;
    readWith (sndfile, data, size);
    readWith (mpg123, data, size);
}

void orvanFuzzSeeds (const juce::File& folder)
{
    const double rate = 44100.0;
    juce::AudioBuffer<float> tone (2, 2000);

    for (int i = 0; i < tone.getNumSamples(); ++i)
    {
        tone.setSample (0, i, 0.5f * (float) std::sin (i * 0.05));
        tone.setSample (1, i, i % 100 == 0 ? 0.9f : 0.0f);
    }

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Seed
    {
        juce::AudioFormat& format;
        const char* name;
        int bits;
    };

    for (const auto& seed : { Seed { wav, "tom.wav", 16 }, Seed { wav, "tom24.wav", 24 }, Seed { aiff, "tom.aiff", 16 },
                              Seed { flac, "tom.flac", 16 }, Seed { ogg, "tom.ogg", 16 } })
    {
        const auto file = folder.getChildFile (seed.name);
        std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (
            out != nullptr ? seed.format.createWriterFor (out.get(), rate, 2, seed.bits, {}, 0) : nullptr);

        if (writer == nullptr)
            orvanfuzz::fuzzFailure ("cannot write a seed");

        out.release();
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    // An MP3 with its gapless header, when the encoder is installed.
    juce::ChildProcess lame;
    const auto mp3 = folder.getChildFile ("tom.mp3");

    if (lame.start (juce::StringArray { "lame", "--quiet", "-b", "64", folder.getChildFile ("tom.wav").getFullPathName(),
                                        mp3.getFullPathName() },
                    0))
        lame.waitForProcessToFinish (30000);
}
