#pragma once

#include "OrvanJuce.h"
#include "engine/PlaybackGraph.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// What the last graph build made of the audio items of each track (its clips,
// and the processed copies they asked for), so that a rebuild after an edit
// reads again only the tracks under which something changed: a large project
// has tens of thousands of items, and reading each of them again was most of
// what a rebuild cost. An entry belongs to one TRACK node; it is forgotten
// when anything under the node changes, and it serves only while the media
// cache is at the generation it was made at. Tracks with MIDI items are
// always read again, since their notes follow the tempo map. Message thread.
class TrackItemsCache
{
public:
    // The clips kept for the track, when its entry is still good; otherwise
    // false, and `out` is left alone.
    bool reuse (const juce::ValueTree& track, std::uint64_t mediaGeneration, PlaybackGraph::Track& out,
                std::vector<juce::String>& requests);

    // What this build made of the track's items and the processed copies it
    // asked for.
    void keep (const juce::ValueTree& track, std::uint64_t mediaGeneration, const PlaybackGraph::Track& out,
               std::vector<juce::String> requests);

    // Anything under the node changed: the track it lies under (or is) is
    // read again. A node outside every track changes nothing here.
    void forgetTrackOf (const juce::ValueTree& node);
    void clear()                                        { entries.clear(); }

    // Around a complete build: entries of tracks the build did not meet are
    // dropped at its end.
    void beginBuild();
    void endBuild();

    // The number of tracks whose clips came from here in the current build.
    size_t reusedInBuild() const                        { return reused; }

private:
    struct Entry
    {
        juce::ValueTree track;
        std::vector<PlaybackGraph::Clip> clips;
        std::vector<juce::String> requests;
        std::uint64_t mediaGeneration = 0;
        std::uint64_t build = 0;
    };

    std::unordered_map<juce::String, Entry> entries;    // by track id
    std::uint64_t build = 0;
    size_t reused = 0;
};
