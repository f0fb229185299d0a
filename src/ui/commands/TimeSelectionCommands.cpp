/*
 * Edits the selected items, with loopA to loopB of the edit state serving as the time selection.
 * Commands that split, glue or join write the surviving pieces back as the new item selection,
 * since old ids may no longer stand for what the user sees. Work that must stay within one track
 * first goes through byTrack. Timeline seconds become source seconds by multiplying with the
 * item's rate, a conversion shared by copying, joining and normalising. Project edits go to the
 * session's undo manager, under a transaction opened beforehand.
 */
#include "ui/commands/TimeSelectionCommands.h"

#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/TextFormats.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// The fallback serves only a missing property; rates are read with 1.0 so that an item without one
// counts as unstretched.
double number (const juce::ValueTree& node, const juce::Identifier& property, double fallback = 0.0)
{
    return (double) node.getProperty (property, fallback);
}

juce::String idOf (const juce::ValueTree& node)
{
    return node.getProperty (IDs::id).toString();
}

bool isMidi (const juce::ValueTree& item)
{
    return item.getProperty (IDs::kind).toString() == "midi";
}

// Gives -1 when the track is not a direct child of the track list.
int trackIndex (const juce::ValueTree& project, const juce::ValueTree& track)
{
    return getTracks (project).indexOf (track);
}

// The items grouped by the id of their track, groups in ascending order of
// that id.
std::map<juce::String, juce::Array<juce::ValueTree>> byTrack (const juce::Array<juce::ValueTree>& items)
{
    std::map<juce::String, juce::Array<juce::ValueTree>> groups;

    for (const auto& item : items)
        groups[idOf (item.getParent())].add (item);

    return groups;
}

juce::String noSelectionMessage()
{
    return utf8 ("Defina a seleção de tempo arrastando na régua.");
}
} // namespace

TimeSelectionCommands::TimeSelectionCommands (CommandContext c, ItemClipboard& board)
    : context (std::move (c)), clipboard (board)
{
}

void TimeSelectionCommands::applyItemCommand (const juce::String& command)
{
    auto& edit = context.edit;
    auto& session = context.session;
    auto* undo = session.getUndoManager();
    const auto items = context.selectedItems();

    if (edit.selectedItemIds.isEmpty())
        return;

    if (command == "group")
    {
        context.beginTransaction ("Agrupar itens");
        session.groupItems (edit.selectedItemIds);
    }
    else if (command == "ungroup")
    {
        context.beginTransaction ("Desagrupar itens");
        session.ungroupItems (edit.selectedItemIds);
    }
    else if (command == "lock")
    {
        context.beginTransaction ("Travar itens");

        if (! items.isEmpty())
        {
            // The first item decides for all, so a mixed selection ends up uniform: if the first
            // is locked, every item is unlocked.
            const auto locked = ! (bool) items.getFirst().getProperty (IDs::locked, false);

            for (auto item : items)
                item.setProperty (IDs::locked, locked, undo);
        }
    }
    else if (command == "reverse")
    {
        context.beginTransaction ("Inverter itens");

        for (const auto& item : items)
        {
            juce::String error;

            // The first failure that has a message ends the loop; items reversed before it stay
            // reversed. A failure without a message is passed over.
            if (! session.reverseItems (item, error) && error.isNotEmpty())
            {
                context.message (error);
                break;
            }
        }
    }
    else if (command == "glue")
    {
        context.beginTransaction ("Colar itens");
        juce::StringArray glued;

        // Each track is glued by itself, and a failure on one does not stop the next. Only glued
        // results are selected afterwards, so the items of a failed track leave the selection.
        for (const auto& [trackId, group] : byTrack (items))
        {
            juce::String error;
            const auto item = session.glueItems (group, error);

            if (item.isValid())
                glued.add (idOf (item));
            else if (error.isNotEmpty())
                context.message (error);
        }

        edit.selectedItemIds = glued;
    }

    edit.sendChangeMessage();
}

