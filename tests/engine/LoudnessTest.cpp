#include "TestSupport.h"

#include "engine/LoudnessMeter.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

std::vector<float> sine (double frequency, double sampleRate, int numSamples, double amplitude = 1.0,
                         int phaseOffset = 0)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * (i + phaseOffset) / sampleRate));

    return samples;
}

// Feeds a signal in blocks of the given size, as the engine's sub-blocks do.
void feed (LoudnessMeter& meter, const std::vector<float>& left, const std::vector<float>* right, int blockSize)
{
    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, left.size() - start);
        meter.process (left.data() + start, right != nullptr ? right->data() + start : nullptr, n);
    }
}
} // namespace

// The reference tone of the recommendation: a full-scale 997 Hz sine in one
// channel reads -3.01 LUFS, at every device rate because the filters are
// derived for the rate.
TEST (LoudnessMeter, ReferenceToneOnOneChannelAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        LoudnessMeter meter;
        meter.prepare (rate);

        const int n = (int) (rate * 3.5);
        const auto left = sine (997.0, rate, n);
        const std::vector<float> right ((size_t) n, 0.0f);

        // Before 400 ms nothing is measured.
        const int early = (int) std::lround (rate * 0.3);
        meter.process (left.data(), right.data(), early);
        EXPECT_EQ (meter.momentary, -100.0);
        EXPECT_EQ (meter.shortTerm, -100.0);

        meter.process (left.data() + early, right.data() + early, n - early);
        EXPECT_NEAR (meter.momentary, -3.01, 0.05);
        EXPECT_NEAR (meter.shortTerm, -3.01, 0.05);
        EXPECT_NEAR (meter.getIntegrated(), -3.01, 0.05);
    }
}

// A null right channel measures the left one twice: the same tone on both
// channels is 3 dB louder than on one.
TEST (LoudnessMeter, NullRightChannelCountsTheLeftTwice)
{
    LoudnessMeter meter;
    const auto tone = sine (997.0, 48000.0, 48000);
    feed (meter, tone, nullptr, 512);
    EXPECT_NEAR (meter.momentary, 0.0, 0.05);
}

TEST (LoudnessMeter, SilenceAndTheAbsoluteGate)
{
    LoudnessMeter meter;
    const std::vector<float> silence (48000 * 2, 0.0f);
    feed (meter, silence, &silence, 480);
    EXPECT_EQ (meter.momentary, -100.0);
    EXPECT_EQ (meter.shortTerm, -100.0);
    EXPECT_EQ (meter.getIntegrated(), -100.0);

    // A tone measuring about -75 LUFS shows as momentary loudness but stays
    // out of the integrated value.
    meter.reset();
    const auto quiet = sine (997.0, 48000.0, 48000 * 2, std::pow (10.0, -72.0 / 20.0));
    const std::vector<float> none (quiet.size(), 0.0f);
    feed (meter, quiet, &none, 480);
    EXPECT_NEAR (meter.momentary, -75.01, 0.05);
    EXPECT_EQ (meter.getIntegrated(), -100.0);

    // reset forgets everything measured.
    meter.reset();
    EXPECT_EQ (meter.momentary, -100.0);
    EXPECT_EQ (meter.getIntegrated(), -100.0);
}

// Short-term loudness averages the last 3 s: after 3 s of tone and 1.5 s of
// silence it reads half the energy.
TEST (LoudnessMeter, ShortTermCoversThreeSeconds)
{
    LoudnessMeter meter;
    auto left = sine (997.0, 48000.0, 48000 * 3);
    left.resize ((size_t) (48000 * 4.5), 0.0f);
    const std::vector<float> right (left.size(), 0.0f);
    feed (meter, left, &right, 1000);

    EXPECT_NEAR (meter.shortTerm, -3.01 - 10.0 * std::log10 (2.0), 0.05);
    EXPECT_EQ (meter.momentary, -100.0);
}

// Gated integrated loudness of a signal with a loud part, a softer part above
// the relative gate and a quiet part below it, against ffmpeg's ebur128 on
// the same file.
TEST (LoudnessMeter, IntegratedLoudnessMatchesFfmpeg)
{
    if (! orvantest::haveTool ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";

    const double rate = 48000.0;
    const int part = (int) rate * 5;
    juce::AudioBuffer<float> audio (2, part * 3);

    struct Part
    {
        double frequency, amplitudeLeft, amplitudeRight;
    };
    const Part parts[] = { { 1000.0, 0.5, 0.4 }, { 120.0, 0.3, 0.3 }, { 5000.0, 0.02, 0.015 } };

    for (int p = 0; p < 3; ++p)
    {
        const auto left = sine (parts[p].frequency, rate, part, parts[p].amplitudeLeft, p * part);
        const auto right = sine (parts[p].frequency, rate, part, parts[p].amplitudeRight, p * part);
        audio.copyFrom (0, p * part, left.data(), part);
        audio.copyFrom (1, p * part, right.data(), part);
    }

    orvantest::TempFolder folder;
    const auto file = folder.child ("loud-then-quiet.wav");

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::String output;
    ASSERT_TRUE (orvantest::runTool ({ "ffmpeg", "-hide_banner", "-nostats", "-v", "error", "-i",
                                       file.getFullPathName(), "-af",
                                       "ebur128=metadata=1,ametadata=mode=print:key=lavfi.r128.I:file=-",
                                       "-f", "null", "-" },
                                     &output));

    // The last value printed is the integrated loudness of the whole file.
    auto lines = juce::StringArray::fromLines (output);
    lines.removeEmptyStrings();
    double reference = 0.0;
    bool found = false;

    for (const auto& line : lines)
    {
        if (line.startsWith ("lavfi.r128.I="))
        {
            reference = line.fromFirstOccurrenceOf ("=", false, false).getDoubleValue();
            found = true;
        }
    }

    ASSERT_TRUE (found) << output;

    LoudnessMeter meter;
    meter.prepare (rate);
    std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    std::vector<float> right (audio.getReadPointer (1), audio.getReadPointer (1) + audio.getNumSamples());
    feed (meter, left, &right, 512);

    EXPECT_NEAR (meter.getIntegrated(), reference, 0.1) << output.getLastCharacters (200);

    // The quiet part lies below the relative gate: the first two parts alone
    // measure nearly the same (the blocks across the last change differ),
    // where an ungated mean of all three would be 1.8 LU lower.
    LoudnessMeter firstParts;
    left.resize ((size_t) part * 2);
    right.resize ((size_t) part * 2);
    feed (firstParts, left, &right, 512);
    EXPECT_NEAR (meter.getIntegrated(), firstParts.getIntegrated(), 0.3);
}
