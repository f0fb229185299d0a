/*
 * Checks the piano roll's editing functions directly on note trees, without a canvas. Most take
 * the item, a list of notes and an undo manager, while moves and resizes work from a snapshot
 * taken beforehand, so that repeated calls during a drag start from the same values. The tests
 * look at the values written, with their limits and rounding, at the undo step and its name, and
 * at which notes a selection really reaches.
 */
#include "PianoRollTestSupport.h"
#include "editors/PianoRollEdits.h"

using namespace PianoRollEdits;

TEST (PianoRollEdits, QuantiseTargetsTheSelectionOrEveryNoteInOneStep)
{
    PianoRollFixture f;
    auto a = f.note (60, 0.125);
    auto b = f.note (62, 1.1, 0.7);

    // Only b is listed, so a keeps its 0.125 although the grid would move it.
    quantizeNotes (f.item, { b }, 0.25, 1.0f, 0.0f, f.undo());
    EXPECT_EQ ((double) a[IDs::beat], 0.125);
    EXPECT_EQ ((double) b[IDs::beat], 1.0);
    EXPECT_EQ ((double) b[IDs::dur], 0.7);   // lengths stay
    EXPECT_EQ (f.undo()->getUndoDescription(), "Quantizar");

    // An empty list means the whole item. 0.125 is halfway and goes up to the grid point 0.25,
    // which the swing of 0.66 places 0.055 later, at 0.305.
    quantizeNotes (f.item, {}, 0.25, 1.0f, 0.66f, f.undo());
    EXPECT_NEAR ((double) a[IDs::beat], 0.305, 1e-6);   // swing is single precision

    // A selected note that undo took out of the item no longer counts: all notes are quantised.
    f.item.removeChild (b, nullptr);
    auto c = f.note (64, 2.9);
    quantizeNotes (f.item, { b }, 0.5, 1.0f, 0.0f, f.undo());
    // On the 0.5 grid 2.9 goes to 3.0, which shows that the stale note did not leave the call
    // without a target.
    EXPECT_EQ ((double) c[IDs::beat], 3.0);

    f.undo()->undo();
    EXPECT_EQ ((double) c[IDs::beat], 2.9);
}

TEST (PianoRollEdits, EmptyDeleteAndTransposeAddNoUndoStep)
{
    PianoRollFixture f;
    auto a = f.note (60, 0.0);
    // A note without a parent belongs to no item, so a list holding just this one counts as empty.
    auto gone = juce::ValueTree (IDs::NOTE);

    EXPECT_FALSE (deleteNotes (f.item, {}, f.undo()));
    EXPECT_FALSE (transposeNotes (f.item, {}, 1, f.undo()));
    EXPECT_FALSE (deleteNotes (f.item, { gone }, f.undo()));
    EXPECT_FALSE (f.undo()->canUndo());
    EXPECT_EQ (f.notes().size(), 1);

    EXPECT_TRUE (transposeNotes (f.item, { a }, 12, f.undo()));
    EXPECT_EQ ((int) a[IDs::pitch], 72);
    EXPECT_EQ (f.undo()->getUndoDescription(), "Transpor");

    EXPECT_TRUE (deleteNotes (f.item, { a }, f.undo()));
    EXPECT_EQ (f.notes().size(), 0);
    EXPECT_EQ (f.undo()->getUndoDescription(), "Apagar notas");
    f.undo()->undo();
    EXPECT_EQ (f.notes().size(), 1);
}

TEST (PianoRollEdits, TransposeAndMoveClampPitchAndBeat)
{
    PianoRollFixture f;
    auto high = f.note (120, 1.0);
    auto low = f.note (3, 0.5);

    transposeNotes (f.item, { high, low }, 12, f.undo());
    // 120 + 12 stops at 127, so the 5 semitones cut off are lost to a later transpose down. The
    // low note goes from 3 to 15 and then to 0, where 15 - 24 = -9 is cut off.
    EXPECT_EQ ((int) high[IDs::pitch], 127);
    transposeNotes (f.item, { high, low }, -24, f.undo());
    EXPECT_EQ ((int) low[IDs::pitch], 0);

    // Absolute from the snapshot: a second drag step does not add to the first.
    const auto snapshot = snapshotOf ({ high, low });
    moveNotes (snapshot, -0.3, 200, 0.25, false, f.undo());
    moveNotes (snapshot, -3.0, 200, 0.25, false, f.undo());
    EXPECT_EQ ((int) high[IDs::pitch], 127);
    EXPECT_EQ ((double) high[IDs::beat], 0.0);
    EXPECT_EQ ((double) low[IDs::beat], 0.0);

    // Counted from the snapshot's beat of 1.0, 0.3 more gives 1.3 and the grid 1.25; counted from
    // the current 0.0 it would have been 0.25.
    moveNotes (snapshot, 0.3, -200, 0.25, false, f.undo());
    EXPECT_EQ ((int) low[IDs::pitch], 0);
    EXPECT_EQ ((double) high[IDs::beat], 1.25);
}

