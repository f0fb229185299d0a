/*
 * Keeps audio items' settings and decoded sources between graph builds, so an unchanged item costs
 * a map lookup instead of a tree read. A build runs between beginBuild and endBuild: makeClip
 * stamps the entries it uses with the build's number, and endBuild drops those with an older
 * stamp. Inside a build, items naming the same path also share one file object and one media
 * lookup. Edits reach the cache through forget and forgetItemsUnder, since makeClip does not
 * notice changed properties by itself.
 */
#include "model/ItemClipCache.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"

#include <unordered_set>

namespace
{
const juce::String midiKind { "midi" };

// Muted items do not count, so their files are not reported for decoding; an item without a kind
// does.
bool isAudioItem (const juce::ValueTree& item)
{
    return item.hasType (IDs::ITEM) && ! (bool) item.getProperty (IDs::itemMute, false)
           && item.getProperty (IDs::kind).toString() != midiKind;
}
} // namespace

const void* ItemClipCache::keyOf (const juce::ValueTree& item)
{
    const auto& id = item.getProperty (IDs::id);

    // Only a string property has text living in the node; for other types toString would build a
    // temporary whose address means nothing afterwards.
    if (! id.isString())
        return nullptr;

    // Copying a juce::String shares its text, so the address stays that of the node's own id after
    // this local is gone.
    const auto text = id.toString();
    return text.isNotEmpty() ? (const void*) text.getCharPointer().getAddress() : nullptr;
}

bool ItemClipCache::makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip, MediaCache& cache,
                              const ProcessedSourceLookup& processedSource)
{
    const auto key = keyOf (item);

    // Items without an id (hand-made trees) are read every time.
    if (key == nullptr)
        return fillClipFromItem (item, clip, cache, processedSource);

    auto& entry = entries[key];

    // Compares node identity, not content: a copied tree can share the id's text and so the key. A
    // new entry holds an invalid node and is filled here too.
    if (entry.item != item)
    {
        entry = {};
        entry.item = item;
        entry.settings = building ? readItemClipSettings (item, [this] (const juce::String& path) { return lookupOf (path).file; })
                                  : readItemClipSettings (item);
        // One less than the current number, so the comparison below is sure to differ and look the
        // source up.
        entry.mediaGeneration = cache.getGeneration() - 1; // looked up below
    }

    if (entry.build != build)
    {
        entry.build = build;
        ++usedInBuild;
    }

    // Checked after the stamp, so the entry of an item without a usable path is kept as well and
    // not read again.
    if (! entry.settings.hasFile)
        return false;

    // Anything the cache stores or drops may change what get returns.
    if (const auto generation = cache.getGeneration(); generation != entry.mediaGeneration || entry.source == nullptr)
    {
        if (building)
        {
            auto& lookup = lookupOf (entry.settings.file.getFullPathName());

            // A null source is asked for again, so a file that failed to load can still appear
            // later.
            if (! lookup.looked || lookup.mediaGeneration != generation || lookup.source == nullptr)
            {
                lookup.source = cache.get (entry.settings.file);
                lookup.mediaGeneration = generation;
                lookup.looked = true;
            }

            entry.source = lookup.source;
        }
        else
        {
            entry.source = cache.get (entry.settings.file);
        }

        // The number read before the lookup: if get itself moves it on, the next call looks again
        // instead of missing a change.
        entry.mediaGeneration = generation;
    }

    return fillClipFromSettings (entry.settings, entry.source, clip, processedSource);
}

std::vector<juce::File> ItemClipCache::findUnloadedFiles (const juce::ValueTree& project) const
{
    std::vector<juce::File> files;
    std::unordered_set<juce::String> seen;

    const auto look = [&] (const juce::ValueTree& item)
    {
        if (! isAudioItem (item))
            return;

        if (! entries.empty())
            if (const auto it = entries.find (keyOf (item));
                it != entries.end() && it->second.item == item && it->second.source != nullptr)
                return;

        const auto path = item.getProperty (IDs::file).toString();

        // Duplicates are judged by the text of the path.
        if (juce::File::isAbsolutePath (path) && seen.insert (path).second)
            files.emplace_back (path);
    };

    const auto lookUnder = [&] (const juce::ValueTree& node)
    {
        if (node.hasType (IDs::ITEM))
            look (node);
        else if (node.hasType (IDs::TRACK))
            for (const auto& item : node)
                look (item);
        else if (node.hasType (IDs::TRACKS))
            for (const auto& track : node)
                for (const auto& item : track)
                    look (item);
    };

    if (scanAll)
        lookUnder (getTracks (project));
    else
        for (const auto& node : toScan)
            lookUnder (node);

    return files;
}

void ItemClipCache::forget (const juce::ValueTree& item)
{
    if (const auto it = entries.find (keyOf (item)); it != entries.end() && it->second.item == item)
        entries.erase (it);

    // Its file may have changed along with the rest, so the next findUnloadedFiles looks at it
    // again.
    toScan.push_back (item);
}

ItemClipCache::PathLookup& ItemClipCache::lookupOf (const juce::String& path)
{
    auto& lookup = paths[path];

    if (lookup.file == juce::File())
        lookup.file = juce::File (path);

    return lookup;
}

void ItemClipCache::clear()
{
    entries.clear();
    paths.clear();
    toScan.clear();
    scanAll = true;
}

void ItemClipCache::beginBuild()
{
    building = true;
    ++build;
    usedInBuild = 0;
}

// Unlike forget, queues nothing for scanning, as these nodes are gone.
void ItemClipCache::forgetItemsUnder (const juce::ValueTree& node)
{
    if (node.hasType (IDs::ITEM))
    {
        if (const auto it = entries.find (keyOf (node)); it != entries.end() && it->second.item == node)
            entries.erase (it);

        return;
    }

    for (const auto& child : node)
        forgetItemsUnder (child);
}

void ItemClipCache::endBuild (bool complete)
{
    scanAll = false;
    toScan.clear();

    // The look-ups serve one build: a source held here would outlive the
    // items that played it.
    building = false;
    paths.clear();

    // After a partial build an old stamp proves nothing, so all entries stay. With 3 entries and 2
    // used, the sweep drops the third; with 3 used it is skipped.
    if (! complete || usedInBuild == entries.size())
        return;

    for (auto it = entries.begin(); it != entries.end();)
    {
        if (it->second.build != build)
            it = entries.erase (it);
        else
            ++it;
    }
}
