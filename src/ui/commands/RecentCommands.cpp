/*
 * Keeps the order of use by removing an id before appending it.
 */
#include "ui/commands/RecentCommands.h"

void RecentCommands::add (juce::CommandID id)
{
    ids.removeFirstMatchingValue (id);
    ids.add (id);

    while (ids.size() > capacity)
        ids.remove (0);
}
