#include "ProcessorTestSupport.h"

using namespace processortest;

TEST (Filter, SinesAnOctaveOrMorePastTheCutoffAreAttenuated)
{
    // Two-pole responses at Q 0.707 around a 1 kHz cutoff: 12 dB per octave
    // in the stop band of the low- and high-pass; the band-pass, measured
    // against its own centre, is 3.3 dB down one octave away and 9 dB two
    // octaves away on either side.
    struct Case
    {
        float type;
        double frequency, atMostDb, atLeastDb;
    };

    const Case cases[] = {
        { 0, 250, 0.1, -0.1 },  { 0, 2000, -12.0, -14.0 }, { 0, 4000, -24.0, -27.0 }, { 0, 8000, -36.0, -50.0 },
        { 1, 4000, 0.1, -0.1 }, { 1, 500, -12.0, -13.0 },  { 1, 250, -24.0, -25.0 },  { 1, 125, -36.0, -37.0 },
        { 2, 2000, -3.0, -3.8 }, { 2, 500, -3.0, -3.8 },   { 2, 4000, -8.5, -10.5 },  { 2, 250, -8.5, -10.5 },
    };

    auto measure = [] (float type, double frequency)
    {
        auto filter = make ("filter");
        setParameter (*filter, "type", type);
        setParameter (*filter, "cutoff", 1000.0f);
        setParameter (*filter, "resonance", 0.707f);
        return sineGainDb (*filter, frequency, 48000.0);
    };

    const auto bandCentre = measure (2, 1000.0);
    EXPECT_GT (bandCentre, -3.5);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("type ") + juce::String (c.type) + " at " + juce::String (c.frequency) + " Hz");
        const auto db = measure (c.type, c.frequency) - (c.type == 2 ? bandCentre : 0.0);
        EXPECT_LE (db, c.atMostDb);
        EXPECT_GE (db, c.atLeastDb);
    }
}

TEST (Filter, CutoffIsHeldUnderTheLimitOfTheRate)
{
    // 20000 Hz at 44100 Hz is applied as 0.45 x 44100 = 19845 Hz, where a
    // Butterworth low-pass is 3 dB down.
    auto filter = make ("filter");
    setParameter (*filter, "cutoff", 20000.0f);
    EXPECT_NEAR (sineGainDb (*filter, 19845.0, 44100.0), -3.01, 0.05);
}

TEST (Saturation, MixZeroGivesTheInputTimesTheOutputGain)
{
    for (float outputDb : { -6.0f, 6.0f, -24.0f })
    {
        SCOPED_TRACE (outputDb);
        auto saturation = make ("distortion");
        setParameter (*saturation, "mix", 0.0f);
        setParameter (*saturation, "output", outputDb);
        saturation->prepareToPlay (48000.0, 512);

        const auto input = makeNoise (4096);
        auto output = input;
        processortest::processInBlocks (*saturation, output, 512);

        const auto gain = juce::Decibels::decibelsToGain (get (*saturation, "output"));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i) * gain);
    }
}

TEST (Saturation, DefaultsDriveLowPassAndLower)
{
    auto saturation = make ("distortion");
    saturation->prepareToPlay (48000.0, 512);

    // 12 dB into tanh, then 6 dB down: a 100 Hz sine of 0.1 peaks near
    // tanh(0.398) x 0.501 = 0.189, flattened at the top.
    auto audio = processortest::makeSine (100.0, 48000.0, 48000, 0.1f);
    processortest::processInBlocks (*saturation, audio, 512);
    const auto expectedPeak = std::tanh (juce::Decibels::decibelsToGain (12.0f) * 0.1f) * juce::Decibels::decibelsToGain (-6.0f);
    EXPECT_NEAR (peakOf (audio, 0, 24000, 24000), expectedPeak, expectedPeak * 0.01f);

    // Loud input saturates: the output never passes the output gain.
    auto loud = processortest::makeSine (100.0, 48000.0, 48000, 4.0f);
    processortest::processInBlocks (*saturation, loud, 512);
    EXPECT_LE (loud.getMagnitude (0, 0, 48000), juce::Decibels::decibelsToGain (-6.0f) + 1e-6f);

    // The tone filter takes the top off: 15 kHz loses far more than 100 Hz.
    auto highSaturation = make ("distortion");
    EXPECT_LT (sineGainDb (*highSaturation, 15000.0, 48000.0, 0.01f), sineGainDb (*saturation, 100.0, 48000.0, 0.01f) - 3.0);
}

TEST (Utility, WidthSwapPolarityAndGainTable)
{
    struct Case
    {
        const char* what;
        float gain, width;
        bool invertL, invertR, swap;
        float left, right; // output for an input of (0.5, -0.25)
    };

    const float g48 = std::pow (10.0f, -48.0f / 20.0f);
    const float g6 = juce::Decibels::decibelsToGain (6.0f);
    const Case cases[] = {
        { "defaults", 0, 100, false, false, false, 0.5f, -0.25f },
        { "width 0 gives the mid on both sides", 0, 0, false, false, false, 0.125f, 0.125f },
        { "width 200 doubles the side", 0, 200, false, false, false, 0.875f, -0.625f },
        { "swap", 0, 100, false, false, true, -0.25f, 0.5f },
        { "swap and invert left", 0, 100, true, false, true, 0.25f, 0.5f },
        { "invert right", 0, 100, false, true, false, 0.5f, 0.25f },
        { "-48 dB is quiet, not silent", -48, 100, false, false, false, 0.5f * g48, -0.25f * g48 },
        { "gain and polarity after width", 6, 0, true, false, false, -0.125f * g6, 0.125f * g6 },
        { "swap before width", 0, 50, false, false, true, 0.125f - 0.1875f, 0.125f + 0.1875f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto utility = make ("utility");
        setParameter (*utility, "gain", c.gain);
        setParameter (*utility, "width", c.width);
        setParameter (*utility, "invertL", c.invertL ? 1.0f : 0.0f);
        setParameter (*utility, "invertR", c.invertR ? 1.0f : 0.0f);
        setParameter (*utility, "swap", c.swap ? 1.0f : 0.0f);
        utility->prepareToPlay (48000.0, 64);

        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, -0.25f);
        }

        juce::MidiBuffer midi;
        utility->processBlock (buffer, midi);
        EXPECT_NEAR (buffer.getSample (0, 63), c.left, 1e-6f);
        EXPECT_NEAR (buffer.getSample (1, 63), c.right, 1e-6f);
    }
}

TEST (Utility, DefaultsAreBitIdentical)
{
    auto utility = make ("utility");
    utility->prepareToPlay (48000.0, 512);

    // Sides of very different level: a mid/side round trip would round the quiet one.
    auto input = makeNoise (4096);
    input.applyGain (1, 0, 4096, 1.0e-6f);
    auto output = input;
    processortest::processInBlocks (*utility, output, 512);
    EXPECT_TRUE (sameSamples (input, output));
}
