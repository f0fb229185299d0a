#pragma once

#include "OrvanJuce.h"
#include "engine/TempoMap.h"

#include <optional>
#include <utility>

// The texts the transport bar shows and the rules its typed dialogs read
// input by, free of any component so they can be checked on their own.
namespace TransportTexts
{
// A time in one of the five time formats (EditState::timeFormat): 0
// bars.beats, 1 minutes:seconds, 2 seconds, 3 samples at sampleRate, 4
// hours:minutes:seconds:frames at 30 frames per second. Bars and beats count
// from the start, so a negative time reads as the start; the other formats
// keep the sign.
juce::String formatTime (const TempoMap& map, double sampleRate, double seconds, int format);

// The length of from..to (never negative). In format 0 it counts bars and
// quarter-note beats from 0, with the bar length of the segment at from.
juce::String formatLength (const TempoMap& map, double sampleRate, double from, double to, int format);

// A tempo with at most two decimals and no trailing zeros: "120", "92.5".
juce::String bpmText (double bpm);

// The status word of the clock.
juce::String statusText (bool recording, bool playing, bool paused);

// The automation cell's value for an override mode: "Desligada" for the
// empty text and anything that is not one of the four modes.
juce::String automationText (const juce::String& mode);

// Typed tempo: "," counts as ".", the whole text must be one number, then it
// is clamped to 20..400. Empty or unreadable text gives nothing, so the
// project stays as it was.
std::optional<double> parseTempo (const juce::String& text);

// Typed signature "num/den": den must be 2, 4, 8 or 16; num is clamped to
// 1..32. Anything else gives nothing.
std::optional<std::pair<int, int>> parseSignature (const juce::String& text);

// Typed selection time: seconds ("12.5", "12,5") or bar.beat.hundredths
// ("5.1.00", beats and hundredths in quarter notes) on the map. Unreadable
// numbers read 0; the result is never negative.
double parseSelectionTime (const TempoMap& map, const juce::String& text);
} // namespace TransportTexts
