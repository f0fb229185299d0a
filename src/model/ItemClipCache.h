#pragma once

#include "OrvanJuce.h"
#include "model/ProcessedMedia.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// The clip settings of each audio item as last read from its node, and the
// decoded file they play, so that a graph build after an edit reads and looks
// up only the items that changed. An entry belongs to one node: a node whose
// properties change or that leaves the project is forgotten, and an entry
// that a complete build did not use is dropped at its end (so it holds no
// media of items that are gone).
// Message thread.
class ItemClipCache
{
public:
    // The item's clip as fillClipFromItem would make it, from the kept
    // settings when the node is unchanged and the kept source when the media
    // cache has not changed since.
    bool makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip, MediaCache& cache,
                   const ProcessedSourceLookup& processedSource);

    // The files of the project's audio items that have no kept source, each
    // once: what a build would decode one by one. Only the nodes added or
    // forgotten since the last build are looked at, or the whole project
    // after clear.
    std::vector<juce::File> findUnloadedFiles (const juce::ValueTree& project) const;

    void forget (const juce::ValueTree& item);
    // A node added to the project: it and the items under it are looked at
    // by the next findUnloadedFiles.
    void noteAdded (const juce::ValueTree& node)        { toScan.push_back (node); }
    void clear();

    // Forgets the items in the subtree, which left the project.
    void forgetItemsUnder (const juce::ValueTree& node);

    // Around a build: when it asked for every item (`complete`), entries not
    // used in between are dropped.
    void beginBuild();
    void endBuild (bool complete = true);

private:
    struct Entry
    {
        juce::ValueTree item;
        ItemClipSettings settings;
        std::shared_ptr<const MediaSource> source;
        std::uint64_t mediaGeneration = 0;
        std::uint64_t build = 0;
    };

    // Keyed by where the text of the item's id lives, which stays put while
    // the node holds it; the node itself decides whether an entry is its own.
    std::unordered_map<const void*, Entry> entries;

    // The file of each path the items name and its decoded source as the
    // media cache had it at `mediaGeneration`: thousands of items share a
    // few files, and making a file from its path and finding it in the media
    // cache were most of what reading a new item cost.
    struct PathLookup
    {
        juce::File file;
        std::shared_ptr<const MediaSource> source;
        std::uint64_t mediaGeneration = 0;
        bool looked = false;
    };
    std::unordered_map<juce::String, PathLookup> paths;   // between beginBuild and endBuild
    bool building = false;
    PathLookup& lookupOf (const juce::String& path);
    std::uint64_t build = 0;
    size_t usedInBuild = 0;
    std::vector<juce::ValueTree> toScan;
    bool scanAll = true;

    static const void* keyOf (const juce::ValueTree& item);
};
