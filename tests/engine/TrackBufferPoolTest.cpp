#include "TestSupport.h"

#include "engine/TrackBufferPool.h"

namespace
{
// A graph of tracks with the given ids, each with an output delay line of the
// given length (0: none).
PlaybackGraph graphOf (std::initializer_list<std::pair<const char*, int>> tracks)
{
    PlaybackGraph graph;

    for (const auto& [id, delay] : tracks)
    {
        auto& track = graph.tracks.emplace_back();
        track.state = std::make_shared<TrackState>();
        graph.trackIds.push_back (id);

        if (delay > 0)
        {
            track.outputDelayLine = (int) graph.delayLines.size();
            graph.delayLines.emplace_back().length = delay;
        }
    }

    return graph;
}

juce::AudioBuffer<float> constantBlock (float value, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    block.clear();

    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), value, numSamples);

    return block;
}
} // namespace

TEST (TrackBufferPool, TracksThatStayKeepTheirMemoryAndDuplicatesGetTheirOwn)
{
    TrackBufferPool pool;
    auto first = graphOf ({ { "a", 0 }, { "b", 0 } });
    pool.attach (first, 4, 256);
    ASSERT_EQ (first.trackBuffers.size(), 2u);
    EXPECT_EQ (first.trackBuffers[0].getNumChannels(), 4);
    EXPECT_EQ (first.trackBuffers[0].getNumSamples(), 256);

    auto second = graphOf ({ { "b", 0 }, { "c", 0 }, { "c", 0 } });
    pool.attach (second, 4, 256);

    EXPECT_EQ (second.trackBuffers[0].getReadPointer (0), first.trackBuffers[1].getReadPointer (0));
    EXPECT_NE (second.trackBuffers[1].getReadPointer (0), first.trackBuffers[0].getReadPointer (0));
    EXPECT_NE (second.trackBuffers[1].getReadPointer (0), second.trackBuffers[2].getReadPointer (0));
    EXPECT_EQ (pool.size(), 2u); // "a" went

    // The graph holds its memory after the pool let it go.
    auto third = graphOf ({});
    pool.attach (third, 4, 256);
    EXPECT_EQ (pool.size(), 0u);
    second.trackBuffers[2].getWritePointer (3)[255] = 1.0f;
    EXPECT_EQ (second.trackBuffers[2].getSample (3, 255), 1.0f);
}

TEST (TrackBufferPool, AKeptDelayLineStartsSilentInTheNextGraph)
{
    TrackBufferPool pool;
    auto playing = graphOf ({ { "a", 8 } });
    pool.attach (playing, 4, 64);

    // The line fills with what the playing graph delays.
    auto loud = constantBlock (0.75f, 16);
    playing.delayLines[0].process (loud, 0, 2, 16);

    auto next = graphOf ({ { "a", 8 } });
    pool.attach (next, 4, 64);
    ASSERT_EQ (next.delayLines[0].buffer.getReadPointer (0), playing.delayLines[0].buffer.getReadPointer (0));

    // Its first block hears silence for the delay's length, then the block.
    auto block = constantBlock (0.25f, 16);
    next.delayLines[0].process (block, 0, 2, 16);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (block.getSample (c, i), i < 8 ? 0.0f : 0.25f) << "channel " << c << " sample " << i;

    // A line of another length gets memory of that length.
    auto longer = graphOf ({ { "a", 20 } });
    pool.attach (longer, 4, 64);
    EXPECT_EQ (longer.delayLines[0].buffer.getNumSamples(), 20);
    EXPECT_EQ (longer.delayLines[0].buffer.getMagnitude (0, 20), 0.0f);
}
