/*
 * Changes the notes and controller events of one MIDI item on behalf of the piano roll. Moving and
 * resizing compute from a snapshot, so they can be repeated during a drag with the total distance
 * so far. Deleting, transposing, quantising and humanising read the item's current values and
 * begin a transaction of their own; the other edits begin none and leave the grouping of undo
 * steps to their caller. Controller drawing also carries its previous point from call to call in a
 * stroke.
 */
#include "editors/PianoRollEdits.h"
#include "editors/NoteSet.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"

#include <cmath>

namespace PianoRollEdits
{
namespace
{
int velocityOf (const juce::ValueTree& note)
{
    return note.getProperty (IDs::vel, 100);
}

// In the selection's order, each note once.
juce::Array<juce::ValueTree> selectedInItem (const juce::ValueTree& item, const juce::Array<juce::ValueTree>& selection)
{
    juce::Array<juce::ValueTree> notes;
    notes.ensureStorageAllocated (selection.size());
    NoteSet seen (selection.size());

    for (const auto& note : selection)
        if (note.getParent() == item && note.hasType (IDs::NOTE) && seen.insert (note))
            notes.add (note);

    return notes;
}
} // namespace

// The tree in each entry is a handle to the live note, while the numbers beside it stay as they
// were at this moment.
std::vector<NoteSnapshot> snapshotOf (const juce::Array<juce::ValueTree>& notes)
{
    std::vector<NoteSnapshot> snapshot;

    for (const auto& note : notes)
        snapshot.push_back ({ note, (double) note.getProperty (IDs::beat, 0.0), (double) note.getProperty (IDs::dur, 1.0),
                              (int) note.getProperty (IDs::pitch, 60), velocityOf (note) });

    return snapshot;
}

juce::Array<juce::ValueTree> targetsOf (const juce::ValueTree& item, const juce::Array<juce::ValueTree>& selection)
{
    auto notes = selectedInItem (item, selection);

    // A selection whose notes have all left the item counts as empty here, so the edit then
    // reaches every note; deleteNotes and transposeNotes do nothing in that case.
    if (notes.isEmpty())
        for (const auto& child : item)
            if (child.hasType (IDs::NOTE))
                notes.add (child);

    return notes;
}

void moveNotes (const std::vector<NoteSnapshot>& snapshot, double deltaBeats, int deltaPitch,
                double gridBeats, bool unsnapped, juce::UndoManager* undo)
{
    for (const auto& s : snapshot)
    {
        auto note = s.note;
        note.setProperty (IDs::beat, PianoRollMaths::movedBeat (s.beat, deltaBeats, gridBeats, unsnapped), undo);
        // Clamped from the snapshot's pitch, so a drag past the edge loses nothing: a note at 120
        // dragged up 10 stops at 127, and back at +2 it is 122.
        note.setProperty (IDs::pitch, juce::jlimit (0, 127, s.pitch + deltaPitch), undo);
    }
}

double resizeNotes (const std::vector<NoteSnapshot>& snapshot, double deltaBeats, double gridBeats, bool unsnapped,
                    juce::UndoManager* undo)
{
    double length = 0.0;

    for (const auto& s : snapshot)
    {
        // Each note keeps its start and gets a length from its own snapshot, so notes of different
        // lengths can end up with different results.
        length = PianoRollMaths::resizedLength (s.beat, s.duration, deltaBeats, gridBeats, unsnapped);
        auto note = s.note;
        note.setProperty (IDs::dur, length, undo);
    }

    return length;
}

void setVelocitiesAt (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, const PianoRollView& view,
                      float x, int velocity, juce::UndoManager* undo)
{
    // Tests the selection as given, unlike targetsOf: if it holds only notes no longer in the
    // item, nothing is changed.
    const auto onlySelected = ! selection.isEmpty();
    const NoteSet selected (selection);
    juce::Array<juce::ValueTree> hit;

    for (const auto& note : item)
        if (note.hasType (IDs::NOTE) && (! onlySelected || selected.contains (note))
            && std::abs (view.xOfBeat ((double) note.getProperty (IDs::beat, 0.0)) - x) < 4.0f)
            hit.add (note);

    // Set only once the set is done with: a new property moves a note's storage.
    for (auto note : hit)
        note.setProperty (IDs::vel, juce::jlimit (1, 127, velocity), undo);
}

bool deleteNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, juce::UndoManager* undo)
{
    const auto notes = selectedInItem (item, selection);

    if (notes.isEmpty())
        return false;

    if (undo != nullptr)
        undo->beginNewTransaction ("Apagar notas");

    // From the last child back, by index: a removal by value searches the
    // children, and one near the front moves all that follow it.
    const NoteSet doomed (notes);
    // Filled in ascending order and emptied from the back, so a removal never shifts an index
    // still to come. With 1 and 3, removing 1 first would leave the second note at 2.
    juce::Array<int> indices;
    indices.ensureStorageAllocated (notes.size());

    for (int i = 0; i < item.getNumChildren(); ++i)
        if (doomed.contains (item.getChild (i)))
            indices.add (i);

    for (int i = indices.size(); --i >= 0;)
        item.removeChild (indices.getUnchecked (i), undo);

    return true;
}

