#include "engine/TrackBufferPool.h"

namespace
{
// Work buffers are left as allocated: the renderer clears the part of each
// that a block uses before it uses it, and untouched memory costs no page
// faults when a large project opens. Delay lines are read before they are
// written, so they start silent.
std::shared_ptr<juce::AudioBuffer<float>> makeMemory (int channels, int samples, bool clear)
{
    auto memory = std::make_shared<juce::AudioBuffer<float>> (channels, samples);

    if (clear)
        memory->clear();

    return memory;
}

bool fits (const std::shared_ptr<juce::AudioBuffer<float>>& memory, int channels, int samples)
{
    return memory != nullptr && memory->getNumChannels() == channels && memory->getNumSamples() == samples;
}
} // namespace

void TrackBufferPool::attach (PlaybackGraph& graph, int channels, int samples)
{
    const auto n = graph.tracks.size();
    std::unordered_map<juce::String, Kept> next;
    next.reserve (n);

    graph.pooledMemory.clear();
    graph.trackBuffers.resize (n);

    for (size_t i = 0; i < n; ++i)
    {
        const auto& id = i < graph.trackIds.size() ? graph.trackIds[i] : juce::String();
        const auto found = kept.find (id);

        // A second track with the same id gets memory of its own, kept by
        // nobody, so two tracks never share a buffer.
        Kept mine;
        const auto first = ! next.count (id);

        if (found != kept.end() && first)
            mine = std::move (found->second);

        if (! fits (mine.work, channels, samples))
            mine.work = makeMemory (channels, samples, false);

        graph.trackBuffers[i].setDataToReferTo (mine.work->getArrayOfWritePointers(), channels, samples);
        graph.pooledMemory.push_back (mine.work);

        auto& track = graph.tracks[i];
        std::vector<int> lineIndices;

        for (const auto& send : track.sends)
            if (send.delayLineIndex >= 0)
                lineIndices.push_back (send.delayLineIndex);

        if (track.outputDelayLine >= 0)
            lineIndices.push_back (track.outputDelayLine);

        mine.lines.resize (lineIndices.size());

        for (size_t k = 0; k < lineIndices.size(); ++k)
        {
            const auto index = (size_t) lineIndices[k];

            if (index >= graph.delayLines.size())
                continue;

            auto& line = graph.delayLines[index];
            const auto lineSamples = std::max (1, line.length);

            // Kept memory may still be playing in the graph this one replaces,
            // so it is cleared by the first block that uses it, not here.
            if (! fits (mine.lines[k], 2, lineSamples))
                mine.lines[k] = makeMemory (2, lineSamples, true);
            else
                line.stale = true;

            line.buffer.setDataToReferTo (mine.lines[k]->getArrayOfWritePointers(), 2, lineSamples);
            line.writePosition = 0;
            graph.pooledMemory.push_back (mine.lines[k]);
        }

        if (first)
            next.emplace (id, std::move (mine));
    }

    // Lines that no track claimed (a graph assembled by hand) get their own.
    for (auto& line : graph.delayLines)
        if (line.buffer.getNumSamples() < std::max (1, line.length))
            line.reset (line.length, 2);

    kept = std::move (next);
}
