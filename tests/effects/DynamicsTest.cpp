#include "ProcessorTestSupport.h"

#include "effects/Dynamics.h"

using namespace processortest;

namespace
{
// Level change (dB) of a steady square wave once the follower has settled.
double settledChangeDb (BuiltinProcessor& processor, float amplitude)
{
    processor.prepareToPlay (48000.0, 512);
    const auto input = makeSquare (amplitude, 48000);
    auto output = input;
    processortest::processInBlocks (processor, output, 512);
    return toDecibels (peakOf (output, 0, 40000, 8000) / amplitude);
}

// Four channels: a quiet main input on 0/1 and a loud sidechain on 2/3.
juce::AudioBuffer<float> mainAndSidechain (float mainAmplitude, float sidechainAmplitude, int numSamples = 48000)
{
    auto buffer = makeSquare (mainAmplitude, numSamples, 4);
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, i % 96 < 48 ? sidechainAmplitude : -sidechainAmplitude);
    return buffer;
}
} // namespace

TEST (PeakFollower, LevelFloorAndCoefficients)
{
    EXPECT_EQ (PeakFollower::levelInDecibels (0.0f), -120.0f);
    EXPECT_EQ (PeakFollower::levelInDecibels (1.0e-7f), -120.0f);
    EXPECT_NEAR (PeakFollower::levelInDecibels (0.1f), -20.0f, 1e-5f);

    PeakFollower follower;
    follower.setTimes (0.1f, 100.0f, 48000.0);
    EXPECT_FLOAT_EQ (follower.attack, (float) std::exp (-1.0 / 4.8));
    EXPECT_FLOAT_EQ (follower.release, (float) std::exp (-1.0 / 4800.0));

    // A step up moves by (1 - a) in one sample; the way down uses the release.
    EXPECT_FLOAT_EQ (follower.next (1.0f), 1.0f - follower.attack);
    follower.envelope = 1.0f;
    EXPECT_FLOAT_EQ (follower.next (0.0f), follower.release);
}

TEST (Compressor, StaticCurve)
{
    struct Case
    {
        float threshold, ratio, makeup, mix;
        double expectedDb; // change of a square wave 20 dB over the threshold
    };

    const Case cases[] = {
        { -40, 4, 0, 100, -15.0 },  // 20 dB over at 4:1 leaves 5 dB over
        { -40, 2, 0, 100, -10.0 },
        { -40, 20, 0, 100, -19.0 },
        { -40, 1, 0, 100, 0.0 },    // no reduction at 1:1
        { -40, 1, 6, 50, toDecibels (0.5 * 1.99526 + 0.5) }, // makeup x mix + (1 - mix)
        { -40, 4, 6, 100, -9.0 },
        { -40, 4, 0, 50, toDecibels (0.5 * 0.177828 + 0.5) }, // the dry half passes at unity
        { -10, 4, 0, 100, 0.0 },    // under the threshold: untouched
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("threshold ") + juce::String (c.threshold) + " ratio " + juce::String (c.ratio)
                      + " makeup " + juce::String (c.makeup) + " mix " + juce::String (c.mix));
        auto comp = make ("comp");
        setParameter (*comp, "threshold", c.threshold);
        setParameter (*comp, "ratio", c.ratio);
        setParameter (*comp, "makeup", c.makeup);
        setParameter (*comp, "mix", c.mix);
        EXPECT_NEAR (settledChangeDb (*comp, 0.1f), c.expectedDb, 0.02);
    }
}

TEST (Compressor, MixZeroIsBitIdenticalWhateverTheMakeup)
{
    auto comp = make ("comp");
    setParameter (*comp, "threshold", -60);
    setParameter (*comp, "ratio", 20);
    setParameter (*comp, "makeup", 24);
    setParameter (*comp, "mix", 0);
    comp->prepareToPlay (48000.0, 512);

    const auto input = makeNoise (48000, 4, 0.9f);
    auto output = input;
    processortest::processInBlocks (*comp, output, 512);
    EXPECT_TRUE (sameSamples (input, output, 4));
}

