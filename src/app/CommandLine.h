#pragma once

#include "OrvanJuce.h"

// The command line of the program, as start-up reads it: the arguments as the
// system passes them, one per word the shell gave, quotes already removed. A
// switch is an argument of its own; one that takes a value holds it after
// its "=", blanks included.
namespace CommandLine
{
// True when one of the arguments is exactly the switch ("--mobile").
bool hasSwitch (const juce::StringArray& arguments, const juce::String& name);

// The files named on the command line, in order: the arguments that do not
// start with "--", are absolute paths and name existing files (not folders).
// Anything else is ignored without a message.
juce::Array<juce::File> files (const juce::StringArray& arguments);

// The theme asked for with "--tema=": the rest of the first such argument,
// trimmed. Empty when the switch is absent.
juce::String theme (const juce::StringArray& arguments);
bool hasTheme (const juce::StringArray& arguments);

// The snapshot switch: the rest of the first "--snapshot=" argument, as given;
// empty when absent.
juce::String snapshotPath (const juce::StringArray& arguments);

// The integer after "--snapshot-w=", 0 when absent or not a number.
int snapshotWidth (const juce::StringArray& arguments);

// The main window's bounds for a snapshot of the given width (0 or less:
// the default width).
juce::Rectangle<int> snapshotBounds (int width);

// The file a snapshot is written to: the path named, taken from the working
// folder when relative. Never any other file: a name that goes on after
// ".png" (such as "tela.png.old") is that name.
juce::File snapshotFile (const juce::String& path);

// How long the splash must still stay, in ms, when it was shown at
// shownAtMs and the time is nowMs (both from the 32-bit millisecond
// counter): it stays at least 1400 ms in all. The difference is taken
// signed, so a counter that wrapped between the two does not make it stay
// for weeks.
int splashRemainingMs (juce::uint32 shownAtMs, juce::uint32 nowMs);
} // namespace CommandLine
