/*
 * Converts between an automation value, its position in a lane and its pixel, and builds the drawn
 * curve and the hit test from these steps. envelopeValueToLane and laneY are chained in valueY,
 * which both curvePath and pointAt use, so a point is hit where it is drawn. envelopeLaneToValue
 * and laneAt go the other way, from a y to a value. Nothing is kept between calls: points are read
 * from the envelope's tree each time. curvePath joins child i to child i + 1, so it relies on the
 * time order that limitTime keeps.
 */
#include "arrange/EnvelopeLane.h"

#include "model/Identifiers.h"
#include "ui/PanelTexts.h"
#include "ui/TextFormats.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isGainParam (const juce::String& param)
{
    return param == "volume" || param.startsWith ("send:");
}

double timeOf (const juce::ValueTree& point)
{
    return point.getProperty (IDs::time, 0.0);
}

double valueOf (const juce::ValueTree& point)
{
    return point.getProperty (IDs::value, 0.0);
}
} // namespace

double envelopeLaneToValue (const juce::String& param, double q)
{
    q = juce::jlimit (0.0, 1.0, q);

    // The lowest 0.001 of the lane is true silence, since no dB figure gives a gain of 0. Above
    // it, q = 1 gives +12 dB (about 3.98) and q = 60/72 gives 0 dB (1.0).
    if (isGainParam (param))
        return q <= 0.001 ? 0.0 : std::pow (10.0, (72.0 * q - 60.0) / 20.0);

    if (param == "pan")
        return 2.0 * q - 1.0;

    return q;
}

double envelopeValueToLane (const juce::String& param, double value)
{
    if (isGainParam (param))
    {
        // Written as a negation so that NaN, like zero and negative gains, lands at the bottom and
        // never reaches log10.
        if (! (value > 0.0))
            return 0.0;

        const double dB = std::max (20.0 * std::log10 (value), -100.0);
        // A gain of 0.5 is about -6.02 dB and lands at 53.98 / 72, near 0.75; anything under -60
        // dB clamps to the bottom.
        return juce::jlimit (0.0, 1.0, (dB + 60.0) / 72.0);
    }

    if (param == "pan")
        return juce::jlimit (0.0, 1.0, (value + 1.0) / 2.0);

    return juce::jlimit (0.0, 1.0, value);
}

namespace EnvelopeLane
{
float laneY (juce::Rectangle<int> lane, double q) noexcept
{
    const int h = lane.getHeight();
    // With the top at 100 and a height of 48, q = 0 gives 144 and q = 1 gives 104.
    return (float) (lane.getY() + h - margin - q * (h - 2 * margin));
}

double laneAt (juce::Rectangle<int> lane, float y) noexcept
{
    const int h = lane.getHeight();
    return (lane.getY() + h - y - margin) / (double) (h - 2 * margin);
}

float valueY (const juce::String& param, juce::Rectangle<int> lane, double value)
{
    return laneY (lane, envelopeValueToLane (param, value));
}

double shapeFraction (int shape, double u) noexcept
{
    // At u = 0.5, shapes 2, 3 and 4 give 0.5, 0.75 and 0.25.
    switch (shape)
    {
        case 1:  return 0.0;
        case 2:  return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * u);
        case 3:  return 1.0 - (1.0 - u) * (1.0 - u);
        case 4:  return u * u;
        default: return u;
    }
}

juce::StringArray shapeNames()
{
    return { "Linear", "Degrau", "Suave (S)", utf8 ("Rápido no início"),
             utf8 ("Rápido no fim") };
}

juce::String valueText (const juce::String& param, double value)
{
    if (isGainParam (param))
        return gainToDbText (value) + " dB";

    if (param == "pan")
        return panText (value);

    return juce::String ((int) std::lround (value * 100.0)) + "%";
}

int pointAt (const juce::ValueTree& envelope, TimelineGeometry::View view, juce::Rectangle<int> lane,
             juce::Point<float> pointer)
{
    const auto param = envelope.getProperty (IDs::param).toString();

    for (int i = 0; i < envelope.getNumChildren(); ++i)
    {
        const auto point = envelope.getChild (i);
        if (std::abs (pointer.x - view.timeToX (timeOf (point))) <= hitRadius
            && std::abs (pointer.y - valueY (param, lane, valueOf (point))) <= hitRadius)
            return i;
    }

    return -1;
}

double limitTime (const juce::ValueTree& envelope, int index, double t)
{
    t = std::max (t, 0.0);

    // A neighbour's own time is allowed, so two points may share one: with neighbours at 2 and 5,
    // t = 7 gives 5. The last point has no upper bound.
    if (index > 0)
        t = std::max (t, timeOf (envelope.getChild (index - 1)));
    if (index < envelope.getNumChildren() - 1)
        t = std::min (t, timeOf (envelope.getChild (index + 1)));

    return t;
}

juce::Path curvePath (const juce::ValueTree& envelope, TimelineGeometry::View view, juce::Rectangle<int> lane)
{
    juce::Path path;
    const int n = envelope.getNumChildren();
    if (n == 0)
        return path;

    const auto param = envelope.getProperty (IDs::param).toString();
    const auto left = (float) lane.getX(), right = (float) lane.getRight();
    path.startNewSubPath (left, valueY (param, lane, valueOf (envelope.getChild (0))));

    for (int i = 0; i < n; ++i)
    {
        const auto point = envelope.getChild (i);
        const float x = view.timeToX (timeOf (point));
        const double a = valueOf (point);
        path.lineTo (x, valueY (param, lane, a));

        if (i + 1 >= n)
            break;

        const auto next = envelope.getChild (i + 1);
        const float nextX = view.timeToX (timeOf (next));
        const int shape = point.getProperty (IDs::shape, 0);

        if (shape == 1)
        {
            // Held up to the next point, which then jumps.
            path.lineTo (nextX, valueY (param, lane, a));
        }
        else if (shape != 0 && nextX > left && x < right)
        {
            const double b = valueOf (next);
            // One part per 4 px: 100 px gives 25 parts, 400 px the cap of 48. The loop stops at m
            // - 1 because the next pass adds the end point itself.
            const int m = juce::jlimit (2, 48, (int) (nextX - x) / 4);
            for (int j = 1; j < m; ++j)
            {
                const double u = j / (double) m;
                // Interpolated in the parameter's own unit and only then mapped to the lane, so
                // the dB scale bends a gain curve further.
                path.lineTo (x + (float) u * (nextX - x), valueY (param, lane, a + (b - a) * shapeFraction (shape, u)));
            }
        }
    }

    path.lineTo (right, valueY (param, lane, valueOf (envelope.getChild (n - 1))));
    return path;
}
} // namespace EnvelopeLane
