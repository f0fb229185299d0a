/*
 * Checks the offline rate and pitch functions by output length, by the frequency and level of
 * processed sines, by their progress reports and by what they refuse. Inputs come from makeSine(),
 * and measureFrequency() and middleRms() read the results away from the buffer ends.
 * applyRateAndPitch() is tested as a whole, and resampleBuffer() and timeStretch() also on their
 * own, which tells a fault in one stage from a fault in how they are combined. A refused or
 * stopped call hands back a buffer with neither channels nor samples and puts its reason in the
 * error string.
 */
#include "TestSupport.h"

#include "engine/RatePitch.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double testRate = 48000.0;

// Left: a sine of the given frequency; right: the same at half the level, so a
// mix-up of the channels shows as a wrong level.
juce::AudioBuffer<float> makeSine (int numSamples, double frequency, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float level = ch == 0 ? 0.5f : 0.25f;

        for (int k = 0; k < numSamples; ++k)
            buffer.setSample (ch, k, level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * k / testRate));
    }

    return buffer;
}

// Frequency from the upward zero crossings (interpolated between samples) in
// the middle of the buffer, away from the ends where the stretch fades.
double measureFrequency (const juce::AudioBuffer<float>& buffer, int channel)
{
    const int n = buffer.getNumSamples();
    const float* x = buffer.getReadPointer (channel);
    const int margin = n / 8;
    double first = -1.0, last = -1.0;
    int crossings = 0;

    // Ends one sample early because the body reads x[k + 1].
    for (int k = margin; k < n - margin - 1; ++k)
    {
        // Strict on one side only, so a sample of exactly zero is counted once. It also keeps the
        // divisor below from being zero.
        if (x[k] < 0.0f && x[k + 1] >= 0.0f)
        {
            // Where the straight line between the two samples meets zero: -0.1 followed by 0.3
            // gives -0.1 / -0.4 = 0.25, so the crossing lies at k + 0.25.
            const double t = k + (double) x[k] / (double) (x[k] - x[k + 1]);

            if (crossings == 0)
                first = t;

            last = t;
            ++crossings;
        }
    }

    // Too few crossings to measure. The 0 returned matches no expected frequency, and a single
    // crossing would otherwise divide by zero.
    if (crossings < 3)
        return 0.0;

    // N crossings enclose N - 1 periods: 5 crossings spread over 400 samples give 4 / 400 * 48000
    // = 480 Hz.
    return (crossings - 1) / (last - first) * testRate;
}

// Leaves out an eighth at each end, as measureFrequency() does: of 8000 samples it takes the 6000
// from sample 1000 on.
double middleRms (const juce::AudioBuffer<float>& buffer, int channel)
{
    const int n = buffer.getNumSamples();
    const int margin = n / 8;
    return buffer.getRMSLevel (channel, margin, n - 2 * margin);
}

bool isEmpty (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getNumChannels() == 0 && buffer.getNumSamples() == 0;
}

const double infinite = std::numeric_limits<double>::infinity();
const double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

// Lengths round to the nearest sample: 10000 / 1.5 = 6666.7 becomes 6667 and 10000 / 0.75 =
// 13333.3 becomes 13333. Rates 0.01 and -1 both count as 0.05, hence 200000, while 50 and infinity
// count as 20, hence 500. Semitones never change the length, with or without keep.
TEST (RatePitch, OutputLengthsFollowRateAndClamps)
{
    struct Case
    {
        double rate, semitones;
        bool keep;
        int expected;
    };

    // n = 10000 at 48 kHz; the result always lasts n / rate (rate clamped to 0.05 ... 20).
    const Case cases[] = {
        { 1.0, 0.0, true, 10000 },    { 1.0, 0.0, false, 10000 },  { 2.0, 0.0, true, 5000 },
        { 2.0, 0.0, false, 5000 },    { 1.0, 12.0, true, 10000 },  { 1.0, -12.0, false, 10000 },
        { 0.01, 0.0, true, 200000 },  { -1.0, 0.0, false, 200000 }, { 50.0, 0.0, true, 500 },
        { infinite, 0.0, false, 500 },     { 1.5, 0.0, true, 6667 },    { 0.75, 0.0, false, 13333 },
        { 1.25, 3.0, true, 8000 },    { 0.8, -5.0, false, 12500 }, { 1.0, 100.0, true, 10000 },
        { 1.0000005, 0.0, true, 10000 },
    };

    const auto input = makeSine (10000, 440.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", semitones " + std::to_string (c.semitones)
                      + (c.keep ? ", keep" : ", vari"));
        juce::String error;
        const auto out = applyRateAndPitch (input, testRate, c.rate, c.semitones, c.keep, {}, error);
        EXPECT_EQ (out.getNumChannels(), 2);
        EXPECT_EQ (out.getNumSamples(), c.expected);
        EXPECT_TRUE (error.isEmpty()) << error;
    }
}

