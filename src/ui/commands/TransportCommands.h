#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"

// Play, stop and record as the commands run them, the loop switch and the
// jumps to the start and end: EditState changes turned into engine calls,
// and a finished recording committed into the project. Without an engine
// the commands only change the edit state, and recording does nothing.
// Message thread.
class TransportCommands
{
public:
    explicit TransportCommands (CommandContext context);

    // The metronome switch and the settings value "metronomeDb" (default
    // -6 dB; -100 dB or below mutes the click) into the engine.
    void applyMetronome();

    // Stops while playing; otherwise plays from the edit cursor, or from the
    // loop start when the loop is on and the cursor lies outside it.
    void togglePlayback();

    // Stops playback, or a recording: its takes become items (trimmed to the
    // time selection after an auto-punch, clearing what lay under them with
    // record-replace), selected, and the edit cursor moves to where the
    // recording stopped. The play position returns to the edit cursor.
    void stopTransport();

    // Stops a running recording; otherwise arms a track when none is armed
    // and starts recording with the count-in or punch pre-roll.
    void toggleRecord();

    // Inverts the loop switch; switched on without a time selection, the
    // selection becomes four bars from the start of the cursor's bar.
    void toggleLoop();

    void goToStart();
    void goToEnd();

    // True while an auto-punch recording runs.
    bool isPunching() const noexcept { return punch; }

private:
    CommandContext context;
    bool punch = false;
};
