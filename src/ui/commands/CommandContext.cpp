/*
 * Answers the commands' questions about the session, the engine and the edit state afresh at each
 * call, keeping no copies between calls.
 */
#include "ui/commands/CommandContext.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

void CommandContext::beginTransaction (const juce::String& name) const
{
    if (auto* undo = session.getUndoManager())
        undo->beginNewTransaction (name);
}

double CommandContext::playOrEditPosition() const
{
    if (auto* e = engine(); e != nullptr && e->isPlaying())
        return e->getPositionSeconds();

    return edit.cursor;
}

juce::Array<juce::ValueTree> CommandContext::selectedItems() const
{
    juce::Array<juce::ValueTree> items;
    const auto tracks = getTracks (session.getProject());

    // The type check drops ids that find nothing and ids that belong to another kind of node.
    for (const auto& id : edit.selectedItemIds)
        if (auto node = findById (tracks, id); node.hasType (IDs::ITEM))
            items.add (node);

    return items;
}
