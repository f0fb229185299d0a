#pragma once

#include "OrvanJuce.h"

#include <vector>

// One item held by the item clipboard that copy, cut and paste share.
struct ClipboardEntry
{
    juce::ValueTree item;    // deep copy of the ITEM as it was copied, takes, notes and controllers included
    double timeOffset = 0.0; // seconds after the start of the copied material
    int trackOffset = 0;     // tracks below the first track of the copied material
};

using ItemClipboard = std::vector<ClipboardEntry>;
