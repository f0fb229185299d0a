#pragma once

#include "OrvanJuce.h"
#include "platform/Utf8.h"

// A linear gain as decibels with one decimal and no unit: "-inf" at 0 or
// below, floored at -100.0, "+" in front above +0.05 dB (2.0 gives "+6.0").
juce::String gainToDbText (double gain);

// Seconds as minutes:seconds.milliseconds ("1:15.500"), rounded to the
// millisecond, minutes unpadded and without hours, "-" before a negative time.
juce::String formatMinutesSeconds (double seconds);

// A date and time as Brazilian users read them: "27/12/2026 14:05".
juce::String dateTimeText (juce::Time time);
