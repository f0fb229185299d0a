#include "../ui/WidgetTestSupport.h"
#include "model/SessionTestSupport.h"
#include "arrange/MainToolbar.h"
#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"
#include "ui/GridDivisions.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
// A stand-in for the window's commands: records what ran, flips the switch
// fields as the real commands do, and reports undo/redo disabled on demand.
struct ToolbarTarget : juce::ApplicationCommandTarget
{
    explicit ToolbarTarget (EditState& e) : edit (e) {}

    EditState& edit;
    std::vector<int> performed;
    bool canUndo = true, canRedo = true;

    static const std::vector<int>& ids()
    {
        static const std::vector<int> all { cmdNewProject, cmdOpenProject, cmdSave, cmdImport, cmdProjectSettings,
                                            cmdUndo, cmdRedo, cmdToggleMetronome, cmdToggleLoop,
                                            cmdToggleAutoCrossfade, cmdToggleItemGrouping, cmdToggleGrid,
                                            cmdToggleSnap, cmdCycleRipple, cmdToggleItemLocking,
                                            cmdToggleFollowPlayback };
        return all;
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& list) override
    {
        for (const int id : ids())
            list.add (id);
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("c" + juce::String (id), {}, "t", 0);
        info.setActive (! ((id == cmdUndo && ! canUndo) || (id == cmdRedo && ! canRedo)));
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        switch (info.commandID)
        {
            case cmdToggleMetronome:      edit.metronomeOn = ! edit.metronomeOn; break;
            case cmdToggleLoop:           edit.loopOn = ! edit.loopOn; break;
            case cmdToggleAutoCrossfade:  edit.autoCrossfade = ! edit.autoCrossfade; break;
            case cmdToggleItemGrouping:   edit.itemGrouping = ! edit.itemGrouping; break;
            case cmdToggleGrid:           edit.showGrid = ! edit.showGrid; break;
            case cmdToggleSnap:           edit.snapToGrid = ! edit.snapToGrid; break;
            case cmdCycleRipple:          edit.rippleMode = (edit.rippleMode + 1) % 3; break;
            case cmdToggleItemLocking:    edit.itemLocking = ! edit.itemLocking; break;
            case cmdToggleFollowPlayback: edit.followPlayback = ! edit.followPlayback; break;
            default:                      return true;
        }
        edit.sendChangeMessage();
        return true;
    }
};

struct ToolbarFixture : ::testing::Test
{
    EditState edit;
    juce::ApplicationCommandManager commands;
    ToolbarTarget target { edit };
    std::unique_ptr<MainToolbar> toolbar;

    void SetUp() override
    {
        OrvanLookAndFeel::applyTheme ("Orvan");
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);
        toolbar = std::make_unique<MainToolbar> (edit, commands);
        toolbar->setSize (350, 78);
    }

    void TearDown() override
    {
        toolbar.reset();
        commands.setFirstCommandTarget (nullptr);
        OrvanLookAndFeel::applyTheme ("Orvan");
    }

    // Clicks the button and waits for its queued command and what it sends.
    std::vector<int> click (juce::Button& b)
    {
        target.performed.clear();
        b.onClick();
        sessiontest::drainMessages();
        sessiontest::drainMessages();
        return target.performed;
    }

    static std::vector<std::pair<int, bool>> menuItems (const juce::PopupMenu& menu)
    {
        std::vector<std::pair<int, bool>> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                items.emplace_back (it.getItem().itemID, it.getItem().isTicked);
        return items;
    }
};
} // namespace

// Each button queues its own command once; a switch shows the new state as
// soon as the command's change message arrives, the plain buttons never
// show an on state.
TEST_F (ToolbarFixture, EachButtonInvokesItsCommandAndSwitchesFollowTheEditState)
{
    ASSERT_EQ (toolbar->getButtons().size(), 16);
    struct Switch { int command; bool EditState::* field; };
    const Switch switches[] = {
        { cmdToggleMetronome, &EditState::metronomeOn }, { cmdToggleLoop, &EditState::loopOn },
        { cmdToggleAutoCrossfade, &EditState::autoCrossfade }, { cmdToggleItemGrouping, &EditState::itemGrouping },
        { cmdToggleGrid, &EditState::showGrid }, { cmdToggleSnap, &EditState::snapToGrid },
        { cmdToggleItemLocking, &EditState::itemLocking }, { cmdToggleFollowPlayback, &EditState::followPlayback } };

    for (const int id : ToolbarTarget::ids())
    {
        SCOPED_TRACE (juce::String::toHexString (id).toStdString());
        auto* button = toolbar->getButtonFor (id);
        ASSERT_NE (button, nullptr);
        EXPECT_FALSE (button->getWantsKeyboardFocus());
        EXPECT_EQ (click (*button), std::vector<int> { id });

        const auto* sw = std::find_if (std::begin (switches), std::end (switches),
                                       [id] (const Switch& s) { return s.command == id; });
        if (sw != std::end (switches))
        {
            ASSERT_TRUE (button->toggle);
            EXPECT_EQ (button->getToggleState(), edit.*(sw->field));
            click (*button);
            EXPECT_EQ (button->getToggleState(), edit.*(sw->field));
        }
        else if (id != cmdCycleRipple)
        {
            EXPECT_FALSE (button->toggle);
            EXPECT_FALSE (button->getToggleState());
        }
    }

    // Both ripple modes show the button on; a state set elsewhere shows after
    // its change message.
    auto& ripple = *toolbar->getButtonFor (cmdCycleRipple);
    for (const int mode : { 1, 2, 0 })
    {
        edit.rippleMode = mode;
        edit.sendSynchronousChangeMessage();
        EXPECT_EQ (ripple.getToggleState(), mode != 0) << mode;
    }
}