TEST (RatePitch, DirectLengths)
{
    // 1 / 3 would round to no sample at all; an input that is not empty still yields one.
    EXPECT_EQ (resampleBuffer (makeSine (1, 440.0), 3.0).getNumSamples(), 1);
    EXPECT_EQ (resampleBuffer (makeSine (1000, 440.0), 2.5).getNumSamples(), 400);
    EXPECT_EQ (resampleBuffer (makeSine (1000, 440.0), 0.5).getNumSamples(), 2000);

    // The factor works the other way round from the resampling ratio: it multiplies the length,
    // 48000 * 1.5 = 72000.
    const auto stretched = timeStretch (makeSine (48000, 440.0, 3), testRate, 1.5);
    EXPECT_EQ (stretched.getNumChannels(), 3);
    EXPECT_EQ (stretched.getNumSamples(), 72000);

    // Both ends of the factor range a rate and a pitch shift can ask for.
    EXPECT_EQ (timeStretch (makeSine (4000, 440.0), testRate, 320.0).getNumSamples(), 1280000);
    // 320 is 20, from the lowest rate of 0.05, times 16, from a shift of 48 semitones or four
    // octaves. Here 40000 / 320 leaves 125 samples.
    EXPECT_EQ (timeStretch (makeSine (40000, 440.0), testRate, 1.0 / 320.0).getNumSamples(), 125);
}

// Compared bit for bit, so at rate 1 without a shift the samples may pass through neither
// interpolation nor windowing.
TEST (RatePitch, UnityRateAndPitchIsAnExactCopy)
{
    const auto input = makeSine (5000, 440.0);

    for (const bool keep : { true, false })
    {
        const auto out = applyRateAndPitch (input, testRate, 1.0, 0.0, keep);
        ASSERT_EQ (out.getNumSamples(), input.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < input.getNumSamples(); ++k)
                ASSERT_EQ (out.getSample (ch, k), input.getSample (ch, k)) << "channel " << ch << " sample " << k;
    }
}

