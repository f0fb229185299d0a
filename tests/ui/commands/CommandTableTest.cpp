/*
 * Pins down the command table, the lookup of commands by name and the list of recently used
 * commands. The table tests ask for command information through two small helpers, passing a state
 * when names, ticks or activity depend on it. The lookup test instead goes through a real command
 * manager, which takes its information from a target at registration and keeps it. The expected
 * texts are the Portuguese names shown to users, so changing a name in the table breaks these
 * tests.
 */
#include "TestSupport.h"
#include "ui/commands/CommandLookup.h"
#include "ui/commands/CommandTable.h"
#include "ui/commands/RecentCommands.h"

#include <set>

namespace
{
juce::Array<juce::CommandID> coreIds()
{
    juce::Array<juce::CommandID> ids;
    CommandTable::appendIds (ids);
    return ids;
}

// Fills the information for one id as it looks in the given state; without one, the defaults of
// State apply. An id the table does not know fails the calling test, but the helper still returns,
// so the loops go on and report the other ids too.
juce::ApplicationCommandInfo infoOf (juce::CommandID id, const CommandTable::State& state = {})
{
    juce::ApplicationCommandInfo info (id);
    EXPECT_TRUE (CommandTable::fillInfo (id, state, info));
    return info;
}

// A target that lists the core set with a state the test changes, as the
// main component does.
struct TableTarget : juce::ApplicationCommandTarget
{
    CommandTable::State state;
    juce::Array<juce::CommandID> performed;

    // Ends the chain of targets here, so the manager has nowhere else to look for a command.
    ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { CommandTable::appendIds (ids); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        CommandTable::fillInfo (id, state, info);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.add (info.commandID);
        return true;
    }
};
} // namespace

TEST (CommandTable, ListsEveryCommandOnceGroupedByCategoryInTheOrderUsersKnow)
{
    // The action list, the key editor and the lookup by name walk the
    // commands category by category, each category in row order. The ids
    // themselves and their order are the stored command set's.
    const auto known = coreIds();

    juce::StringArray categoriesInOrder;
    for (const auto id : known)
        categoriesInOrder.addIfNotAlreadyThere (infoOf (id).categoryName);

    // Regroups the ids by category, in order of first appearance, and keeps the row order inside
    // each one. A table that is already grouped comes out unchanged. Rows with the categories A,
    // B, A would come out as A, A, B and fail the comparison.
    juce::Array<juce::CommandID> expected;
    for (const auto& category : categoriesInOrder)
        for (const auto id : known)
            if (infoOf (id).categoryName == category)
                expected.add (id);

    EXPECT_EQ (coreIds(), expected);
    const juce::StringArray shownCategories { juce::String ("Arquivo"), juce::String::fromUTF8 ("Opções"),
                                              juce::String ("Editar"), juce::String ("Trilha"),
                                              juce::String ("Marcadores"), juce::String ("Transporte"),
                                              juce::String ("Exibir"), juce::String ("Item"), juce::String ("Ajuda"),
                                              juce::String::fromUTF8 ("Ações") };
    EXPECT_EQ (categoriesInOrder, shownCategories);

    const std::set<juce::String> categories { "Arquivo", "Editar", "Exibir", "Marcadores", "Item", "Trilha",
                                              juce::String::fromUTF8 ("Opções"), "Transporte",
                                              juce::String::fromUTF8 ("Ações"), "Ajuda" };
    std::set<juce::String> names;

    for (const auto id : expected)
    {
        const auto info = infoOf (id);
        EXPECT_TRUE (info.shortName.isNotEmpty()) << id;
        EXPECT_TRUE (info.description.isEmpty()) << id;
        // Registered with flags 0; only the state bits are ever set.
        EXPECT_EQ (info.flags & ~(juce::ApplicationCommandInfo::isDisabled | juce::ApplicationCommandInfo::isTicked), 0)
            << id;
        EXPECT_EQ (categories.count (info.categoryName), 1u) << info.shortName;
        // The insertion fails on a repeated name. An id listed twice is caught here as well,
        // because it would bring the same name again.
        EXPECT_TRUE (names.insert (info.shortName).second) << "two commands named " << info.shortName;
    }

    // Ids without a row must be refused by both ways in: fillInfo returns false and find returns a
    // null pointer.
    for (const auto unknown : { 0x100C, 0x5048, 0x4FFF })
    {
        juce::ApplicationCommandInfo other (unknown);
        EXPECT_FALSE (CommandTable::fillInfo (unknown, {}, other)) << unknown;
        EXPECT_EQ (CommandTable::find (unknown), nullptr) << unknown;
    }
}

