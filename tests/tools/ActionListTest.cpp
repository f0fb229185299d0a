/*
 * Drives the action list through a real command manager, with a target that only counts what it is
 * asked to perform. Text in the search box narrows the visible commands, and the selected row
 * decides which one runs. Text changes, button clicks and command invocations arrive as posted
 * messages, so a test has to pump the queue before it looks at their effect.
 */
#include "tools/ActionList.h"

#include "TestSupport.h"
#include "ui/TextFormats.h"

namespace
{
// Five commands in three categories, with default keys on one of them, that
// count how often each was performed.
struct FixtureTarget : juce::ApplicationCommandTarget
{
    struct Row
    {
        juce::CommandID id;
        const char* name;
        const char* category;
    };
    // The names overlap on purpose: "loop" and "duplicar" each occur in two commands, but only id
    // 4 has both, so a search for the two words must give exactly one row.
    const std::vector<Row> rows { { 1, "Gravar", "Transporte" },
                                  { 2, "Loop on/off", "Transporte" },
                                  { 3, "Duplicar itens", "Editar" },
                                  { 4, "Duplicar loop", "Editar" },
                                  { 5, "Dividir itens", "Editar" },
                                  { 6, "Mixer", "Exibir" } };
    // An id gets its entry when it is first performed, so the size tells how many different
    // commands ran. Reading with [] also adds an entry, which is why a test that expects no run
    // asks empty() instead.
    std::map<juce::CommandID, int> performed;

    // Ends the chain of targets here, so a command is handled by this object or not at all.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (auto& r : rows)
            ids.add (r.id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (auto& r : rows)
            if (r.id == id)
                info.setInfo (utf8 (r.name), {}, utf8 (r.category), 0);
        if (id == 5)
        {
            // The order of these two calls is the order in which the shortcuts are expected in the
            // joined text.
            info.addDefaultKeypress ('s', juce::ModifierKeys::noModifiers);
            info.addDefaultKeypress ('d', juce::ModifierKeys::ctrlModifier);
        }
    }
    bool perform (const InvocationInfo& info) override
    {
        ++performed[info.commandID];
        // Reports the command as handled; false would let the manager go on to another target.
        return true;
    }
};

struct ActionListFixture : ::testing::Test
{
    // Members are destroyed in reverse, so the list goes first, while the manager and target it
    // was built on still exist.
    FixtureTarget target;
    juce::ApplicationCommandManager manager;
    std::unique_ptr<ActionList> list;

    void SetUp() override
    {
        manager.registerAllCommandsForTarget (&target);
        // Names the target outright, so that finding it does not depend on which component has the
        // keyboard focus.
        manager.setFirstCommandTarget (&target);
        // Built last, so that the manager already knows all the commands by then.
        list = std::make_unique<ActionList> (manager);
    }

    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // filter.
    juce::StringArray visibleNames()
    {
        juce::StringArray names;
        for (auto id : list->getVisibleCommands())
            names.add (manager.getNameOfCommand (id));
        return names;
    }

    // The editor delivers its change notice asynchronously, as it does for keystrokes.
    void type (const juce::String& text)
    {
        // The second argument asks for a change notice; without it the list would not learn of the
        // new text.
        list->getSearchBox().setText (text, true);
        pump();
    }

    // Lets the asynchronous invocation arrive, and what it posts in turn.
    void pump()
    {
        // A handled message may post another one, so a single round could stop halfway. Three
        // rounds leave room for such a chain.
        for (int round = 0; round < 3; ++round)
            ASSERT_TRUE (orvantest::deliverPostedMessages());
    }
};
} // namespace

TEST (ActionListMatching, EveryWordMustOccurInNameOrCategory)
{
    struct Case
    {
        const char* haystack;
        const char* search;
        bool matches;
    };
    // Words match as parts of longer words, in any order and any case. For "loop dupl", "Loop
    // on/off Transporte" has the first word but not the second and is dropped. A search of blanks
    // contains no word at all, so nothing can fail and everything matches.
    const Case cases[] = {
        { "Gravar Transporte", "grav", true },
        { "Gravar Transporte", "GRAV", true },
        { "Gravar Transporte", "transp", true },      // the category counts
        { "Duplicar loop Editar", "loop dupl", true },
        { "Duplicar itens Editar", "loop dupl", false }, // both words needed
        { "Loop on/off Transporte", "loop dupl", false },
        { "Duplicar loop Editar", "loop  dupl", true },  // a double blank is one blank
        { "Duplicar loop Editar", "  ", true },
        { "Gravar Transporte", "", true },
        { "Gravar Transporte", "xyz", false },
    };
    for (auto& c : cases)
        EXPECT_EQ (ActionList::matchesSearch (utf8 (c.haystack), utf8 (c.search)), c.matches)
            << c.haystack << " / '" << c.search << "'";
}