TEST (RatePitch, SineFrequencyAfterProcessing)
{
    struct Case
    {
        const char* name;
        std::function<juce::AudioBuffer<float> (const juce::AudioBuffer<float>&)> process;
        double expectedFrequency;
        bool stretched; // the level is kept only where overlap-add normalises it
        // Only the clamping case sets its own input. From 440 Hz it would end at 27.5 Hz, with too
        // few periods in the measured part for so tight a tolerance; from 4400 Hz it ends at 275
        // Hz.
        double inputFrequency = 440.0;
    };

    const double f = 440.0;
    // Resampling moves the pitch by its ratio and stretching leaves it alone. With keep, only the
    // semitones count, as 2^(semitones / 12); without it, the rate multiplies in as well: 440 *
    // 1.25 * 1.189 is about 654 Hz. The stretch told 44.1 kHz still gives 440 Hz when measured at
    // 48 kHz, since its input was made at that rate.
    const Case cases[] = {
        { "resample 1.5", [] (auto& in) { return resampleBuffer (in, 1.5); }, f * 1.5, false },
        { "resample 0.5", [] (auto& in) { return resampleBuffer (in, 0.5); }, f * 0.5, false },
        { "stretch 1.25", [] (auto& in) { return timeStretch (in, testRate, 1.25); }, f, true },
        { "stretch 0.7", [] (auto& in) { return timeStretch (in, testRate, 0.7); }, f, true },
        { "stretch 2 at 44.1 kHz", [] (auto& in) { return timeStretch (in, 44100.0, 2.0); }, f, true },
        { "+12 keep", [] (auto& in) { return applyRateAndPitch (in, testRate, 1.0, 12.0, true); }, f * 2.0, true },
        { "rate 2 keep", [] (auto& in) { return applyRateAndPitch (in, testRate, 2.0, 0.0, true); }, f, true },
        { "rate 2 vari", [] (auto& in) { return applyRateAndPitch (in, testRate, 2.0, 0.0, false); }, f * 2.0, false },
        { "rate 0.8 -5 keep", [] (auto& in) { return applyRateAndPitch (in, testRate, 0.8, -5.0, true); },
          f * std::pow (2.0, -5.0 / 12.0), true },
        { "rate 1.25 +3 vari", [] (auto& in) { return applyRateAndPitch (in, testRate, 1.25, 3.0, false); },
          f * 1.25 * std::pow (2.0, 3.0 / 12.0), true },
        // Unclamped, -100 semitones would give 13.6 Hz.
        { "-100 clamps to -48", [] (auto& in) { return applyRateAndPitch (in, testRate, 1.0, -100.0, true); },
          4400.0 / 16.0, true, 4400.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = c.process (makeSine (24000, c.inputFrequency));
        ASSERT_EQ (out.getNumChannels(), 2);

        // The tolerance is 0.02 percent, about 0.09 Hz at 440 Hz.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (measureFrequency (out, ch), c.expectedFrequency, c.expectedFrequency * 0.0002) << "channel " << ch;

        const double leftRms = middleRms (out, 0);
        EXPECT_NEAR (middleRms (out, 1), leftRms * 0.5, leftRms * 0.01);

        if (c.stretched)
        {
            // The RMS of a sine is its peak over the square root of two, so a peak of 0.5 gives
            // about 0.354.
            EXPECT_NEAR (leftRms, 0.5 / std::sqrt (2.0), 0.5 / std::sqrt (2.0) * 0.02);
        }
    }
}

TEST (RatePitch, ProgressCanStopTheStretch)
{
    const auto input = makeSine (100000, 440.0);

    // 150000 output samples, reported every 64 frames of half a window each:
    // the window is the power of two at or above 46 ms (4096 at 88.2 kHz too).
    struct Case
    {
        double sampleRate;
        int frames;
    };

    // At 48 kHz, 46 ms are 2208 samples, so the window is 4096 and half of it 2048; 150000 / 2048
    // = 73.2 makes 74 frames. At 44.1 kHz, 2029 samples fit a window of 2048, which gives 147
    // frames, and 96 kHz needs 8192, which gives 37.
    for (const auto& c : { Case { 44100.0, 147 }, Case { 48000.0, 74 }, Case { 88200.0, 74 }, Case { 96000.0, 37 } })
    {
        SCOPED_TRACE (c.sampleRate);
        std::vector<double> reported;
        const auto full = timeStretch (input, c.sampleRate, 1.5, [&] (double p) { reported.push_back (p); return true; });
        EXPECT_EQ (full.getNumSamples(), 150000);

        std::vector<double> expected;

        // 147 frames report at 0, 64 and 128, 74 frames at 0 and 64, and 37 frames only at 0. A
        // finished stretch therefore never reports 1.0.
        for (int i = 0; i < c.frames; i += 64)
            expected.push_back ((double) i / c.frames);

        EXPECT_EQ (reported, expected);
    }

    int calls = 0;
    juce::String error;
    // Returns true on the first call and false on the second, which with 74 frames is the last
    // report, at frame 64. The work done by then must still be thrown away, and the callback not
    // called again.
    const auto stoppedLate = timeStretch (input, testRate, 1.5, [&] (double) { return ++calls < 2; }, error);
    EXPECT_TRUE (isEmpty (stoppedLate));
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (error.isEmpty());

    calls = 0;
    const auto stoppedAtOnce = timeStretch (input, testRate, 1.5, [&] (double) { ++calls; return false; });
    EXPECT_TRUE (isEmpty (stoppedAtOnce));
    EXPECT_EQ (calls, 1);

    // The whole processing hands the callback on to its stretch.
    error.clear();
    // The shift of 7 semitones makes a stretch necessary; at rate 1 without a shift there would be
    // none to stop.
    const auto stoppedProcessing = applyRateAndPitch (input, testRate, 1.0, 7.0, true, [] (double) { return false; }, error);
    EXPECT_TRUE (isEmpty (stoppedProcessing));
    EXPECT_FALSE (error.isEmpty());
}

TEST (RatePitch, RefusesWhatCannotBeBuilt)
{
    const auto shortInput = makeSine (3000, 440.0);

    const auto expectRefused = [] (const juce::AudioBuffer<float>& out, const juce::String& error)
    {
        EXPECT_TRUE (isEmpty (out));
        // The full stop also proves that there is a message, as an empty string does not end with
        // one.
        EXPECT_TRUE (error.endsWith (".")) << error;
    };

    // Called directly, resampleBuffer() refuses a ratio of -1 or infinity, whereas
    // applyRateAndPitch() clamps such rates into its range.
    for (const double ratio : { 0.0, -1.0, notANumber, infinite })
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        juce::String error;
        expectRefused (resampleBuffer (shortInput, ratio, error), error);
    }

    for (const double factor : { 0.0, -2.0, notANumber, infinite })
    {
        SCOPED_TRACE ("factor " + std::to_string (factor));
        juce::String error;
        expectRefused (timeStretch (shortInput, testRate, factor, {}, error), error);
    }

    // Sample rates whose windows would be empty or absurdly large.
    for (const double sampleRate : { 0.0, -48000.0, 10.0, notANumber, 1.0e9 })
    {
        SCOPED_TRACE ("sample rate " + std::to_string (sampleRate));
        juce::String error;
        expectRefused (timeStretch (shortInput, sampleRate, 1.5, {}, error), error);
        // Rate 2 with keep needs the stretch, so the bad sample rate matters here too.
        expectRefused (applyRateAndPitch (shortInput, sampleRate, 2.0, 0.0, true, {}, error), error);
    }

    // Without a stretch the sample rate plays no part.
    EXPECT_EQ (applyRateAndPitch (shortInput, 0.0, 2.0, 0.0, false).getNumSamples(), 1500);

    // NaN has no nearest value in the range, so unlike infinity it is refused rather than clamped.
    for (const auto& [rate, semitones] : { std::pair { notANumber, 0.0 }, std::pair { 1.0, notANumber } })
    {
        juce::String error;
        expectRefused (applyRateAndPitch (shortInput, testRate, rate, semitones, true, {}, error), error);
    }
}