void TimeSelectionCommands::cutCopyTimeSelection (bool cut)
{
    auto& edit = context.edit;
    auto& session = context.session;
    const auto a = edit.loopA, b = edit.loopB;

    if (a >= b)
    {
        context.message (noSelectionMessage());
        return;
    }

    auto sources = context.selectedItems();

    if (sources.isEmpty())
        for (const auto& child : session.findTrackById (edit.selTrack))
            if (child.hasType (IDs::ITEM))
                sources.add (child);

    juce::Array<juce::ValueTree> candidates;

    // Touching an edge is not overlapping: an item from 2 to 4 s is left out of a selection from 4
    // to 6 s.
    for (const auto& item : sources)
        if (a < number (item, IDs::start) + number (item, IDs::length) && number (item, IDs::start) < b)
            candidates.add (item);

    if (candidates.isEmpty())
        return;

    const auto project = session.getProject();
    auto firstTrack = std::numeric_limits<int>::max();

    for (const auto& item : candidates)
        firstTrack = std::min (firstTrack, trackIndex (project, item.getParent()));

    // Cleared only once something is known to replace it, so a range without items keeps the
    // earlier clipboard.
    clipboard.clear();

    for (const auto& item : candidates)
    {
        const auto s = number (item, IDs::start), e = s + number (item, IDs::length);
        const auto lo = std::max (a, s), hi = std::min (b, e);
        auto copy = item.createCopy();
        // Time cut from the front moves the offset by that time multiplied by the rate. An item at
        // 2 s, 6 s long, with rate 2 and offset 1, copied from 4 to 6 s, gets offset (4 - 2) * 2 +
        // 1 = 5, start 4 and length 2. The copy is detached from the project, so no undo manager
        // is passed.
        copy.setProperty (IDs::offset, (lo - s) * number (item, IDs::rate, 1.0) + number (item, IDs::offset), nullptr);
        copy.setProperty (IDs::start, lo, nullptr);
        copy.setProperty (IDs::length, hi - lo, nullptr);

        // A fade belongs to the item's own edge; where the selection cuts inside the item, that
        // edge is not in the copy.
        if (s < lo)
            copy.setProperty (IDs::fadeIn, 0.0, nullptr);

        if (e > hi)
            copy.setProperty (IDs::fadeOut, 0.0, nullptr);

        // Positions are stored relative: seconds from the start of the selection and tracks below
        // the topmost source track.
        clipboard.push_back ({ copy, lo - a, trackIndex (project, item.getParent()) - firstTrack });
    }

    // Copying ends here, with the project and the item selection unchanged.
    if (! cut)
        return;

    context.beginTransaction (utf8 ("Recortar seleção de tempo"));

    // The session's range clearing, limited to the candidates: a cut that is
    // refused for lying within the split tolerance of an item's edge leaves
    // that item whole instead of deleting it.
    for (const auto& [trackId, group] : byTrack (candidates))
    {
        const auto track = group.getFirst().getParent();
        juce::StringArray others;

        for (const auto& child : track)
            if (child.hasType (IDs::ITEM) && ! group.contains (child))
                others.add (idOf (child));

        session.clearTrackRange (track, a, b, others);
    }

    edit.selectedItemIds.clear();
    edit.sendChangeMessage();
}

void TimeSelectionCommands::trimOrSplitAtTimeSelection (bool trim)
{
    auto& edit = context.edit;
    auto& session = context.session;
    auto* undo = session.getUndoManager();
    const auto a = edit.loopA, b = edit.loopB;
    const auto items = context.selectedItems();

    if (items.isEmpty())
        return;

    context.beginTransaction (trim ? utf8 ("Aparar à seleção de tempo")
                                   : utf8 ("Dividir na seleção de tempo"));
    juce::StringArray middles;

    for (auto item : items)
    {
        const auto s = number (item, IDs::start), e = s + number (item, IDs::length);

        // Items wholly outside are deleted when trimming; when splitting they stay in the project
        // but drop out of the selection.
        if (a >= e || b <= s)
        {
            if (trim)
                session.deleteNode (item);

            continue;
        }

        // splitItem leaves the left piece in the item it is given and returns the right one. For
        // an item from 0 to 10 and a selection from 3 to 7, the first split makes 3 to 10 the
        // middle and the second cuts 7 to 10 off it. A refused first split returns an invalid
        // node, and the whole item stays the middle.
        auto middle = item;
        juce::ValueTree before, after;

        if (a > s)
            if (auto right = splitItem (item, a, undo); right.isValid())
            {
                before = item;
                middle = right;
            }

        if (b < e)
            after = splitItem (middle, b, undo);

        if (trim)
        {
            if (before.isValid())
                session.deleteNode (before);

            if (after.isValid())
                session.deleteNode (after);
        }

        middles.add (idOf (middle));
    }

    edit.selectedItemIds = middles;
    edit.sendChangeMessage();
}

