#pragma once

class TempoMap;

// Where a marker placed or dragged to time t lands while the grid is on
// (seconds, gridBeats in quarter notes as in EditState, pps the zoom): the
// nearest bar line when it lies within an eighth of the bar at t or 12 px,
// whichever is wider, else the nearest grid line; never below 0. Bar lines
// thus win over a finer grid line that is nearer.
double markerSnapTime (const TempoMap& map, double t, double gridBeats, double pps);
