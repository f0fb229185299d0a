#pragma once

#include "OrvanJuce.h"
#include "engine/TempoMap.h"

#include <vector>

// Edits of single ITEM nodes and of the time-stamped children of a node. They
// change only the trees they are given, through the undo manager passed in
// (null: not undoable), and open no transaction.

// Cuts the item at time t (seconds on the timeline). The item keeps the part
// before t; a deep copy with a new id becomes the part from t on and is
// appended as the last child of the item's parent. Audio goes on playing where
// the left part stops, in every take. A MIDI item's notes and controllers keep
// their times on the timeline in both parts, whatever the tempo changes in
// between. Refused (an invalid result, nothing changed) when t lies within
// 1e-6 s of either end or outside the item, or when the item has no parent.
juce::ValueTree splitItem (juce::ValueTree item, double t, juce::UndoManager* undo);

// Makes the n-th TAKE child (counting only takes, from 0) the one in play: its
// file, offset and name go into the item and `take` becomes n. Nothing happens
// when there is no such take.
void selectTake (juce::ValueTree item, int n, juce::UndoManager* undo);

int getNumTakes (const juce::ValueTree& item);

// Adds the amount to the offset of the item and of each of its takes, moving
// the content under the item; nothing is clamped.
void shiftItemContent (juce::ValueTree item, double amount, juce::UndoManager* undo);

// Visits the children of the node from last to first: one whose time lies in
// [removeFrom, removeTo) is removed (an empty range when removeFrom >= removeTo);
// otherwise one at or after `at` (1e-9 s tolerance) moves by the amount,
// never below 0.
void shiftTimes (juce::ValueTree node, const juce::Identifier& timeProperty, double at, double amount,
                 double removeFrom, double removeTo, juce::UndoManager* undo);

// Writes a NOTE into a MIDI item: pitch clamped to 0..127, beat to at least 0,
// duration to at least 0.001 beats, velocity to 1..127.
juce::ValueTree addNote (juce::ValueTree item, int pitch, double beat, double duration, int velocity,
                         juce::UndoManager* undo);

// Sets the value of a controller (0..127, 128 pitch bend, 129 channel pressure)
// at a beat of a MIDI item: the CC of that controller within 1e-6 beats is
// changed, otherwise a new one is appended. Pitch bend values are clamped to
// -8192..8191, the others to 0..127.
juce::ValueTree setControllerEvent (juce::ValueTree item, int controller, double beat, int value,
                                    juce::UndoManager* undo);

// Writes a controller change, pitch-wheel or channel-pressure message at the
// beat as the CC of its controller, 128 (the 14-bit value less 8192) or 129;
// false, writing nothing, for any other message. The channel is not kept.
bool setControllerFromMessage (juce::ValueTree item, const juce::MidiMessage& message, double beat,
                               juce::UndoManager* undo);

// The label of a controller lane ("CC7 Volume", "Pitch bend", ...).
juce::String controllerName (int controller);

// The tempo map of the project the node belongs to, or 120 bpm 4/4 for a node
// outside any project.
TempoMap tempoMapOf (const juce::ValueTree& node);

// The timeline times of a MIDI item's notes and controllers, taken before an
// edit moves the item or changes the tempo under it, and written back after it
// as beats of the item's new place, so that its content sounds exactly as far
// from where it was as the edit moved it. Empty for audio items.
class MidiContentTimes
{
public:
    MidiContentTimes() = default;
    MidiContentTimes (const juce::ValueTree& item, const TempoMap& map);

    bool isEmpty() const noexcept { return ! item.isValid(); }

    // Rewrites the offset, beats and durations of the target (the captured item
    // or a deep copy of it, with its new start already set) under the map so that
    // every event lies `delta` seconds later than when captured. Values that
    // already agree within 1e-9 are left untouched.
    void applyTo (juce::ValueTree target, const TempoMap& map, double delta, juce::UndoManager* undo) const;
    void restore (const TempoMap& map, double delta, juce::UndoManager* undo) const;

private:
    struct Event
    {
        int childIndex = 0;
        double time = 0.0;
        double endTime = 0.0;   // notes only
        bool isNote = false;
    };

    juce::ValueTree item;
    double originTime = 0.0;
    std::vector<Event> events;
};
