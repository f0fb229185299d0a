#pragma once

#include "OrvanJuce.h"

#include <functional>

// The undo-history menu: the transactions that can be redone, from the
// farthest to the next one, marked "(refazer)"; the present state, disabled
// and ticked; then the transactions that can be undone, the most recent
// first. Choosing an entry asks for as many undo or redo steps as reach it.
class UndoHistoryMenu
{
public:
    // The text of the entry for the present state.
    static juce::String currentStateText();

    // onChoice gets (redo, steps) with steps >= 1; it is called from the
    // menu's item actions, so it must find its way to the undo manager in use
    // then rather than keep this one.
    static juce::PopupMenu build (const juce::UndoManager& undo,
                                  std::function<void (bool redo, int steps)> onChoice);
};
