/*
 * Measures loudness from a stream of samples. process filters each sample and sums its energy into
 * 100 ms blocks; finishBlock puts each full block into a ring, derives the momentary and
 * short-term values from it, and files each 400 ms window in a histogram that getIntegrated gates
 * on demand. Coefficients and block length depend on the sample rate, so prepare sets both and
 * discards earlier measurements.
 */
#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
// A mean square of 1.0 gives -0.691 LUFS; the floor keeps zero out of the logarithm.
double toLufs (double meanSquare) noexcept
{
    return meanSquare > 1.0e-20 ? 10.0 * std::log10 (meanSquare) - 0.691 : LoudnessMeter::silence;
}

inline double runBiquad (LoudnessMeter::FilterState& s, double x, double b0, double b1, double b2, double a1,
                         double a2) noexcept
{
    const double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}
} // namespace

void LoudnessMeter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;

    // High shelf around 1681.974 Hz with +3.9998 dB, derived for this rate
    // rather than taken from the 48 kHz table of the recommendation.
    {
        const double k = std::tan (5284.078578647628 / sampleRate);
        const double vh = std::pow (10.0, 0.19999219269866736);
        const double vb = std::pow (vh, 0.4996667741545416);
        const double q = 0.7071752369554196;
        const double a0 = 1.0 + k / q + k * k;
        shelfB0 = (vh + vb * k / q + k * k) / a0;
        shelfB1 = 2.0 * (k * k - vh) / a0;
        shelfB2 = (vh - vb * k / q + k * k) / a0;
        shelfA1 = 2.0 * (k * k - 1.0) / a0;
        shelfA2 = (1.0 - k / q + k * k) / a0;
    }

    // High-pass around 38.135 Hz.
    {
        const double k = std::tan (119.8061151453059 / sampleRate);
        const double q = 0.5003270373238773;
        const double a0 = 1.0 + k / q + k * k;
        // The three sum to zero, so a constant offset adds no loudness once the filter has
        // settled.
        highPassB0 = 1.0;
        highPassB1 = -2.0;
        highPassB2 = 1.0;
        highPassA1 = 2.0 * (k * k - 1.0) / a0;
        highPassA2 = (1.0 - k / q + k * k) / a0;
    }

    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
    reset();
}

void LoudnessMeter::reset() noexcept
{
    left = {};
    right = {};
    blockEnergies.fill (0.0);
    filledBlocks = 0;
    writeIndex = 0;
    blockSum = 0.0;
    blockCount = 0;
    histogramCounts.fill (0);
    histogramSums.fill (0.0);
    momentary = silence;
    shortTerm = silence;
}

void LoudnessMeter::process (const float* leftSamples, const float* rightSamples, int numSamples) noexcept
{
    if (leftSamples == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        auto weigh = [this] (ChannelState& ch, double x) noexcept
        {
            const double s = runBiquad (ch.shelf, x, shelfB0, shelfB1, shelfB2, shelfA1, shelfA2);
            return runBiquad (ch.highPass, s, highPassB0, highPassB1, highPassB2, highPassA1, highPassA2);
        };

        const double l = weigh (left, (double) leftSamples[i]);
        // A lone channel counts for both sides, which doubles its energy and reads about 3 dB
        // higher.
        const double r = rightSamples != nullptr ? weigh (right, (double) rightSamples[i]) : l;

        blockSum += l * l + r * r;

        if (++blockCount >= blockLength)
            finishBlock();
    }
}

void LoudnessMeter::finishBlock() noexcept
{
    blockEnergies[(size_t) writeIndex] = blockSum / blockLength;
    blockSum = 0.0;
    blockCount = 0;
    writeIndex = (writeIndex + 1) % ringSize;
    filledBlocks = std::min (filledBlocks + 1, ringSize);

    if (filledBlocks < 4)
        return;

    // Four blocks make one 400 ms window, so neighbouring windows share three blocks.
    const double power = meanOfNewest (4);
    momentary = toLufs (power);

    if (momentary > -70.0)
    {
        // A momentary -22.95 gives 47.05 / 0.1 = 470.5 and lands in bin 470; values above the
        // range go into the last bin. Exact powers are summed beside the counts, so bin width
        // coarsens only the gate.
        const auto bin = std::clamp ((int) std::floor ((momentary + 70.0) / 0.1), 0, histogramBins - 1);
        ++histogramCounts[(size_t) bin];
        histogramSums[(size_t) bin] += power;
    }

    // Until 3 s have been measured, this averages the shorter stretch the ring holds.
    shortTerm = toLufs (meanOfNewest (filledBlocks));
}

double LoudnessMeter::meanOfNewest (int count) const noexcept
{
    double sum = 0.0;

    // Walks back from the slot last written; adding ringSize avoids a negative index: writeIndex 2
    // with k = 3 reads slot 29.
    for (int k = 1; k <= count; ++k)
        sum += blockEnergies[(size_t) ((writeIndex - k + ringSize) % ringSize)];

    return sum / count;
}

double LoudnessMeter::getIntegrated() const noexcept
{
    std::uint64_t total = 0;
    double energy = 0.0;

    for (int k = 0; k < histogramBins; ++k)
    {
        total += histogramCounts[(size_t) k];
        energy += histogramSums[(size_t) k];
    }

    if (total == 0)
        return silence;

    // Windows at or below -70 never entered the histogram, so this mean has passed the absolute
    // gate.
    const double ungated = toLufs (energy / (double) total);

    if (ungated <= silence)
        return silence;

    // Relative gate 10 LU below, at the resolution of the bins: the bin that
    // holds the threshold counts whole.
    const int gate = std::clamp ((int) std::floor ((ungated - 10.0 + 70.0) / 0.1), 0, histogramBins - 1);

    std::uint64_t gatedCount = 0;
    double gatedEnergy = 0.0;

    // With -20.05 ungated, the threshold is -30.05 and the second mean starts at bin 399.
    for (int k = gate; k < histogramBins; ++k)
    {
        gatedCount += histogramCounts[(size_t) k];
        gatedEnergy += histogramSums[(size_t) k];
    }

    return gatedCount > 0 ? toLufs (gatedEnergy / (double) gatedCount) : silence;
}
