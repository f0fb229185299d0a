#include "engine/MediaCache.h"
#include "engine/MediaTestFiles.h"
#include "platform/SndfileAudioFormat.h"

// MP3 files made with Debian's lame, decoded by the program and by Debian's
// mpg123 program (the reference): the same samples, from the same first sample
// to the same last one, with the encoder's delay and padding left out.
namespace
{
constexpr double rate = 44100.0;
// Not a whole number of MP3 frames (1152), so the padding at the end shows.
constexpr int sourceFrames = 44100 + 777;
constexpr int firstClick = 1000;

// Clicks, decaying noise bursts and a chirp: material where a decoder's
// inaccuracies around transients show, unlike a steady tone.
juce::AudioBuffer<float> transientSignal()
{
    juce::AudioBuffer<float> buffer (2, sourceFrames);
    buffer.clear();
    juce::Random random (17);

    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        x[firstClick] = 0.9f;
        x[20000 + c * 7] = -0.8f;

        for (int burst : { 5000, 26000, 38000 })
            for (int i = 0; i < 3000; ++i)
                x[burst + i] += 0.7f * std::exp (-i / 400.0f) * (random.nextFloat() * 2.0f - 1.0f);

        for (int i = 10000; i < 18000; ++i)
        {
            const double t = (i - 10000) / rate;
            x[i] += 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * (200.0 + 4000.0 * t) * t);
        }
    }

    return buffer;
}

juce::AudioBuffer<float> readReference (const juce::File& wav)
{
    SndfileAudioFormat format;
    juce::AudioBuffer<float> result;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

    if (reader != nullptr)
    {
        result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    }

    return result;
}

int loudestSample (const juce::AudioBuffer<float>& buffer, int channel, int end)
{
    int at = 0;

    for (int i = 1; i < std::min (end, buffer.getNumSamples()); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, at)))
            at = i;

    return at;
}
} // namespace

TEST (MediaMp3Reference, MatchesMpg123SampleForSampleFromTheSameFirstToTheSameLastSample)
{
    if (! orvantest::haveTool ("lame") || ! orvantest::haveTool ("mpg123"))
        GTEST_SKIP() << "lame or mpg123 is not installed; ./test.sh installs them";

    orvantest::TempFolder temp;
    const auto source = temp.child ("source.wav");
    juce::WavAudioFormat wav;
    ASSERT_TRUE (mediatest::writeAudioFile (wav, source, transientSignal(), rate, 16));

    struct Case
    {
        const char* name;
        juce::StringArray lameOptions;
    };

    // Constant and variable bit rate; both carry the header with the encoder's delay and padding.
    const Case cases[] = {
        { "128 kbit/s", { "-b", "128" } },
        { "variable bit rate", { "-V", "2" } },
    };

    for (const auto& c : cases)
    {
        const auto mp3 = temp.child ("encoded.mp3");
        const auto reference = temp.child ("reference.wav");
        mp3.deleteFile();
        juce::StringArray encode { "lame", "--quiet" };
        encode.addArray (c.lameOptions);
        encode.addArray ({ source.getFullPathName(), mp3.getFullPathName() });
        juce::String output;
        ASSERT_TRUE (orvantest::runTool (encode, &output)) << c.name << ": " << output;
        ASSERT_TRUE (orvantest::runTool ({ "mpg123", "-q", "-e", "f32", "-w", reference.getFullPathName(),
                                           mp3.getFullPathName() },
                                         &output))
            << c.name << ": " << output;

        const auto expected = readReference (reference);
        ASSERT_EQ (expected.getNumChannels(), 2) << c.name;

        MediaCache cache;
        juce::String error;
        const auto decoded = cache.get (mp3, &error);
        ASSERT_NE (decoded, nullptr) << c.name << ": " << error;
        EXPECT_EQ (decoded->sampleRate, rate) << c.name;
        ASSERT_EQ (decoded->audio.getNumChannels(), 2) << c.name;

        // Gapless: exactly the source's length, as the reference gives it.
        EXPECT_EQ (expected.getNumSamples(), sourceFrames) << c.name;
        ASSERT_EQ (decoded->audio.getNumSamples(), expected.getNumSamples()) << c.name;

        EXPECT_LT (mediatest::maxDifference (decoded->audio, expected, 2, expected.getNumSamples()), 1.0e-4f) << c.name;

        // The first click lands where the source has it, not an encoder delay later.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (loudestSample (decoded->audio, ch, 4000), firstClick, 2) << c.name << " channel " << ch;
    }
}
