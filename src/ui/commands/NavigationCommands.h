#pragma once

#include "OrvanJuce.h"
#include "ui/commands/CommandContext.h"

class TempoMap;
class TransportCommands;

// The commands that move the play position, the edit cursor and the view:
// pause, go to a typed position, the edit cursor, bar steps and zooms to a
// range, and the marker that asks for its name at the position. Prompts go
// through the context's askText, whose callback runs only on "OK". Message
// thread.
class NavigationCommands
{
public:
    NavigationCommands (CommandContext context, TransportCommands& transport);

    void pause();
    void goToEditCursor();
    void insertNamedMarker();
    void goTo();
    void stepBar (bool next);
    void zoomToSelectedItems();
    void zoomToTimeSelection();

    // The edit cursor and engine position go to t, the view scrolls when t
    // is off screen; then the change message.
    void setCursorAndReveal (double t);
    // The timeline shows a to b with 2 % margins; nothing when a >= b.
    void zoomToRange (double a, double b);

    // The go-to answer in seconds, never negative: bars.beats.hundredths
    // ("9.3.50"), m:ss ("1:30") or seconds ("9.5", "9,5"); no number reads as 0.
    static double parseGoTo (const juce::String& text, const TempoMap& map);
    // The bar (0-based) that next or previous bar goes to from a fractional bar.
    static int barTarget (double bars, bool next);

private:
    CommandContext context;
    TransportCommands& transport;
};
