/*
 * Drives the piano roll canvas with synthetic mouse and key events and checks the notes,
 * controller events, selection and undo history that result. Positions mostly come from the
 * canvas's own view, so a test speaks in beats and pitches while the canvas sees pixels. A full
 * gesture is a press, one drag event and a release, in that order; some tests send the parts
 * separately to look at the state in between, or because the press alone acts.
 */
#include "PianoRollTestSupport.h"
#include "editors/PianoRollCanvas.h"

namespace
{
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// The event carries p both as its position and as its mouse-down position, and says the mouse was
// not dragged. Distances taken from the event itself are therefore zero even in a drag, so these
// tests rely on the canvas remembering where the press was.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = left, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, clicks, false);
}

// A canvas of 800 x 500 over the fixture's item: the lane from y 410, beat 0
// at x 56 and 80 px per beat, rows of 12 px from pitch 127 at the top (so
// pitches 127 to 94 lie above the lane).
struct CanvasFixture : PianoRollFixture
{
    // Built after the base class has made the session and item it refers to, and destroyed before
    // them.
    PianoRollCanvas canvas { session, item };

    CanvasFixture()
    {
        canvas.setSize (800, 500);
        canvas.getView().scrollY = 0;   // pitch 127 in the top row
    }

    // The 6 px put the point in the middle of a 12 px row; beat 1.0 lies at x 56 + 80 = 136.
    juce::Point<float> at (double beat, int pitch)
    {
        auto& view = canvas.getView();
        return { view.xOfBeat (beat), view.rowTop (pitch) + 6.0f };
    }

    // One drag event jumps straight to the end, so the result has to follow from the press and the
    // latest point, not from the path between them.
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        canvas.mouseDown (mouseAt (canvas, from, mods));
        canvas.mouseDrag (mouseAt (canvas, to, mods));
        canvas.mouseUp (mouseAt (canvas, to, mods));
    }

    // Undoes everything and redoes it again, counting the steps.
    int undoSteps() const
    {
        int steps = 0;
        while (undo()->undo())
            ++steps;
        for (int i = 0; i < steps; ++i)
            undo()->redo();
        return steps;
    }
};
} // namespace

TEST (PianoRollCanvas, ClickInsertsOnTheGridAndDragSetsTheLength)
{
    CanvasFixture f;
    // Beat 3.9 goes down to 3.75 on the 0.25 grid. The 1.5 beats of drag then move the end from
    // 4.75 to 6.25, and 6.25 - 3.75 gives the length of 2.5.
    f.drag (f.at (3.9, 100), f.at (5.4, 90));

    ASSERT_EQ (f.notes().size(), 1);
    const auto note = f.notes()[0];
    EXPECT_EQ ((double) note[IDs::beat], 3.75);            // snapped down
    EXPECT_EQ ((int) note[IDs::pitch], 100);                // the row pressed, not the row released
    EXPECT_EQ ((double) note[IDs::dur], 2.5);              // end 1.5 beats later, on the grid
    EXPECT_EQ ((int) note[IDs::vel], 100);
    EXPECT_EQ (f.canvas.getNewNoteLength(), 2.5);
    EXPECT_EQ (f.undo()->getUndoDescription(), "Inserir nota");
    EXPECT_EQ (f.undoSteps(), 1);

    // The next note gets the length of the last one; Alt inserts unsnapped.
    f.drag (f.at (0.3, 110), f.at (0.3, 110), left.withFlags (juce::ModifierKeys::altModifier));
    // The beat has been through single-precision pixels and back, so it is compared with a
    // tolerance.
    EXPECT_NEAR ((double) f.notes()[1][IDs::beat], 0.3, 1e-5);
    EXPECT_EQ ((double) f.notes()[1][IDs::dur], 2.5);
}