void TimeSelectionCommands::joinItemSplits()
{
    auto& edit = context.edit;
    auto* undo = context.session.getUndoManager();
    const auto items = context.selectedItems();

    context.beginTransaction (utf8 ("Juntar divisões"));
    auto groups = byTrack (items);
    bool joined = false;

    // True when y follows x both on the timeline and in the source, within 0.1 ms and 1 ms. With x
    // at 2 s, 3 s long, rate 2 and offset 1, y must start at 5 s with offset 1 + 3 * 2 = 7. File,
    // rate and kind must agree too; a missing kind counts as audio, and MIDI items are never
    // joined.
    const auto continues = [] (const juce::ValueTree& x, const juce::ValueTree& y)
    {
        const auto rateX = number (x, IDs::rate, 1.0), rateY = number (y, IDs::rate, 1.0);
        const auto kind = x.getProperty (IDs::kind, "audio").toString();

        return std::abs (number (x, IDs::start) + number (x, IDs::length) - number (y, IDs::start)) < 1e-4
               && x.getProperty (IDs::file).toString() == y.getProperty (IDs::file).toString()
               && std::abs (number (x, IDs::offset) + number (x, IDs::length) * rateX - number (y, IDs::offset)) < 0.001
               && std::abs (rateY - rateX) < 1e-9 && kind == y.getProperty (IDs::kind, "audio").toString()
               && kind != "midi";
    };

    for (auto& [trackId, group] : groups)
    {
        // Only neighbours in the array are compared, so they must be in time order first.
        std::stable_sort (group.begin(), group.end(), [] (const juce::ValueTree& x, const juce::ValueTree& y)
                          { return number (x, IDs::start) < number (y, IDs::start); });

        // The index moves on only when nothing was joined, so a grown item is tested against the
        // following piece and a chain of three collapses into one.
        for (int i = 0; i + 1 < group.size();)
        {
            auto first = group[i];
            const auto next = group[i + 1];

            if (! continues (first, next))
            {
                ++i;
                continue;
            }

            // The handle shares its node with group[i], so the next comparison sees the new
            // length. The fade-out comes from the absorbed piece, whose end is now the end of the
            // joined item.
            first.setProperty (IDs::length, number (first, IDs::length) + number (next, IDs::length), undo);
            first.setProperty (IDs::fadeOut, next.getProperty (IDs::fadeOut, 0.0), undo);
            context.session.deleteNode (next);
            group.remove (i + 1);
            joined = true;
        }
    }

    if (! joined)
        context.message (utf8 ("Nenhuma divisão contínua entre os itens selecionados (mesmo arquivo, lado a lado)."));

    edit.selectedItemIds.clear();

    // Absorbed pieces have left the groups, so the selection is rebuilt from the survivors,
    // including items that joined nothing.
    for (const auto& [trackId, group] : groups)
        for (const auto& item : group)
            if (item.getParent().isValid())
                edit.selectedItemIds.add (idOf (item));

    edit.sendChangeMessage();
}

void TimeSelectionCommands::normalizeItems()
{
    auto& session = context.session;
    context.beginTransaction ("Normalizar itens");

    for (auto item : context.selectedItems())
    {
        if (isMidi (item))
            continue;

        const auto source = session.getMediaCache().get (juce::File (item.getProperty (IDs::file).toString()));

        // Without source audio there is no peak to measure, and the item keeps its gain.
        if (source == nullptr || source->audio.getNumSamples() == 0)
            continue;

        const auto sr = source->sampleRate;
        const auto n = (double) source->audio.getNumSamples();
        const auto offset = number (item, IDs::offset);
        // Only the stretch of source the item plays is measured, clamped to the file. Offset 1 s,
        // length 3 s and rate 2 at 48000 Hz give samples 48000 to 336000.
        const auto from = (int) juce::jlimit (0.0, n, offset * sr);
        const auto to = (int) juce::jlimit (0.0, n, (number (item, IDs::length) * number (item, IDs::rate, 1.0) + offset) * sr);

        float peak = 0.0f;

        if (to > from)
            for (int channel = 0; channel < source->audio.getNumChannels(); ++channel)
                peak = std::max (peak, source->audio.getMagnitude (channel, from, to - from));

        // Near silence is left alone, as its gain would be enormous. The gain replaces the old one
        // instead of multiplying it, so repeating the command gives the same value: a peak of 0.25
        // gives 4.
        if (peak > 1e-6f)
            item.setProperty (IDs::gain, 1.0 / peak, session.getUndoManager());
    }
}

void TimeSelectionCommands::nudgeItems (double amount)
{
    auto& edit = context.edit;
    const auto items = context.selectedItems();

    if (items.isEmpty() || amount == 0.0)
        return;

    context.beginTransaction ("Mover itens");

    for (auto item : items)
    {
        if (edit.itemLocking && (bool) item.getProperty (IDs::locked, false))
            continue;

        // Each item stops at 0 by itself, so distances can shrink: items at 1 and 3 s moved by -2
        // land at 0 and 1 s.
        item.setProperty (IDs::start, std::max (0.0, number (item, IDs::start) + amount),
                          context.session.getUndoManager());
    }

    edit.sendChangeMessage();
}

// The copy travels through a temporary template file, written before the transaction opens and
// deleted on success and on failure.
void TimeSelectionCommands::duplicateTracks()
{
    auto& session = context.session;
    auto& edit = context.edit;
    const auto track = session.findTrackById (edit.selTrack);

    if (! track.isValid())
        return;

    const auto group = session.trackWithChildren (track);
    const auto file = juce::File::createTempFile (".orvantrack");

    if (! session.saveTrackTemplate (group, file, true))
    {
        file.deleteFile();
        context.message (utf8 ("Não foi possível duplicar a trilha."));
        return;
    }

    // The highest index in the group decides the place: members at 3, 4 and 5 put the copy at 6,
    // past the last nested track.
    int after = -1;

    for (const auto& member : group)
        after = std::max (after, trackIndex (session.getProject(), member));

    context.beginTransaction ("Duplicar trilha");
    juce::String error;
    const auto inserted = session.insertTrackTemplate (file, after + 1, error);
    file.deleteFile();

    if (! inserted.isEmpty())
    {
        edit.selTrack = idOf (inserted.getFirst());
        edit.sendChangeMessage();
    }
    else if (error.isNotEmpty())
    {
        context.message (error);
    }
}
