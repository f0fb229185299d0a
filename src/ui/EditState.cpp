/*
 * Changes the zoom and the view start together, then notifies the listeners once.
 */
#include "ui/EditState.h"

void EditState::zoom (double factor, double anchorTime, float anchorX)
{
    pps = juce::jlimit (minPps, maxPps, pps * factor);
    // Uses the zoom after limiting: 10 s held at pixel 300 with 100 pixels per second starts the
    // view at 7 s.
    viewStart = juce::jmax (0.0, anchorTime - (double) anchorX / pps);
    sendChangeMessage();
}

void EditState::zoomToFit (double projectLength, int timelineWidth)
{
    pps = juce::jlimit (minPps, maxPps,
                        (double) juce::jmax (200, timelineWidth) / juce::jmax (10.0, projectLength * 1.05));
    viewStart = 0.0;
    sendChangeMessage();
}
