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

// Items this small have corners that would round their ends into half
// circles a pixel or two across, which read the same as square ends with the
// corner pixels left out: they are drawn from plain rectangles, which cost no
// path and no edge table each.
constexpr float tinyItemHeight = 10.0f;
constexpr float tinyItemWidth = 6.0f;
bool isTiny (juce::Rectangle<float> r) noexcept;

// Fills r less its four corner pixels, as rectangles that never overlap, so
// a translucent colour is blended once everywhere.
void fillNotchedBox (juce::Graphics& g, juce::Rectangle<float> r);

// The ring of roundedOutline for a tiny box, from rectangles: the edges at
// the given thickness centred on r's edges, the corner pixels left out.
void fillNotchedOutline (juce::Graphics& g, juce::Rectangle<float> r, float thickness);

// The area of fadeShapePath as one rectangle per pixel column, at the curve's
// value in the middle of the column; for tiny items, where a column is all
// the detail there is.
void fillFadeColumns (juce::Graphics& g, float x0, float wf, int shape, bool fadeIn, float y, float h);

// The label: the name, then "  [take/takes]" with more than one take,
// "  1.50x" for a rate other than 1 and "  2.0st" for a pitch shift.
juce::String itemLabel (const juce::ValueTree& item);

// sqrt (0.241 r^2 + 0.691 g^2 + 0.068 b^2) of the components in 0 ... 1.
float perceivedBrightness (juce::Colour colour) noexcept;
} // namespace ItemPainting
