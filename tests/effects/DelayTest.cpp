#include "ProcessorTestSupport.h"

#include "effects/Delay.h"

using namespace processortest;

namespace
{
// Wet only, no feedback, the tone filter fully open.
std::unique_ptr<BuiltinProcessor> cleanEcho (float timeMs, float feedbackPercent = 0.0f)
{
    auto delay = make ("delay");
    setParameter (*delay, "time", timeMs);
    setParameter (*delay, "feedback", feedbackPercent);
    setParameter (*delay, "tone", 20000.0f);
    setParameter (*delay, "mix", 100.0f);
    return delay;
}

int indexOfPeak (const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;
    return best;
}
} // namespace

TEST (Delay, EchoArrivesAtExactlyTheDelayTime)
{
    struct Case
    {
        double rate;
        float timeMs;
        int expectedSamples;
    };

    const Case cases[] = {
        { 48000.0, 1.0f, 48 },
        { 48000.0, 10.0f, 480 },
        { 44100.0, 250.0f, 11025 },
        { 48000.0, 2000.0f, 96000 },
        { 500.0, 1.0f, 1 }, // half a sample is raised to one
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.timeMs) + " ms at " + juce::String (c.rate));
        auto delay = cleanEcho (c.timeMs);
        delay->prepareToPlay (c.rate, 512);

        auto audio = makeImpulse (c.expectedSamples + 2048);
        processortest::processInBlocks (*delay, audio, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (indexOfPeak (audio, ch), c.expectedSamples);
            EXPECT_EQ (audio.getMagnitude (ch, 0, c.expectedSamples), 0.0f) << "nothing before the echo";
        }
    }

    EXPECT_LT (DelayProcessor::delayInSamples (2000.0f, 48000.0), (float) (DelayProcessor::lineLengthFor (48000.0) - 2));
    EXPECT_EQ (DelayProcessor::lineLengthFor (48000.0), 100804);
}

TEST (Delay, FeedbackRepeatsDecayByTheFeedbackFactor)
{
    // The tone filter has unity gain at DC, so each echo sums to fb^n.
    auto delay = cleanEcho (10.0f, 50.0f);
    delay->prepareToPlay (48000.0, 512);
    auto audio = makeImpulse (48000);
    processortest::processInBlocks (*delay, audio, 512);

    for (int echo = 1; echo <= 4; ++echo)
        EXPECT_NEAR (sumOf (audio, 0, echo * 480 - 10, 400), std::pow (0.5, echo - 1), 1e-3) << "echo " << echo;
}

TEST (Delay, PingPongAlternatesSidesFromAMonoSum)
{
    auto delay = cleanEcho (10.0f, 50.0f);
    setParameter (*delay, "pingpong", 1.0f);
    delay->prepareToPlay (48000.0, 512);

    auto audio = makeImpulse (4000);
    audio.clear (1, 0, 4000); // left input only
    processortest::processInBlocks (*delay, audio, 512);

    // Left at half level (the input is summed to mono), then right, then left.
    const std::tuple<int, double, double> echoes[] = { { 480, 0.5, 0.0 }, { 960, 0.0, 0.25 }, { 1440, 0.125, 0.0 } };
    for (const auto& [at, left, right] : echoes)
    {
        SCOPED_TRACE (at);
        EXPECT_NEAR (sumOf (audio, 0, at - 10, 400), left, 1e-4);
        EXPECT_NEAR (sumOf (audio, 1, at - 10, 400), right, 1e-4);
    }
}

TEST (Delay, HighFeedbackDecaysAndStaysBounded)
{
    auto delay = cleanEcho (1.0f, 95.0f);
    delay->prepareToPlay (48000.0, 512);

    auto ring = makeImpulse (48000 * 3);
    processortest::processInBlocks (*delay, ring, 512);
    EXPECT_LE (ring.getMagnitude (0, 0, ring.getNumSamples()), 1.0f);
    EXPECT_LT (ring.getMagnitude (0, ring.getNumSamples() - 4800, 4800), 1e-6f);

    // Full-scale noise: the line settles under 1 / (1 - 0.95) times the input.
    auto noise = makeNoise (48000 * 3, 2, 1.0f);
    processortest::processInBlocks (*delay, noise, 512);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (noise.getMagnitude (ch, 0, noise.getNumSamples()), 20.0f);
}

TEST (Delay, MixZeroPassesTheInputWhileTheLineFills)
{
    auto delay = cleanEcho (100.0f);
    setParameter (*delay, "mix", 0.0f);
    delay->prepareToPlay (48000.0, 512);

    const auto input = makeNoise (2048);
    auto first = input;
    processortest::processInBlocks (*delay, first, 512);
    EXPECT_TRUE (sameSamples (input, first));

    // Raising the mix later plays the echoes already stored: the noise comes
    // back 4800 samples after it went in, with silence before it.
    setParameter (*delay, "mix", 100.0f);
    juce::AudioBuffer<float> later (2, 4800);
    later.clear();
    processortest::processInBlocks (*delay, later, 512);

    const int echoStart = 4800 - 2048;
    EXPECT_EQ (later.getMagnitude (0, 0, echoStart), 0.0f);
    const auto ratio = processortest::rms (later.getReadPointer (0, echoStart), 2048) / processortest::rms (input.getReadPointer (0), 2048);
    EXPECT_GT (ratio, 0.85);
    EXPECT_LT (ratio, 1.0);
}

TEST (Delay, PrepareClearsTheLine)
{
    auto delay = cleanEcho (10.0f, 50.0f);
    delay->prepareToPlay (48000.0, 512);
    auto audio = makeImpulse (256);
    processortest::processInBlocks (*delay, audio, 256);

    delay->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 4800);
    silence.clear();
    processortest::processInBlocks (*delay, silence, 512);
    EXPECT_EQ (silence.getMagnitude (0, 4800), 0.0f);
}

// The echo of a delay that is not a whole number of samples must not depend
// on how far the line's write position has come: the same burst gives the
// same samples after a play of any length, also far into the line and across
// its wrap.
TEST (Delay, EchoDoesNotDependOnWhereTheLineStands)
{
    const auto echoAfter = [] (int lead)
    {
        auto delay = cleanEcho (50.01f, 40.0f);
        setParameter (*delay, "tone", 6000.0f);
        delay->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> silence (2, std::max (1, lead));
        silence.clear();
        if (lead > 0)
            processortest::processInBlocks (*delay, silence, 512);

        auto audio = makeNoise (40000, 2, 0.5f);
        audio.clear (0, 2000, 38000);
        audio.clear (1, 2000, 38000);
        processortest::processInBlocks (*delay, audio, 512);
        return audio;
    };

    const auto reference = echoAfter (0);
    ASSERT_GT (reference.getMagnitude (0, 2400, 2000), 0.05f) << "the echo is heard";

    for (int lead : { 37, 30011, 65537, 90001 })
    {
        SCOPED_TRACE (lead);
        const auto heard = echoAfter (lead);
        float worst = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < heard.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (heard.getSample (ch, i) - reference.getSample (ch, i)));

        EXPECT_EQ (worst, 0.0f);
    }
}
