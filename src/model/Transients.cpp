/*
 * Finds attacks in a stretch of audio by measuring its level in overlapping windows and picking
 * the peaks in how fast that level rises. The search range is turned into samples, the samples
 * into levels in dB, and the chosen peaks back into times on the timeline, returned in ascending
 * order.
 */
#include "model/Transients.h"

#include <algorithm>
#include <cmath>

namespace
{
// Stands in for the level of pure silence, whose logarithm is not finite, so that rises can still
// be computed.
constexpr double silenceDb = -90.0;
constexpr double quietestAttackDb = -50.0;
constexpr double edgeMargin = 0.005;
constexpr int windowHops = 4;
constexpr int lookBack = 4;
} // namespace

std::vector<double> findTransients (const juce::AudioBuffer<float>& audio, double sampleRate,
                                    const TransientSearch& search)
{
    const auto channels = audio.getNumChannels();
    const auto total = (juce::int64) audio.getNumSamples();

    if (sampleRate <= 0.0 || channels <= 0 || ! (search.rate > 0.0))
        return {};

    // A source position in samples, truncated and kept within low ... total
    // (NaN and infinities included).
    const auto toSample = [total, sampleRate] (double seconds, juce::int64 low)
    {
        const auto s = std::trunc (seconds * sampleRate);

        // The negated test sends NaN to low, and the upper bound is checked before the cast
        // because converting a double too large for the integer is undefined.
        if (! (s > (double) low))
            return low;

        return s >= (double) total ? total : (juce::int64) s;
    };

    const auto first = toSample (search.offset, 0);
    // The length is in timeline seconds: 2 seconds at rate 1.5 cover 3 seconds of source.
    const auto last = toSample (search.length * search.rate + search.offset, first);

    // At 48 kHz a hop is 240 samples and a window 960. The minimum of 1 keeps the division below
    // valid at very low rates.
    const auto hop = (juce::int64) std::max (1.0, std::trunc (sampleRate * 0.005));
    const auto window = windowHops * hop;

    if (last - first < window)
        return {};

    const auto numLevels = (size_t) ((last - first - window) / hop + 1);

    if (numLevels < 2)
        return {};

    // Squares summed per hop; each window adds up the last four of them, so
    // every sample is read once although the windows overlap.
    std::vector<float> levels (numLevels);
    double recentHops[windowHops] = {};
    const auto windowValues = (double) window * channels;

    // Runs three hops more than there are levels, to fill the first window. One second at 48 kHz
    // gives 197 levels from 200 hops, exactly 48000 samples.
    for (size_t k = 0; k + 1 < numLevels + (size_t) windowHops; ++k)
    {
        const auto from = (int) (first + (juce::int64) k * hop);
        double sum = 0.0;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* data = audio.getReadPointer (ch, from);

            for (juce::int64 i = 0; i < hop; ++i)
                sum += (double) data[i] * data[i];
        }

        // Overwrites the oldest of the four sums; their order does not matter to the total.
        recentHops[k % (size_t) windowHops] = sum;

        if (k + 1 < (size_t) windowHops)
            continue;

        double windowSum = 0.0;

        for (auto h : recentHops)
            windowSum += h;

        const auto rms = std::sqrt (std::max (0.0, windowSum) / windowValues);
        levels[k + 1 - (size_t) windowHops] = (float) (rms > 0.0 ? std::max (silenceDb, 20.0 * std::log10 (rms)) : silenceDb);
    }

    // Measures against the quietest of up to four earlier levels, so an attack spread over several
    // hops counts in full: after -40 and -38, a level of -30 is a rise of 10.
    const auto rise = [&levels, numLevels] (size_t k) -> double
    {
        if (k == 0 || k >= numLevels)
            return 0.0;

        auto lowest = (double) levels[k - 1];

        for (size_t j = 2; j <= lookBack && j <= k; ++j)
            lowest = std::min (lowest, (double) levels[k - j]);

        return levels[k] - lowest;
    };

    // Sensitivity 0 asks for a rise of 6 dB, 0.5 for 3.6 and 1 for 1.2.
    const auto threshold = 6.0 - 4.8 * (double) juce::jlimit (0.0f, 1.0f, search.sensitivity);
    std::vector<double> onsets;
    auto lastOnset = -1.0e9;

    for (size_t k = 1; k < numLevels; ++k)
    {
        const auto r = rise (k);

        if (r < threshold || levels[k] < quietestAttackDb || r < rise (k - 1) || r < rise (k + 1))
            continue;

        // Undoes the mapping used for the range: with offset 1, rate 2 and start 10, source second
        // 3 falls at 11.
        const auto t = ((double) (first + (juce::int64) k * hop) / sampleRate - search.offset) / search.rate
                       + search.start;

        if (t - lastOnset < search.minGap)
            continue;

        // An attack at the very edge is not a place to cut, but it still
        // holds off the next one by the minimum gap.
        lastOnset = t;

        if (t > search.start + edgeMargin && t < search.start + search.length - edgeMargin)
            onsets.push_back (t);
    }

    return onsets;
}
