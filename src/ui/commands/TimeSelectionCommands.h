#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"
#include "ui/ItemClipboard.h"

// The commands on the selected items and on the time selection: group,
// ungroup, lock, glue and reverse; cut or copy what lies inside the time
// selection; trim or split at it; join split pieces; normalise; nudge; and
// duplicate the selected track with its nested tracks. Each opens its own
// undo transaction; all but normalising end with the edit-state change
// message. Message thread.
class TimeSelectionCommands
{
public:
    TimeSelectionCommands (CommandContext context, ItemClipboard& clipboard);

    // "group", "ungroup", "lock", "glue" or "reverse"; any other word
    // changes nothing.
    void applyItemCommand (const juce::String& command);

    // The parts of the selected items (or, without any, of the selected
    // track's items) inside the time selection into the clipboard; cutting
    // also removes them, leaving what lies outside in place.
    void cutCopyTimeSelection (bool cut);

    // Splits the selected items at both ends of the time selection and keeps
    // only the middle pieces selected; trimming deletes the rest, items
    // outside the selection included. The caller checks that there is a
    // time selection.
    void trimOrSplitAtTimeSelection (bool trim);

    // Joins neighbouring pieces of one file that continue each other.
    void joinItemSplits();

    // Sets each selected audio item's gain so that it peaks at 0 dBFS.
    void normalizeItems();

    // Moves the selected items by the amount of seconds, never before 0;
    // locked items stay while item locking is on.
    void nudgeItems (double amount);

    // Copies the selected track with every track nested under it right after
    // that group.
    void duplicateTracks();

private:
    CommandContext context;
    ItemClipboard& clipboard;
};
