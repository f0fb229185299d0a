#pragma once

#include "OrvanJuce.h"

class Session;

// The operations a track control surface (a channel strip, a track header)
// runs from its buttons and menus, so that every surface behaves the same.
// Each edit is one named undo step; nothing is kept between calls. Message
// thread.
namespace TrackControls
{
// Bypasses every effect of the track's (or master's) chain when at least one
// is active, else switches them all on; one undo step "Efeitos
// ligados/desligados". A track without effects is left alone and adds no
// undo step.
void toggleAllEffects (Session& session, juce::ValueTree track);

// The four automation modes with the current one (default "read") ticked;
// each entry writes automode as one undo step "Modo de automação". Empty for
// the master. The entries keep their own copy of the track.
juce::PopupMenu automationModeMenu (Session& session, juce::ValueTree track);

// Shows automationModeMenu under the anchor, asynchronously; nothing for the
// master.
void showAutomationModeMenu (Session& session, juce::ValueTree track, juce::Component& anchor);

// Shows the output-side menu under the anchor, asynchronously.
void showOutputSideMenu (Session& session, juce::ValueTree track, juce::Component& anchor);

// Appends a track "Reverb" holding the built-in reverb with its dry level at
// 0 and sends the source track to it, all in one undo step "Criar bus de
// efeito". When the send is refused the bus stays without it.
void createEffectBus (Session& session, juce::ValueTree source);
} // namespace TrackControls
