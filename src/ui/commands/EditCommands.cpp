/*
 * Carries out the editing commands on the session's project tree and on the shared edit state,
 * which holds the selection, cursor, loop range and modes. A command that changes the project
 * reads the selection or cursor, opens its transaction, changes the tree through the session or
 * its undo manager, and then stores any new selection. Copying and pasting meet in the clipboard,
 * whose entries hold offsets rather than absolute places. Chosen URLs are first turned into local
 * files, and those then go to the session in one import. Items and tracks are selected by id, so a
 * command looks up the nodes afresh when it runs.
 */
#include "ui/commands/EditCommands.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "platform/UserFolders.h"
#include "ui/MarkerSnap.h"
#include "ui/TextFormats.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
// Seconds around the current position that count as already there, so that repeated jumps move on.
// From 2.0, a marker at 2.0005 is passed over by the next jump, while one at 2.002 is taken.
constexpr double markerMargin = 0.001;

double number (const juce::ValueTree& node, const juce::Identifier& property, double fallback = 0.0)
{
    return (double) node.getProperty (property, fallback);
}

// Items store a start and a length, so the end is derived: start 2 and length 3 end at 5. A
// missing property counts as 0.
double itemEnd (const juce::ValueTree& item)
{
    return number (item, IDs::start) + number (item, IDs::length);
}

// Gives an empty string for an invalid node or one without an id.
juce::String idOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::id).toString();
}

// A snapshot in project order. Tracks added afterwards are not in it, so code that adds tracks has
// to take a new list.
juce::Array<juce::ValueTree> trackList (const juce::ValueTree& project)
{
    juce::Array<juce::ValueTree> tracks;

    for (const auto& child : getTracks (project))
        if (child.hasType (IDs::TRACK))
            tracks.add (child);

    return tracks;
}
} // namespace

// The clipboard is held by reference and must outlive this object.
EditCommands::EditCommands (CommandContext c, ItemClipboard& board) : context (std::move (c)), clipboard (board)
{
}

juce::Array<juce::ValueTree> EditCommands::getSelectedItems() const
{
    return context.selectedItems();
}

juce::ValueTree EditCommands::selectedTrack() const
{
    return context.session.findTrackById (context.edit.selTrack);
}

// Takes the track from the item's parent, so the item must already be in the project. Sends no
// change message; the caller does that once its own changes are complete.
void EditCommands::selectOnly (const juce::ValueTree& item)
{
    context.edit.selectedItemIds = juce::StringArray (idOf (item));
    context.edit.selTrack = idOf (item.getParent());
}

void EditCommands::newTrack()
{
    const auto tracks = trackList (context.session.getProject());
    const auto selected = tracks.indexOf (selectedTrack());

    context.beginTransaction ("Nova trilha");
    // The new track goes right below the selected one: with index 1 selected it is asked for at 2.
    // With no track selected, -1 leaves the place to the session.
    const auto track = context.session.addTrack ({}, selected >= 0 ? selected + 1 : -1);
    context.edit.selTrack = idOf (track);
    context.edit.sendChangeMessage();
}

// Selected items win over the selected track, which is deleted only when no item id is selected.
// With neither, it returns before a transaction is opened.
void EditCommands::deleteSelection()
{
    auto& edit = context.edit;
    auto& session = context.session;

    if (! edit.selectedItemIds.isEmpty())
    {
        auto items = getSelectedItems();
        std::stable_sort (items.begin(), items.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
                          { return number (a, IDs::start) > number (b, IDs::start); });

        // Latest first, so that closing one gap never moves an item still to go.
        context.beginTransaction ("Excluir itens");

        for (const auto& item : items)
        {
            // Track, start and length are read before the deletion, because a removed node no
            // longer has a parent.
            const auto track = item.getParent();
            const auto start = number (item, IDs::start);
            const auto length = number (item, IDs::length);
            session.deleteNode (item);

            // Mode 1 closes the gap on the item's own track; other non-zero modes pass an invalid
            // track, meaning all tracks. Removing an item from 4 to 6 moves what follows from 6 by
            // -2.
            if (edit.rippleMode != 0)
                session.rippleShift (edit.rippleMode == 1 ? track : juce::ValueTree(), start + length, -length);
        }

        edit.selectedItemIds.clear();
    }
    else if (auto track = selectedTrack(); track.isValid())
    {
        context.beginTransaction ("Excluir trilha");
        session.deleteTrack (track);
        edit.selTrack = {};
    }
    else
    {
        return;
    }

    edit.sendChangeMessage();
}

