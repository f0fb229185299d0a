/*
 * Checks the parts of a playback graph that can be tried without an audio device: envelope values,
 * fade curves, delay lines and the state of a new graph. Envelopes and fades are plain functions
 * of a position, so tables of inputs and expected values cover them. A delay line carries its
 * stored samples and its write position from one process call to the next. Its tests therefore
 * call reset first, which sets the length and the channels, and then depend on the order and sizes
 * of the blocks.
 */
#include "TestSupport.h"

#include "engine/PlaybackGraph.h"
#include "engine/TempoMap.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The shapes are given as the project file stores them.
PlaybackGraph::Envelope lane (std::vector<double> times, std::vector<float> values, std::vector<uint8_t> shapes = {})
{
    // The shapes list may be shorter than the times, or empty; a segment whose shape is missing is
    // read as linear.
    PlaybackGraph::Envelope e;
    e.times = std::move (times);
    e.values = std::move (values);

    // The numbers are cast without a range check, just as given.
    for (const auto shape : shapes)
        e.shapes.push_back (static_cast<EnvelopeShape> (shape));

    return e;
}

// Feeds the samples through the line in blocks of the given sizes, channel 0
// of a one-channel block, and returns what came out.
std::vector<float> delayThrough (PlaybackGraph::DelayLine& line, const std::vector<float>& input,
                                 const std::vector<int>& blocks)
{
    std::vector<float> output;
    size_t pos = 0;

    // The block sizes must not add up to more than the input holds, since the input is indexed
    // without a check.
    for (auto n : blocks)
    {
        juce::AudioBuffer<float> block (1, n);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, input[pos + (size_t) i]);

        // The line works in place: the block goes in with the new samples and comes out with the
        // delayed ones.
        line.process (block, 0, 1, n);

        for (int i = 0; i < n; ++i)
            output.push_back (block.getSample (0, i));

        pos += (size_t) n;
    }

    return output;
}
} // namespace

TEST (PlaybackGraphEnvelope, ShapesOfASegment)
{
    const float pi = juce::MathConstants<float>::pi;

    struct Case
    {
        uint8_t shape;
        float atQuarter; // of a rise from 0 to 1 over one second
    };

    // At a quarter of the way, linear gives 0.25, hold stays at the start, the cosine curve gives
    // about 0.146, 1 - (1 - t)^2 gives 0.4375 and t^2 gives 0.0625. No two agree, so a mixed-up
    // shape cannot pass.
    const Case cases[] = {
        { 0, 0.25f },
        { 1, 0.0f },
        { 2, 0.5f - 0.5f * std::cos (pi * 0.25f) },
        { 3, 1.0f - 0.75f * 0.75f },
        { 4, 0.0625f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.shape);
        // A segment takes its shape from the point it starts at, so the second point's 0 plays no
        // part.
        const auto rise = lane ({ 0.0, 1.0 }, { 0.0f, 1.0f }, { c.shape, 0 });
        EXPECT_NEAR (rise.valueAt (0.25), c.atQuarter, 1e-6);

        // The same curve on a falling segment between other values and times.
        const auto fall = lane ({ 2.0, 6.0 }, { 3.0f, 1.0f }, { c.shape, 0 });
        // Time 3 is a quarter of the way from 2 to 6, and the value falls by 2 in all. Shape 4
        // thus gives 3 - 2 * 0.0625 = 2.875.
        EXPECT_NEAR (fall.valueAt (3.0), 3.0f - 2.0f * c.atQuarter, 1e-5);
    }

    // A missing shape is linear.
    EXPECT_NEAR (lane ({ 0.0, 1.0 }, { 0.0f, 1.0f }).valueAt (0.25), 0.25f, 1e-6);
}

