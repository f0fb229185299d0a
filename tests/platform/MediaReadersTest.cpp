/*
 * Writes one known signal as WAV, FLAC and, where lame is present, MP3, then reads it back through
 * SndfileAudioFormat and Mpg123AudioFormat. A first reader decodes each file from start to end
 * with decodeAllFrames; a second one, opened afresh, then jumps about in it. The first result is
 * the reference for the second, so the comparison also holds for MP3, where the samples differ
 * from those written.
 */
#include "platform/Mpg123AudioFormat.h"
#include "platform/SndfileAudioFormat.h"
#include "platform/StreamingDecoder.h"

#include "TestSupport.h"

// The readers as other code sees them, through juce::AudioFormatReader::read
// at any position: the samples a whole read gives, silence past the real end.
namespace
{
// The pitch keeps rising, so a read from a wrong position gives other samples: the left channel
// goes from 100 Hz to about 5540 Hz over 60000 frames at 44100 Hz. The channels differ in level
// and sweep, which makes a swap visible.
juce::AudioBuffer<float> chirp (int frames, double rate)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const double t = i / rate;
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (100.0 + 2000.0 * t) * t));
        buffer.setSample (1, i, 0.3f * (float) std::cos (juce::MathConstants<double>::twoPi * (300.0 + 900.0 * t) * t));
    }

    return buffer;
}

bool writeWith (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        out != nullptr ? format.createWriterFor (out.get(), rate, 2, 16, {}, 0) : nullptr);

    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on, and without the release it would be deleted twice.
    // When no writer was made, the early return leaves the stream to its unique_ptr.
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
} // namespace

TEST (MediaReaders, ReadsAtAnyPositionGiveTheSamplesOfAWholeReadAndSilencePastTheEnd)
{
    orvantest::TempFolder temp;
    const double rate = 44100.0;
    const int frames = 60000;
    const auto wav = temp.child ("chirp.wav");
    const auto flac = temp.child ("chirp.flac");
    juce::WavAudioFormat wavFormat;
    juce::FlacAudioFormat flacFormat;
    ASSERT_TRUE (writeWith (wavFormat, wav, chirp (frames, rate), rate));
    ASSERT_TRUE (writeWith (flacFormat, flac, chirp (frames, rate), rate));

    const bool haveLame = orvantest::haveTool ("lame");
    const auto mp3 = temp.child ("chirp.mp3");
    if (haveLame)
    {
        ASSERT_TRUE (orvantest::runTool ({ "lame", "--quiet", "-b", "160", wav.getFullPathName(), mp3.getFullPathName() }));
    }

    SndfileAudioFormat sndfile;
    Mpg123AudioFormat mpg123;

    struct Case
    {
        const char* name;
        // Held by reference, so the format objects have to outlive the cases.
        juce::AudioFormat& format;
        juce::File file;
    };

    std::vector<Case> cases { { "WAV", sndfile, wav }, { "FLAC", sndfile, flac } };
    if (haveLame)
        cases.push_back ({ "MP3", mpg123, mp3 });

    for (const auto& c : cases)
    {
        const auto whole = [&]
        {
            std::unique_ptr<juce::AudioFormatReader> reader (c.format.createReaderFor (c.file.createInputStream().release(), true));
            juce::AudioBuffer<float> buffer;
            // With no reader, or one of another type, the cast gives null and the buffer stays
            // empty; the length check below then reports the case.
            if (auto* decoder = dynamic_cast<StreamingDecoder*> (reader.get()))
                decodeAllFrames (*decoder, 2, buffer, 1 << 20);
            return buffer;
        }();
        // For MP3 this also demands that the padding added by the encoder is left out.
        ASSERT_EQ (whole.getNumSamples(), frames) << c.name;

        std::unique_ptr<juce::AudioFormatReader> reader (c.format.createReaderFor (c.file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, frames) << c.name;

        // Forwards, backwards, across the end and back from there, to the very start.
        for (const int start : { 30000, 1234, 59000, 20000, 0, 45677 })
        {
            juce::AudioBuffer<float> part (2, 2000);
            part.clear();
            reader->read (&part, 0, 2000, start, true, true);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 2000; ++i)
                {
                    // The read from 59000 ends at 61000, so its first 1000 samples are real and
                    // its last 1000 must be silent.
                    const float want = start + i < frames ? whole.getSample (ch, start + i) : 0.0f;
                    // Compared without tolerance: an MP3 frame can depend on data from earlier
                    // ones, and a seek that skipped them would give slightly different samples.
                    ASSERT_EQ (part.getSample (ch, i), want) << c.name << " from " << start << " sample " << i;
                }
        }
    }
}
