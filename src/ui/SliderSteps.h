#pragma once

#include "OrvanJuce.h"

#include <functional>

class Session;

// The undo steps of a slider that edits the project. A drag is one step named
// `name`, opened by its first change; a double-click is one with the press
// before it (the press may have moved the value to the pointer, the reset
// joins that step); and a gesture that ends where it began leaves no step at
// all, so a double-click on a fader already at 0 dB adds nothing to the
// history. `write` stores a slider value through the session's undo manager;
// `stored` gives the node's value now, to tell whether the gesture changed it.
namespace SliderSteps
{
void attach (juce::Slider& slider, Session& session, const juce::String& name, std::function<void (double)> write,
             std::function<juce::var()> stored);
} // namespace SliderSteps
