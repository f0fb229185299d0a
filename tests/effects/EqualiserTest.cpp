#include "ProcessorTestSupport.h"

using namespace processortest;

TEST (Equaliser, DefaultsLeaveTheSignalAsItIs)
{
    auto eq = make ("eq");
    eq->prepareToPlay (48000.0, 512);

    const auto input = makeNoise (48000);
    auto output = input;
    processortest::processInBlocks (*eq, output, 512);

    // Unity shelves and peaks, no high-pass: only rounding of the biquads.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (ch, i), input.getSample (ch, i), 1e-6f) << "channel " << ch << " sample " << i;
}

TEST (Equaliser, MeasuredGainAtTheBandFrequencies)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        double frequency, expectedDb, toleranceDb;
    };

    const Case cases[] = {
        { "peak 1 boost at its centre", { { "mid1Freq", 1000 }, { "mid1Gain", 9 }, { "mid1Q", 2 } }, 1000, 9, 0.1 },
        { "peak 1 cut at its centre", { { "mid1Freq", 300 }, { "mid1Gain", -12 }, { "mid1Q", 0.7f } }, 300, -12, 0.1 },
        { "peak 2 boost at its centre", { { "mid2Freq", 4000 }, { "mid2Gain", 6 }, { "mid2Q", 1 } }, 4000, 6, 0.1 },
        { "peak 2 narrow cut at its centre", { { "mid2Freq", 12000 }, { "mid2Gain", -18 }, { "mid2Q", 5 } }, 12000, -18, 0.1 },
        { "peak 1 two octaves away", { { "mid1Freq", 1000 }, { "mid1Gain", 9 }, { "mid1Q", 2 } }, 4000, 0, 0.5 },
        // A shelf gives half its gain at the corner and the full gain deep in the shelf.
        { "low shelf at its corner", { { "lowFreq", 100 }, { "lowGain", 12 } }, 100, 6, 0.1 },
        { "low shelf deep below", { { "lowFreq", 200 }, { "lowGain", 12 } }, 20, 12, 0.3 },
        { "high shelf at its corner", { { "highFreq", 8000 }, { "highGain", -10 } }, 8000, -5, 0.1 },
        { "high shelf deep above", { { "highFreq", 3000 }, { "highGain", -10 } }, 18000, -10, 0.3 },
        // Butterworth high-pass: -3 dB at the corner, 12 dB per octave below.
        { "high-pass at its corner", { { "hpf", 200 } }, 200, -3.01, 0.1 },
        { "high-pass two octaves below", { { "hpf", 200 } }, 50, -24.1, 0.2 },
        { "high-pass passband", { { "hpf", 200 } }, 4000, 0, 0.05 },
        { "output gain", { { "output", -7.5f } }, 1000, -7.5, 0.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto eq = make ("eq");
        for (const auto& [id, value] : c.settings)
            setParameter (*eq, id, value);

        EXPECT_NEAR (sineGainDb (*eq, c.frequency, 48000.0), c.expectedDb, c.toleranceDb);
    }
}

TEST (Equaliser, HighPassIsLeftOutAtAndBelowTwentyPointFive)
{
    // A 20 Hz tone shows whether the high-pass is in the path at all.
    const std::pair<float, bool> cases[] = { { 20.0f, false }, { 20.49f, false }, { 20.6f, true }, { 25.0f, true } };

    for (const auto& [hpf, filters] : cases)
    {
        SCOPED_TRACE (hpf);
        auto eq = make ("eq");
        setParameter (*eq, "hpf", hpf);
        const auto db = sineGainDb (*eq, 20.0, 48000.0);

        if (filters)
            EXPECT_LT (db, -2.5);
        else
            EXPECT_NEAR (db, 0.0, 0.001);
    }
}

TEST (Equaliser, BandFrequenciesAreHeldUnderTheLimitAtLowRates)
{
    // At 22050 Hz the limit is 0.45 x 22050 = 9922.5 Hz: a band set above it
    // acts there, and is not designed beyond Nyquist.
    const double rate = 22050.0, limit = 0.45 * rate;

    auto peak = make ("eq");
    setParameter (*peak, "mid2Freq", 15000);
    setParameter (*peak, "mid2Gain", 12);
    EXPECT_NEAR (sineGainDb (*peak, limit, rate), 12.0, 0.1);
    EXPECT_LT (sineGainDb (*peak, limit / 4.0, rate), 2.0);

    auto shelf = make ("eq");
    setParameter (*shelf, "highFreq", 18000);
    setParameter (*shelf, "highGain", -12);
    EXPECT_NEAR (sineGainDb (*shelf, limit, rate), -6.0, 0.1);
}

TEST (Equaliser, NewSettingsApplyFromTheNextBlockAndPrepareClearsState)
{
    auto eq = make ("eq");
    eq->prepareToPlay (48000.0, 512);

    auto tone = processortest::makeSine (1000.0, 48000.0, 24000, 0.25f);
    processortest::processInBlocks (*eq, tone, 512);

    // Change a band between blocks: the next block carries the new gain.
    setParameter (*eq, "mid1Freq", 1000);
    setParameter (*eq, "mid1Gain", -18);
    const auto input = processortest::makeSine (1000.0, 48000.0, 48000, 0.25f);
    auto output = input;
    processortest::processInBlocks (*eq, output, 512);
    EXPECT_NEAR (gainOfLaterHalf (input, output), -18.0, 0.1);

    // Prepare again: no ringing of the old signal is left over.
    eq->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    juce::MidiBuffer midi;
    eq->processBlock (silence, midi);
    EXPECT_EQ (silence.getMagnitude (0, 0, 512), 0.0f);
    EXPECT_EQ (silence.getMagnitude (1, 0, 512), 0.0f);
}
