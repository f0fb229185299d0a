#pragma once

#include "OrvanJuce.h"
#include "arrange/TimelineGeometry.h"

#include <vector>

// Two-finger pinch zoom and one-finger pan of the timeline. The canvas hands
// in the touch points down at each event, so the gestures can be driven
// without a touch screen (X11 delivers no multi-touch sources). Positions are
// canvas pixels. Message thread.
class TouchGestures
{
public:
    // One touch or mouse event. touches: positions of the touch sources down
    // now, in canvas coordinates; pointer: the event's position; restart: a
    // press (a second finger restarts the pinch from where the fingers are).
    // Returns true when the event belongs to a gesture and the mouse handler
    // must stop; the view and scroll are then updated in place (scroll within
    // 0 ... scrollLimit). Mouse events (isTouch false) are never consumed.
    bool handle (bool isTouch, const std::vector<juce::Point<float>>& touches, juce::Point<float> pointer,
                 bool restart, TimelineGeometry::View& view, int& scrollY, int scrollLimit);

    // Starts a one-finger pan at the point (the mobile layout's press on empty track area).
    void startPan (juce::Point<float> point, TimelineGeometry::View view, int scrollY);

    // At mouse-up: true while a gesture was in progress (the mouse-up is then
    // consumed); both gestures end once at most one touch stays down.
    bool release (int touchesStillDown);

    bool isPinching() const noexcept    { return pinching; }
    bool isPanning() const noexcept     { return panning; }

private:
    bool pinching = false, panning = false;
    float pinchStartDistance = 1.0f;
    double pinchStartPps = 1.0;
    double pinchAnchorTime = 0.0;
    juce::Point<float> gestureStart;
    double panStartViewStart = 0.0;
    int gestureStartScrollY = 0;
};
