/*
 * Checks the pitch shifter by four properties: its delay at zero shift, the frequency it moves a
 * sine to, a bit-exact bypass at zero mix, and the range of its phase. Parameters are set before
 * prepareToPlay, and mix stays at its default of 100 % unless a test lowers it, so the output is
 * the wet signal alone.
 */
#include "ProcessorTestSupport.h"

#include "effects/PitchShifter.h"

#include <cmath>

using namespace processortest;

namespace
{
std::unique_ptr<PitchProcessor> makePitch (double rate, float semitones, float cents = 0.0f, float windowMs = 50.0f)
{
    auto p = std::make_unique<PitchProcessor>();
    setParameter (*p, "semitones", semitones);
    setParameter (*p, "cents", cents);
    setParameter (*p, "window", windowMs);
    p->prepareToPlay (rate, 512);
    return p;
}
} // namespace

TEST (PitchProcessor, AtZeroSemitonesTheWetSignalIsTheInputDelayedByHalfAGrainPlusOne)
{
    struct Case { double rate; float windowMs; int delay; bool halfway; };
    // The delay is W / 2 + 1 samples: 2400 gives 1201, and the raised 64 gives 33. An odd W of
    // 2205 gives 1103.5, so interpolation splits the impulse into two halves at 1103 and 1104.
    const Case cases[] = {
        { 48000.0, 50.0f, 1201, false },  // W = 2400
        { 44100.0, 20.0f, 442, false },   // W = 882
        { 1000.0, 20.0f, 33, false },     // 20 samples, raised to 64
        { 44100.0, 50.0f, 1103, true },   // W = 2205: the impulse falls between two samples
    };

    for (const auto& c : cases)
    {
        auto pitch = makePitch (c.rate, 0.0f, 0.0f, c.windowMs);
        juce::AudioBuffer<float> audio (2, 4000);
        audio.clear();
        audio.setSample (0, 0, 1.0f);
        // Opposite signs make a swap or mix of the channels visible.
        audio.setSample (1, 0, -1.0f);
        processInBlocks (*pitch, audio, 512);

        // At zero shift the phase must not move at all, hence the exact comparison.
        EXPECT_EQ (pitch->getPhase(), 0.0);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float sign = ch == 0 ? 1.0f : -1.0f;
            if (c.halfway)
            {
                EXPECT_NEAR (audio.getSample (ch, c.delay), 0.5f * sign, 1.0e-6f) << c.rate;
                EXPECT_NEAR (audio.getSample (ch, c.delay + 1), 0.5f * sign, 1.0e-6f) << c.rate;
                EXPECT_NEAR (audio.getMagnitude (ch, 0, 4000), 0.5f, 1.0e-6f);
            }
            else
            {
                EXPECT_NEAR (audio.getSample (ch, c.delay), sign, 1.0e-6f) << c.rate << " Hz, " << c.windowMs << " ms";
                // Silence before and after the one sample rules out a second, quieter copy from
                // another grain.
                EXPECT_NEAR (audio.getMagnitude (ch, 0, c.delay), 0.0f, 1.0e-6f);
                EXPECT_NEAR (audio.getMagnitude (ch, c.delay + 1, 4000 - c.delay - 1), 0.0f, 1.0e-6f);
            }
        }
    }
}

TEST (PitchProcessor, OctaveUpAndDownMoveASineByAFactorOfTwo)
{
    struct Case { float semitones; float cents; double expectedHz; };
    // A semitone is a factor of 2^(1/12) and a cent a hundredth of that step, so 50 cents turn 440
    // Hz into about 452.9 Hz.
    const Case cases[] = {
        { 12.0f, 0.0f, 880.0 },
        { -12.0f, 0.0f, 220.0 },
        { 7.0f, 0.0f, 440.0 * std::pow (2.0, 7.0 / 12.0) },
        { 0.0f, 50.0f, 440.0 * std::pow (2.0, 0.5 / 12.0) },
    };

    for (const auto& c : cases)
    {
        auto pitch = makePitch (48000.0, c.semitones, c.cents);
        auto audio = makeSine (440.0, 48000.0, 3 * 48000, 0.5f);
        processInBlocks (*pitch, audio, 512);

        // The first second is skipped as settling time; the 0.2 % tolerance below is about 3.5
        // cents.
        const auto peaks = spectralPeaks (audio.getReadPointer (0, 48000), 2 * 48000, 48000.0);
        ASSERT_EQ (peaks.size(), 1u);
        EXPECT_NEAR (peaks[0] / c.expectedHz, 1.0, 0.002) << c.semitones << " st " << c.cents << " cents";
    }
}

TEST (PitchProcessor, MixZeroLeavesTheInputUntouched)
{
    // A real shift of 5 semitones is set, so any trace of the wet signal would change the bits
    // compared below.
    auto pitch = makePitch (48000.0, 5.0f);
    setParameter (*pitch, "mix", 0.0f);
    const auto input = makeSine (330.0, 48000.0, 10000, 0.7f);
    juce::AudioBuffer<float> audio (input);
    processInBlocks (*pitch, audio, 512);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (audio.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * 10000), 0);
}

TEST (PitchProcessor, PhaseStaysInRangeOverLongRunsInBothDirections)
{
    // Steps that do not divide 1 evenly, so the wrap hits every kind of rounding.
    for (const float semitones : { 12.0f, -12.0f, 1.0f, -1.0f })
    {
        for (const float cents : { 0.0f, 37.3f, -99.9f })
        {
            auto pitch = makePitch (44100.0, semitones, cents, 23.7f);
            juce::AudioBuffer<float> audio (2, 256);
            juce::MidiBuffer midi;
            // The start values are the opposite ends of the range, so the first block's phase
            // replaces them.
            double lowest = 1.0, highest = 0.0;

            for (int block = 0; block < 2000; ++block)
            {
                audio.clear();
                audio.setSample (0, 0, 0.5f);
                pitch->processBlock (audio, midi);
                lowest = std::min (lowest, pitch->getPhase());
                highest = std::max (highest, pitch->getPhase());

                ASSERT_TRUE (std::isfinite (audio.getSample (0, 255)));
            }

            EXPECT_GE (lowest, 0.0) << semitones << " " << cents;
            // The upper end is excluded. Adding 1 to a tiny negative phase such as −1e-20 rounds
            // to exactly 1.0 in double, and the strict comparison catches that.
            EXPECT_LT (highest, 1.0) << semitones << " " << cents;
        }
    }
}
