/*
 * Records which trees are members, keyed by the address of each tree's first property value, with
 * a plain array for trees that have no properties. insert and contains must choose between the two
 * in the same way.
 */
#include "editors/NoteSet.h"

#include <algorithm>

NoteSet::NoteSet (int expectedSize)
{
    keyed.reserve ((size_t) std::max (0, expectedSize));
}

NoteSet::NoteSet (const juce::Array<juce::ValueTree>& trees) : NoteSet (trees.size())
{
    for (const auto& tree : trees)
        insert (tree);
}

const void* NoteSet::keyOf (const juce::ValueTree& tree)
{
    return tree.getNumProperties() > 0 ? tree.getPropertyPointer (tree.getPropertyName (0)) : nullptr;
}

bool NoteSet::insert (const juce::ValueTree& tree)
{
    if (const auto* key = keyOf (tree))
        return keyed.insert (key).second;

    return withoutKey.addIfNotAlreadyThere (tree);
}

bool NoteSet::contains (const juce::ValueTree& tree) const
{
    if (const auto* key = keyOf (tree))
        return keyed.count (key) > 0;

    return withoutKey.contains (tree);
}
