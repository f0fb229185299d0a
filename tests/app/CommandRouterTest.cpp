/*
 * Checks the command router through a real JUCE command manager, with only two of the listed
 * commands given an action. The target passes the manager's calls on to the router, whose actions
 * change a counter and a state that the test reads back.
 */
#include "TestSupport.h"
#include "app/CommandRouter.h"
#include "ui/commands/CommandIds.h"

namespace
{
// A command target that routes through a router with two actions, as the
// main component does with all of them.
struct RoutedTarget : juce::ApplicationCommandTarget
{
    // The router gets a function instead of a copy of the state, so it sees later changes.
    explicit RoutedTarget (juce::ApplicationCommandManager& manager)
        : router (manager, [this] { return state; })
    {
        router.setActions ({ { cmdPlayStop, [this] { ++plays; } }, { cmdToggleLoop, [this] { state.loopOn = ! state.loopOn; } } });
    }

    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { router.appendCommands (ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { router.fillInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return router.perform (info.commandID); }

    CommandTable::State state;
    int plays = 0;
    CommandRouter router;
};
} // namespace

TEST (CommandRouter, PerformsOnlyIdsWithAnActionAndKeepsThemAsRecent)
{
    juce::ApplicationCommandManager manager;
    RoutedTarget target (manager);
    manager.registerAllCommandsForTarget (&target);
    manager.setFirstCommandTarget (&target);

    juce::Array<juce::CommandID> ids;
    target.getAllCommands (ids);
    juce::Array<juce::CommandID> table;
    CommandTable::appendIds (table);
    // Commands are listed whether or not they have an action.
    EXPECT_EQ (ids, table);

    // Listed but without an action: never performed, never recent.
    EXPECT_FALSE (manager.invokeDirectly (cmdGoToEnd, false));
    EXPECT_FALSE (target.router.perform (0x7000));
    EXPECT_TRUE (target.router.getRecentCommands().isEmpty());

    EXPECT_TRUE (manager.invokeDirectly (cmdPlayStop, false));
    // The name matches despite its lower case and trailing dots.
    EXPECT_TRUE (target.router.invokeByName ("repetir (loop)..."));
    EXPECT_FALSE (target.router.invokeByName ("Ir para o fim"));
    EXPECT_FALSE (target.router.invokeByName ("xyz"));
    EXPECT_EQ (target.plays, 1);
    EXPECT_TRUE (target.state.loopOn);
    // Oldest first, and the refused calls left no entry.
    EXPECT_EQ (target.router.getRecentCommands(), juce::Array<juce::CommandID> ({ cmdPlayStop, cmdToggleLoop }));

    // The info shows the state as it is when asked.
    juce::ApplicationCommandInfo info (cmdToggleLoop);
    target.getCommandInfo (cmdToggleLoop, info);
    EXPECT_NE (info.flags & juce::ApplicationCommandInfo::isTicked, 0);

    // The target is destroyed before the manager, which must not keep pointing to it.
    manager.setFirstCommandTarget (nullptr);
}
