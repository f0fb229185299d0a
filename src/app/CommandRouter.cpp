/*
 * Joins the fixed command table to a replaceable map of actions. Listing and info come from the
 * table, while perform consults only the map; invokeByName turns a name into an id and hands it to
 * the command manager rather than to perform.
 */
#include "app/CommandRouter.h"

#include "ui/commands/CommandLookup.h"

CommandRouter::CommandRouter (juce::ApplicationCommandManager& manager, std::function<CommandTable::State()> state)
    : commandManager (manager), readState (std::move (state))
{
}

void CommandRouter::setActions (std::map<juce::CommandID, Action> newActions)
{
    actions = std::move (newActions);
}

void CommandRouter::appendCommands (juce::Array<juce::CommandID>& commands) const
{
    CommandTable::appendIds (commands);
}

void CommandRouter::fillInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) const
{
    CommandTable::fillInfo (commandID, readState ? readState() : CommandTable::State(), result);
}

bool CommandRouter::perform (juce::CommandID commandID)
{
    const auto action = actions.find (commandID);

    if (action == actions.end())
        return false;

    action->second();
    recentCommands.add (commandID);
    // Told last, so the states the manager reads again are those the action left behind.
    commandManager.commandStatusChanged();
    return true;
}

bool CommandRouter::invokeByName (const juce::String& name)
{
    const auto id = CommandLookup::find (commandManager, name);
    return id != 0 && commandManager.invokeDirectly (id, false);
}
