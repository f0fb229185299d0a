#pragma once

#include "OrvanJuce.h"
#include "model/Identifiers.h"

#include <vector>

// How the audio of the tracks flows: into a track's folder parent and into the
// targets of its sends. Routes that would close a loop are refused, both when
// an edit makes them (routeWouldCreateCycle) and when a graph is built from a
// project that holds one anyway (routeTracks), so a loaded file with a loop
// still plays.

// The first TRACK child of TRACKS whose id is exactly the text; invalid for an
// empty text or no match.
juce::ValueTree findTrackIn (const juce::ValueTree& tracks, const juce::String& id);

// True when routing the source track's audio into the destination track (as
// folder parent or send target) would close a loop over the folder links and
// sends already in the tree; also for a track routed into itself. The search
// keeps a visited set, so loops already in the tree end it too.
bool routeWouldCreateCycle (const juce::ValueTree& tracks, const juce::ValueTree& source,
                            const juce::ValueTree& destination);

// The routes of one graph build, by position among the children of TRACKS
// (the TRACKS index).
struct TrackRouting
{
    struct AcceptedSend
    {
        int target = -1;        // TRACKS index
        juce::ValueTree send;   // the SEND node
    };

    juce::ValueTree tracks;                          // the TRACKS node routed
    std::vector<std::vector<int>> edges;             // TRACKS indices each track flows into
    std::vector<int> parent;                         // accepted folder parent, -1 none
    std::vector<std::vector<AcceptedSend>> sends;    // accepted sends in acceptance order
    std::vector<int> order;                          // TRACKS index at each graph position
    std::vector<int> position;                       // graph position of each TRACKS index

    int size() const noexcept { return (int) order.size(); }

    // Graph positions of every track whose audio reaches the track at this
    // TRACKS index (directly or through folders and sends), listed in TRACKS
    // order of the feeding tracks; one list per TRACKS index.
    std::vector<std::vector<int>> findFeeders() const;

    // Graph positions of the folder parents above the track at this TRACKS
    // index, nearest first.
    std::vector<int> findAncestors (int tracksIndex) const;
};

// Accepts the folder links and sends of every track in TRACKS order (a
// track's folder link before its sends, the sends in child order), refusing
// each edge that would close a loop over the edges accepted so far, then
// places the tracks so that each comes after every track that feeds it; among
// the tracks that are ready, the first in TRACKS goes first. Of two tracks
// sharing an id the later one is the one that routes refer to.
TrackRouting routeTracks (const juce::ValueTree& tracks);
