/*
 * Converts between times, track rows and canvas pixels without keeping state: wheel and zoom
 * results are returned as new values. The row functions add up the same lane heights in the same
 * track order, so they have to change together. Item hits go through trackAt for the row, trackTop
 * for its position and itemBounds for each candidate.
 */
#include "arrange/TimelineGeometry.h"

#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"

#include <algorithm>
#include <cmath>

namespace TimelineGeometry
{
double clampPps (double pps) noexcept
{
    // std::clamp would pass NaN through. Infinity also lands on the minimum here.
    if (! std::isfinite (pps))
        return EditState::minPps;

    return std::clamp (pps, EditState::minPps, EditState::maxPps);
}

int scrollLimit (int content, int canvasHeight) noexcept
{
    return std::max (content + headerHeight + spareRoom - canvasHeight, 0);
}

View zoomAbout (View view, double newPps, float x) noexcept
{
    // At 60 pps from 10 s, x = 120 is 12 s; zooming to 120 pps moves the start to 11 s. The
    // division below uses the clamped zoom, otherwise the anchor would drift at the limits.
    const double anchor = x / view.pps + view.viewStart;
    View result;
    result.pps = clampPps (newPps);
    result.viewStart = std::max (anchor - x / result.pps, 0.0);
    return result;
}

bool wheelScrollsRows (float deltaX, float deltaY, bool ctrl, bool shift) noexcept
{
    return ! ctrl && ! shift && std::abs (deltaX) <= std::abs (deltaY);
}

WheelResult applyWheel (View view, int scrollY, float x, float deltaX, float deltaY, bool ctrl, bool shift,
                        int content, int canvasHeight) noexcept
{
    WheelResult result { view, scrollY };

    if (ctrl)
    {
        const float amount = deltaY != 0.0f ? deltaY : deltaX;
        // A delta of 0.25 zooms by 1.25, and -0.25 undoes it exactly.
        result.view = zoomAbout (view, view.pps * std::pow (1.25, 4.0 * amount), x);
    }
    else if (! wheelScrollsRows (deltaX, deltaY, ctrl, shift))
    {
        const float amount = shift ? deltaY : deltaX;
        // Dividing by pps keeps the distance in pixels equal at every zoom: a delta of 0.5 is 200
        // px, or 2 s at 100 pps.
        result.view.viewStart = std::max (view.viewStart - amount * 400.0 / view.pps, 0.0);
    }
    else
    {
        result.scrollY = std::clamp (scrollY - juce::roundToInt (deltaY * 300.0f), 0,
                                     scrollLimit (content, canvasHeight));
    }

    return result;
}

int trackTop (const Session& session, const juce::ValueTree& track, int scrollY)
{
    int top = headerHeight - scrollY;

    for (const auto& t : getTracks (session.getProject()))
    {
        if (t == track)
            return top;

        top += session.getLaneHeight (t);
    }

    // A track that is not in the project gets the bottom of the last row.
    return top;
}

juce::ValueTree trackAt (const Session& session, int y, int scrollY)
{
    int top = headerHeight - scrollY;

    for (const auto& t : getTracks (session.getProject()))
    {
        const int height = session.getLaneHeight (t);

        // The bottom edge is excluded, so two rows never claim the same y. A scrolled row can
        // reach under the header band and still matches there.
        if (height > 0 && top <= y && y < top + height)
            return t;

        top += height;
    }

    return {};
}

int contentHeight (const Session& session)
{
    int total = 0;

    for (const auto& t : getTracks (session.getProject()))
        total += session.getLaneHeight (t);

    return total;
}

juce::Rectangle<float> itemBounds (const juce::ValueTree& item, View view, int top, int laneHeight)
{
    const double start = item.getProperty (IDs::start, 0.0);
    const double length = item.getProperty (IDs::length, 0.0);
    const float x = view.timeToX (start);
    const float width = std::max (view.timeToX (start + length) - x, 1.0f);
    return { x, (float) top + 1.0f, width, (float) laneHeight - 3.0f };
}

juce::ValueTree itemAt (const Session& session, View view, int scrollY, juce::Point<int> point)
{
    const auto track = trackAt (session, point.y, scrollY);

    if (! track.isValid())
        return {};

    const int top = trackTop (session, track, scrollY);
    // The item lane, not the whole row, so a point over the envelope lanes finds a track but no
    // item.
    const int lane = session.getItemLaneHeight (track);
    const auto p = point.toFloat();

    for (int i = track.getNumChildren(); --i >= 0;)
    {
        const auto child = track.getChild (i);

        // Left and top edges belong to the item, right and bottom do not.
        if (child.hasType (IDs::ITEM) && itemBounds (child, view, top, lane).contains (p))
            return child;
    }

    return {};
}
} // namespace TimelineGeometry
