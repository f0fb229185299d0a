/*
 * Keeps the clips made for a track and hands them back to later builds while they still hold.
 * beginBuild raises the build number, reuse and keep stamp entries with it, and endBuild drops
 * those with another stamp, so both have to be called between the two.
 */
#include "model/TrackItemsCache.h"

#include "model/Identifiers.h"

bool TrackItemsCache::reuse (const juce::ValueTree& track, std::uint64_t mediaGeneration, PlaybackGraph::Track& out,
                             std::vector<juce::String>& requests)
{
    const auto found = entries.find (track.getProperty (IDs::id).toString());

    if (found == entries.end())
        return false;

    auto& entry = found->second;

    // The id finds the entry, but the node itself must match too: another node carrying the same
    // id is not served these clips.
    if (entry.track != track || entry.mediaGeneration != mediaGeneration)
        return false;

    // Without the new stamp, endBuild would drop the entry that was just used.
    entry.build = build;
    out.clips = entry.clips;
    requests.insert (requests.end(), entry.requests.begin(), entry.requests.end());
    ++reused;
    return true;
}

void TrackItemsCache::keep (const juce::ValueTree& track, std::uint64_t mediaGeneration,
                            const PlaybackGraph::Track& out, std::vector<juce::String> requests)
{
    const auto id = track.getProperty (IDs::id).toString();

    // The notes of MIDI items follow the tempo map, which changes outside
    // the track; a track without an id cannot be told from another.
    if (id.isEmpty() || ! out.notes.empty() || ! out.ccEvents.empty())
    {
        // An entry from before the track gained MIDI must not stay behind.
        entries.erase (id);
        return;
    }

    auto& entry = entries[id];
    entry.track = track;
    entry.clips = out.clips;
    entry.requests = std::move (requests);
    entry.mediaGeneration = mediaGeneration;
    entry.build = build;
}

void TrackItemsCache::forgetTrackOf (const juce::ValueTree& node)
{
    for (auto n = node; n.isValid(); n = n.getParent())
    {
        if (n.hasType (IDs::TRACK))
        {
            // A different node with the same id leaves the entry alone.
            if (const auto found = entries.find (n.getProperty (IDs::id).toString());
                found != entries.end() && found->second.track == n)
                entries.erase (found);

            return;
        }
    }
}

void TrackItemsCache::beginBuild()
{
    ++build;
    reused = 0;
}

void TrackItemsCache::endBuild()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        // erase returns the next position; the erased iterator cannot be advanced.
        if (it->second.build != build)
            it = entries.erase (it);
        else
            ++it;
    }
}
