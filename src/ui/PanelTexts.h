#pragma once

#include "OrvanJuce.h"

// The value texts and the text colour rule shared by the track headers, the
// mixer's channel strips and the send rows.

// A volume slider's value in dB as its popup shows it: "-inf dB" at or below
// -60 dB, else the gain's gainToDbText followed by " dB".
juce::String dbSliderText (double dB);

// A pan value -1..1: "Centro" within 0.005 of the middle, else the rounded
// percentage followed by "% E" (left) or "% D" (right).
juce::String panText (double pan);

// The preferred colour when its perceived brightness differs from the
// background's by at least 0.35; otherwise near-black on a light background
// and near-white on a dark one.
juce::Colour readableTextColour (juce::Colour background, juce::Colour preferred);

// The contrast ratio of two opaque colours from their relative luminances,
// 1 (the same) to 21 (black on white); 4.5 is the least for body text.
double contrastRatio (juce::Colour a, juce::Colour b);

// The colour moved towards white on a dark background, towards black on a
// light one, just far enough for at least that contrast ratio.
juce::Colour withContrast (juce::Colour colour, juce::Colour background, double ratio);
