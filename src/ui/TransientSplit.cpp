/*
 * Turns the split dialog's answers into detector settings and cuts items at the onsets the Session
 * finds. It keeps no state; the edits go through the session's undo manager.
 */
#include "ui/TransientSplit.h"

#include "model/ItemOps.h"
#include "model/Session.h"
#include "ui/TextFormats.h"

juce::StringArray TransientSplit::sensitivityNames()
{
    return { "Baixa", utf8 ("Média"), "Alta", "Muito alta" };
}

float TransientSplit::sensitivityFor (int choice)
{
    static constexpr float values[] { 0.2f, 0.5f, 0.75f, 0.95f };
    return values[juce::jlimit (0, 3, choice)];
}

double TransientSplit::minimumGapFor (const juce::String& milliseconds)
{
    // jmax keeps 5 for a NaN as well, which the text "nan" could give.
    return juce::jmax (5.0, milliseconds.trim().getDoubleValue()) / 1000.0;
}

int TransientSplit::splitItems (Session& session, const juce::Array<juce::ValueTree>& items, float sensitivity,
                                double minimumGap)
{
    auto* undo = session.getUndoManager();
    if (undo != nullptr)
        undo->beginNewTransaction (utf8 ("Dividir nos ataques"));

    int cuts = 0;
    for (const auto& item : items)
    {
        // An item without a parent is no longer in the project.
        if (! item.isValid() || ! item.getParent().isValid())
            continue;

        auto piece = item;
        // Detection runs once, on the item before its first cut. The loop counts on ascending
        // onsets: with 1 and 2, the second cut falls in the piece that starts at 1. A refused cut
        // leaves piece unchanged for the next onset.
        for (const auto onset : session.detectTransients (item, sensitivity, minimumGap))
        {
            if (auto right = splitItem (piece, onset, undo); right.isValid())
            {
                piece = right;
                ++cuts;
            }
        }
    }

    return cuts;
}
