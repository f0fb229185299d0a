#pragma once

#include "engine/PlaybackGraph.h"

#include <memory>
#include <unordered_map>
#include <vector>

// The work buffers and delay-line memory of the tracks of one live project,
// kept by track id from one graph to the next, so that a rebuild allocates and
// clears memory only for tracks it has not seen before. Memory of an id that
// a graph no longer has is released by the pool at once and freed when the
// last graph holding it goes. Only graphs rendered one at a time (those the
// engine plays) may share a pool. Message thread.
class TrackBufferPool
{
public:
    // Points the graph's track buffers (channels x samples each) and delay
    // lines at the memory kept for its track ids, making what is missing; a
    // delay line gets the memory its track had at the same place when that
    // has its size. Delay lines start silent; work buffers hold whatever they
    // held (the renderer clears each block's part before using it). The graph
    // holds what it uses.
    void attach (PlaybackGraph& graph, int channels, int samples);

    // Forgets everything kept (a new project takes the pool over).
    void clear()                                        { kept.clear(); }

    // The number of track ids with kept memory.
    size_t size() const                                 { return kept.size(); }

private:
    using Memory = std::shared_ptr<juce::AudioBuffer<float>>;

    struct Kept
    {
        Memory work;
        std::vector<Memory> lines;  // the track's sends' lines in send order, then its output line
    };

    std::unordered_map<juce::String, Kept> kept;
};
