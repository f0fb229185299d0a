#pragma once

#include "OrvanJuce.h"

#include <limits>

class TempoMap;

// The click of the metronome, planned from the tempo map alone: every tempo
// segment clicks at its start (accented), then on the beats of its bar grid,
// the first of them at least one beat after the segment's start. Because the
// plan depends only on the time asked about, the clicks land on the same
// samples whatever the device's block size.
namespace Metronome
{
constexpr double clickSeconds = 0.03;
constexpr double highFrequency = 1760.0;
constexpr double lowFrequency = 1100.0;

struct Click
{
    double time = 0.0;       // seconds: the latest click at or before the time asked about
    bool high = false;       // first beat of a bar, or the start of a segment
    double nextEvent = 0.0;  // seconds: when the plan changes next
};

// The click sounding (or last sounded) at time t.
Click planAt (const TempoMap& map, double t) noexcept;

// Adds the clicks of numSamples samples from timeline sample `position` to
// every non-null output channel, at outputOffset + i. Only clicks that start
// before `clicksBefore` (seconds) sound; a count-in passes the recording's
// start, so its last click plays whole and the start itself stays silent.
// Audio thread.
void addClicks (const TempoMap& map, double sampleRate, juce::int64 position, int numSamples, int outputOffset,
                float* const* outputs, int numOutputs, float volume,
                double clicksBefore = std::numeric_limits<double>::infinity()) noexcept;
} // namespace Metronome
