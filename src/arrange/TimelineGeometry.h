#pragma once

#include "OrvanJuce.h"

#include <vector>

class Session;

// The coordinates of the timeline as plain functions, so the canvas, the
// arrange page and the tests share one set of rules. Times are seconds, x and
// y are canvas pixels. Message thread (they read the project tree).
namespace TimelineGeometry
{
// The fixed bands at the top of the canvas; track rows start below them.
constexpr int markerLaneHeight = 22;
constexpr int rulerBottom = 62;          // the ruler spans 22 ... 61
constexpr int headerHeight = 78;         // the tempo lane spans 62 ... 77
constexpr int envelopeLaneHeight = 56;
// Room left below the last track when scrolled to the end.
constexpr int spareRoom = 40;

// The horizontal part of the view: zoom in pixels per second and the time at x = 0.
struct View
{
    double pps = 60.0;
    double viewStart = 0.0;

    float timeToX (double t) const noexcept       { return (float) ((t - viewStart) * pps); }
    double xToTime (int x) const noexcept         { return x / pps + viewStart; }
};

// The zoom kept within the canvas's limits, 0.5 ... 20000 pixels per second.
double clampPps (double pps) noexcept;

// The largest vertical scroll: everything scrolled up to 40 px below the last
// row; 0 when the content fits.
int scrollLimit (int contentHeight, int canvasHeight) noexcept;

// Zoom to newPps (clamped) so that the time under pointer x stays under it;
// the view never starts before 0.
View zoomAbout (View view, double newPps, float x) noexcept;

// The view after a wheel event at pointer x: Ctrl zooms (by deltaY, or deltaX
// when deltaY is 0), Shift scrolls sideways, otherwise the larger axis wins
// and the vertical one scrolls the rows within 0 ... scrollLimit.
// Whether a wheel event scrolls the rows (and so needs their total height,
// a walk over every track) rather than zooming or scrolling sideways.
bool wheelScrollsRows (float deltaX, float deltaY, bool ctrl, bool shift) noexcept;

struct WheelResult
{
    View view;
    int scrollY = 0;
};
WheelResult applyWheel (View view, int scrollY, float x, float deltaX, float deltaY, bool ctrl, bool shift,
                        int contentHeight, int canvasHeight) noexcept;

// Track rows. A track's row is its item lane plus its visible envelope lanes
// (Session::getLaneHeight); rows start at 78 - scrollY in TRACKS order.
int trackTop (const Session& session, const juce::ValueTree& track, int scrollY);
juce::ValueTree trackAt (const Session& session, int y, int scrollY);
int contentHeight (const Session& session);

// The rectangle of an item on a track whose top is trackTop and item lane
// laneHeight: at least one pixel wide, one pixel below the row top, 3 px
// shorter than the lane.
juce::Rectangle<float> itemBounds (const juce::ValueTree& item, View view, int trackTop, int laneHeight);

// The topmost item under the point (later children are drawn on top), or an
// invalid tree.
juce::ValueTree itemAt (const Session& session, View view, int scrollY, juce::Point<int> point);
} // namespace TimelineGeometry
