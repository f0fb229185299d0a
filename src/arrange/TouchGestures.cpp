/*
 * Turns touch positions into a new zoom, view start and vertical scroll. startPan, or the first
 * event with two touches, records the starting values; later calls of handle compute from those
 * and not from the previous event, so rounding does not add up. release ends the gesture.
 */
#include "arrange/TouchGestures.h"

#include <algorithm>
#include <cmath>

bool TouchGestures::handle (bool isTouch, const std::vector<juce::Point<float>>& touches, juce::Point<float> pointer,
                            bool restart, TimelineGeometry::View& view, int& scrollY, int scrollLimit)
{
    if (! isTouch)
        return false;

    if (touches.size() < 2)
    {
        // The finger left after a pinch must not pan, or the view would jump.
        if (pinching)
            return true;

        if (! panning)
            return false;

        view.viewStart = std::max (panStartViewStart - (pointer.x - gestureStart.x) / view.pps, 0.0);
        scrollY = std::clamp (gestureStartScrollY - juce::roundToInt (pointer.y - gestureStart.y), 0, scrollLimit);
        return true;
    }

    const auto a = touches[0], b = touches[1];
    // The floor of 10 px keeps the later division away from zero.
    const float distance = std::max (std::hypot (a.x - b.x, a.y - b.y), 10.0f);
    const juce::Point<float> mid ((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);

    if (! pinching || restart)
    {
        pinching = true;
        pinchStartDistance = distance;
        pinchStartPps = view.pps;
        gestureStart = mid;
        // With mid.x 200, pps 100 and viewStart 3 the anchor is 5 s; at pps 200 the view then
        // starts at 4, keeping 5 s under the fingers.
        pinchAnchorTime = mid.x / view.pps + view.viewStart;
        gestureStartScrollY = scrollY;
        return true;
    }

    view.pps = TimelineGeometry::clampPps (distance * pinchStartPps / pinchStartDistance);
    view.viewStart = std::max (pinchAnchorTime - mid.x / view.pps, 0.0);
    scrollY = std::clamp (gestureStartScrollY - juce::roundToInt (mid.y - gestureStart.y), 0, scrollLimit);
    return true;
}

void TouchGestures::startPan (juce::Point<float> point, TimelineGeometry::View view, int scrollY)
{
    panning = true;
    gestureStart = point;
    panStartViewStart = view.viewStart;
    gestureStartScrollY = scrollY;
}

bool TouchGestures::release (int touchesStillDown)
{
    if (! pinching && ! panning)
        return false;

    if (touchesStillDown <= 1)
        pinching = panning = false;

    return true;
}
