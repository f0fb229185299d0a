#pragma once

#include "OrvanJuce.h"

class Session;

// Which channels of its destination a track feeds: 0 both (L+R), 1 left
// only, 2 right only, stored in the track's outSide. Every control surface
// reads, offers and sets it through here. Message thread.
namespace OutputSide
{
// outSide, 0 when absent, clamped to 0..2.
int get (const juce::ValueTree& track);

// One undo step "Lado da saída" that writes outSide = side.
void set (Session& session, juce::ValueTree track, int side);

// The three choices with the current one ticked. Each entry keeps its own
// copy of the track and a reference to the session, so the menu may outlive
// the component that built it.
juce::PopupMenu menu (Session& session, juce::ValueTree track);

// Shows the track's side on a panel button: "LR", "L" or "R", the matching
// tooltip, and on while the track feeds only one side. No notification.
void showOn (juce::Button& button, const juce::ValueTree& track);
} // namespace OutputSide
