/*
 * Checks the shell's set of commands as the command manager sees it: ids, names, categories,
 * default keys, ticks and the disabled state. The tests ask for a command's info again after each
 * change, because its flags follow the edit state and the open tabs. Commands are run through the
 * manager without posting, so their effect can be checked on the next line. A fresh ShellRig per
 * test keeps these changes apart.
 */
#include "ShellTestSupport.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandTable.h"

#include <map>
#include <set>

using shelltest::ShellRig;

namespace
{
juce::ApplicationCommandInfo infoOf (ShellRig& rig, juce::CommandID id)
{
    // The info is filled anew on each call, so its tick and disabled flags describe the shell at
    // that moment.
    juce::ApplicationCommandInfo info (id);
    rig.main.getCommandInfo (id, info);
    return info;
}

bool flag (const juce::ApplicationCommandInfo& info, int bit) { return (info.flags & bit) != 0; }
} // namespace

TEST (MainComponentCommandSet, ListsTheTablesCommandsWithUniqueIdsAndNamesAndNoKeyTwice)
{
    ShellRig rig;
    juce::Array<juce::CommandID> ids;
    rig.main.getAllCommands (ids);

    juce::Array<juce::CommandID> tableIds;
    CommandTable::appendIds (tableIds);
    EXPECT_EQ (ids, tableIds);
    // A set drops duplicates, so equal sizes mean that no id is listed twice.
    std::set<juce::CommandID> unique (ids.begin(), ids.end());
    EXPECT_EQ (unique.size(), (size_t) ids.size());

    // Every command from 0x5000 on is there, and within its category they
    // follow in ascending order.
    std::map<juce::String, juce::CommandID> lastOfCategory;
    for (const auto id : ids)
    {
        if (id < 0x5000)
            continue;

        // A category seen for the first time starts at 0, which any id from 0x5000 on exceeds.
        // Categories may interleave in the list, as each one keeps its own last id.
        auto& last = lastOfCategory[infoOf (rig, id).categoryName];
        EXPECT_GT (id, last);
        last = id;
    }

    const std::set<juce::String> categories { "Arquivo", "Editar", "Exibir", "Marcadores", "Item", "Trilha",
                                              juce::String::fromUTF8 ("Opções"), "Transporte",
                                              juce::String::fromUTF8 ("Ações"), "Ajuda" };
    std::set<juce::String> names;
    std::map<juce::String, juce::String> keyOwners;

    for (const auto id : ids)
    {
        const auto info = infoOf (rig, id);
        EXPECT_TRUE (info.shortName.isNotEmpty()) << id;
        EXPECT_TRUE (info.description.isEmpty()) << id;
        EXPECT_EQ (categories.count (info.categoryName), 1u) << info.shortName;
        EXPECT_TRUE (names.insert (info.shortName).second) << "two commands named " << info.shortName;

        for (const auto& key : info.defaultKeypresses)
        {
            // On a clash emplace leaves the first entry in place, so where->second names the
            // command that claimed the key earlier and the message can show both.
            const auto [where, fresh] = keyOwners.emplace (key.getTextDescription(), info.shortName);
            EXPECT_TRUE (fresh) << key.getTextDescription() << " is the key of " << where->second << " and "
                                << info.shortName;
        }
    }

    // The keys that are easiest to get wrong: specials, letters, numbered tabs.
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    struct KeyCase { juce::CommandID id; juce::KeyPress key; };
    for (const auto& c : { KeyCase { cmdProjectSettings, juce::KeyPress (juce::KeyPress::returnKey, alt, 0) },
                           KeyCase { cmdPause, juce::KeyPress (juce::KeyPress::spaceKey, ctrl, 0) },
                           KeyCase { cmdToggleItemLocking, juce::KeyPress ('l', 0, 0) },
                           KeyCase { cmdPrevProjectTab, juce::KeyPress (juce::KeyPress::tabKey, ctrl | shift, 0) },
                           KeyCase { cmdGoToProjectTab3, juce::KeyPress ('3', ctrl, 0) },
                           KeyCase { cmdTallerTracks, juce::KeyPress (juce::KeyPress::pageUpKey) },
                           KeyCase { cmdSaveNewVersion, juce::KeyPress ('s', ctrl | shift | alt, 0) } })
        EXPECT_TRUE (infoOf (rig, c.id).defaultKeypresses.contains (c.key)) << infoOf (rig, c.id).shortName;

    EXPECT_EQ (infoOf (rig, cmdGoToProjectTab4).shortName, "Ir para a aba de projeto 4");
}

TEST (MainComponentCommandSet, PerformAnswersFalseForTheCrossfadeEditorAndUnknownIds)
{
    ShellRig rig;

    // The cast gives the list a single element type. For these ids perform must return false,
    // which tells the manager that the command was not handled.
    for (const auto id : { (int) cmdCrossfadeEditor, 0x5048, 0x4FFF, 0x7000 })
    {
        juce::ApplicationCommandTarget::InvocationInfo info (id);
        EXPECT_FALSE (rig.main.perform (info)) << id;
    }

    EXPECT_TRUE (flag (infoOf (rig, cmdCrossfadeEditor), juce::ApplicationCommandInfo::isDisabled));
    // A disabled command is turned down before it runs, so it must not enter the recent commands
    // either.
    EXPECT_FALSE (rig.commands.invokeDirectly (cmdCrossfadeEditor, false));
    EXPECT_FALSE (rig.main.getCommandRouter().getRecentCommands().contains (cmdCrossfadeEditor));

    juce::ApplicationCommandInfo other (0x100C);
    EXPECT_FALSE (CommandTable::fillInfo (0x100C, {}, other));
}