TEST (PianoRollCanvas, MoveDragSnapsToTheNearestPointAndClamps)
{
    CanvasFixture f;
    auto a = f.note (125, 1.0, 0.75);
    auto b = f.note (110, 2.0, 0.5);
    f.canvas.selectAll();

    // Pressing a selected note drags the whole selection: 0.9 beats later,
    // five rows up; the note at 125 stops at 127.
    auto from = f.at (1.2, 125);
    f.drag (from, from + juce::Point<float> (72.0f, -60.0f));
    // 72 px are 0.9 beats: 1.0 becomes 1.9 and 2.0 becomes 2.9, which the grid takes to 2.0 and
    // 3.0. Pitches are clamped note by note, 125 + 5 to 127 but 110 + 5 to 115, so an interval can
    // shrink at the edge.
    EXPECT_EQ ((double) a[IDs::beat], 2.0);
    EXPECT_EQ ((int) a[IDs::pitch], 127);
    EXPECT_EQ ((double) b[IDs::beat], 3.0);
    EXPECT_EQ ((int) b[IDs::pitch], 115);
    EXPECT_EQ (f.undo()->getUndoDescription(), "Editar notas");
    EXPECT_EQ (f.canvas.getNewNoteLength(), 0.75);          // the first note's length after a move

    // Far left stops at beat 0.
    from = f.at (2.2, 127);
    f.drag (from, from + juce::Point<float> (-1000.0f, 0.0f));
    // 1000 px are 12.5 beats, so both notes reach the limit separately and lose the beat that lay
    // between them.
    EXPECT_EQ ((double) a[IDs::beat], 0.0);
    EXPECT_EQ ((double) b[IDs::beat], 0.0);

    // A click on an unselected note selects it alone.
    f.drag (f.at (5.0, 100), f.at (5.0, 100));
    // That click hit empty space, so it added a note, and the new note replaced the old selection.
    EXPECT_EQ (f.canvas.getSelection().size(), 1);
    f.canvas.mouseDown (mouseAt (f.canvas, f.at (0.1, 115)));
    f.canvas.mouseUp (mouseAt (f.canvas, f.at (0.1, 115)));
    EXPECT_EQ (f.canvas.getSelection(), juce::Array<juce::ValueTree> { b });
}

TEST (PianoRollCanvas, ResizeAtTheRightEdgeWithAndWithoutAlt)
{
    CanvasFixture f;
    auto a = f.note (100, 1.0, 1.0);
    // Two pixels inside the note's right end, within the zone that resizes instead of moving.
    const auto edge = f.at (2.0, 100) - juce::Point<float> (2.0f, 0.0f);

    f.drag (edge, edge - juce::Point<float> (400.0f, 0.0f));
    // Five beats to the left would make the length negative; it stops at one grid step, and the
    // start stays put.
    EXPECT_EQ ((double) a[IDs::dur], 0.25);
    EXPECT_EQ ((double) a[IDs::beat], 1.0);

    const auto shortEdge = f.at (1.25, 100) - juce::Point<float> (1.0f, 0.0f);
    // With Alt the grid no longer sets the minimum, which drops to 0.01 beats.
    f.drag (shortEdge, shortEdge - juce::Point<float> (400.0f, 0.0f), left.withFlags (juce::ModifierKeys::altModifier));
    EXPECT_EQ ((double) a[IDs::dur], 0.01);
}

TEST (PianoRollCanvas, AVeryShortNoteIsHitAndLaterNotesWin)
{
    CanvasFixture f;
    auto tiny = f.note (100, 2.0, 0.001);
    // 0.001 beats are 0.08 px, too thin to hit, so the target is wider than the note: 2.5 px from
    // the start still counts and 3 px does not.
    EXPECT_EQ (f.canvas.noteAt (f.at (2.0, 100) + juce::Point<float> (2.5f, 0.0f)), tiny);
    EXPECT_FALSE (f.canvas.noteAt (f.at (2.0, 100) + juce::Point<float> (3.0f, 0.0f)).isValid());

    auto under = f.note (105, 1.0, 2.0);
    auto over = f.note (105, 1.5, 1.0);
    // Both notes cover beat 1.6 and the one added later wins; at 1.2 that one has not begun.
    EXPECT_EQ (f.canvas.noteAt (f.at (1.6, 105)), over);
    EXPECT_EQ (f.canvas.noteAt (f.at (1.2, 105)), under);
}

