#include "model/Session.h"

#include "model/ProjectTree.h"
#include "model/Routing.h"

#include <set>

namespace
{
constexpr int defaultLaneHeight = 80;
constexpr int envelopeLaneHeight = 56;

juce::String idOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::id).toString();
}

juce::String parentOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::parent).toString();
}

// Calls visit for each track named by the parent links above the track,
// nearest first, until visit returns false, a link names no track or a track
// comes round again. Folder links may loop in a file written elsewhere; the
// visited set keeps every walk finite.
template <typename Visit>
void forEachFolderAbove (const juce::ValueTree& tracks, const juce::ValueTree& track, Visit&& visit)
{
    // Most tracks are in no folder: they are asked about for every row of
    // every layout and paint, so they cost no set.
    if (parentOf (track).isEmpty())
        return;

    std::set<juce::String> visited { idOf (track) };

    for (auto folder = findTrackIn (tracks, parentOf (track)); folder.isValid();
         folder = findTrackIn (tracks, parentOf (folder)))
    {
        if (! visited.insert (idOf (folder)).second || ! visit (folder))
            return;
    }
}
} // namespace

juce::ValueTree Session::addTrack (const juce::String& name, int index)
{
    auto tracks = getTracks (project);
    const auto n = tracks.getNumChildren();

    auto track = createTrack (name.isNotEmpty() ? name : "Trilha " + juce::String (n + 1), colourForTrack (n));
    tracks.addChild (track, index, undoManager.get());
    return track;
}

juce::ValueTree Session::trackForNewItem (const juce::ValueTree& track, const juce::String& name)
{
    if (! isFrozenTrack (track))
        return track;

    const int index = getTracks (project).indexOf (track);
    auto added = addTrack (name, index < 0 ? -1 : index + 1);

    if (track.hasProperty (IDs::parent))
        added.setProperty (IDs::parent, track.getProperty (IDs::parent), undoManager.get());

    return added;
}

void Session::deleteTrack (juce::ValueTree track)
{
    auto tracks = getTracks (project);

    if (! track.isValid() || track.getParent() != tracks)
        return;

    const auto deletedId = idOf (track);
    const auto outerFolder = parentOf (track);
    auto* undo = undoManager.get();

    // An empty id is what "no folder" and "no target" look like, so a track
    // without id owns no nested tracks and receives no sends.
    if (deletedId.isNotEmpty())
    {
        for (auto other : tracks)
        {
            if (other == track || ! other.hasType (IDs::TRACK))
                continue;

            if (parentOf (other) == deletedId)
                other.setProperty (IDs::parent, outerFolder, undo);

            auto sends = other.getChildWithName (IDs::SENDS);

            for (int i = sends.getNumChildren(); --i >= 0;)
                if (sends.getChild (i).getProperty (IDs::target).toString() == deletedId)
                    sends.removeChild (i, undo);
        }
    }

    tracks.removeChild (track, undo);
}

void Session::indentTrack (juce::ValueTree track, bool indent)
{
    const auto tracks = getTracks (project);
    auto* undo = undoManager.get();

    if (! indent)
    {
        if (const auto folder = findTrackIn (tracks, parentOf (track)); folder.isValid())
            track.setProperty (IDs::parent, parentOf (folder), undo);

        return;
    }

    const auto index = tracks.indexOf (track);

    if (index <= 0)
        return;

    // Climbs from the track above to the nearest folder level that is not
    // deeper than the track: there the track goes one level down.
    const auto depth = getTrackDepth (track);
    auto candidate = tracks.getChild (index - 1);
    std::set<juce::String> visited;

    while (candidate.isValid() && getTrackDepth (candidate) > depth)
    {
        if (! visited.insert (idOf (candidate)).second)
            return;

        candidate = findTrackIn (tracks, parentOf (candidate));
    }

    if (! candidate.isValid() || candidate == track || wouldCreateCycle (track, candidate))
        return;

    track.setProperty (IDs::parent, idOf (candidate), undo);
}

bool Session::isFolder (const juce::ValueTree& track) const
{
    const auto id = idOf (track);

    if (id.isEmpty())
        return false;

    for (const auto& other : getTracks (project))
        if (other.hasType (IDs::TRACK) && parentOf (other) == id)
            return true;

    return false;
}

int Session::getTrackDepth (const juce::ValueTree& track) const
{
    const auto tracks = getTracks (project);
    std::set<juce::String> visited;
    int depth = 0;

    // A link to a track that no longer exists still counts as one level.
    for (auto current = track; current.isValid() && parentOf (current).isNotEmpty();
         current = findTrackIn (tracks, parentOf (current)))
    {
        if (! visited.insert (idOf (current)).second)
            break;

        ++depth;
    }

    return depth;
}

juce::Array<juce::ValueTree> Session::trackWithChildren (const juce::ValueTree& track) const
{
    const auto tracks = getTracks (project);
    juce::Array<juce::ValueTree> result;
    std::set<juce::String> collected { idOf (track) };

    for (const auto& t : tracks)
    {
        if (t == track)
        {
            result.add (t);
            continue;
        }

        if (! t.hasType (IDs::TRACK))
            continue;

        forEachFolderAbove (tracks, t, [&] (const juce::ValueTree& folder)
        {
            if (collected.count (idOf (folder)) == 0)
                return true;

            result.add (t);
            collected.insert (idOf (t));
            return false;
        });
    }

    return result;
}

juce::StringArray Session::expandToGroups (const juce::StringArray& itemIds) const
{
    const auto tracks = getTracks (project);
    std::set<int> groups;

    for (const auto& id : itemIds)
        if (const auto node = findById (tracks, id); node.isValid())
            if (const auto group = (int) node.getProperty (IDs::group, 0); group > 0)
                groups.insert (group);

    auto result = itemIds;

    if (groups.empty())
        return result;

    for (const auto& track : tracks)
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        for (const auto& item : track)
            if (item.hasType (IDs::ITEM) && groups.count ((int) item.getProperty (IDs::group, 0)) > 0)
                result.addIfNotAlreadyThere (idOf (item));
    }

    return result;
}

int Session::getItemLaneHeight (const juce::ValueTree& track) const
{
    if ((bool) track.getProperty (IDs::hideTcp, false))
        return 0;

    bool collapsed = false;

    forEachFolderAbove (getTracks (project), track, [&collapsed] (const juce::ValueTree& folder)
    {
        collapsed = (bool) folder.getProperty (IDs::collapsed, false);
        return ! collapsed;
    });

    return collapsed ? 0 : (int) track.getProperty (IDs::height, defaultLaneHeight);
}

int Session::getLaneHeight (const juce::ValueTree& track) const
{
    const auto itemLane = getItemLaneHeight (track);

    if (itemLane == 0)
        return 0;

    return itemLane + envelopeLaneHeight * getVisibleEnvelopes (track).size();
}
