#pragma once

#include "OrvanJuce.h"
#include "engine/TempoMap.h"

#include <functional>

// Grid lines in musical time, shared by the track-area grid, the ruler's
// ticks and bar labels and the marker lane's snap ticks. Pure: no drawing.
namespace TimelineGrid
{
// Called per line with its time (seconds), whether it lies on a bar line, and
// the 0-based bar it lies in.
using LineCallback = std::function<void (double time, bool isBar, juce::int64 barIndex)>;

// Every grid line from `from` to `to` (both inclusive, seconds) at multiples
// of stepBeats quarter notes counted from bar lines, segment by segment of the
// tempo map; a step of 0 or less is one bar of each segment's own signature.
// A line on the start of a segment belongs to that segment. The lines come in
// time order; only the range asked for is walked.
void forEachGridLine (const TempoMap& map, double from, double to, double stepBeats, const LineCallback& callback);

// The step of the track-area grid at a zoom: the base step (one bar of the
// segment when 0 or less) doubled until lines are 14 px apart, then halved
// while they are more than 120 px apart, never below 1/8 beat.
double adaptiveStep (double baseStepBeats, const TempoMap::Segment& segment, double pps) noexcept;

// The smallest factor (1, then powers of two from 2) whose multiple of
// `width` pixels reaches `minimum` pixels: the bar-label step for bar widths
// against 80 px, the tick step for beat widths against 12 px.
int spacingFactor (double width, double minimum) noexcept;

// The bar label of bar index barIndex (0-based): "5" in the themed look, "5.1" otherwise.
juce::String barLabel (juce::int64 barIndex, bool themed);
} // namespace TimelineGrid