TEST (PlaybackGraphEnvelope, PointBoundaries)
{
    struct Case
    {
        const char* what;
        PlaybackGraph::Envelope envelope;
        double t;
        float expected;
    };

    const auto three = lane ({ 1.0, 2.0, 4.0 }, { 0.2f, 0.8f, 0.4f });
    const auto hold = lane ({ 1.0, 2.0 }, { 0.2f, 0.8f }, { 1, 0 });
    // Two points at the same time make a jump: just before 1.0 the first of them counts, and from
    // 1.0 on the second.
    const auto jump = lane ({ 0.0, 1.0, 1.0, 2.0 }, { 0.0f, 0.5f, 1.0f, 1.0f });

    // Outside its points an envelope keeps the nearest end value, and with no points it gives 0.
    // Between the inner points, time 3 is halfway from 0.8 to 0.4, hence 0.6.
    const Case cases[] = {
        { "no points", lane ({}, {}), 1.0, 0.0f },
        { "single point before", lane ({ 3.0 }, { 0.7f }), -5.0, 0.7f },
        { "single point at", lane ({ 3.0 }, { 0.7f }), 3.0, 0.7f },
        { "single point after", lane ({ 3.0 }, { 0.7f }), 9.0, 0.7f },
        { "before the first", three, 0.0, 0.2f },
        { "at the first", three, 1.0, 0.2f },
        { "at an inner point", three, 2.0, 0.8f },
        { "between inner points", three, 3.0, 0.6f },
        { "at the last", three, 4.0, 0.4f },
        { "after the last", three, 100.0, 0.4f },
        { "hold just before the next point", hold, 2.0 - 1e-9, 0.2f },
        { "hold at the next point", hold, 2.0, 0.8f },
        { "approaching a jump", jump, 1.0 - 1e-9, 0.5f },
        { "at a jump", jump, 1.0, 1.0f },
        { "after a jump", jump, 1.5, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (c.envelope.valueAt (c.t), c.expected, 1e-6);
    }
}

TEST (PlaybackGraphFade, ShapesAtAndBeyondTheEnds)
{
    struct Case
    {
        // Held as an int so that the table can also carry numbers that belong to no shape, such as
        // 9 and -1.
        int shape;
        float atHalf;
    };

    const Case cases[] = {
        { 0, 0.5f },
        { 1, 0.75f },
        { 2, 0.25f },
        { 3, 0.5f },
        { 4, std::sin (juce::MathConstants<float>::pi * 0.25f) },
        { 9, 0.5f },
        { -1, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        const auto shape = static_cast<FadeShape> (c.shape);
        EXPECT_NEAR (applyFadeShape (0.5f, shape), c.atHalf, 1e-6);
        EXPECT_NEAR (applyFadeShape (0.0f, shape), 0.0f, 1e-6);
        EXPECT_NEAR (applyFadeShape (1.0f, shape), 1.0f, 1e-6);
        // Equality is exact because a position outside 0 to 1 is clamped before the curve is
        // applied, so both calls compute the same thing. The checks against 0 and 1 above need a
        // tolerance for the rounding of sine and cosine.
        EXPECT_EQ (applyFadeShape (-0.5f, shape), applyFadeShape (0.0f, shape));
        EXPECT_EQ (applyFadeShape (1.5f, shape), applyFadeShape (1.0f, shape));
    }

    // Halfway, an S curve and a straight line both give 0.5. At a quarter they differ, about 0.146
    // against 0.25.
    EXPECT_NEAR (applyFadeShape (0.25f, FadeShape::sCurve),
                 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * 0.25f), 1e-6);
}

// The renderer clamps a fade's positions without a branch, and its fades
// are checked against juce::jlimit's clamp: both must give the same bits for
// every input, the signed zero, the infinities and NaN included.
TEST (PlaybackGraphFade, PositionsClampToTheSameBitsAsJlimit)
{
    const float inputs[] = { -1.0f, -0.0f, 0.0f, 1.0e-30f, 0.5f, 1.0f, 1.0000001f, 3.0f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() };

    // Comparing floats directly would not do: -0 equals +0, and NaN is not equal even to itself.
    const auto bits = [] (float x)
    {
        juce::uint32 b;
        std::memcpy (&b, &x, sizeof (b));
        return b;
    };

    for (const auto x : inputs)
    {
        SCOPED_TRACE (x);
        EXPECT_EQ (bits (clampFadePosition (x)), bits (juce::jlimit (0.0f, 1.0f, x)));
    }
}

TEST (PlaybackGraphDelayLine, DelaysExactlyItsLengthAcrossSplitBlocks)
{
    struct Case
    {
        int length;
        std::vector<int> blocks;
    };

    const std::vector<float> input { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };

    // The blocks are longer than, equal to and shorter than the line, and some make the write
    // position wrap inside a block. Length 12 exceeds the whole input, so only silence comes out.
    // Each list adds up to the ten input samples.
    const Case cases[] = {
        { 3, { 10 } },
        { 3, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
        { 3, { 2, 5, 3 } },
        { 4, { 4, 4, 2 } },
        { 1, { 3, 7 } },
        { 7, { 6, 1, 3 } },
        { 12, { 5, 5 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        PlaybackGraph::DelayLine line;
        line.reset (c.length, 1);
        const auto out = delayThrough (line, input, c.blocks);

        // With length 3 the output starts with three zeros, and sample 3 is the input's sample 0.
        for (size_t i = 0; i < input.size(); ++i)
            EXPECT_EQ (out[i], (int) i >= c.length ? input[i - (size_t) c.length] : 0.0f) << "sample " << i;

        // The write position wraps at the length: after ten samples it is 1 for length 3, 0 for
        // length 1 and 10 for length 12.
        EXPECT_EQ (line.writePosition, (int) input.size() % c.length);
    }
}

TEST (PlaybackGraphDelayLine, LengthZeroAndChannelSelection)
{
    // Length 0 leaves the block alone.
    {
        PlaybackGraph::DelayLine line;
        line.reset (0);
        // Even a length of 0 keeps one sample of storage, so the buffer is not empty.
        EXPECT_EQ (line.buffer.getNumSamples(), 1);
        const auto out = delayThrough (line, { 1, 2, 3 }, { 2, 1 });
        EXPECT_EQ (out, (std::vector<float> { 1, 2, 3 }));
        EXPECT_EQ (line.writePosition, 0);
    }

    // A stereo line on channels 2 and 3 of a four-channel block.
    {
        PlaybackGraph::DelayLine line;
        line.reset (2);
        juce::AudioBuffer<float> block (4, 4);
        // Each sample names its place: channel 2 holds 21, 22, 23, 24 and must become 0, 0, 21,
        // 22, while channels 0 and 1 stay untouched.
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 4; ++i)
                block.setSample (c, i, (float) (c * 10 + i + 1));

        line.process (block, 2, 2, 4);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (block.getSample (0, i), (float) (i + 1));
            EXPECT_EQ (block.getSample (1, i), (float) (10 + i + 1));
            EXPECT_EQ (block.getSample (2, i), i < 2 ? 0.0f : (float) (20 + i - 1));
            EXPECT_EQ (block.getSample (3, i), i < 2 ? 0.0f : (float) (30 + i - 1));
        }
    }

    // Only as many channels as the line holds, and none past the block's end.
    {
        PlaybackGraph::DelayLine line;
        // The line stores one channel but is asked for two below: channel 0 is delayed by one
        // sample and channel 1 passes unchanged.
        line.reset (1, 1);
        juce::AudioBuffer<float> block (2, 2);
        block.setSample (0, 0, 1.0f);
        block.setSample (0, 1, 2.0f);
        block.setSample (1, 0, 3.0f);
        block.setSample (1, 1, 4.0f);
        line.process (block, 0, 2, 2);
        EXPECT_EQ (block.getSample (0, 1), 1.0f);
        EXPECT_EQ (block.getSample (1, 1), 4.0f);

        line.reset (3, 2);
        // Although no sample is processed, the write position still moves with time: 2 after the
        // first call, then (2 + 2) % 3 = 1.
        line.process (block, 2, 2, 2); // no channel left after channel 2
        EXPECT_EQ (line.writePosition, 2);
        line.process (block, 2, 2, 2);
        EXPECT_EQ (line.writePosition, 1);
        EXPECT_EQ (block.getSample (1, 1), 4.0f);
    }
}

TEST (PlaybackGraphDelayLine, SilentBlockCarriesTheStoredTail)
{
    PlaybackGraph::DelayLine line;
    line.reset (2);

    juce::AudioBuffer<float> block (2, 2);
    block.setSample (0, 0, 1.0f);
    block.setSample (1, 1, 2.0f);
    // The line is two samples long, so after this call it holds this whole block.
    line.process (block, 0, 2, 2);

    block.clear(); // marked silent, as a track buffer between clips
    line.process (block, 0, 2, 2);
    // The mark must go once the tail is written, because JUCE's buffer operations may skip a
    // buffer marked as cleared and the tail would be lost.
    EXPECT_FALSE (block.hasBeenCleared());
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_EQ (block.getSample (1, 1), 2.0f);

    // clear() silences the line for a jump in position.
    line.process (block, 0, 2, 1);
    // Channel 0 of the block still began with the tail's 1, so the one-sample call above stored it
    // and moved the write position to 1. Without this call that sample would come out of the next
    // block.
    line.clear();
    EXPECT_EQ (line.writePosition, 0);
    block.clear();
    line.process (block, 0, 2, 2);
    EXPECT_EQ (block.getMagnitude (0, 2), 0.0f);
}

TEST (PlaybackGraphRecord, DefaultGraphIsPlayable)
{
    PlaybackGraph graph;
    EXPECT_TRUE (graph.tracks.empty());
    EXPECT_TRUE (graph.soloMask.empty());
    // Asserted rather than expected, since the next lines dereference the pointer.
    ASSERT_NE (graph.master, nullptr);
    EXPECT_EQ (graph.master->volume.load(), 1.0f);
    EXPECT_FALSE (graph.master->mute.load());
    EXPECT_TRUE (graph.masterFx.empty());
    ASSERT_NE (graph.tempoMap, nullptr);
    EXPECT_EQ (graph.tempoMap->segmentAt (0.0).bpm, 120.0);
    EXPECT_EQ (graph.tempoMap->segmentAt (0.0).num, 4);
    EXPECT_EQ (graph.tempoMap->segmentAt (0.0).den, 4);
    EXPECT_TRUE (graph.trackBuffers.empty());
    EXPECT_EQ (graph.totalLatency, 0);

    // Each graph gets a master record of its own.
    PlaybackGraph other;
    // The pointers are compared, not the contents: with a shared record, a volume or mute change
    // in one graph would reach the other.
    EXPECT_NE (other.master, graph.master);
}
