#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"

class RandomColours;
class TempoMap;
class TimeSelectionCommands;

// The commands on the selected items and their takes: crop to, delete and
// step back through takes, explode them, quantize, colours and moves by a
// typed amount or by the grid. Prompts go through the context's askText,
// whose callback runs only on "OK". Message thread.
class ItemCommands
{
public:
    // The random colours are shared with the track commands.
    ItemCommands (CommandContext context, TimeSelectionCommands& timeSelection, RandomColours& colours);

    void cropToActiveTake();
    void deleteActiveTake();
    void previousTake();
    void explodeTakes();
    void quantizeItems();
    // Random colours (random) or no colour property (default) on the selected items.
    void colourItems (bool random);
    void moveItemsByPrompt();
    void nudgeItemsByGrid (bool right);

private:
    double gridStepBeats (const TempoMap& map) const;

    CommandContext context;
    TimeSelectionCommands& timeSelection;
    RandomColours& colours;
};
