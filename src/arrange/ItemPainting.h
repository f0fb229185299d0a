#pragma once

#include "OrvanJuce.h"

// Pure parts of how the timeline draws an item, so they can be checked
// without pixels.
namespace ItemPainting
{
// The fade curve at v (0 ... 1, clamped) for a shape index: 0 linear,
// 1 fast, 2 slow, 3 S-curve, 4 equal power; other values are linear.
double fadeShapeValue (int shape, double v) noexcept;

// The area darkened by a fade over an item whose top is y and height h: from
// x0, wf pixels wide, above the curve (2 ... 64 segments, one per 3 px).
juce::Path fadeShapePath (float x0, float wf, int shape, bool fadeIn, float y, float h);

// The ring a stroke of the given thickness along a rounded rectangle's edge
// would cover, built as one even-odd filled path: filling it costs far less
// than stroking, and it looks the same. A box too small for a hole is stroked.
juce::Path roundedOutline (juce::Rectangle<float> r, float corner, float thickness);

// The label: the name, then "  [take/takes]" with more than one take,
// "  1.50x" for a rate other than 1 and "  2.0st" for a pitch shift.
juce::String itemLabel (const juce::ValueTree& item);

// sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2) of the components in 0 ... 1.
float perceivedBrightness (juce::Colour colour) noexcept;
} // namespace ItemPainting
