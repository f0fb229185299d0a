#pragma once

#include "OrvanJuce.h"
#include "editors/PianoRollView.h"

#include <vector>

// Edits of a MIDI item's NOTE and CC children as the piano roll makes them.
// Every change goes through the undo manager given (may be null); the
// functions that say so open their own named transaction, and open none when
// there is nothing to change. Beats are quarter notes from the item's content
// origin. Message thread only.
namespace PianoRollEdits
{
// A note as it was when a drag started: drags are absolute from here.
struct NoteSnapshot
{
    juce::ValueTree note;
    double beat = 0.0;
    double duration = 0.0;
    int pitch = 60;
    int velocity = 100;
};

std::vector<NoteSnapshot> snapshotOf (const juce::Array<juce::ValueTree>& notes);

// The selected notes still in the item (undo may have removed some), or
// every note of the item when none is selected.
juce::Array<juce::ValueTree> targetsOf (const juce::ValueTree& item, const juce::Array<juce::ValueTree>& selection);

// Moves every snapshot note by the beats (snapped unless unsnapped) and
// semitones, pitches clamped to 0 ... 127 and beats to 0 and above.
void moveNotes (const std::vector<NoteSnapshot>& snapshot, double deltaBeats, int deltaPitch,
                double gridBeats, bool unsnapped, juce::UndoManager* undo);

// Drags the end of every snapshot note by the beats; returns the last length
// set (0 for an empty snapshot).
double resizeNotes (const std::vector<NoteSnapshot>& snapshot, double deltaBeats, double gridBeats, bool unsnapped,
                    juce::UndoManager* undo);

// Sets the velocity of the notes starting less than 4 px from x: of the
// selected ones while the selection is not empty, else of all.
void setVelocitiesAt (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, const PianoRollView& view,
                      float x, int velocity, juce::UndoManager* undo);

// "Apagar notas": removes the selected notes still in the item; false, with
// no transaction, when there are none.
bool deleteNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, juce::UndoManager* undo);

// "Transpor": the selected notes by n semitones, clamped to 0 ... 127; false,
// with no transaction, when none is selected.
bool transposeNotes (const juce::ValueTree& item, const juce::Array<juce::ValueTree>& selection, int semitones,
                     juce::UndoManager* undo);

// "Quantizar": the targets' starts towards the grid (see
// PianoRollMaths::quantizedBeat); lengths stay.
void quantizeNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, double gridBeats,
                    float strength, float swing, juce::UndoManager* undo);

// "Humanizar": each target's start moves by up to ±timeAmount beats (never
// below 0) and, when velocityAmount > 0, its velocity by up to
// ±velocityAmount within 1 ... 127.
void humanizeNotes (juce::ValueTree item, const juce::Array<juce::ValueTree>& selection, double timeAmount,
                    int velocityAmount, juce::Random& random, juce::UndoManager* undo);

// Removes every CC of the controller less than 5 px from x; the count removed.
int removeControllersNear (juce::ValueTree item, int controller, const PianoRollView& view, float x,
                           juce::UndoManager* undo);

// The previous point of one controller drawing; lastBeat -1 before the first.
struct ControllerStroke
{
    double lastBeat = -1.0;
    int lastValue = 0;
};

// Draws one point of a controller stroke at the beat (snapped unless
// unsnapped) and fills the grid points a fast mouse skipped since the last
// point with values on the line between them.
void drawControllerPoint (juce::ValueTree item, int controller, double beat, int value, double gridBeats,
                          bool unsnapped, ControllerStroke& stroke, juce::UndoManager* undo);
} // namespace PianoRollEdits
