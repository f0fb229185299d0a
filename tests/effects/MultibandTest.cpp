/*
 * Checks the multiband compressor from the outside, by the level and spectrum of what it puts out.
 * The tests build a prepared processor, change further parameters before the first block, and run
 * an impulse or a tone through it in 512-sample blocks. Processing overwrites the buffer, so an
 * input level has to be taken beforehand; output levels of tones come from the later part of the
 * signal, after the detector has settled.
 */
#include "ProcessorTestSupport.h"

#include "effects/Multiband.h"

#include <cmath>

using namespace processortest;

namespace
{
constexpr double rate = 48000.0;

// One ratio goes to all three bands: 1 takes compression out of the picture, the default 3 leaves
// it active above the threshold.
std::unique_ptr<MultibandProcessor> makeMultiband (float low, float high, float ratio = 3.0f)
{
    auto p = std::make_unique<MultibandProcessor>();
    setParameter (*p, "xlow", low);
    setParameter (*p, "xhigh", high);
    for (auto band : { "low", "mid", "high" })
        setParameter (*p, juce::String ("ratio_") + band, ratio);
    p->prepareToPlay (rate, 512);
    return p;
}

double levelDb (const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    return 20.0 * std::log10 (rms (b.getReadPointer (channel, start), length));
}
} // namespace

TEST (MultibandProcessor, UnityRatiosAndGainsSumTheBandsBackFlat)
{
    struct Case { float low, high; };
    // 1000/1000 runs as 1000/1500, so the sum must stay flat with a raised high crossover too;
    // 40/12000 puts both splits at the ends of their ranges.
    const Case cases[] = { { 200.0f, 3000.0f }, { 1000.0f, 1000.0f }, { 40.0f, 12000.0f }, { 120.0f, 1100.0f } };

    constexpr int order = 15;
    constexpr int size = 1 << order;

    for (const auto& c : cases)
    {
        auto multiband = makeMultiband (c.low, c.high, 1.0f);
        juce::AudioBuffer<float> audio (2, size);
        audio.clear();
        // A unit impulse has magnitude 1 in every bin, so the output spectrum is the frequency
        // response itself and flat means 0 dB, with no reference to divide by.
        audio.setSample (0, 0, 1.0f);
        audio.setSample (1, 0, 1.0f);
        processInBlocks (*multiband, audio, 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The transform works in place and needs twice the FFT size as scratch space.
            std::vector<float> data (2 * size, 0.0f);
            std::copy (audio.getReadPointer (ch), audio.getReadPointer (ch) + size, data.begin());
            juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

            double worst = 0.0;
            // Bins are rate / size = 1.46 Hz apart, so 20 Hz to 20 kHz is bins 13 to 13653.
            for (int bin = (int) (20.0 * size / rate); bin <= (int) (20000.0 * size / rate); ++bin)
                worst = std::max (worst, std::abs (20.0 * std::log10 ((double) data[(size_t) bin])));

            EXPECT_LT (worst, 0.1) << c.low << "/" << c.high << " Hz, channel " << ch;
        }
    }
}

