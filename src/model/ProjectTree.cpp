/*
 * Builds the nodes of a project tree and looks things up in it, with no state kept between calls.
 * The builders return detached nodes, so passing a null undo manager records nothing until the
 * caller inserts them. The lookups return handles that share the node found, so a change made
 * through one changes the project itself. Where nothing matches they give an invalid tree, which
 * reads as having no properties or children.
 */
#include "model/ProjectTree.h"

namespace
{
// The file name without its extension, taken from the text alone: the path may
// come from another system (a Windows path on Linux), which juce::File would
// misread as relative.
juce::String fileNameWithoutExtension (const juce::String& path)
{
    // With no separator both searches give -1, so the name starts at 0. Taking the later of the
    // two handles paths that mix "/" and "\".
    const int nameStart = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\')) + 1;
    const int dot = path.lastIndexOfChar ('.');

    // A dot counts only after the name's first character: "/a.b/kick" has its dot at 2 and its
    // name at 5, so "kick" stays whole, and so does ".wav".
    return dot > nameStart ? path.substring (nameStart, dot) : path.substring (nameStart);
}
} // namespace

juce::ValueTree createEmptyProject()
{
    juce::ValueTree project (IDs::PROJECT);
    project.setProperty (IDs::formatVersion, 1, nullptr);
    project.setProperty (IDs::bpm, 120.0, nullptr);
    project.setProperty (IDs::timeSigNum, 4, nullptr);
    project.setProperty (IDs::timeSigDen, 4, nullptr);

    // loadProjectFile copies this node into a project that has no MASTER, so these values are its
    // defaults too.
    juce::ValueTree master (IDs::MASTER);
    master.setProperty (IDs::volume, 1.0, nullptr);
    master.setProperty (IDs::pan, 0.0, nullptr);
    master.setProperty (IDs::mute, false, nullptr);

    project.appendChild (master, nullptr);
    project.appendChild (juce::ValueTree (IDs::MARKERS), nullptr);
    project.appendChild (juce::ValueTree (IDs::TRACKS), nullptr);
    return project;
}

juce::ValueTree createTrack (const juce::String& name, juce::Colour colour)
{
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::id, newId(), nullptr);
    track.setProperty (IDs::name, name, nullptr);
    track.setProperty (IDs::colour, colour.toString(), nullptr);
    track.setProperty (IDs::volume, 1.0, nullptr);
    track.setProperty (IDs::pan, 0.0, nullptr);
    track.setProperty (IDs::mute, false, nullptr);
    track.setProperty (IDs::solo, false, nullptr);
    track.setProperty (IDs::height, 80, nullptr);
    return track;
}

juce::ValueTree createItem (const juce::String& mediaPath, double start, double length)
{
    juce::ValueTree item (IDs::ITEM);
    item.setProperty (IDs::id, newId(), nullptr);
    item.setProperty (IDs::name, fileNameWithoutExtension (mediaPath), nullptr);
    item.setProperty (IDs::file, mediaPath, nullptr);
    item.setProperty (IDs::start, start, nullptr);
    item.setProperty (IDs::length, length, nullptr);
    item.setProperty (IDs::offset, 0.0, nullptr);
    item.setProperty (IDs::gain, 1.0, nullptr);
    item.setProperty (IDs::fadeIn, 0.0, nullptr);
    item.setProperty (IDs::fadeOut, 0.0, nullptr);
    return item;
}

juce::ValueTree createMarker (double time, const juce::String& name)
{
    juce::ValueTree marker (IDs::MARKER);
    marker.setProperty (IDs::id, newId(), nullptr);
    marker.setProperty (IDs::name, name, nullptr);
    marker.setProperty (IDs::time, time, nullptr);
    return marker;
}

juce::ValueTree createRegion (double start, double end, const juce::String& name)
{
    juce::ValueTree region (IDs::REGION);
    region.setProperty (IDs::id, newId(), nullptr);
    region.setProperty (IDs::name, name, nullptr);
    region.setProperty (IDs::start, start, nullptr);
    region.setProperty (IDs::end, end, nullptr);
    return region;
}

juce::String newId()
{
    // Dashed UUID text is grouped 8-4-4-4-12, so 13 characters end just before the third group,
    // which holds the version digit.
    return juce::Uuid().toDashedString().substring (0, 13);
}

juce::Colour colourForTrack (int n)
{
    static const juce::uint32 colours[] = { 0xff4f9dde, 0xffe0844a, 0xff5bbf7a, 0xffc55fb6,
                                            0xffd9c04a, 0xff4fc4c4, 0xffe05a5a, 0xff8e7ae0 };
    // The mask keeps the index within 0 to 7, so the table must keep eight entries; n = 9 gives
    // entry 1.
    return juce::Colour (colours[n & 7]);
}

juce::ValueTree getTracks (const juce::ValueTree& project)
{
    return project.getChildWithName (IDs::TRACKS);
}

juce::ValueTree getMaster (const juce::ValueTree& project)
{
    return project.getChildWithName (IDs::MASTER);
}

juce::ValueTree getMarkers (const juce::ValueTree& project)
{
    return project.getChildWithName (IDs::MARKERS);
}

juce::ValueTree findById (const juce::ValueTree& tree, const juce::String& id)
{
    // An empty id means "none" in links such as a track's parent, so it must not match a node
    // whose own id is empty.
    if (id.isEmpty() || ! tree.isValid())
        return {};

    if (tree.hasProperty (IDs::id) && tree.getProperty (IDs::id).toString() == id)
        return tree;

    for (const auto& child : tree)
        if (auto found = findById (child, id); found.isValid())
            return found;

    return {};
}

bool isFrozenTrack (const juce::ValueTree& track)
{
    // Either sign is enough, so code that clears the state must remove both, as stripForTemplate
    // does.
    return (bool) track.getProperty (IDs::frozen, false) || track.getChildWithName (IDs::FROZEN).isValid();
}

double getProjectLength (const juce::ValueTree& project)
{
    double end = 0.0;

    for (const auto& track : getTracks (project))
    {
        if (! track.hasType (IDs::TRACK))
            continue;

        // Looks at direct children only, which leaves out items inside a FROZEN node. The latest
        // end wins, not the latest start: items at 2 s for 3 s and at 4 s for 0.5 s give 5.
        for (const auto& item : track)
            if (item.hasType (IDs::ITEM))
                end = juce::jmax (end, (double) item.getProperty (IDs::start, 0.0)
                                           + (double) item.getProperty (IDs::length, 0.0));
    }

    return end;
}
