#pragma once

#include "OrvanJuce.h"

// The ids of the last commands performed, oldest first, each at most once
// and never more than `capacity`. Message thread.
class RecentCommands
{
public:
    static constexpr int capacity = 20;

    // Moves the id to the end, dropping the oldest ids beyond the capacity.
    void add (juce::CommandID id);

    const juce::Array<juce::CommandID>& getIds() const noexcept { return ids; }

private:
    juce::Array<juce::CommandID> ids;
};
