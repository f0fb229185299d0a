#pragma once

#include "OrvanJuce.h"

// The command line of the program, as start-up reads it. Switches are found
// by plain substring tests anywhere in the line, as a user types them.
namespace CommandLine
{
// The files named on the command line, in order: tokens split at blanks (a
// double-quoted run is one token), trimmed and unquoted, kept when they do
// not start with "--", are absolute paths and name existing files (not
// folders). Anything else is ignored without a message.
juce::Array<juce::File> files (const juce::String& commandLine);

// The theme asked for with "--tema=": the text after its first occurrence
// up to the next " --" (or the end), trimmed and unquoted. Empty when the
// switch is absent.
juce::String theme (const juce::String& commandLine);
bool hasTheme (const juce::String& commandLine);

// The snapshot switch: the path after the first "--snapshot=" up to the
// next blank, trimmed and unquoted; empty when absent.
juce::String snapshotPath (const juce::String& commandLine);

// The integer after "--snapshot-w=", 0 when absent or not a number.
int snapshotWidth (const juce::String& commandLine);

// The main window's bounds for a snapshot of the given width (0 or less:
// the default width).
juce::Rectangle<int> snapshotBounds (int width);

// The file a snapshot is written to: the path cut after its first ".png"
// (any letter case), or the whole path when it has none.
juce::File snapshotFile (const juce::String& path);

// How long the splash must still stay, in ms, when it was shown at
// shownAtMs and the time is nowMs (both from the 32-bit millisecond
// counter): it stays at least 1400 ms in all. The difference is taken
// signed, so a counter that wrapped between the two does not make it stay
// for weeks.
int splashRemainingMs (juce::uint32 shownAtMs, juce::uint32 nowMs);
} // namespace CommandLine
