/*
 * Snaps a time to bar and grid, then keeps the bar if near enough.
 */
#include "ui/MarkerSnap.h"

#include "engine/TempoMap.h"

#include <algorithm>
#include <cmath>

double markerSnapTime (const TempoMap& map, double t, double gridBeats, double pps)
{
    const double bar = map.snap (t, 0.0);
    const double grid = map.snap (t, gridBeats);
    const auto& segment = map.segmentAt (t);
    // In 4/4 at 120 bpm an eighth of a bar is 0.25 s; at 100 pps 12 px are 0.12 s, so 0.25 s
    // counts.
    const double threshold = std::max (segment.beatsPerBar() * segment.secondsPerBeat() / 8.0,
                                       12.0 / std::max (pps, 1.0e-9));

    return std::max (std::abs (bar - t) <= threshold ? bar : grid, 0.0);
}
