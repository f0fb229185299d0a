#pragma once

#include "OrvanJuce.h"

// The colours of the current theme. Every view reads them while painting, on
// the message thread; only OrvanLookAndFeel::applyTheme and
// OrvanLookAndFeel::setAccentColour write them, so a theme change shows in
// each view at its next repaint.
namespace Palette
{
extern juce::Colour windowBackground;       // window, editor, list and text-field background
extern juce::Colour panelBackground;        // panels, popup menus, dialogs, transport and headers
extern juce::Colour controlBackground;      // buttons, combo boxes, inactive tabs
extern juce::Colour trackRowEven;           // timeline and piano-roll rows with even index
extern juce::Colour trackRowOdd;            // rows with odd index
extern juce::Colour trackRowSelected;       // the timeline row of the selected track
extern juce::Colour outline;                // outlines, separators, slider and editor outlines
extern juce::Colour text;                   // main text
extern juce::Colour textDim;                // secondary text, meter bars below clipping
extern juce::Colour accent;                 // selection, active toggles, slider fill, focus outline
extern juce::Colour playhead;               // the playback position line
extern juce::Colour selectionTint;          // loop tint over the time selection and the ruler (follows the accent)
extern juce::Colour danger;                 // clipping, missing media, effect-off marks, tab close box
extern juce::Colour warning;                // paused status, solo buttons
extern juce::Colour gridBar;                // strong grid lines (bars, octaves)
extern juce::Colour gridBeat;               // weak grid lines (beats and subdivisions)
extern juce::Colour trackPanel;             // header and strip panel of an unselected track
extern juce::Colour trackPanelSelected;     // the same panel of the selected track
extern juce::Colour trackNameField;         // name field of an unselected track header
extern juce::Colour trackNameFieldSelected; // name field of the selected track header
extern juce::Colour stripBackground;        // mixer strip and transport display background
extern juce::Colour timelineBackground;     // timeline background; item bodies blend towards it
extern juce::Colour timeSelection;          // time-selection fill on light themes
extern juce::Colour editCursor;             // the edit cursor line and its head
extern juce::Colour stripPanel;             // fader panel of a mixer strip
extern juce::Colour accentGradientEnd;      // second colour of accent gradients
extern juce::Colour positive;               // playing status, meter bars in the normal range
} // namespace Palette

// True under the themes that draw gradients, glows and rounded shapes
// ("Orvan" and "Preto e laranja"); set by OrvanLookAndFeel::applyTheme.
extern bool themedLook;

// The phone and tablet layout, set once at start-up from "--mobile": one
// popup menu instead of a menu bar, no logo, stacked tab strip and transport.
extern bool mobileMode;