TEST (PianoRollEdits, HumaniseStaysWithinItsAmounts)
{
    PianoRollFixture f;
    // The velocities cycle through 1, 127 and 64, so two thirds of the notes start at a limit and
    // put the clamping to the test.
    for (int i = 0; i < 60; ++i)
        f.note (60, 1.0 + i, 0.5, i % 3 == 0 ? 1 : (i % 3 == 1 ? 127 : 64));
    // A note at beat 0 does the same for the start, which must not go negative.
    f.note (61, 0.0);
    const auto before = snapshotOf (f.notes());

    // The fixed seed makes the run repeatable, so the check that something changed does not depend
    // on chance.
    juce::Random random (42);
    humanizeNotes (f.item, {}, 0.02, 10, random, f.undo());
    EXPECT_EQ (f.undo()->getUndoDescription(), "Humanizar");

    bool anyChanged = false;
    for (const auto& s : before)
    {
        const auto beat = (double) s.note[IDs::beat];
        const auto vel = (int) s.note[IDs::vel];
        // The tiny allowance is for rounding in the subtraction.
        EXPECT_LE (std::abs (beat - s.beat), 0.02 + 1e-12);
        EXPECT_GE (beat, 0.0);
        EXPECT_LE (std::abs (vel - s.velocity), 10);
        EXPECT_GE (vel, 1);
        EXPECT_LE (vel, 127);
        anyChanged = anyChanged || beat != s.beat || vel != s.velocity;
    }
    EXPECT_TRUE (anyChanged);

    // The same seed gives the same result.
    const auto once = f.item.toXmlString();
    // Without this undo the second run would start from notes already moved, and the two texts
    // would differ.
    f.undo()->undo();
    juce::Random again (42);
    humanizeNotes (f.item, {}, 0.02, 10, again, f.undo());
    EXPECT_EQ (f.item.toXmlString(), once);
}

TEST (PianoRollEdits, ResizeSetsEveryLengthAndReturnsIt)
{
    PianoRollFixture f;
    auto a = f.note (60, 1.0, 1.0);
    auto b = f.note (64, 1.5, 0.5);
    const auto snapshot = snapshotOf ({ a, b });

    // Five beats less would make both lengths negative. Unsnapped, the floor is 0.01 beats;
    // snapped, it is one grid step, 0.25.
    EXPECT_EQ (resizeNotes (snapshot, -5.0, 0.25, true, f.undo()), 0.01);
    EXPECT_EQ ((double) a[IDs::dur], 0.01);
    EXPECT_EQ (resizeNotes (snapshot, -5.0, 0.25, false, f.undo()), 0.25);
    EXPECT_EQ ((double) a[IDs::dur], 0.25);
    // Both notes end at 2.0, so 0.4 more gives 2.4, which the grid takes to 2.5: lengths 1.5 and
    // 1.0. The value returned is the length of b, the last note in the snapshot.
    EXPECT_EQ (resizeNotes (snapshot, 0.4, 0.25, false, f.undo()), 1.0);
    EXPECT_EQ ((double) a[IDs::dur], 1.5);
    EXPECT_EQ ((double) b[IDs::dur], 1.0);
}

TEST (PianoRollEdits, ControllerStrokeFillsSkippedGridPoints)
{
    // A row draws two points, value 0 at from and 100 at to. The expected text lists events in the
    // order they were added, which is why the leftwards row runs down from 1.00.
    struct Case { bool unsnapped; double from, to; const char* expected; };
    const Case cases[] = {
        { false, 0.0, 1.0, "0.00=0 0.25=25 0.50=50 0.75=75 1.00=100" },
        { false, 1.0, 0.0, "1.00=0 0.75=25 0.50=50 0.25=75 0.00=100" },   // leftwards
        { false, 0.0, 0.3, "0.00=0 0.25=100" },                            // near: no fill
        { true, 0.0, 1.03, "0.00=0 1.03=100" },                            // Alt: only the points drawn
    };

    for (const auto& c : cases)
    {
        PianoRollFixture f;
        // The same stroke goes to both calls, so the second can fill from the first point; a new
        // gesture needs a fresh one.
        ControllerStroke stroke;
        drawControllerPoint (f.item, 7, c.from, 0, 0.25, c.unsnapped, stroke, f.undo());
        drawControllerPoint (f.item, 7, c.to, 100, 0.25, c.unsnapped, stroke, f.undo());
        EXPECT_EQ (f.ccs (7), c.expected) << c.from << " to " << c.to;
    }
}

