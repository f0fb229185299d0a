#pragma once

#include "OrvanJuce.h"

class Session;
class EditState;

// A floating clock: bars and beats above minutes and seconds of the play
// position while the engine plays, else of the edit cursor. Its close button
// only hides it; the main component keeps it for its whole life. The timer
// runs at 25 Hz only while the window is visible, its ticks do nothing while
// the window does not show (minimised), and it repaints only when a text
// changes; showing the window brings the texts up to date at once.
class BigClockWindow : public juce::DocumentWindow,
                       private juce::Timer
{
public:
    BigClockWindow (Session& session, EditState& editState);
    ~BigClockWindow() override;

    void closeButtonPressed() override;
    void visibilityChanged() override;

    struct Face : juce::Component
    {
        void paint (juce::Graphics& g) override;
        juce::String barsBeats, minutesSeconds;
    };

    Face& getFace()                 { return face; }
    // One tick of the timer: the texts for now, a repaint when they changed;
    // nothing while the window does not show.
    void update()                   { timerCallback(); }

private:
    void timerCallback() override;

    Face face;
    Session* session;
    EditState* editState;
};