TEST (MultibandProcessor, EachBandCompressesStaticallyByItsRatio)
{
    // Each tone sits far from both crossovers, so the other two bands add
    // less than −90 dB to what is measured.
    struct Case { const char* band; float low, high; double toneHz; float threshold; float ratio; double expectedDb; };
    // A peak x dB over the threshold comes out x / ratio dB over it, a change of x * (1 / ratio -
    // 1). At −30 dB and 6:1, 30 dB over becomes 5, so −25 dB.
    const Case cases[] = {
        { "low", 1000.0f, 12000.0f, 60.0, -20.0f, 3.0f, 20.0 * (1.0 / 3.0 - 1.0) },
        { "mid", 40.0f, 12000.0f, 700.0, -20.0f, 3.0f, 20.0 * (1.0 / 3.0 - 1.0) },
        { "high", 40.0f, 1000.0f, 15000.0, -20.0f, 3.0f, 20.0 * (1.0 / 3.0 - 1.0) },
        { "mid", 40.0f, 12000.0f, 700.0, -10.0f, 3.0f, 10.0 * (1.0 / 3.0 - 1.0) },
        { "mid", 40.0f, 12000.0f, 700.0, -20.0f, 1.0f, 0.0 },
        { "mid", 40.0f, 12000.0f, 700.0, -30.0f, 6.0f, 30.0 * (1.0 / 6.0 - 1.0) },
    };

    for (const auto& c : cases)
    {
        // Every band starts at 1:1 and only the tested one gets a ratio, so a neighbour cannot
        // contribute gain reduction.
        auto multiband = makeMultiband (c.low, c.high, 1.0f);
        setParameter (*multiband, juce::String ("thr_") + c.band, c.threshold);
        setParameter (*multiband, juce::String ("ratio_") + c.band, c.ratio);
        setParameter (*multiband, "release", 2000.0f); // a peak-hold detector, no ripple on the sine

        // A full-scale tone: its peak sits at 0 dB, that is −threshold dB over it.
        auto audio = makeSine (c.toneHz, rate, 2 * (int) rate, 1.0f);
        const double inputDb = levelDb (audio, 0, 0, (int) rate);
        processInBlocks (*multiband, audio, 512);

        EXPECT_NEAR (levelDb (audio, 0, (int) rate, (int) rate) - inputDb, c.expectedDb, 0.3)
            << c.band << " at " << c.toneHz << " Hz, ratio " << c.ratio;
    }
}

TEST (MultibandProcessor, BandGainAppliesBelowTheThresholdToo)
{
    auto multiband = makeMultiband (40.0f, 12000.0f);
    setParameter (*multiband, "gain_mid", -12.0f);

    // −40 dBFS, far below the −20 dB threshold.
    auto audio = makeSine (700.0, rate, (int) rate, 0.01f);
    const double inputDb = levelDb (audio, 1, 0, (int) rate / 2);
    processInBlocks (*multiband, audio, 512);

    EXPECT_NEAR (levelDb (audio, 1, (int) rate / 2, (int) rate / 2) - inputDb, -12.0, 0.1);
}

TEST (MultibandProcessor, HighCrossoverIsKeptAtLeastHalfAnOctaveAboveTheLowOne)
{
    // The floor is 1.5 times the low crossover: 800 gives 1200, which replaces 1100, while 200
    // gives 300 and leaves 3000 alone.
    EXPECT_EQ (MultibandProcessor::effectiveHighCrossover (1000.0f, 1000.0f), 1500.0f);
    EXPECT_EQ (MultibandProcessor::effectiveHighCrossover (200.0f, 3000.0f), 3000.0f);
    EXPECT_EQ (MultibandProcessor::effectiveHighCrossover (800.0f, 1100.0f), 1200.0f);

    // Measured: with a quieter high band, 1000/1000 sounds exactly like 1000/1500.
    auto run = [] (float high)
    {
        auto multiband = makeMultiband (1000.0f, high, 1.0f);
        // With equal gains the bands would sum flat and the crossover position could not be heard;
        // the −12 dB makes the level at 1700 Hz depend on it.
        setParameter (*multiband, "gain_high", -12.0f);
        auto audio = makeSine (1700.0, rate, 24000, 0.5f);
        processInBlocks (*multiband, audio, 512);
        return audio;
    };

    const auto asked = run (1000.0f);
    const auto clamped = run (1500.0f);
    const auto other = run (2500.0f);

    for (int i = 0; i < 24000; ++i)
        ASSERT_NEAR (asked.getSample (0, i), clamped.getSample (0, i), 1.0e-5f) << i;

    // Shows that the comparison above can fail: a crossover really moved to 2500 Hz changes the
    // level by over 1 dB.
    EXPECT_GT (std::abs (levelDb (other, 0, 12000, 12000) - levelDb (asked, 0, 12000, 12000)), 1.0);
}