TEST (PianoRollEdits, VelocityAndControllerRemovalWorkByPixels)
{
    PianoRollFixture f;
    PianoRollView view;   // 80 px per beat from beat 0 at x 56
    auto a = f.note (60, 1.0);
    auto b = f.note (64, 1.0);
    auto c = f.note (67, 2.0);

    // 3 px to the right of the notes is still a hit: both notes at beat 1.0 change, and the one at
    // beat 2.0 keeps 100.
    setVelocitiesAt (f.item, {}, view, view.xOfBeat (1.0) + 3.0f, 30, f.undo());
    EXPECT_EQ ((int) a[IDs::vel], 30);
    EXPECT_EQ ((int) b[IDs::vel], 30);
    EXPECT_EQ ((int) c[IDs::vel], 100);

    setVelocitiesAt (f.item, { b }, view, view.xOfBeat (1.0), 90, f.undo());
    EXPECT_EQ ((int) a[IDs::vel], 30);
    EXPECT_EQ ((int) b[IDs::vel], 90);

    setControllerEvent (f.item, 74, 1.0, 10, nullptr);
    setControllerEvent (f.item, 74, 1.05, 20, nullptr);    // 4 px away
    setControllerEvent (f.item, 74, 2.0, 30, nullptr);
    setControllerEvent (f.item, 1, 1.0, 40, nullptr);      // another controller
    // The result counts what was removed: the events at 0 and 4 px, not the one 80 px away nor the
    // one of controller 1.
    EXPECT_EQ (removeControllersNear (f.item, 74, view, view.xOfBeat (1.0), f.undo()), 2);
    EXPECT_EQ (f.ccs (74), "2.00=30");
    EXPECT_EQ (f.ccs (1), "1.00=40");
}

// A selection as the canvas may hold it (repeats, a note of another item, one
// that undo took out, one without properties) edits each of its notes of the
// item once; a delete is one step whose undo and redo give the trees exactly.
TEST (PianoRollEdits, ASelectionEditsEachOfItsNotesOnceAndDeleteUndoesExactly)
{
    PianoRollFixture f;
    auto a = f.note (60, 0.0), b = f.note (62, 1.0), kept = f.note (64, 2.0), c = f.note (65, 3.0);
    setControllerEvent (f.item, 7, 0.5, 90, nullptr);
    juce::ValueTree bare (IDs::NOTE);
    // Placed between a and b, so that undo has to restore a position in the middle of the
    // children.
    f.item.addChild (bare, 1, nullptr);
    auto elsewhere = f.session.createMidiItem (f.track, 10.0, 4.0);
    auto stranger = addNote (elsewhere, 70, 0.0, 1.0, 100, nullptr);
    juce::ValueTree gone (IDs::NOTE);
    // Starts from an empty history, so the steps that follow are the transpose and the delete.
    f.session.getUndoManager()->clearUndoHistory();

    const juce::Array<juce::ValueTree> selection { c, a, c, stranger, gone, bare, a, b };

    EXPECT_TRUE (transposeNotes (f.item, selection, 1, f.undo()));
    // a is listed twice but goes from 60 to 61, not to 62.
    EXPECT_EQ ((int) a[IDs::pitch], 61);
    EXPECT_EQ ((int) c[IDs::pitch], 66);
    EXPECT_EQ ((int) kept[IDs::pitch], 64);
    EXPECT_EQ ((int) stranger[IDs::pitch], 70);

    // A deep copy, as another handle on the item would change along with it.
    const auto before = f.item.createCopy();
    EXPECT_TRUE (deleteNotes (f.item, selection, f.undo()));
    const auto after = f.item.createCopy();
    // kept and the controller event remain; a, b, c and the note without properties are gone.
    ASSERT_EQ (f.item.getNumChildren(), 2);
    EXPECT_EQ (f.item.getChild (0), kept);
    EXPECT_TRUE (f.item.getChild (1).hasType (IDs::CC));
    EXPECT_EQ (elsewhere.getNumChildren(), 1);

    f.undo()->undo();
    EXPECT_TRUE (f.item.isEquivalentTo (before));
    // ValueTree equality compares the node itself, so undo must bring back the same node at its
    // old index, not a lookalike.
    EXPECT_EQ (f.item.getChild (1), bare);
    // One undo has taken back the whole delete, since the transpose is the latest step again.
    EXPECT_EQ (f.undo()->getUndoDescription(), "Transpor");
    f.undo()->redo();
    EXPECT_TRUE (f.item.isEquivalentTo (after));
}