// Undo and redo follow their commands' enabled state at the toolbar's next
// tick (four a second); the other buttons never grey out, and a command no
// target knows leaves its button as it is.
TEST_F (ToolbarFixture, UndoAndRedoGreyOutWhenTheirCommandIsDisabled)
{
    auto& undo = *toolbar->getButtonFor (cmdUndo);
    auto& redo = *toolbar->getButtonFor (cmdRedo);
    // The toolbar's own timer brings the buttons up to date; a loaded machine
    // may run its ticks late, so the test waits for the state itself.
    const auto settlesTo = [&] (bool undoEnabled, bool redoEnabled)
    {
        return orvantest::runMessageLoopUntil ([&]
        {
            return undo.isEnabled() == undoEnabled && redo.isEnabled() == redoEnabled;
        }, 10000);
    };

    target.canUndo = false;
    EXPECT_TRUE (settlesTo (false, true));
    EXPECT_FALSE (undo.isEnabled());
    EXPECT_TRUE (redo.isEnabled());

    target.canUndo = true;
    target.canRedo = false;
    EXPECT_TRUE (settlesTo (true, false));
    EXPECT_TRUE (undo.isEnabled());
    EXPECT_FALSE (redo.isEnabled());
    for (auto* b : toolbar->getButtons())
        if (b != &undo && b != &redo)
        {
            EXPECT_TRUE (b->isEnabled()) << b->getName();
        }

    juce::ApplicationCommandManager empty;
    MainToolbar unattached (edit, empty);
    unattached.getButtonFor (cmdUndo)->setEnabled (false);
    unattached.refreshUndoButtons();
    EXPECT_FALSE (unattached.getButtonFor (cmdUndo)->isEnabled());
    EXPECT_TRUE (unattached.getButtonFor (cmdRedo)->isEnabled());
}

// Two rows of 30 px buttons in the 350 px column with the grid selector at the
// end of the second; in the 170 px column the buttons past the width collapse
// and the selector hides. Both looks.
TEST_F (ToolbarFixture, RowsCollapseAtTheRightEdgeInsteadOfWrapping)
{
    struct Case
    {
        const char* theme; int width;
        int left, firstY, secondY, fullButtons;   // fullButtons: per row
        bool selector; int selectorX;
    };
    const Case cases[] = { { "Orvan", 350, 10, 6, 42, 9, true, 10 + 7 * 30 + 6 },
                           { "Escuro", 350, 6, 4, 34, 9, true, 6 + 7 * 30 + 6 },
                           { "Orvan", 170, 10, 6, 42, 5, false, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.theme) + " " + juce::String (c.width));
        OrvanLookAndFeel::applyTheme (c.theme);
        toolbar->setBounds (0, 0, c.width, 78);
        toolbar->resized();
        const auto& buttons = toolbar->getButtons();
        for (int i = 0; i < buttons.size(); ++i)
        {
            const bool first = i < 9;
            const int inRow = first ? i : i - 9;
            const auto b = buttons[i]->getBounds();
            EXPECT_EQ (b.getY(), first ? c.firstY : c.secondY) << i;
            EXPECT_EQ (b.getHeight(), 30) << i;
            EXPECT_EQ (b.getWidth(), inRow < c.fullButtons ? 30 : 0) << i;
            if (inRow < c.fullButtons)
            {
                EXPECT_EQ (b.getX(), c.left + 30 * inRow) << i;
            }
        }
        auto& selector = toolbar->getGridSelector();
        EXPECT_EQ (selector.isVisible(), c.selector);
        if (c.selector)
        {
            EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (c.selectorX, c.secondY, 104, 30));
        }
    }
}

