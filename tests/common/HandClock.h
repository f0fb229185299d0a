#pragma once

#include "TestSupport.h"
#include "ui/Questions.h"

// The clock of the question layer, moved by the test alone: what waits on the
// user for a time sees exactly the time the test set, however long the
// machine holds the process. Counts the readings, so that a test can wait
// until a timer has looked at the clock. Installed while it lives.
struct HandClock : Questions
{
    HandClock()  { Questions::install (this); }
    ~HandClock() override { Questions::install (nullptr); }

    juce::uint32 millisecondCounter() override
    {
        ++readings;
        return now;
    }

    void advance (juce::uint32 milliseconds) { now += milliseconds; }

    // Runs the message loop until the clock is read again (a timer tick that
    // judged the time now set); false when none read it within the time-out.
    bool waitForAReading (int timeoutMs = 5000)
    {
        const auto before = readings;
        return orvantest::runMessageLoopUntil ([this, before] { return readings > before; }, timeoutMs);
    }

    juce::uint32 now = 100000;
    int readings = 0;
};