// With items selected, only those are split, on whatever track they lie; without a selection, the
// items of the selected track are. The cursor must lie strictly inside: an item from 2 to 5 is
// left whole at cursor 2 or 5, so no piece of zero length arises.
void EditCommands::splitItemsAtCursor()
{
    auto& edit = context.edit;
    const auto cursor = edit.cursor;
    const auto noSelection = edit.selectedItemIds.isEmpty();

    context.beginTransaction ("Dividir itens");
    // Gathered before the first split, since splitting may add nodes to the very track being
    // walked.
    juce::Array<juce::ValueTree> candidates;

    for (const auto& track : trackList (context.session.getProject()))
        for (const auto& item : track)
            if (item.hasType (IDs::ITEM) && number (item, IDs::start) < cursor && cursor < itemEnd (item)
                && (noSelection ? idOf (track) == edit.selTrack : edit.selectedItemIds.contains (idOf (item))))
                candidates.add (item);

    juce::StringArray rightPieces;

    for (auto& item : candidates)
        if (const auto right = splitItem (item, cursor, context.session.getUndoManager()); right.isValid())
            rightPieces.add (idOf (right));

    // The right pieces become the whole selection, so selected items that the cursor missed drop
    // out of it. If nothing was split, the old selection stays.
    if (! rightPieces.isEmpty())
        edit.selectedItemIds = rightPieces;

    edit.sendChangeMessage();
}

void EditCommands::selectAllItems()
{
    auto& edit = context.edit;
    edit.selectedItemIds.clear();

    // Only the items: a track's other children (effects, sends, lanes, a
    // frozen state) are no selection.
    for (const auto& track : trackList (context.session.getProject()))
        for (const auto& child : track)
            if (child.hasType (IDs::ITEM))
                edit.selectedItemIds.add (idOf (child));

    edit.sendChangeMessage();
}

// With nothing selected it returns early and the clipboard keeps its former content. Cutting
// copies first and then deletes; it leaves the gaps open, even in ripple mode.
void EditCommands::copyItems (bool cut)
{
    const auto items = getSelectedItems();

    if (items.isEmpty())
        return;

    const auto tracks = trackList (context.session.getProject());
    auto earliest = std::numeric_limits<double>::max();
    auto firstTrack = std::numeric_limits<int>::max();

    // Finds the origin of the offsets, the earliest start and the topmost track, which may come
    // from different items. Items at 4 on track 2 and at 6 on track 5 are stored with offsets (0,
    // 0) and (2, 3).
    for (const auto& item : items)
    {
        earliest = std::min (earliest, number (item, IDs::start));
        firstTrack = std::min (firstTrack, tracks.indexOf (item.getParent()));
    }

    clipboard.clear();

    // The copies are detached from the project, so later edits or the deletion below do not reach
    // them.
    for (const auto& item : items)
        clipboard.push_back ({ item.createCopy(), number (item, IDs::start) - earliest,
                               tracks.indexOf (item.getParent()) - firstTrack });

    if (! cut)
        return;

    context.beginTransaction ("Recortar");

    for (const auto& item : items)
        context.session.deleteNode (item);

    context.edit.selectedItemIds.clear();
    context.edit.sendChangeMessage();
}