TEST (PianoRollCanvas, RightAndDoubleClicksDeleteOneNoteEach)
{
    CanvasFixture f;
    auto a = f.note (100, 1.0);
    auto b = f.note (101, 1.0);
    f.canvas.selectAll();

    // The press alone deletes, without a release, and the note must leave the selection as well as
    // the item.
    f.canvas.mouseDown (mouseAt (f.canvas, f.at (1.5, 100), right));
    EXPECT_FALSE (a.getParent().isValid());
    EXPECT_EQ (f.canvas.getSelection(), juce::Array<juce::ValueTree> { b });
    EXPECT_EQ (f.undo()->getUndoDescription(), "Apagar nota");

    f.canvas.mouseDoubleClick (mouseAt (f.canvas, f.at (1.5, 101), left, 2));
    EXPECT_EQ (f.notes().size(), 0);

    // Right-clicking empty space adds nothing.
    f.canvas.mouseDown (mouseAt (f.canvas, f.at (3.0, 101), right));
    EXPECT_EQ (f.notes().size(), 0);
    EXPECT_EQ (f.undoSteps(), 2);
}

TEST (PianoRollCanvas, ShiftDragSelectsWhatTheBandTouches)
{
    CanvasFixture f;
    auto a = f.note (120, 1.0);
    auto b = f.note (118, 2.0);
    f.note (100, 1.0);
    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);

    f.canvas.mouseDown (mouseAt (f.canvas, f.at (0.5, 121), shift));
    EXPECT_EQ (f.canvas.getDragMode(), PianoRollCanvas::DragMode::select);
    // The band ends 0.1 beats, or 8 px, into the note at 2.0, which is enough to select it. The
    // note at pitch 100 starts at the same beat as the first but lies many rows below the band.
    f.canvas.mouseDrag (mouseAt (f.canvas, f.at (2.1, 118), shift));
    f.canvas.mouseUp (mouseAt (f.canvas, f.at (2.1, 118), shift));

    const auto selection = f.canvas.getSelection();
    EXPECT_EQ (selection.size(), 2);
    EXPECT_TRUE (selection.contains (a) && selection.contains (b));
    // Selecting is not an edit, so it adds no undo step.
    EXPECT_FALSE (f.undo()->canUndo());
}

TEST (PianoRollCanvas, VelocityLaneDrag)
{
    CanvasFixture f;
    auto a = f.note (100, 1.0);
    auto b = f.note (105, 1.0);
    auto c = f.note (110, 2.0);
    // Notes are picked by x here, so both notes at beat 1.0 respond whatever their pitch, and the
    // one a beat (80 px) later does not.
    const auto x = f.canvas.getView().xOfBeat (1.0) + 1.0f;

    f.drag ({ x, 420.0f }, { x, 499.0f });          // top of the band, then bottom
    EXPECT_EQ ((int) a[IDs::vel], 1);
    EXPECT_EQ ((int) b[IDs::vel], 1);
    EXPECT_EQ ((int) c[IDs::vel], 100);
    EXPECT_EQ (f.undo()->getUndoDescription(), "Velocity");
    EXPECT_EQ (f.undoSteps(), 1);

    // With a selection only the selected notes change.
    f.canvas.mouseDown (mouseAt (f.canvas, f.at (1.5, 105)));
    f.canvas.mouseUp (mouseAt (f.canvas, f.at (1.5, 105)));
    ASSERT_EQ (f.canvas.getSelection().size(), 1);
    f.drag ({ x, 412.0f }, { x, 412.0f });
    EXPECT_EQ ((int) a[IDs::vel], 1);
    EXPECT_EQ ((int) b[IDs::vel], 127);
}

