#include "model/SessionTestSupport.h"
#include "FakeTransport.h"
#include "HeldQuestions.h"
#include "arrange/TransportBar.h"
#include "arrange/TransportEdits.h"
#include "engine/EngineIdentifiers.h"
#include "ui/commands/CommandIds.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/Palette.h"
#include "ui/TextFormats.h"

namespace
{
// Records every command the bar invokes.
struct RecordingTarget : juce::ApplicationCommandTarget
{
    std::vector<int> performed;

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.addArray ({ cmdGoToStart, cmdGoToEnd, cmdRecord, cmdPlayStop, cmdPause, cmdToggleLoop, cmdGoToEditCursor,
                        cmdGoTo, cmdZoomIn, cmdZoomOut, cmdToggleMixer });
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("c" + juce::String (id), {}, "t", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }
};

struct TransportBarFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    EditState editState;
    juce::ApplicationCommandManager commands;
    RecordingTarget target;
    FakeTransport transport;
    std::unique_ptr<TransportBar> bar;

    void SetUp() override
    {
        OrvanLookAndFeel::applyTheme ("Orvan");
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);
        bar = std::make_unique<TransportBar> (session, editState, commands, &transport);
        bar->setSize (TransportBar::idealWidth (true), 50);
    }

    void TearDown() override { commands.setFirstCommandTarget (nullptr); }

    // Clicks the button and waits for what its command does (if anything).
    std::vector<int> click (juce::Button& b)
    {
        target.performed.clear();
        b.onClick();
        sessiontest::drainMessages();
        return target.performed;
    }
};
} // namespace

TEST_F (TransportBarFixture, EachButtonInvokesItsCommand)
{
    using B = TransportLayout;
    struct Case { B::Button button; int command; };
    for (const auto& c : { Case { B::goToStart, cmdGoToStart }, Case { B::goToEnd, cmdGoToEnd },
                           Case { B::record, cmdRecord }, Case { B::play, cmdPlayStop }, Case { B::pause, cmdPause },
                           Case { B::loop, cmdToggleLoop } })
        EXPECT_EQ (click (bar->getButton (c.button)), std::vector<int> { c.command }) << c.button;

    struct TextCase { B::TextButton button; int command; };
    for (const auto& c : { TextCase { B::zoomOut, cmdZoomOut }, TextCase { B::zoomIn, cmdZoomIn },
                           TextCase { B::mixer, cmdToggleMixer } })
        EXPECT_EQ (click (bar->getTextButton (c.button)), std::vector<int> { c.command }) << c.button;

    // No keyboard focus for any of them.
    for (size_t i = 0; i < B::numButtons; ++i)
        EXPECT_FALSE (bar->getButton ((B::Button) i).getWantsKeyboardFocus());

    // The menu button calls the window's callback, and nothing while unset.
    EXPECT_TRUE (click (bar->getTextButton (B::menu)).empty());
    int menus = 0;
    bar->onShowMenu = [&menus] { ++menus; };
    click (bar->getTextButton (B::menu));
    EXPECT_EQ (menus, 1);
}

// Play only starts; stop stops while playing, moves to the edit cursor when
// paused and stopped, and always clears the pause.
TEST_F (TransportBarFixture, PlayAndStopFollowTheEngineState)
{
    auto& play = bar->getButton (TransportLayout::play);
    auto& stop = bar->getButton (TransportLayout::stop);

    transport.playing = true;
    EXPECT_TRUE (click (play).empty());
    EXPECT_EQ (click (stop), std::vector<int> { cmdPlayStop });

    transport.playing = false;
    editState.paused = true;
    EXPECT_EQ (click (stop), std::vector<int> { cmdGoToEditCursor });
    EXPECT_FALSE (editState.paused);
    EXPECT_TRUE (click (stop).empty());

    // Without an engine play does nothing and stop only clears the pause.
    TransportBar noEngine (session, editState, commands, nullptr);
    editState.paused = true;
    target.performed.clear();
    EXPECT_TRUE (click (noEngine.getButton (TransportLayout::play)).empty());
    EXPECT_TRUE (click (noEngine.getButton (TransportLayout::stop)).empty());
    EXPECT_FALSE (editState.paused);
}

// While the engine plays the clock follows its position; stopped, the edit
// cursor. The buttons show the engine state.
TEST_F (TransportBarFixture, ClockAndButtonsFollowTheEngine)
{
    editState.cursor = 2.0;
    bar->refresh();
    EXPECT_EQ (bar->getBarsText(), "2.1.00");
    EXPECT_EQ (bar->getTimeText(), "0:02.000");
    EXPECT_EQ (bar->getStatusText(), "Parado");
    EXPECT_FALSE (bar->getButton (TransportLayout::play).getToggleState());

    transport.playing = true;
    transport.position = 8.75;
    bar->refresh();
    EXPECT_EQ (bar->getBarsText(), "5.2.50");
    EXPECT_EQ (bar->getCompactText(), "5.2.50 / 0:08.750");
    EXPECT_EQ (bar->getStatusText(), "Tocando");
    EXPECT_TRUE (bar->getButton (TransportLayout::play).getToggleState());

    transport.recordingNow = true;
    bar->refresh();
    EXPECT_EQ (bar->getStatusText(), "Gravando");
    EXPECT_TRUE (bar->getButton (TransportLayout::record).getToggleState());

    transport.playing = transport.recordingNow = false;
    editState.paused = true;
    editState.loopOn = true;
    editState.sendSynchronousChangeMessage();
    EXPECT_EQ (bar->getStatusText(), "Pausado");
    EXPECT_TRUE (bar->getButton (TransportLayout::pause).getToggleState());
    EXPECT_TRUE (bar->getButton (TransportLayout::loop).getToggleState());
}

