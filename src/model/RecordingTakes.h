#pragma once

#include "OrvanJuce.h"
#include "engine/RecordedTake.h"

#include <vector>

// The session's side of recording: Session::makeRecordTargets before the
// engine starts, then, with the takes the engine hands back, the punch below
// and Session::addRecordedTakes. Include this header to use those members
// with the engine's records.

// Clips the takes to the punch range [punchStart, punchEnd): a take with less
// than 10 ms inside it is removed; a MIDI take keeps the events inside, and
// every note-off from the range's start on so that notes begun inside end; an
// audio take's offset grows by what was cut at its head. A punched take is
// never split into passes.
void punchRecordedTakes (std::vector<RecordedTake>& takes, double punchStart, double punchEnd);