// Places the clipboard with its origin at the cursor and on the selected track, in this order:
// open the ripple gap, make sure enough tracks exist, fix the targets, insert, then crossfade.
void EditCommands::pasteItems()
{
    if (clipboard.empty())
        return;

    auto& edit = context.edit;
    auto& session = context.session;
    auto* undo = session.getUndoManager();
    const auto cursor = edit.cursor;

    context.beginTransaction ("Colar");

    if (edit.rippleMode != 0)
    {
        // The width of the gap, up to the latest end of any entry. Offset 0 with length 2 and
        // offset 3 with length 1 need 4 seconds. The gap is opened before the inserts, so that the
        // pasted items are not shifted themselves.
        double pasted = 0.0;

        for (const auto& entry : clipboard)
            pasted = std::max (pasted, entry.timeOffset + number (entry.item, IDs::length));

        // Mode 1 without a selected track hands over an invalid track, which
        // shifts every track.
        session.rippleShift (edit.rippleMode == 1 ? selectedTrack() : juce::ValueTree(), cursor, pasted);
    }

    // Without a selected track the index is -1, and pasting starts at the first track.
    const auto base = std::max (0, trackList (session.getProject()).indexOf (selectedTrack()));
    int lastOffset = 0;

    for (const auto& entry : clipboard)
        lastOffset = std::max (lastOffset, entry.trackOffset);

    // Adds tracks until the lowest target exists. With base 2 and a last offset of 3, index 5 is
    // needed, so the project must have at least six tracks.
    while (trackList (session.getProject()).size() <= base + lastOffset)
        session.addTrack();

    // Taken before any track is inserted below a frozen one, so that the
    // insertion shifts no later offset.
    std::vector<juce::ValueTree> targets;

    for (int offset = 0; offset <= lastOffset; ++offset)
        targets.push_back (trackList (session.getProject())[base + offset]);

    // Each target is passed to trackForNewItem once, at its first entry, and later entries with
    // the same offset share the result. Offsets without an entry are left alone, so no track is
    // made for them.
    std::vector<bool> resolved (targets.size(), false);
    juce::StringArray ids;
    juce::Array<juce::ValueTree> receivingTracks;
    auto end = cursor;

    for (const auto& entry : clipboard)
    {
        const auto offset = (size_t) std::max (0, entry.trackOffset);

        if (! resolved[offset])
        {
            targets[offset] = session.trackForNewItem (targets[offset]);
            resolved[offset] = true;
        }

        auto track = targets[offset];
        auto copy = entry.item.createCopy();
        // Each paste needs its own id, or the copy would share one with its source and with
        // earlier pastes. No undo manager is needed here, as the copy is not yet in the project;
        // appending it is the undoable step.
        copy.setProperty (IDs::id, newId(), nullptr);
        copy.setProperty (IDs::start, cursor + entry.timeOffset, nullptr);
        track.appendChild (copy, undo);
        ids.add (idOf (copy));
        receivingTracks.addIfNotAlreadyThere (track);
        end = std::max (end, cursor + entry.timeOffset + number (copy, IDs::length));
    }

    edit.selectedItemIds = ids;

    // Runs after all inserts and once per receiving track, so that every pasted item is in place.
    if (edit.autoCrossfade)
        for (const auto& track : receivingTracks)
            session.applyCrossfades (track);

    // The cursor moves to the latest end, so pasting again continues behind this paste.
    edit.cursor = end;
    edit.sendChangeMessage();
}

void EditCommands::duplicateItems()
{
    const auto items = getSelectedItems();

    if (items.isEmpty())
        return;

    // The last end starts at lowest(), because min() of a double is the smallest positive value,
    // not the most negative.
    auto first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();

    for (const auto& item : items)
    {
        first = std::min (first, number (item, IDs::start));
        last = std::max (last, itemEnd (item));
    }

    // Reaches from the earliest start to the latest end, gaps included: items at 2 to 4 and 5 to 6
    // give 4.
    const auto span = last - first;
    context.beginTransaction ("Duplicar");
    juce::StringArray copies;

    for (const auto& copy : context.session.duplicateItems (items, span))
        copies.add (idOf (copy));

    context.edit.selectedItemIds = copies;
    context.edit.sendChangeMessage();
}

void EditCommands::muteItems()
{
    const auto items = getSelectedItems();

    if (items.isEmpty())
        return;

    // The first selected item decides for all of them, so a mixed selection becomes uniform: if
    // the first is muted, every item is unmuted.
    const auto muted = ! (bool) items.getFirst().getProperty (IDs::itemMute, false);
    context.beginTransaction ("Silenciar item");

    for (auto item : items)
        item.setProperty (IDs::itemMute, muted, context.session.getUndoManager());

    context.edit.sendChangeMessage();
}

void EditCommands::insertMarker()
{
    const auto& edit = context.edit;
    const auto t = context.playOrEditPosition();
    auto time = std::max (0.0, t);

    if (edit.snapToGrid)
        time = markerSnapTime (context.session.getTempoMap(), t, edit.gridBeats, edit.pps);

    context.beginTransaction ("Inserir marcador");
    context.session.addMarker (time, {});
}

// A loop range wins over the selection. Otherwise the region spans the selected items from
// earliest start to latest end, and with neither nothing is done.
void EditCommands::insertRegionFromLoop()
{
    const auto& edit = context.edit;
    double start = 0.0, end = 0.0;

    if (edit.loopA < edit.loopB)
    {
        start = edit.loopA;
        end = edit.loopB;
    }
    else
    {
        const auto items = getSelectedItems();

        if (items.isEmpty())
            return;

        start = std::numeric_limits<double>::max();
        end = std::numeric_limits<double>::lowest();

        for (const auto& item : items)
        {
            start = std::min (start, number (item, IDs::start));
            end = std::max (end, itemEnd (item));
        }
    }

    context.beginTransaction (utf8 ("Inserir região"));
    context.session.addRegion (start, end, {});
}

