#pragma once

#include "OrvanJuce.h"

// Finding a command by its short name, as OSC "/action", script `action`
// calls and the action list do. The rule is part of what those peers rely
// on: the wanted name is trimmed of blanks at both ends and then of
// trailing dots, and compared, ignoring case, with each name as it was
// registered minus its trailing dots. Message thread.
class CommandLookup
{
public:
    // The wanted name as the comparison sees it.
    static juce::String normalise (const juce::String& wanted);

    // The first command, category by category in the manager's order, whose
    // registered short name matches; 0 when none does.
    static juce::CommandID find (const juce::ApplicationCommandManager& manager, const juce::String& wanted);
};
