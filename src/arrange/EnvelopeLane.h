#pragma once

#include "OrvanJuce.h"
#include "arrange/TimelineGeometry.h"

// The maths of an automation lane under a track on the timeline, as plain
// functions shared by the canvas and the tests. A lane position q runs from 0
// at the bottom of the curve area to 1 at its top; values are in the
// parameter's own unit: a linear gain for "volume" and "send:..." parameters,
// -1 ... +1 for "pan", 0 ... 1 for anything else. Message thread (the
// functions that take an ENVELOPE read its tree).

// A lane position as the parameter's value. Volume and sends span -60 ... +12
// dB linearly in dB, with silence (0) at the very bottom; q is clamped to 0 ... 1.
double envelopeLaneToValue (const juce::String& param, double q);

// The lane position (0 ... 1) at which the value is drawn.
double envelopeValueToLane (const juce::String& param, double value);

namespace EnvelopeLane
{
// The curve keeps 4 px free at the top and at the bottom of a lane.
constexpr int margin = 4;
// A point is hit within this many pixels of its centre on both axes.
constexpr float hitRadius = 6.0f;

// The y of lane position q in a lane whose top is lane.getY() and height lane.getHeight().
float laneY (juce::Rectangle<int> lane, double q) noexcept;
// The lane position under y (not clamped; the value mapping clamps it).
double laneAt (juce::Rectangle<int> lane, float y) noexcept;
// The y at which a value of the parameter is drawn.
float valueY (const juce::String& param, juce::Rectangle<int> lane, double value);

// The fraction of the way from a to b at fraction u (0 ... 1) of a segment of
// the given shape: 0 linear, 1 hold (stays at a: 0 until the next point),
// 2 S curve, 3 fast start, 4 slow start; unknown shapes are linear.
double shapeFraction (int shape, double u) noexcept;

// The five shape names in code order, as the menus show them.
juce::StringArray shapeNames();

// The text shown while a point is dragged: dB for volume and sends ("-inf dB"
// for silence), "Centro" / "35% E" / "35% D" for pan, a percentage otherwise.
juce::String valueText (const juce::String& param, double value);

// The index of the first POINT of the envelope within hitRadius of the pointer
// on both axes, or -1.
int pointAt (const juce::ValueTree& envelope, TimelineGeometry::View view, juce::Rectangle<int> lane,
             juce::Point<float> pointer);

// A dragged point's time: t at least 0 and kept between the times of the
// point's neighbours (index within the envelope's children).
double limitTime (const juce::ValueTree& envelope, int index, double t);

// The curve of the envelope across the lane, from x 0 to the lane's right
// edge: flat before the first point and after the last, each segment drawn
// by the shape of the point it starts at. Empty for an envelope without points.
juce::Path curvePath (const juce::ValueTree& envelope, TimelineGeometry::View view, juce::Rectangle<int> lane);
} // namespace EnvelopeLane