TEST (CommandTable, NoDefaultKeyPressIsAssignedTwice)
{
    // Maps the text of each key press to the first command that uses it. A second emplace with the
    // same text leaves that owner in place, so the failure message can name both commands.
    std::map<juce::String, juce::String> owners;

    for (const auto id : coreIds())
    {
        const auto info = infoOf (id);

        for (const auto& key : info.defaultKeypresses)
        {
            const auto text = key.getTextDescription();
            const auto [where, fresh] = owners.emplace (text, info.shortName);
            EXPECT_TRUE (fresh) << text << " is the key of " << where->second << " and " << info.shortName;
        }
    }

    // A few keys that the table must say exactly.
    const auto hasKey = [] (juce::CommandID id, const juce::KeyPress& key)
    { return infoOf (id).defaultKeypresses.contains (key); };
    // The command modifier is Ctrl on Windows and Linux and the Command key on macOS, so these
    // checks hold on each platform.
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier;
    EXPECT_TRUE (hasKey (cmdPlayStop, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (hasKey (cmdRedo, juce::KeyPress ('z', ctrl | shift, 0)));
    EXPECT_TRUE (hasKey (cmdRedo, juce::KeyPress ('y', ctrl, 0)));
    EXPECT_TRUE (hasKey (cmdSplitAtCursor, juce::KeyPress ('s', 0, 0)));
    EXPECT_TRUE (hasKey (cmdRemoveLoopRange, juce::KeyPress (juce::KeyPress::deleteKey, ctrl, 0)));
    EXPECT_TRUE (hasKey (cmdZoomIn, juce::KeyPress ('+', 0, 0)));
    EXPECT_TRUE (infoOf (cmdFreezeTrack).defaultKeypresses.isEmpty());
}

TEST (CommandTable, StateGivesNamesTicksAndActivity)
{
    // Only undo is described. Redo keeps its defaults, which is why its name ends in a bare space
    // and it is disabled.
    CommandTable::State state;
    state.undoDescription = "Nova trilha";
    state.canUndo = true;

    EXPECT_EQ (infoOf (cmdUndo, state).shortName, "Desfazer Nova trilha");
    EXPECT_TRUE ((infoOf (cmdUndo, state).flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    EXPECT_EQ (infoOf (cmdRedo, state).shortName, "Refazer ");
    EXPECT_TRUE ((infoOf (cmdRedo, state).flags & juce::ApplicationCommandInfo::isDisabled) != 0);

    const auto ticked = [] (juce::CommandID id, const CommandTable::State& s)
    { return (infoOf (id, s).flags & juce::ApplicationCommandInfo::isTicked) != 0; };

    // The mode changes both the name and the tick: 0 is unticked, while 1 and 2 are ticked under
    // different names.
    struct RippleCase { int mode; const char* name; bool ticked; };
    for (const auto& c : { RippleCase { 0, "Ripple: desligado", false }, RippleCase { 1, "Ripple: por trilha", true },
                           RippleCase { 2, "Ripple: todas as trilhas", true } })
    {
        state.rippleMode = c.mode;
        EXPECT_EQ (infoOf (cmdCycleRipple, state).shortName, c.name);
        EXPECT_EQ (ticked (cmdCycleRipple, state), c.ticked) << c.mode;
    }

    // Each state sets only the flags whose default is the opposite. The loop, recording and
    // metronome flags are false by default and the mixer, snap and crossfade flags are true, so
    // changing a default in State breaks one of the two loops below.
    CommandTable::State off;
    off.mixerVisible = off.snapToGrid = off.autoCrossfade = false;
    CommandTable::State on;
    on.loopOn = on.recording = on.metronomeOn = true;

    for (const auto id : { cmdToggleLoop, cmdRecord, cmdToggleMetronome })
    {
        EXPECT_FALSE (ticked (id, off)) << id;
        EXPECT_TRUE (ticked (id, on)) << id;
    }

    for (const auto id : { cmdToggleMixer, cmdToggleSnap, cmdToggleAutoCrossfade })
    {
        EXPECT_FALSE (ticked (id, off)) << id;
        EXPECT_TRUE (ticked (id, on)) << id;
    }
}

TEST (CommandLookup, FindsRegisteredNamesByTheFrozenRule)
{
    juce::ApplicationCommandManager manager;
    TableTarget target;
    // The manager asks the target for each command now and stores the answers, so the names it
    // holds are those of the default state.
    manager.registerAllCommandsForTarget (&target);
    manager.setFirstCommandTarget (&target);

    // The names change after registration; the lookup still sees the old ones.
    target.state.rippleMode = 2;
    target.state.undoDescription = "Nova trilha";

    struct Case { const char* wanted; juce::CommandID expected; };
    const Case cases[] = {
        { "  tocar / parar...  ", cmdPlayStop },
        { "TOCAR / PARAR", cmdPlayStop },
        { "Abrir projeto", cmdOpenProject },
        { "abrir projeto...", cmdOpenProject },
        { "Desfazer", 0 },
        { "Refazer", 0 },
        { "Desfazer Nova trilha", 0 },
        { "Ripple: desligado", cmdCycleRipple },
        { "Ripple: todas as trilhas", 0 },
        { "IR PARA O início", cmdGoToStart },
        { "xyz", 0 },
        { "", 0 },
        { "...", 0 },
    };

    // Case, outer blanks and trailing dots do not matter, but a part of a name is not enough.
    // "Ripple: desligado" is found because mode 0 was registered, and the name of mode 2 is not.
    // Text with nothing left, such as "...", gives 0.
    for (const auto& c : cases)
        EXPECT_EQ (CommandLookup::find (manager, juce::String::fromUTF8 (c.wanted)), c.expected) << c.wanted;

    // Blanks after the dots go as well as the dots themselves. The capital stays, so ignoring case
    // is not part of normalising.
    EXPECT_EQ (CommandLookup::normalise ("  Gravar.. \t"), "Gravar");
    // The target is declared after the manager and so is destroyed first; the manager must not
    // keep pointing at it.
    manager.setFirstCommandTarget (nullptr);
}

TEST (RecentCommands, MovesARepeatToTheEndAndKeepsTheLastTwenty)
{
    RecentCommands recent;
    recent.add (1);
    recent.add (2);
    recent.add (1);
    EXPECT_EQ (recent.getIds(), juce::Array<juce::CommandID> ({ 2, 1 }));

    // Adds the twenty ids from 10 to 29 to the two already held. That is two more than fit, so the
    // oldest, 2 and then 1, drop out.
    for (int id = 10; id < 30; ++id)
        recent.add (id);

    ASSERT_EQ (recent.getIds().size(), RecentCommands::capacity);
    EXPECT_EQ (recent.getIds().getFirst(), 10);
    EXPECT_EQ (recent.getIds().getLast(), 29);
    EXPECT_FALSE (recent.getIds().contains (1));
}