void EditCommands::jumpToMarker (bool next)
{
    const auto project = context.session.getProject();
    // Starting with 0 gives the backward jump a target even in a project without markers.
    std::vector<double> candidates { 0.0 };

    for (const auto& node : getMarkers (project))
    {
        if (node.hasType (IDs::MARKER))
        {
            candidates.push_back (number (node, IDs::time));
        }
        else
        {
            // A region counts with both its edges, so a jump can stop at its start and at its end.
            candidates.push_back (number (node, IDs::start));
            candidates.push_back (number (node, IDs::end));
        }
    }

    candidates.push_back (getProjectLength (project));
    // Sorted, so that the first hit in either direction is the nearest one. With 0, 4 and 9 and
    // the position at 4, next finds 9 and previous finds 0. Duplicates do no harm.
    std::sort (candidates.begin(), candidates.end());

    const auto t = context.playOrEditPosition();
    // Without a candidate on that side the target stays the current position.
    auto target = t;

    if (next)
    {
        if (const auto it = std::find_if (candidates.begin(), candidates.end(),
                                          [t] (double c) { return c > t + markerMargin; });
            it != candidates.end())
            target = *it;
    }
    else
    {
        if (const auto it = std::find_if (candidates.rbegin(), candidates.rend(),
                                          [t] (double c) { return c < t - markerMargin; });
            it != candidates.rend())
            target = *it;
    }

    context.edit.cursor = target;

    // The engine may be absent; the edit cursor moves all the same.
    if (auto* engine = context.engine())
        engine->setPosition (target);

    context.edit.sendChangeMessage();
}

void EditCommands::insertEmptyMidiItem()
{
    auto& session = context.session;
    auto* undo = session.getUndoManager();

    context.beginTransaction ("Inserir item MIDI");
    // The session may answer with another track than the selected one, so everything below works
    // on the returned track.
    auto track = session.trackForNewItem (selectedTrack(), "MIDI");

    if (! track.isValid())
        track = session.addTrack ("MIDI");

    // A missing input type reads as audio. The property is written only when it differs.
    if (track.getProperty (IDs::inputType, "audio").toString() != "midi")
        track.setProperty (IDs::inputType, "midi", undo);

    if (! session.trackHasInstrument (track))
        session.addBuiltinEffect (track, "synth", 0);

    // Bars count from 0 inside the tempo map.
    const auto map = session.getTempoMap();
    // The tiny addition absorbs rounding: a cursor on bar 3 that comes out as 2.9999999999 would
    // otherwise fall back to bar 2.
    const auto bar = std::floor (map.secondsToBars (context.edit.cursor) + 1e-9);
    const auto start = map.timeAtBar (bar);
    // Four bars long, measured as a difference of two times so that tempo or metre changes on the
    // way are counted. From bar 3 it reaches to the start of bar 7.
    const auto item = session.createMidiItem (track, start, map.timeAtBar (bar + 4.0) - start);

    selectOnly (item);

    if (context.showPianoRoll)
        context.showPianoRoll (item);

    context.edit.sendChangeMessage();
}

void EditCommands::nextTake()
{
    const auto items = getSelectedItems();

    if (items.isEmpty())
        return;

    context.beginTransaction ("Trocar tomada");

    // Wraps around at the end: with three takes and index 2 active, (2 + 1) % 3 gives 0. Items
    // with a single take are left alone.
    for (auto item : items)
        if (const auto n = getNumTakes (item); n > 1)
            selectTake (item, ((int) item.getProperty (IDs::take, 0) + 1) % n, context.session.getUndoManager());

    context.edit.sendChangeMessage();
}

// Works as a toggle: a FROZEN child marks a frozen track, which is then unfrozen.
void EditCommands::freezeTrack()
{
    auto track = selectedTrack();

    if (! track.isValid())
        return;

    if (track.getChildWithName (IDs::FROZEN).isValid())
    {
        context.beginTransaction ("Descongelar trilha");
        context.session.unfreezeTrack (track);
        return;
    }

    context.beginTransaction ("Congelar trilha");
    juce::String error;

    // A failure without a text is passed over in silence.
    if (! context.session.freezeTrack (track, error) && error.isNotEmpty())
        context.message (error);
}

