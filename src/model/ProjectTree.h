#pragma once

#include "OrvanJuce.h"
#include "model/Identifiers.h"

// Free functions that build nodes of the project tree and find things in it.
// They touch only the tree they are given and take no undo manager: created
// nodes are detached, and the caller inserts them under its own transaction.

// A new PROJECT with MASTER, MARKERS and TRACKS, in that order.
juce::ValueTree createEmptyProject();

// A new TRACK named and coloured as given, with unity volume and the default
// lane height.
juce::ValueTree createTrack (const juce::String& name, juce::Colour colour);

// A new audio ITEM playing the media at the given full path.
juce::ValueTree createItem (const juce::String& mediaPath, double start, double length);

juce::ValueTree createMarker (double time, const juce::String& name);
juce::ValueTree createRegion (double start, double end, const juce::String& name);

// A fresh node id: 8 lowercase hex digits, "-", 4 lowercase hex digits.
juce::String newId();

// The colour of a new track, cycling through eight by the lowest three bits of n
// (callers pass the number of tracks that exist before it).
juce::Colour colourForTrack (int n);

// The project's containers; an invalid tree when missing.
juce::ValueTree getTracks (const juce::ValueTree& project);
juce::ValueTree getMaster (const juce::ValueTree& project);
juce::ValueTree getMarkers (const juce::ValueTree& project);

// The first node, depth first with a node before its children, whose id is
// exactly the given text; an invalid tree when the id is empty or not found.
juce::ValueTree findById (const juce::ValueTree& tree, const juce::String& id);

// True for a frozen track (the flag or a FROZEN child): unfreezing replaces
// its items, so nothing may put new items on it.
bool isFrozenTrack (const juce::ValueTree& track);

// The end of the last item on any track, in seconds (frozen items excluded);
// 0 when there are no items.
double getProjectLength (const juce::ValueTree& project);
