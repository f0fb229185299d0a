/*
 * Writes tracks to a template file and brings them back as new tracks. Saving works on copies
 * gathered under one root node, so what is stripped for the file stays in the project. Loading
 * checks the root's tag, renews the ids and adds the tracks to the project through the undo
 * manager.
 */
#include "model/Session.h"

#include "model/ProjectFile.h"
#include "model/ProjectTree.h"

#include <set>

namespace
{
const juce::Identifier trackTemplateType { "TRACKTEMPLATE" };

// An audio item whose media file is gone: inserting it would give an item that
// plays nothing and cannot be repaired from the template.
bool lacksMedia (const juce::ValueTree& item)
{
    if (! item.hasType (IDs::ITEM) || item.getProperty (IDs::kind).toString() == "midi")
        return false;

    const auto path = item.getProperty (IDs::file).toString();
    // An empty or relative path counts as missing, and is ruled out before a File is made from it.
    return ! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile();
}
} // namespace

bool Session::saveTrackTemplate (const juce::Array<juce::ValueTree>& tracks, const juce::File& file,
                                 bool withContent)
{
    if (tracks.isEmpty() || file == juce::File())
        return false;

    // Has to run before the copies are made, since they hold what the tree contains at that
    // moment.
    flushFxStates();

    std::set<juce::String> savedIds;

    // A pass of its own, because a folder may come after its children in the list.
    for (const auto& track : tracks)
        savedIds.insert (track.getProperty (IDs::id).toString());

    juce::ValueTree root (trackTemplateType);
    root.setProperty (IDs::formatVersion, 1, nullptr);

    for (const auto& track : tracks)
    {
        auto copy = track.createCopy();
        const auto parent = copy.getProperty (IDs::parent).toString();

        // Saving a nested track without its folder drops the link; saving both keeps it. A track
        // naming itself as parent loses the link too.
        if (savedIds.count (parent) == 0 || parent == copy.getProperty (IDs::id).toString())
            copy.removeProperty (IDs::parent, nullptr);

        copy.removeProperty (IDs::solo, nullptr);

        if (! withContent)
            stripForTemplate (copy);

        root.appendChild (copy, nullptr);
    }

    if (! file.getParentDirectory().createDirectory())
        return false;

    return writeTreeFile (root, file);
}

juce::Array<juce::ValueTree> Session::insertTrackTemplate (const juce::File& file, int index, juce::String& error)
{
    const auto xml = file.existsAsFile() ? parseTreeFile (file) : nullptr;

    if (xml == nullptr || ! xml->hasTagName (trackTemplateType.toString()))
    {
        error = juce::String::fromUTF8 ("Template de trilha inválido: ") + file.getFileName();
        return {};
    }

    // New ids for every node, so the same template inserted twice gives two
    // independent sets of tracks; links that leave the template are dropped.
    auto root = juce::ValueTree::fromXml (*xml);
    renewIds (root);

    auto tracks = getTracks (project);

    // An index out of range, such as -1, appends the tracks.
    if (index < 0 || index > tracks.getNumChildren())
        index = tracks.getNumChildren();

    juce::Array<juce::ValueTree> inserted;

    for (const auto& child : root)
    {
        if (! child.hasType (IDs::TRACK))
            continue;

        // The loop is still walking root, so the project gets a copy that has no parent yet.
        auto track = child.createCopy();

        for (int i = track.getNumChildren(); --i >= 0;)
            if (lacksMedia (track.getChild (i)))
                track.removeChild (i, nullptr);

        // Advancing the index keeps the template's order: three tracks inserted at 2 land at 2, 3
        // and 4.
        tracks.addChild (track, index++, undoManager.get());
        inserted.add (track);
    }

    return inserted;
}