// The bar painted while "playing" at a known position: the play button lit,
// the status dot in the playing colour, the clock text drawn.
TEST_F (TransportBarFixture, SnapshotWhilePlaying)
{
    const auto stopped = bar->createComponentSnapshot (bar->getLocalBounds());

    transport.playing = true;
    transport.position = 8.0;
    bar->refresh();
    const auto playing = bar->createComponentSnapshot (bar->getLocalBounds());
    EXPECT_EQ (bar->getBarsText(), "5.1.00");

    // The glow around the play button (40 px at 111, 5) only while playing.
    const auto glow = juce::Point<int> (131, 5 + 1);
    EXPECT_NE (playing.getPixelAt (glow.x, glow.y), stopped.getPixelAt (glow.x, glow.y));

    // The status dot: 6 px, left edge 12 px into the clock cell (272, 4, 196, 42).
    EXPECT_EQ (playing.getPixelAt (287, 35), Palette::positive);
    EXPECT_NE (stopped.getPixelAt (287, 35), Palette::positive);

    // The bars text differs between 1.1.00 and 5.1.00 in the clock's top part.
    int differing = 0;
    for (int y = 9; y < 25; ++y)
        for (int x = 284; x < 400; ++x)
            differing += playing.getPixelAt (x, y) != stopped.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 10);
}

TEST_F (TransportBarFixture, FormatsUseTheProjectTempoAndTheEngineRate)
{
    session.getProject().setProperty (IDs::bpm, 92.5, nullptr);
    EXPECT_EQ (TransportBar::formatTime (session, 60.0 / 92.5 * 4.0, 0), "2.1.00");
    EXPECT_EQ (TransportBar::formatLength (session, 0.0, 60.0 / 92.5 * 5.0, 0), "1.1.00");
    engine.sampleRate = 44100.0;
    EXPECT_EQ (TransportBar::formatTime (session, 2.0, 3), "88200");
}