// Every division chosen from the menu is stored exactly, switches snapping
// on, reads back on the pill and is the one ticked item; beats that match no
// division read with three decimals and tick nothing; item 100 only flips
// snapping and a dismissed menu changes nothing.
TEST_F (ToolbarFixture, GridMenuRoundTripsEveryDivision)
{
    auto& selector = toolbar->getGridSelector();
    sessiontest::ChangeCounter changes (edit);
    const auto arrow = utf8 (" ▾");

    for (int i = 0; i < (int) gridDivisions.size(); ++i)
    {
        SCOPED_TRACE (gridDivisions[(size_t) i].name);
        edit.snapToGrid = false;
        selector.applyMenuResult (i + 1);
        EXPECT_EQ (edit.gridBeats, gridDivisions[(size_t) i].beats);
        EXPECT_TRUE (edit.snapToGrid);
        EXPECT_EQ (selector.getPillText(), "Grade " + juce::String (gridDivisions[(size_t) i].name) + arrow);
        for (const auto& [id, ticked] : menuItems (selector.buildMenu()))
            EXPECT_EQ (ticked, id == i + 1 || id == GridSelector::snapItem) << id;
    }
    EXPECT_EQ (edit.gridBeats, 1.0 / 6.0);
    sessiontest::drainMessages();
    EXPECT_GE (changes.count, 1);

    edit.gridBeats = 0.75;
    EXPECT_EQ (selector.getPillText(), "Grade 0.750" + arrow);
    const auto items = menuItems (selector.buildMenu());
    ASSERT_EQ (items.size(), gridDivisions.size() + 1);
    EXPECT_EQ (items.back(), std::make_pair (GridSelector::snapItem, true));
    for (size_t i = 0; i < gridDivisions.size(); ++i)
        EXPECT_FALSE (items[i].second) << i;

    selector.applyMenuResult (GridSelector::snapItem);
    EXPECT_FALSE (edit.snapToGrid);
    EXPECT_EQ (edit.gridBeats, 0.75);
    selector.applyMenuResult (GridSelector::snapItem);
    EXPECT_TRUE (edit.snapToGrid);

    sessiontest::drainMessages();
    changes.count = 0;
    selector.applyMenuResult (0);
    sessiontest::drainMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (edit.gridBeats, 0.75);
}

// The pill is tinted in the accent while snapping is on and grey while off.
TEST_F (ToolbarFixture, GridPillShowsTheSnapState)
{
    auto& selector = toolbar->getGridSelector();
    const auto pillPixel = [&]
    {
        juce::Image image (juce::Image::RGB, selector.getWidth(), selector.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        selector.paintEntireComponent (g, false);
        return image.getPixelAt (4, selector.getHeight() / 2);   // inside the pill, left of the text
    };
    const auto accent = Palette::accent;
    Palette::accent = juce::Colour (0xff2080ff);
    edit.snapToGrid = true;
    const auto on = pillPixel();
    edit.snapToGrid = false;
    const auto off = pillPixel();
    EXPECT_GT (on.getBlue(), on.getRed() + 20);
    EXPECT_LT (std::abs (off.getBlue() - off.getRed()), 8);
    EXPECT_GT (off.getBrightness(), 0.0f);
    Palette::accent = accent;
}

// The toolbar stands over the top of the header column and is see-through:
// what it repaints repaints the headers beneath it. A zoom or scroll step
// asks it for nothing; a switch or the grid repaints what shows it.
TEST_F (ToolbarFixture, OnlyWhatShowsAChangeAsksForARepaint)
{
    toolbar->setVisible (true);
    auto& selector = toolbar->getGridSelector();
    auto& pill = widgettest::countRepaints (selector);
    auto& all = widgettest::countRepaints (*toolbar);
    const auto step = [this, &pill, &all] (auto&& change)
    {
        pill.count = all.count = 0;
        change();
        edit.sendSynchronousChangeMessage();
    };

    step ([this] { edit.pps *= 1.4; edit.viewStart += 3.0; edit.scrollY += 40; edit.cursor = 12.0; });
    EXPECT_EQ (all.count, 0);
    EXPECT_EQ (pill.count, 0);

    step ([this] { edit.showGrid = ! edit.showGrid; });
    EXPECT_GT (all.count, 0);
    EXPECT_EQ (pill.count, 0);

    step ([this] { edit.gridBeats = 0.25; });
    EXPECT_GT (pill.count, 0);
    step ([this] { edit.snapToGrid = ! edit.snapToGrid; });
    EXPECT_GT (pill.count, 0);

    selector.setCachedComponentImage (nullptr);
    toolbar->setCachedComponentImage (nullptr);
}