TEST (PianoRollCanvas, ControllerLaneDrawsFillsAndErases)
{
    CanvasFixture f;
    // 128 lies past the MIDI controllers 0 to 127 and selects pitch bend, whose values run from
    // -8192 to 8191.
    f.canvas.setLaneController (128);
    auto& view = f.canvas.getView();

    // Top of the lane writes 8191; a fast move to the bottom two beats later
    // fills the grid points between.
    f.canvas.mouseDown (mouseAt (f.canvas, { view.xOfBeat (1.0) + 1.0f, 410.0f }));
    EXPECT_EQ (f.canvas.getTooltip(), "Pitch bend: 8191");
    f.canvas.mouseDrag (mouseAt (f.canvas, { view.xOfBeat (2.0) + 1.0f, 499.0f }));
    f.canvas.mouseUp (mouseAt (f.canvas, { view.xOfBeat (2.0) + 1.0f, 499.0f }));
    // The fill is a straight line over four grid steps of -16383 / 4 = -4095.75: 4095.25 gives
    // 4095, -0.5 rounds away from zero to -1, and -4096.25 gives -4096.
    EXPECT_EQ (f.ccs (128), "1.00=8191 1.25=4095 1.50=-1 1.75=-4096 2.00=-8192");
    EXPECT_EQ (f.undo()->getUndoDescription(), "Editar Pitch bend");
    EXPECT_TRUE (f.canvas.getTooltip().isEmpty());

    // 2 px from the point at 1.5 is near enough to erase it, while its neighbours are 20 px away
    // from it and stay.
    f.canvas.mouseDown (mouseAt (f.canvas, { view.xOfBeat (1.5) + 2.0f, 450.0f }, right));
    EXPECT_EQ (f.ccs (128), "1.00=8191 1.25=4095 1.75=-4096 2.00=-8192");
    EXPECT_EQ (f.undo()->getUndoDescription(), "Apagar CC");
    EXPECT_EQ (f.undoSteps(), 2);
}

TEST (PianoRollCanvas, Keys)
{
    CanvasFixture f;
    auto a = f.note (60, 1.1);
    auto b = f.note (64, 2.0);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // The text character is 0, so the canvas has to go by key code and modifiers.
    const auto press = [&f] (int code, juce::ModifierKeys mods = {}) { return f.canvas.keyPressed (juce::KeyPress (code, mods, 0)); };

    EXPECT_TRUE (press ('Q'));                             // nothing selected: every note
    EXPECT_EQ ((double) a[IDs::beat], 1.0);
    EXPECT_TRUE (press (juce::KeyPress::upKey));           // nothing selected: nothing
    EXPECT_EQ ((int) a[IDs::pitch], 60);
    // Still the name of the quantise step, so the arrow key added none.
    EXPECT_EQ (f.undo()->getUndoDescription(), "Quantizar");

    EXPECT_TRUE (press ('a', ctrl));
    EXPECT_EQ (f.canvas.getSelection().size(), 2);
    EXPECT_TRUE (press (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (press (juce::KeyPress::downKey));
    // Shift+Up is an octave and Down a semitone: 60 + 12 - 1 = 71 and 64 + 12 - 1 = 75.
    EXPECT_EQ ((int) a[IDs::pitch], 71);
    EXPECT_EQ ((int) b[IDs::pitch], 75);

    EXPECT_TRUE (press (juce::KeyPress::deleteKey));
    EXPECT_EQ (f.notes().size(), 0);
    EXPECT_TRUE (f.canvas.getSelection().isEmpty());

    // Ctrl+Z is the whole project's undo: it reaches an edit made elsewhere.
    EXPECT_TRUE (press ('z', ctrl));
    EXPECT_EQ (f.notes().size(), 2);
    f.undo()->beginNewTransaction ("Renomear");
    f.track.setProperty (IDs::name, "Outro", f.undo());
    EXPECT_TRUE (press ('z', ctrl));
    EXPECT_EQ (f.track[IDs::name].toString(), "Baixo");
    EXPECT_TRUE (press ('y', ctrl));
    EXPECT_EQ (f.track[IDs::name].toString(), "Outro");

    // Keys the canvas does not use must return false, so that JUCE can offer them to other
    // components; Ctrl+Q is not the plain Q that quantises.
    EXPECT_FALSE (press ('x'));
    EXPECT_FALSE (press ('q', ctrl));
}
