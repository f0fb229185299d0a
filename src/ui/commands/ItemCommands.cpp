/*
 * Changes the selected items: their takes, their start on the grid, their colour and their
 * position. The take, quantize and colour commands open one transaction and then walk the
 * selection, passing the session's undo manager to their own tree changes. Both ways of moving
 * items work out an offset in seconds and hand it to the shared TimeSelectionCommands. Grid sizes
 * and tempo are taken at the edit cursor, not at each item.
 */
#include "ui/commands/ItemCommands.h"

#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/Session.h"
#include "ui/commands/RandomColours.h"
#include "ui/commands/TimeSelectionCommands.h"

namespace
{
// Child order is what the active take index counts in, so list position i is take i.
juce::Array<juce::ValueTree> takesOf (const juce::ValueTree& item)
{
    juce::Array<juce::ValueTree> takes;

    for (const auto& child : item)
        if (child.hasType (IDs::TAKE))
            takes.add (child);

    return takes;
}
} // namespace

// Both references must outlive this object.
ItemCommands::ItemCommands (CommandContext c, TimeSelectionCommands& ts, RandomColours& r)
    : context (std::move (c)), timeSelection (ts), colours (r)
{
}

// A grid of 0 or less means whole bars, so the step is the bar length in beats at the cursor.
double ItemCommands::gridStepBeats (const TempoMap& map) const
{
    if (context.edit.gridBeats > 0.0)
        return context.edit.gridBeats;

    return map.segmentAt (context.edit.cursor).beatsPerBar();
}

//==============================================================================
void ItemCommands::cropToActiveTake()
{
    context.beginTransaction ("Cortar para a tomada ativa");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
    {
        if (getNumTakes (item) < 2)
            continue;

        const int active = item.getProperty (IDs::take, 0);
        // A list apart from the item, so the indexes hold while children are removed. With three
        // takes and index 1 active, takes 0 and 2 go and the survivor becomes index 0.
        const auto takes = takesOf (item);

        for (int i = 0; i < takes.size(); ++i)
            if (i != active)
                item.removeChild (takes[i], undo);

        item.setProperty (IDs::take, 0, undo);
    }

    context.edit.sendChangeMessage();
}

void ItemCommands::deleteActiveTake()
{
    context.beginTransaction ("Excluir tomada");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
    {
        const auto n = getNumTakes (item);
        const int active = item.getProperty (IDs::take, 0);

        // An item's last take is never removed, and an index outside the list changes nothing.
        if (n < 2 || active < 0 || active >= n)
            continue;

        item.removeChild (takesOf (item)[active], undo);
        // The following take moves into the freed index; after the last one, the new last is
        // chosen. With three takes, deleting index 2 selects 1 and deleting index 0 selects 0.
        selectTake (item, juce::jmin (active, n - 2), undo);
    }

    context.edit.sendChangeMessage();
}

void ItemCommands::previousTake()
{
    context.beginTransaction ("Trocar tomada");
    auto* undo = context.session.getUndoManager();

    for (auto item : context.selectedItems())
        if (const auto n = getNumTakes (item); n >= 2)
            selectTake (item, ((int) item.getProperty (IDs::take, 0) + n - 1) % n, undo);
}

void ItemCommands::explodeTakes()
{
    context.beginTransaction ("Explodir tomadas");

    for (auto item : context.selectedItems())
        if (getNumTakes (item) >= 2)
            context.session.explodeTakes (item);

    context.edit.sendChangeMessage();
}

void ItemCommands::quantizeItems()
{
    context.beginTransaction ("Quantizar itens");
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto grid = gridStepBeats (map);
    auto* undo = context.session.getUndoManager();

    // Only the start moves and the length stays. A snap result before the project start is held at
    // 0.
    for (auto item : context.selectedItems())
        item.setProperty (IDs::start, juce::jmax (0.0, map.snap ((double) item[IDs::start], grid)), undo);

    context.edit.sendChangeMessage();
}

void ItemCommands::colourItems (bool random)
{
    context.beginTransaction ("Cor dos itens");
    auto* undo = context.session.getUndoManager();
    // One generator serves the whole command, so successive items draw successive values from it.
    auto rng = colours.makeRandom();

    for (auto item : context.selectedItems())
    {
        if (random)
            item.setProperty (IDs::colour, RandomColours::next (rng).toString(), undo);
        else
            item.removeProperty (IDs::colour, undo);
    }
}

void ItemCommands::moveItemsByPrompt()
{
    if (! context.askText)
        return;

    // A decimal comma is accepted: "0,25" reads as 0.25. Text without a number reads as 0. The
    // callback uses this object, which must still exist when the answer comes.
    context.askText ("Mover itens", "0.100", juce::String::fromUTF8 ("Deslocamento em segundos (negativo = para a esquerda)"),
             [this] (juce::String text) { timeSelection.nudgeItems (text.replaceCharacter (',', '.').getDoubleValue()); });
}

void ItemCommands::nudgeItemsByGrid (bool right)
{
    const auto map = TempoMap::fromProject (context.session.getProject());
    const auto& s = map.segmentAt (context.edit.cursor);
    // Turns beats into seconds with the tempo at the cursor: half a beat at 120 bpm is 0.25 s. All
    // items move by this same amount, whatever the tempo where they lie.
    const auto step = gridStepBeats (map) * 60.0 / s.bpm;
    timeSelection.nudgeItems (right ? step : -step);
}