bool transposeNotes (const juce::ValueTree& item, const juce::Array<juce::ValueTree>& selection, int semitones,
                     juce::UndoManager* undo)
{
    const auto notes = selectedInItem (item, selection);

    if (notes.isEmpty())
        return false;

    if (undo != nullptr)
        undo->beginNewTransaction ("Transpor");

    // Works from the current pitch, so clamping is lasting: 126 up 12 gives 127, and down 12 again
    // gives 115.
    for (auto note : notes)
        note.setProperty (IDs::pitch, juce::jlimit (0, 127, (int) note.getProperty (IDs::pitch, 60) + semitones), undo);

    return true;
}

void quantizeNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, double gridBeats,
                    float strength, float swing, juce::UndoManager* undo)
{
    if (undo != nullptr)
        undo->beginNewTransaction ("Quantizar");

    for (auto note : targetsOf (item, selection))
        note.setProperty (IDs::beat,
                          PianoRollMaths::quantizedBeat ((double) note.getProperty (IDs::beat, 0.0), gridBeats, strength, swing),
                          undo);
}

void humanizeNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, double timeAmount,
                    int velocityAmount, juce::Random& random, juce::UndoManager* undo)
{
    if (undo != nullptr)
        undo->beginNewTransaction ("Humanizar");

    for (auto note : targetsOf (item, selection))
    {
        const auto r = random.nextDouble();
        const auto beat = (double) note.getProperty (IDs::beat, 0.0);
        // Maps r from 0 ... 1 to -1 ... 1: with a timeAmount of 0.02, r = 0.75 moves the start
        // 0.01 beats later.
        note.setProperty (IDs::beat, std::max (0.0, beat + (2.0 * r - 1.0) * timeAmount), undo);

        // The range's end is exclusive, hence the + 1: an amount of 10 draws from -10 to 10.
        const auto k = velocityAmount > 0 ? random.nextInt (juce::Range<int> (-velocityAmount, velocityAmount + 1)) : 0;
        note.setProperty (IDs::vel, juce::jlimit (1, 127, velocityOf (note) + k), undo);
    }
}

int removeControllersNear (juce::ValueTree item, int controller, const PianoRollView& view, float x,
                           juce::UndoManager* undo)
{
    int removed = 0;

    // Runs backwards so that a removal doesn't shift the children still to be checked.
    for (int i = item.getNumChildren(); --i >= 0;)
    {
        const auto cc = item.getChild (i);

        if (cc.hasType (IDs::CC) && (int) cc.getProperty (IDs::ctrl, -1) == controller
            && std::abs (view.xOfBeat ((double) cc.getProperty (IDs::beat, 0.0)) - x) < 5.0f)
        {
            item.removeChild (i, undo);
            ++removed;
        }
    }

    return removed;
}

void drawControllerPoint (juce::ValueTree item, int controller, double beat, int value, double gridBeats,
                          bool unsnapped, ControllerStroke& stroke, juce::UndoManager* undo)
{
    // Snapped before anything else, so that the gap test and the filled points start from the same
    // grid as the stroke's last point.
    beat = PianoRollMaths::controllerBeat (beat, gridBeats, unsnapped);

    // Neighbouring grid points are one step apart and need no filling; the limit of 1.5 steps
    // leaves room for rounding. A grid of 0 must stay out, as the loop below would never advance.
    if (stroke.lastBeat >= 0.0 && ! unsnapped && gridBeats > 0.0
        && std::abs (beat - stroke.lastBeat) > 1.5 * gridBeats)
    {
        const auto direction = beat > stroke.lastBeat ? 1.0 : -1.0;
        const auto step = gridBeats * direction;

        // From beat 1 with value 40 to beat 2 with value 80 on a 0.25 grid, this writes 50, 60 and
        // 70 at 1.25, 1.5 and 1.75.
        for (int n = 1;; ++n)
        {
            const auto f = stroke.lastBeat + n * step;

            // The direction's sign lets one test serve strokes both ways, and the tolerance keeps
            // a rounding error from writing the end point here as well.
            if ((beat - f) * direction <= 1e-9)
                break;

            const auto t = (f - stroke.lastBeat) / (beat - stroke.lastBeat);
            setControllerEvent (item, controller, f,
                                (int) std::round (t * (value - stroke.lastValue) + stroke.lastValue), undo);
        }
    }

    setControllerEvent (item, controller, beat, value, undo);
    // Updated after the filling, which needs the old point. Each gesture has to start with a fresh
    // stroke, or a line would join it to the previous one.
    stroke.lastBeat = beat;
    stroke.lastValue = value;
}
} // namespace PianoRollEdits
