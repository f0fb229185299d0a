#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/RecentCommands.h"

#include <functional>
#include <map>

// Routes the commands of the command table to their actions: lists them and
// their info for the command manager, performs an id's action and keeps the
// recent commands, and finds a command by its short name for OSC and
// scripts. The actions and the state the info shows come from the command
// target that owns it. Message thread.
class CommandRouter
{
public:
    using Action = std::function<void()>;

    // readState gives the state the info shows, read afresh for every query.
    CommandRouter (juce::ApplicationCommandManager& commandManager, std::function<CommandTable::State()> readState);

    // One action per command id; an id without one is listed but never
    // performed.
    void setActions (std::map<juce::CommandID, Action> newActions);
    int getNumActions() const                          { return (int) actions.size(); }

    // Every id of the command table, in its order.
    void appendCommands (juce::Array<juce::CommandID>& commands) const;
    // The info of an id in the current state; nothing for an id that is no
    // command.
    void fillInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) const;

    // Runs the id's action, adds the id to the recent commands and has the
    // command manager read every state again; false, doing nothing, for an
    // id without an action.
    bool perform (juce::CommandID commandID);

    // Runs the command with that short name synchronously through the
    // command manager (the name rule is CommandLookup's); false when none
    // matches or it did not run.
    bool invokeByName (const juce::String& name);

    // Ids of the last commands performed, oldest first, at most 20.
    const juce::Array<juce::CommandID>& getRecentCommands() const { return recentCommands.getIds(); }

private:
    juce::ApplicationCommandManager& commandManager;
    std::function<CommandTable::State()> readState;
    std::map<juce::CommandID, Action> actions;
    RecentCommands recentCommands;
};
