#pragma once

#include "OrvanJuce.h"

#include <unordered_set>

// A set of trees (the piano roll's notes) that answers membership in constant
// time, so that edits of selections of tens of thousands of notes stay linear.
// juce::ValueTree has no identity to hash but the storage of its own
// properties, which no other node shares: the address of a tree's first
// property value names it for as long as no property is added to or removed
// from that tree. A set therefore answers for the trees as they were when
// they went in, and is made anew for each edit; the trees must outlive it.
// Trees without any property are compared one by one. Message thread only.
class NoteSet
{
public:
    // Room for the given number of trees; nothing in it yet.
    explicit NoteSet (int expectedSize = 0);
    explicit NoteSet (const juce::Array<juce::ValueTree>& trees);

    // False when the tree is in the set already.
    bool insert (const juce::ValueTree& tree);
    bool contains (const juce::ValueTree& tree) const;

private:
    static const void* keyOf (const juce::ValueTree& tree);

    std::unordered_set<const void*> keyed;
    juce::Array<juce::ValueTree> withoutKey;
};