TEST (Compressor, SidechainDrivesTheReductionAndStaysUnchanged)
{
    // Main at -40 dB (under the -18 dB threshold), sidechain at 0 dB: with the
    // sidechain as detector the main is reduced by 18 x (1/4 - 1) = -13.5 dB.
    for (bool useSidechain : { true, false })
    {
        SCOPED_TRACE (useSidechain ? "sidechain detector" : "main detector");
        auto comp = make ("comp");
        setParameter (*comp, "detector", useSidechain ? 1.0f : 0.0f);
        comp->prepareToPlay (48000.0, 512);

        const auto input = mainAndSidechain (0.01f, 1.0f);
        auto output = input;
        processortest::processInBlocks (*comp, output, 512);

        EXPECT_NEAR (toDecibels (peakOf (output, 0, 40000, 8000) / 0.01f), useSidechain ? -13.5 : 0.0, 0.02);
        EXPECT_NEAR (toDecibels (peakOf (output, 1, 40000, 8000) / 0.01f), useSidechain ? -13.5 : 0.0, 0.02);

        for (int ch = 2; ch < 4; ++ch)
            EXPECT_EQ (std::memcmp (output.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * 48000), 0)
                << "sidechain channel " << ch;
    }

    // A silent main input stays silent while the sidechain pumps.
    auto comp = make ("comp");
    setParameter (*comp, "detector", 1.0f);
    comp->prepareToPlay (48000.0, 512);
    auto silentMain = mainAndSidechain (0.0f, 1.0f);
    processortest::processInBlocks (*comp, silentMain, 512);
    EXPECT_EQ (silentMain.getMagnitude (0, 0, 48000), 0.0f);
    EXPECT_EQ (silentMain.getMagnitude (2, 0, 48000), 1.0f);
}

TEST (Compressor, SidechainChoiceFallsBackToTheMainInput)
{
    // Loud main (0 dB): measured on the main input it is reduced by 13.5 dB.
    struct Case
    {
        const char* what;
        bool disableBus;
        int bufferChannels;
    };

    const Case cases[] = {
        { "sidechain bus disabled", true, 2 },
        { "sidechain bus enabled but absent from the buffer", false, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto comp = make ("comp");

        if (c.disableBus)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled() };
            layout.outputBuses = { juce::AudioChannelSet::stereo() };
            ASSERT_TRUE (comp->setBusesLayout (layout));
        }

        setParameter (*comp, "detector", 1.0f);
        comp->prepareToPlay (48000.0, 512);

        const auto input = makeSquare (1.0f, 48000, c.bufferChannels);
        auto output = input;
        processortest::processInBlocks (*comp, output, 512);
        EXPECT_NEAR (toDecibels (peakOf (output, 0, 40000, 8000)), -13.5, 0.02);
    }
}

TEST (Gate, ReductionBelowTheThresholdAndExactSilence)
{
    // Defaults: threshold -45 dB, ratio 10. Under the threshold by u dB the
    // reduction is 9u dB, silence from -100 dB on (u >= 11.1).
    struct Case
    {
        float levelDb;
        double expectedDb; // change; -inf for exact silence
    };

    const double silent = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { -30.0f, 0.0 },       // over the threshold: open
        { -50.0f, -45.0 },     // 5 dB under
        { -54.0f, -81.0 },     // 9 dB under
        { -56.5f, silent },    // 11.5 dB under: -103.5 dB is silence
        { -70.0f, silent },    // the -120 dB floor is silence too
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        auto gate = make ("gate");
        const auto amplitude = juce::Decibels::decibelsToGain (c.levelDb);
        const auto change = settledChangeDb (*gate, amplitude);

        if (std::isinf (c.expectedDb))
            EXPECT_TRUE (std::isinf (change) && change < 0.0) << change;
        else
            EXPECT_NEAR (change, c.expectedDb, 0.05);
    }
}