TEST (MainComponentCommandSet, TogglesAndUnitsChangeTheEditStateAndShowAsTicks)
{
    ShellRig rig;
    auto& edit = rig.main.getEditState();
    const auto ticked = [&rig] (juce::CommandID id)
    { return flag (infoOf (rig, id), juce::ApplicationCommandInfo::isTicked); };

    // The pointer to member lets one loop read and check a different switch of the edit state for
    // each command.
    struct Toggle { juce::CommandID id; bool EditState::*field; };
    for (const auto& t : { Toggle { cmdToggleGrid, &EditState::showGrid },
                           Toggle { cmdToggleItemGrouping, &EditState::itemGrouping },
                           Toggle { cmdToggleItemLocking, &EditState::itemLocking },
                           Toggle { cmdToggleFollowPlayback, &EditState::followPlayback },
                           Toggle { cmdToggleTransport, &EditState::transportVisible } })
    {
        // The starting value is read and not assumed, so the check holds whichever way a switch is
        // set by default.
        const auto before = edit.*(t.field);
        EXPECT_EQ (ticked (t.id), before);
        EXPECT_TRUE (rig.commands.invokeDirectly (t.id, false));
        EXPECT_EQ (edit.*(t.field), ! before) << t.id;
        EXPECT_EQ (ticked (t.id), ! before) << t.id;
    }

    // Hiding the transport lays the window out again at once.
    EXPECT_TRUE (rig.main.getTransportArea().isEmpty());

    struct Unit { juce::CommandID id; int format; };
    // The units exclude each other. Bars and beats comes last and sets the format back to 0, so
    // the tick of the first unit must be gone after the loop.
    for (const auto& u : { Unit { cmdTimeUnitMinSec, 1 }, Unit { cmdTimeUnitSeconds, 2 }, Unit { cmdTimeUnitSamples, 3 },
                           Unit { cmdTimeUnitTimecode, 4 }, Unit { cmdTimeUnitBarsBeats, 0 } })
    {
        rig.commands.invokeDirectly (u.id, false);
        EXPECT_EQ (edit.timeFormat, u.format);
        EXPECT_TRUE (ticked (u.id));
    }
    EXPECT_FALSE (ticked (cmdTimeUnitMinSec));
}

TEST (MainComponentCommandSet, TabCommandsFollowTheOpenTabsAndWrap)
{
    ShellRig rig;
    const auto active = [&rig] (juce::CommandID id)
    { return ! flag (infoOf (rig, id), juce::ApplicationCommandInfo::isDisabled); };

    // With a single tab there is no other to step to, but going to tab 1 stays possible.
    EXPECT_FALSE (active (cmdNextProjectTab));
    EXPECT_TRUE (active (cmdGoToProjectTab1));
    EXPECT_FALSE (active (cmdGoToProjectTab2));

    rig.commands.invokeDirectly (cmdNewProjectTab, false);
    ASSERT_EQ (rig.session.getNumTabs(), 2);
    EXPECT_EQ (rig.session.getActiveTab(), 1);

    // Ctrl+3 with two tabs does nothing.
    EXPECT_FALSE (active (cmdGoToProjectTab3));
    // The call is made although the command is disabled, to show that the active tab stays at
    // index 1 and does not jump to the nearest one.
    rig.commands.invokeDirectly (cmdGoToProjectTab3, false);
    EXPECT_EQ (rig.session.getActiveTab(), 1);

    rig.commands.invokeDirectly (cmdNewProjectTab, false);
    rig.commands.invokeDirectly (cmdNewProjectTab, false);
    ASSERT_EQ (rig.session.getNumTabs(), 4);
    // Four tabs are the limit, so the command for a new one turns inactive. The newest tab is
    // active: index 3, ticked as tab 4.
    EXPECT_FALSE (active (cmdNewProjectTab));
    EXPECT_TRUE (flag (infoOf (rig, cmdGoToProjectTab4), juce::ApplicationCommandInfo::isTicked));

    // From the last tab the next one is the first, and back again.
    rig.commands.invokeDirectly (cmdNextProjectTab, false);
    // Indices count from 0 while the command names count from 1: next goes from 3 to 0, previous
    // from 0 to 3, and tab 2 is index 1.
    EXPECT_EQ (rig.session.getActiveTab(), 0);
    rig.commands.invokeDirectly (cmdPrevProjectTab, false);
    EXPECT_EQ (rig.session.getActiveTab(), 3);
    rig.commands.invokeDirectly (cmdGoToProjectTab2, false);
    EXPECT_EQ (rig.session.getActiveTab(), 1);
    EXPECT_TRUE (flag (infoOf (rig, cmdGoToProjectTab2), juce::ApplicationCommandInfo::isTicked));
}

TEST (MainComponentCommandSet, TimeSelectionCommandsWithoutASelectionSayHowToMakeOne)
{
    ShellRig rig;
    // Equal ends make a range of no length, which counts as no time selection.
    rig.main.getEditState().loopA = rig.main.getEditState().loopB = 3.0;

    for (const auto id : { cmdTrimToTimeSelection, cmdSplitAtTimeSelection })
    {
        // Cleared on each pass, so the count of one belongs to this command alone. The command
        // still returns true, since showing the message is its answer.
        rig.questions.messages.clear();
        EXPECT_TRUE (rig.commands.invokeDirectly (id, false));
        ASSERT_EQ (rig.questions.messages.size(), 1) << id;
        EXPECT_TRUE (rig.questions.messages[0].contains (juce::String::fromUTF8 ("Defina a seleção de tempo arrastando na régua.")));
    }
}
