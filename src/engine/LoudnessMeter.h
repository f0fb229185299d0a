#pragma once

#include <array>
#include <cstdint>

// K-weighted loudness after ITU-R BS.1770-4: momentary (400 ms), short-term
// (3 s) and gated integrated loudness in LUFS. Used on the audio thread for
// the master meter and by the offline render for normalisation; after
// `prepare` it never allocates. Gating blocks of 400 ms start every 100 ms.
struct LoudnessMeter
{
    static constexpr int ringSize = 30;          // 100 ms blocks: 3 s
    static constexpr int histogramBins = 760;    // 0.1 LU from -70 to +6 LUFS
    static constexpr double silence = -100.0;    // nothing measured

    // A biquad's history in direct form I.
    struct FilterState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    // The two K-weighting stages of one channel.
    struct ChannelState
    {
        FilterState shelf, highPass;
    };

    double sampleRate = 48000.0;

    double shelfB0 = 1.0, shelfB1 = 0.0, shelfB2 = 0.0, shelfA1 = 0.0, shelfA2 = 0.0;
    double highPassB0 = 1.0, highPassB1 = -2.0, highPassB2 = 1.0, highPassA1 = 0.0, highPassA2 = 0.0;

    ChannelState left, right;

    int blockLength = 4800;
    std::array<double, ringSize> blockEnergies {};
    int filledBlocks = 0;
    int writeIndex = 0;
    double blockSum = 0.0;
    int blockCount = 0;

    std::array<std::uint64_t, histogramBins> histogramCounts {};
    std::array<double, histogramBins> histogramSums {};

    double momentary = silence;
    double shortTerm = silence;

    LoudnessMeter() { prepare (48000.0); }

    // Filters derived for the actual rate, then reset.
    void prepare (double newSampleRate) noexcept;

    void reset() noexcept;

    // A stereo block; a null right pointer measures the left channel twice.
    void process (const float* leftSamples, const float* rightSamples, int numSamples) noexcept;

    // Gated integrated loudness of everything since the last reset, -100 when
    // no block passed the gates.
    double getIntegrated() const noexcept;

private:
    void finishBlock() noexcept;
    double meanOfNewest (int count) const noexcept;
};