TEST (Gate, RatioOneNeverCloses)
{
    auto gate = make ("gate");
    setParameter (*gate, "ratio", 1.0f);
    setParameter (*gate, "threshold", 0.0f);
    gate->prepareToPlay (48000.0, 512);

    const auto input = makeNoise (48000, 2, 0.001f);
    auto output = input;
    processortest::processInBlocks (*gate, output, 512);
    EXPECT_TRUE (sameSamples (input, output));
}

TEST (Gate, SidechainOpensTheGateForAQuietMainInput)
{
    auto gate = make ("gate");
    setParameter (*gate, "detector", 1.0f);
    gate->prepareToPlay (48000.0, 512);

    // Main at -70 dB would be silenced; the 0 dB sidechain keeps it open.
    const auto input = mainAndSidechain (0.0003f, 1.0f);
    auto output = input;
    processortest::processInBlocks (*gate, output, 512);

    // Past the first attack the gain is exactly 1.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ (std::memcmp (output.getReadPointer (ch, 4800), input.getReadPointer (ch, 4800), sizeof (float) * 43200), 0) << ch;

    auto closed = make ("gate");
    closed->prepareToPlay (48000.0, 512);
    auto mainOnly = mainAndSidechain (0.0003f, 1.0f);
    processortest::processInBlocks (*closed, mainOnly, 512);
    EXPECT_EQ (mainOnly.getMagnitude (0, 4800, 43200), 0.0f) << "measured on the main input it closes";
}

TEST (Limiter, NeverExceedsItsCeilingOnALoudBurst)
{
    struct Case
    {
        float ceiling, gain;
    };

    const Case cases[] = { { -0.3f, 0.0f }, { -3.0f, 0.0f }, { -12.0f, 0.0f }, { -0.3f, 24.0f }, { -6.0f, 12.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("ceiling ") + juce::String (c.ceiling) + " gain " + juce::String (c.gain));
        auto limiter = make ("limiter");
        setParameter (*limiter, "ceiling", c.ceiling);
        setParameter (*limiter, "gain", c.gain);
        limiter->prepareToPlay (48000.0, 512);

        // Quiet, then a +12 dB burst (an amplitude of about 4), then quiet again.
        auto audio = processortest::makeSine (440.0, 48000.0, 72000, 0.03f);
        for (int ch = 0; ch < 2; ++ch)
            audio.applyGain (ch, 24000, 24000, 4.0f / 0.03f);
        processortest::processInBlocks (*limiter, audio, 512);

        const auto ceilingGain = juce::Decibels::decibelsToGain (get (*limiter, "ceiling"));
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_LE (audio.getMagnitude (ch, 0, 72000), ceilingGain);
            EXPECT_GT (peakOf (audio, ch, 24000, 24000), ceilingGain * 0.89f) << "the burst reaches the ceiling";
        }
    }
}

TEST (Limiter, DefaultsDriveJucesLimiterAtTheCeiling)
{
    auto limiter = make ("limiter");
    EXPECT_FLOAT_EQ (get (*limiter, "gain"), 0.0f);
    limiter->prepareToPlay (48000.0, 512);

    juce::dsp::Limiter<float> reference;
    reference.setThreshold (get (*limiter, "ceiling"));
    reference.setRelease (get (*limiter, "release"));
    reference.prepare ({ 48000.0, 512, 2 });

    const auto input = makeNoise (48000, 2, 1.5f);
    auto output = input;
    processortest::processInBlocks (*limiter, output, 512);

    auto expected = input;
    juce::dsp::AudioBlock<float> block (expected);
    for (size_t start = 0; start < block.getNumSamples(); start += 512)
    {
        auto piece = block.getSubBlock (start, juce::jmin ((size_t) 512, block.getNumSamples() - start));
        reference.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
    expected.applyGain (juce::Decibels::decibelsToGain (get (*limiter, "ceiling")));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; ++i)
            ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i), 1e-6f) << ch << " " << i;
}