TEST (RatePitch, RefusesResultsBeyondTheSourceLimit)
{
    // Two less than 2^31, so one below the largest int.
    const juce::String limit ("2147483646");
    // Both calls below ask for 3,000,000,000 samples: 300000 / 0.0001 and 300000 * 10000.
    const auto input = makeSine (300000, 440.0, 1);

    juce::String error;
    EXPECT_TRUE (isEmpty (resampleBuffer (input, 0.0001, error)));
    EXPECT_TRUE (error.contains (limit)) << error;

    error.clear();
    EXPECT_TRUE (isEmpty (timeStretch (input, testRate, 10000.0, {}, error)));
    EXPECT_TRUE (error.contains (limit)) << error;

    // A deep downward shift at the lowest rate resamples to 320 times the
    // length before the stretch shortens it again; with 7 million samples that
    // intermediate alone would pass the limit. The refusal comes before any
    // buffer of that size is made, and holds with the semitones clamped.
    juce::AudioBuffer<float> longInput (1, 7000000);
    // A new JUCE buffer is not initialised. Silence will do, as only the length matters here.
    longInput.clear();

    // The rate of 0.01 is clamped to 0.05, so the final result would be 7 million * 20 = 140
    // million samples and would fit. The intermediate, 7 million * 320 = 2.24 billion, does not,
    // and it alone causes the refusal.
    for (const double semitones : { -48.0, -1000.0 })
    {
        error.clear();
        EXPECT_TRUE (isEmpty (applyRateAndPitch (longInput, testRate, 0.01, semitones, false, {}, error)));
        EXPECT_TRUE (error.contains (limit)) << error;
    }
}
