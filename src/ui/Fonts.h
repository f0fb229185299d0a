#pragma once

#include "OrvanJuce.h"

// The one sans-serif face of the program: a Debian font present on every
// machine that runs the setup script, so text metrics are the same in tests.
inline const char* const orvanSansTypeface = "DejaVu Sans";

// Every font of the program is made here, so a later framework with another
// font constructor changes one place. Height in pixels.
inline juce::Font orvanFont (float height, int style = juce::Font::plain)
{
    return juce::Font (orvanSansTypeface, height, style);
}