void EditCommands::removeLoopRange()
{
    editLoopRange ("Remover tempo", [this] (double a, double b) { context.session.removeTime (a, b); });
}

// The session wants a place and a duration here, not two ends: a range from 2 to 5 inserts 3
// seconds at 2.
void EditCommands::insertLoopSpace()
{
    editLoopRange ("Inserir tempo", [this] (double a, double b) { context.session.insertTime (a, b - a); });
}

void EditCommands::editLoopRange (const juce::String& transaction, const std::function<void (double, double)>& change)
{
    auto& edit = context.edit;

    if (! (edit.loopA < edit.loopB))
    {
        context.message (utf8 ("Defina o trecho arrastando na régua (região de loop) primeiro."));
        return;
    }

    context.beginTransaction (transaction);
    change (edit.loopA, edit.loopB);
    // The selection is dropped because the change may have removed or altered the selected items.
    // The loop range itself is not touched here.
    edit.selectedItemIds.clear();
    edit.sendChangeMessage();
}

//==============================================================================
void EditCommands::importChosenFiles (const juce::Array<juce::URL>& urls)
{
    juce::Array<juce::File> files;

    // A URL that cannot be resolved is left out without a message, and the others are still
    // imported together.
    for (const auto& url : urls)
        if (const auto path = resolveImportUrl (url); path.isNotEmpty())
            files.add (juce::File (path));

    importFiles (files);
}

void EditCommands::importFiles (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        return;

    context.beginTransaction (utf8 ("Importar mídia"));
    const auto imported = context.session.importFiles (files, context.edit.cursor, selectedTrack());

    for (const auto& error : imported.errors)
        context.message (error);

    // An import that brought no audio item leaves the selection as it was.
    if (imported.lastAudioItem.isValid())
        selectOnly (imported.lastAudioItem);

    context.edit.sendChangeMessage();

    if (context.zoomToFit)
        context.zoomToFit();
}

juce::File EditCommands::mediaFolder()
{
    return orvanDocumentsFolder().getChildFile ("Midia");
}

// The time is passed in, so the result depends only on the arguments and on what the folder
// already holds.
juce::File EditCommands::importTargetFor (const juce::URL& url, const juce::File& folder, juce::Time now)
{
    const auto generated = "audio-" + now.formatted ("%Y%m%d-%H%M%S") + ".wav";

    // The name comes from outside: made a legal file name, and replaced by the
    // generated one when it is missing, has no extension or could lead out of
    // the folder ("..", a name of dots).
    auto name = juce::File::createLegalFileName (url.getFileName());
    // Cut at the last dot: "a.tar.gz" gives the stem "a.tar" and the extension ".gz". A name such
    // as ".wav" has an empty stem and gets the generated name.
    auto stem = name.upToLastOccurrenceOf (".", false, false);

    if (! name.containsChar ('.') || stem.isEmpty() || stem.containsOnly (".")
        || folder.getChildFile (name).getParentDirectory() != folder)
    {
        name = generated;
        stem = name.upToLastOccurrenceOf (".", false, false);
    }

    // If the name is taken, a number in brackets is added to the stem, so an existing file is not
    // overwritten.
    const auto target = folder.getNonexistentChildFile (stem, name.fromLastOccurrenceOf (".", true, false), true);
    jassert (target.isAChildOf (folder));
    return target;
}

// A remote URL is copied synchronously, so the calling thread waits until the whole content has
// arrived.
juce::String EditCommands::resolveImportUrl (const juce::URL& url) const
{
    if (url.isLocalFile())
        return url.getLocalFile().getFullPathName();

    const auto folder = mediaFolder();

    // Also succeeds when the folder already exists.
    if (! folder.createDirectory())
        return {};

    const auto target = importTargetFor (url, folder, juce::Time::getCurrentTime());
    auto in = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));

    if (in == nullptr)
        return {};

    bool written = false;

    {
        // The inner block closes the file before the check below, since some platforms refuse to
        // delete an open file.
        juce::FileOutputStream out (target, 16384);

        if (out.openedOk())
        {
            out.writeFromInputStream (*in, -1);
            // Flushed before the status is read, so that a failure to write the last buffered
            // bytes still counts.
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (! written)
    {
        // Removes what a broken write left behind, so no partial file stays in the media folder.
        target.deleteFile();
        return {};
    }

    return target.getFullPathName();
}