TEST_F (ActionListFixture, ListsEveryCommandByCategoryAndFiltersAsTheUserTypes)
{
    EXPECT_EQ (list->getVisibleCommands().size(), 6);

    type ("grav");
    EXPECT_EQ (visibleNames(), juce::StringArray ({ "Gravar" }));

    // "Duplicar loop" was not among the results for "grav", so this shows that each search starts
    // from all commands and not from the rows left before.
    type ("loop dupl");
    EXPECT_EQ (visibleNames(), juce::StringArray ({ "Duplicar loop" }));

    type ("loop  dupl");
    EXPECT_EQ (visibleNames(), juce::StringArray ({ "Duplicar loop" }));

    // Order follows the categories, then the commands within each.
    type ("dupl");
    EXPECT_EQ (visibleNames(), juce::StringArray ({ "Duplicar itens", "Duplicar loop" }));
}

TEST_F (ActionListFixture, ReturnRunsTheFirstMatchAfterEveryKeystroke)
{
    int beforeRuns = 0;
    list->onBeforeRun = [&] {
        ++beforeRuns;
        EXPECT_EQ (target.performed.size(), 0u); // called before the command runs
    };
    // Selects a lower row first, so that the check for row 0 proves that typing moves the
    // selection back. "ed" matches only the category Editar, leaving ids 3, 4 and 5, with 3 on
    // top.
    list->getList().selectRow (3);
    type ("ed");
    EXPECT_EQ (list->getList().getSelectedRow(), 0);
    // The key goes to the search box, where the user is typing, and still has to run the selected
    // row.
    list->getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (beforeRuns, 1);
    EXPECT_EQ (target.performed[3], 1);
    EXPECT_EQ (target.performed.size(), 1u);
}

TEST_F (ActionListFixture, NoMatchRunsNothing)
{
    int beforeRuns = 0;
    list->onBeforeRun = [&] { ++beforeRuns; };
    type ("nada disso");
    EXPECT_EQ (list->getVisibleCommands().size(), 0);
    // Tries both ways of running, the direct call and the Return key. With no rows, neither may
    // reach the hook or the target.
    list->runSelected();
    list->getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (beforeRuns, 0);
    EXPECT_TRUE (target.performed.empty());
}

TEST_F (ActionListFixture, UnsetBeforeRunStillRunsTheCommand)
{
    // Leaves one row and selects it, so runSelected needs no click first. The hook stays unset and
    // has to be skipped.
    type ("mixer");
    list->runSelected();
    pump();
    EXPECT_EQ (target.performed[6], 1);
}

TEST_F (ActionListFixture, UpAndDownMoveTheSelectionClampedToTheRows)
{
    const auto up = juce::KeyPress (juce::KeyPress::upKey), down = juce::KeyPress (juce::KeyPress::downKey);
    // The key counts as handled even though the selection is already on the first row and cannot
    // move.
    EXPECT_TRUE (list->keyPressed (up));
    EXPECT_EQ (list->getList().getSelectedRow(), 0);
    // Ten steps are more than the six rows, so the selection must stop at the last index, 5,
    // without wrapping round.
    for (int i = 0; i < 10; ++i)
        list->keyPressed (down);
    EXPECT_EQ (list->getList().getSelectedRow(), 5);
    list->keyPressed (up);
    EXPECT_EQ (list->getList().getSelectedRow(), 4);
    // Other keys are reported as not handled, so they can go on to whoever else wants them.
    EXPECT_FALSE (list->keyPressed (juce::KeyPress ('x')));

    type ("nada disso");
    list->keyPressed (down);
    // Accepts both 0 and -1, the value a list box returns when nothing is selected; the key must
    // not move the selection to a row that is not there.
    EXPECT_LE (list->getList().getSelectedRow(), 0);
}

TEST_F (ActionListFixture, ShowsEveryShortcutOfACommandJoined)
{
    EXPECT_EQ (list->keysText (5), "S, Ctrl+D");
    EXPECT_EQ (list->keysText (1), juce::String());
}

TEST_F (ActionListFixture, EditShortcutsCallsTheOwner)
{
    int edits = 0;
    list->onEditShortcuts = [&] { ++edits; };
    // The button is found by its caption among the direct children, so a changed caption shows up
    // here as zero edits. The click is posted, not run at once, hence the pump before the check.
    for (auto* child : list->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            if (button->getButtonText() == "Editar atalhos...")
                button->triggerClick();
    pump();
    EXPECT_EQ (edits, 1);
}
