#pragma once

#include "OrvanJuce.h"

// Automation envelopes live as ENVELOPE nodes under a track's ENVELOPES node,
// their POINT children kept in ascending time order.

// Inserts a point at max (time, 0) after every point whose time is at or
// before the requested time (so a negative time goes first), with the given
// undo manager (null: not undoable). Returns the point.
juce::ValueTree addEnvelopePoint (juce::ValueTree envelope, double time, float value, juce::UndoManager* undo);

// The first envelope of the track whose `param` is exactly the text; invalid
// when there is none.
juce::ValueTree findEnvelope (const juce::ValueTree& track, const juce::String& param);

// The track's envelopes shown in the arrange view (`visible`, absent counting
// as true), in tree order.
juce::Array<juce::ValueTree> findVisibleEnvelopes (const juce::ValueTree& track);