// Each typed dialog is a one-field prompt over the bar: "OK" hands the
// text to its edit, "Cancelar" edits nothing, and an answer after the bar
// is gone reaches nothing.
TEST_F (TransportBarFixture, TypedDialogsAskOverTheBarAndEditOnlyOnOk)
{
    HeldQuestions questions;
    editState.loopA = 2.0;
    editState.loopB = 6.0;
    const auto tempo = [this] { return (double) session.getProject()[IDs::bpm]; };
    const auto numerator = [this] { return (int) session.getProject()[IDs::timeSigNum]; };
    const auto selection = "Em segundos (ex.: 12.5) ou compasso.tempo.centésimos (ex.: 5.1.00)";

    struct Case
    {
        std::function<void()> open;
        const char* title;
        const char* message;
        const char* shown;
        const char* typed;
        std::function<bool()> edited;
    };
    const Case cases[] = {
        { [this] { bar->editTempo(); }, "Andamento", "BPM no ponto atual:", "120", "90", [&] { return tempo() == 90.0; } },
        { [this] { bar->editSignature(); }, "Fórmula de compasso", "Ex.: 4/4, 3/4, 6/8", "4/4", "3/4",
          [&] { return numerator() == 3; } },
        { [this] { bar->editSelection (0); }, "Início da seleção", selection, "2.000", "1",
          [this] { return editState.loopA == 1.0; } },
        { [this] { bar->editSelection (1); }, "Fim da seleção", selection, "6.000", "8",
          [this] { return editState.loopB == 8.0; } },
        { [this] { bar->editSelection (2); }, "Duração da seleção", selection, "4.000", "3",
          [this] { return editState.loopB == editState.loopA + 3.0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        c.open();
        ASSERT_TRUE (questions.asked.has_value());
        EXPECT_EQ (questions.asked->title, utf8 (c.title));
        EXPECT_EQ (questions.asked->text, utf8 (c.message));
        EXPECT_EQ (questions.asked->owner, bar.get());
        ASSERT_EQ (questions.asked->fields.size(), 1u);
        EXPECT_EQ (questions.asked->fields[0].text, c.shown);
        EXPECT_EQ (questions.asked->buttons, juce::StringArray ({ "OK", "Cancelar" }));
        questions.answer ("Cancelar", { c.typed });
        EXPECT_FALSE (c.edited());

        c.open();
        questions.answer ("OK", { c.typed });
        EXPECT_TRUE (c.edited());
        editState.loopA = 2.0;
        editState.loopB = 6.0;
    }

    bar->editTempo();
    bar.reset();
    questions.answer ("OK", { "140" });
    EXPECT_EQ (tempo(), 90.0);
}

//==============================================================================
namespace
{
struct TransportEditsFixture : ::testing::Test
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    EditState editState;

    void SetUp() override
    {
        session.addTempoChange (4.0, 90.0, 3, 4);   // after two bars of 4/4 at 120
        session.getUndoManager()->clearUndoHistory();
    }

    juce::ValueTree change() { return session.getProject().getChildWithName (IDs::TEMPOMAP).getChild (0); }
    juce::UndoManager& undo() { return *session.getUndoManager(); }
};
} // namespace

// The dialogs edit the segment holding the edit cursor, at its start: the
// project's own tempo before the first change.
TEST_F (TransportEditsFixture, TempoAndSignatureEditTheSegmentAtTheCursor)
{
    ASSERT_TRUE (TransportEdits::applyTempo (session, 1.0, "12,5"));
    EXPECT_EQ ((double) session.getProject()[IDs::bpm], 20.0);
    EXPECT_EQ (undo().getUndoDescription(), "Andamento");
    EXPECT_EQ ((double) change()[IDs::bpm], 90.0);

    ASSERT_TRUE (TransportEdits::applyTempo (session, 5.0, "999"));
    EXPECT_EQ ((double) change()[IDs::bpm], 400.0);
    EXPECT_EQ ((int) change()[IDs::timeSigNum], 3);

    ASSERT_TRUE (TransportEdits::applySignature (session, 5.0, "6/8"));
    EXPECT_EQ (undo().getUndoDescription(), "Compasso");
    EXPECT_EQ ((int) change()[IDs::timeSigNum], 6);
    EXPECT_EQ ((int) change()[IDs::timeSigDen], 8);
    EXPECT_EQ ((double) change()[IDs::bpm], 400.0);
    EXPECT_EQ ((double) change()[IDs::time], 4.0);

    ASSERT_TRUE (TransportEdits::applySignature (session, 0.0, "40/4"));
    EXPECT_EQ ((int) session.getProject()[IDs::timeSigNum], 32);
}

// Unreadable tempo text and bad signatures leave the project and the undo
// history as they were.
TEST_F (TransportEditsFixture, UnreadableTextChangesNothing)
{
    const auto before = session.getProject().createCopy();
    for (const auto* text : { "", "abc", "1 20" })
        EXPECT_FALSE (TransportEdits::applyTempo (session, 1.0, text)) << text;
    for (const auto* text : { "7/12", "4", "3/4/4", "x" })
        EXPECT_FALSE (TransportEdits::applySignature (session, 1.0, text)) << text;
    EXPECT_TRUE (session.getProject().isEquivalentTo (before));
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (TransportEditsFixture, SelectionStaysOrderedAndAddsNoUndoStep)
{
    sessiontest::ChangeCounter counter (editState);
    // An end before the kept start swaps the two.
    TransportEdits::applySelection (session, editState, 1, 6.0, 10.0, "2");
    EXPECT_EQ (editState.loopA, 2.0);
    EXPECT_EQ (editState.loopB, 6.0);

    TransportEdits::applySelection (session, editState, 0, 6.0, 10.0, "3.1.00");   // bar 3 = 4 s
    EXPECT_DOUBLE_EQ (editState.loopA, 4.0);
    EXPECT_EQ (editState.loopB, 10.0);

    TransportEdits::applySelection (session, editState, 2, 6.0, 10.0, "1,5");
    EXPECT_EQ (editState.loopA, 6.0);
    EXPECT_EQ (editState.loopB, 7.5);

    EXPECT_FALSE (undo().canUndo());
    sessiontest::drainMessages();
    EXPECT_GE (counter.count, 1);
}

// However narrow the bar, the clock's state word never runs over the time:
// it goes where there is no room for both, the time keeps its width while
// the cell has it, and the dot still tells the state.
TEST_F (TransportBarFixture, TheClockWordsNeverOverlap)
{
    const auto timeFont = orvanFont (11.5f), statusFont = orvanFont (9.5f, juce::Font::bold);
    bool wordDropped = false, wordShown = false;
    for (int width = 300; width <= TransportBar::idealWidth (true); width += 6)
    {
        bar->setSize (width, 50);
        const auto boxes = bar->getClockBoxes();
        const auto cell = bar->getLayout().clockCell;
        ASSERT_FALSE (bar->getStatusText().isEmpty());
        EXPECT_TRUE (cell.contains (boxes.time.withWidth (std::max (0, boxes.time.getWidth())))) << width;
        if (boxes.status.isEmpty())
        {
            wordDropped = true;
            continue;
        }
        wordShown = true;
        EXPECT_GE (boxes.time.getWidth(), timeFont.getStringWidth (bar->getTimeText())) << width;
        EXPECT_GE (boxes.status.getWidth(), statusFont.getStringWidth (bar->getStatusText().toUpperCase())) << width;
        EXPECT_GT (boxes.status.getX(), boxes.time.getRight()) << width;
        EXPECT_TRUE (cell.contains (boxes.status)) << width;
    }
    EXPECT_TRUE (wordShown);
    EXPECT_TRUE (wordDropped);
}
