/*
 * Supplies the shapes, fills and label text from which an item is drawn. Two routes stand side by
 * side: fadeShapePath and roundedOutline build paths, while fillFadeColumns, fillNotchedBox and
 * fillNotchedOutline fill plain rectangles, meant for boxes that isTiny accepts. Both fade routes
 * take their curve from fadeShapeValue and read it backwards for a fade-out, so they agree on the
 * shape. No state is shared, and the fill functions paint in whatever colour the caller has set on
 * the Graphics.
 */
#include "arrange/ItemPainting.h"

#include "model/Identifiers.h"
#include "model/ItemOps.h"

#include <algorithm>
#include <cmath>

namespace ItemPainting
{
double fadeShapeValue (int shape, double v) noexcept
{
    v = std::clamp (v, 0.0, 1.0);

    // At v = 0.5, shapes 1 to 4 give 0.75, 0.25, 0.5 and about 0.71. These indices are not those
    // of EnvelopeLane::shapeFraction, where 1 holds and 3 starts fast.
    switch (shape)
    {
        case 1:  return 1.0 - (1.0 - v) * (1.0 - v);
        case 2:  return v * v;
        case 3:  return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * v);
        case 4:  return std::sin (v * juce::MathConstants<double>::halfPi);
        default: return v;
    }
}

juce::Path fadeShapePath (float x0, float wf, int shape, bool fadeIn, float y, float h)
{
    const int segments = std::clamp ((int) wf / 3, 2, 64);
    juce::Path path;
    // The outline starts at the top left, drops to the curve, follows it and closes along the top,
    // which encloses the area above the curve.
    path.startNewSubPath (x0, y);

    for (int i = 0; i <= segments; ++i)
    {
        const double f = (double) i / segments;
        const double v = fadeShapeValue (shape, fadeIn ? f : 1.0 - f);
        path.lineTo (x0 + (float) f * wf, y + h - h * (float) v);
    }

    path.lineTo (x0 + wf, y);
    path.closeSubPath();
    return path;
}

juce::Path roundedOutline (juce::Rectangle<float> r, float corner, float thickness)
{
    const float half = thickness * 0.5f;
    const auto outer = r.expanded (half);
    const auto inner = r.reduced (half);
    juce::Path path;
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
    {
        // A sliver has no hole and its stroked ends round differently: stroke it.
        juce::Path edge;
        edge.addRoundedRectangle (r, corner);
        juce::PathStrokeType (thickness).createStrokedPath (path, edge);
        return path;
    }

    path.addRoundedRectangle (outer, corner + half);
    path.addRoundedRectangle (inner, std::max (corner - half, 0.0f));
    // With even-odd filling the inner rectangle becomes a hole whichever way it winds.
    path.setUsingNonZeroWinding (false);
    return path;
}

bool isTiny (juce::Rectangle<float> r) noexcept
{
    return r.getHeight() <= tinyItemHeight || r.getWidth() <= tinyItemWidth;
}

void fillNotchedBox (juce::Graphics& g, juce::Rectangle<float> r)
{
    if (r.getWidth() <= 2.0f || r.getHeight() <= 2.0f)
    {
        g.fillRect (r);
        return;
    }

    // A box of 10 by 6 becomes a middle of 8 by 6 and two sides of 1 by 4.
    g.fillRect (r.withTrimmedLeft (1.0f).withTrimmedRight (1.0f));
    g.fillRect (juce::Rectangle<float> (r.getX(), r.getY() + 1.0f, 1.0f, r.getHeight() - 2.0f));
    g.fillRect (juce::Rectangle<float> (r.getRight() - 1.0f, r.getY() + 1.0f, 1.0f, r.getHeight() - 2.0f));
}

void fillNotchedOutline (juce::Graphics& g, juce::Rectangle<float> r, float thickness)
{
    const auto outer = r.expanded (thickness * 0.5f);
    // Without room for a hole the opposite edges would meet or overlap, so the whole box is filled
    // instead.
    if (outer.getWidth() <= std::max (2.0f, 2.0f * thickness) || outer.getHeight() <= 2.0f * thickness)
    {
        fillNotchedBox (g, outer);
        return;
    }

    const float x = outer.getX(), y = outer.getY(), w = outer.getWidth(), h = outer.getHeight();
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y, w - 2.0f, thickness));
    g.fillRect (juce::Rectangle<float> (x + 1.0f, y + h - thickness, w - 2.0f, thickness));
    g.fillRect (juce::Rectangle<float> (x, y + thickness, thickness, h - 2.0f * thickness));
    g.fillRect (juce::Rectangle<float> (x + w - thickness, y + thickness, thickness, h - 2.0f * thickness));
}

void fillFadeColumns (juce::Graphics& g, float x0, float wf, int shape, bool fadeIn, float y, float h)
{
    const float end = x0 + wf;
    // Columns sit on whole pixels, so the end ones may be partial: x0 = 10.5 and wf = 4 start with
    // a strip from 10.5 to 11. The next column has f = 0.25, where a linear fade-in with h = 20
    // darkens 15 px.
    for (float column = std::floor (x0); column < end; column += 1.0f)
    {
        const float a = std::max (column, x0), b = std::min (column + 1.0f, end);
        if (b <= a)
            continue;

        const double f = ((a + b) * 0.5 - x0) / wf;
        const float dark = h * (1.0f - (float) fadeShapeValue (shape, fadeIn ? f : 1.0 - f));
        if (dark > 0.0f)
            g.fillRect (juce::Rectangle<float> (a, y, b - a, dark));
    }
}

juce::String itemLabel (const juce::ValueTree& item)
{
    auto text = item.getProperty (IDs::name).toString();
    const int takes = getNumTakes (item);

    // The take is stored counting from 0 and shown counting from 1.
    if (takes > 1)
        text << "  [" << ((int) item.getProperty (IDs::take, 0) + 1) << "/" << takes << "]";

    const double rate = item.getProperty (IDs::rate, 1.0);
    if (std::abs (rate - 1.0) > 1.0e-6)
        text << "  " << juce::String (rate, 2) << "x";

    const double semitones = item.getProperty (IDs::semitones, 0.0);
    if (std::abs (semitones) > 1.0e-6)
        text << "  " << juce::String (semitones, 1) << "st";

    return text;
}

float perceivedBrightness (juce::Colour c) noexcept
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    // The weights add up to 1, so white gives 1; alpha plays no part.
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}
} // namespace ItemPainting
