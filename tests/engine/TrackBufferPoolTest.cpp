#include "TestSupport.h"
#include "TestGraphs.h"

#include "engine/PlaybackGraph.h"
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

namespace
{
// Five tracks playing constant clips: the first in the folder of the second,
// the third sending to the fourth (a bus), the fifth on its own.
PlaybackGraph routedGraph()
{
    using namespace rendertest;
    PlaybackGraph graph;
    addTracks (graph, 5);
    const float levels[] = { 0.125f, 0.25f, 0.0625f, 0.0f, 0.5f };

    for (size_t t = 0; t < 5; ++t)
        if (levels[t] > 0.0f)
            graph.tracks[t].clips.push_back (makeClip (constantSource (levels[t], -levels[t], 48000), 0.0, 1.0));

    graph.tracks[0].parentIndex = 1;
    addSend (graph, 2, 3).state->volume = 0.5f;
    return graph;
}
} // namespace

// Memory a graph takes over from the pool holds whatever the graph before it
// left there, and a block may be longer than the one before; what reaches the
// master must still be what fresh, silent memory gives, sample for sample.
TEST (TrackBufferPool, PooledMemoryLeftFullOfSoundRendersAsFreshMemory)
{
    const std::vector<std::vector<int>> blockRuns { { 64, 64, 64 }, { 32, 128, 16, 256 }, { 512 } };

    for (const auto& blocks : blockRuns)
    {
        auto fresh = routedGraph();
        fresh.allocateBuffers();

        TrackBufferPool pool;
        auto before = routedGraph();
        before.allocateBuffers (&pool);

        for (auto& buffer : before.trackBuffers)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.75f, buffer.getNumSamples());

        auto pooled = routedGraph();
        pooled.allocateBuffers (&pool);
        ASSERT_EQ (pooled.trackBuffers[1].getReadPointer (0), before.trackBuffers[1].getReadPointer (0));

        rendertest::RenderRig freshRig, pooledRig;
        juce::int64 position = 0;

        for (auto n : blocks)
        {
            freshRig.render (fresh, position, n, true, position == 0);
            pooledRig.render (pooled, position, n, true, position == 0);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (pooledRig.master.getSample (c, i), freshRig.master.getSample (c, i))
                        << "blocks of " << blocks.front() << " first, at sample " << position + i << " channel " << c;

            position += n;
        }

        // The folder, the bus and the lone track all reached the master.
        EXPECT_GT (freshRig.master.getMagnitude (0, 0, blocks.back()), 0.9f);
    }
}
