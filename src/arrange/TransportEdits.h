#pragma once

#include "OrvanJuce.h"

class EditState;
class Session;

// What the transport bar's typed dialogs do once the user confirms, apart
// from the dialogs themselves. Message thread.
namespace TransportEdits
{
// Sets the tempo of the segment that holds the edit cursor, at that
// segment's start, as the undo step "Andamento". Unreadable text changes
// nothing; false then.
bool applyTempo (Session& session, double cursor, const juce::String& text);

// Sets the signature of that segment as the undo step "Compasso"; text that
// is not a valid num/den changes nothing and returns false.
bool applySignature (Session& session, double cursor, const juce::String& text);

// Sets one end of the time selection (which: 0 start, 1 end, 2 length from
// the kept start), keeping the selection ordered, and notifies. View state:
// no undo step.
void applySelection (Session& session, EditState& editState, int which, double keptStart, double keptEnd,
                     const juce::String& text);
} // namespace TransportEdits
