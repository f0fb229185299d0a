/*
 * Defines the shared theme colours with their starting values, a dark set written as opaque ARGB,
 * and two flags that start off. These are plain globals without a lock, and static initialisers in
 * other source files may run before them, so such code can't rely on these values.
 */
#include "ui/Palette.h"

namespace Palette
{
juce::Colour windowBackground { 0xff1b1d22 };
juce::Colour panelBackground { 0xff24272e };
juce::Colour controlBackground { 0xff2e323a };
juce::Colour trackRowEven { 0xff202329 };
juce::Colour trackRowOdd { 0xff1d2025 };
juce::Colour trackRowSelected { 0xff2a2f38 };
juce::Colour outline { 0xff383c45 };
juce::Colour text { 0xffd9dce2 };
juce::Colour textDim { 0xff8a909c };
juce::Colour accent { 0xffff8a3d };
juce::Colour playhead { 0xfff25c54 };
// Starts equal to accent but is a separate variable: writing accent alone leaves it unchanged.
juce::Colour selectionTint { 0xffff8a3d };
juce::Colour danger { 0xffe05a5a };
juce::Colour warning { 0xffe8c547 };
juce::Colour gridBar { 0xff3a3f49 };
juce::Colour gridBeat { 0xff2b2f37 };
juce::Colour trackPanel { 0xff818989 };
juce::Colour trackPanelSelected { 0xff9fa5a5 };
juce::Colour trackNameField { 0xff272725 };
juce::Colour trackNameFieldSelected { 0xffe4e3e3 };
juce::Colour stripBackground { 0xff262626 };
juce::Colour timelineBackground { 0xff454545 };
juce::Colour timeSelection { 0xff525252 };
juce::Colour editCursor { 0xff339887 };
juce::Colour stripPanel { 0xffc9d0d0 };
juce::Colour accentGradientEnd { 0xffff4f7b };
juce::Colour positive { 0xff3ddc97 };
} // namespace Palette

bool themedLook = false;
bool mobileMode = false;
