/*
 * Checks the horizontal view arithmetic: zooming about an anchor and fitting a whole project into
 * a width. Each case sets pixels per second and the view start, makes the call and reads both
 * back.
 */
#include "TestSupport.h"
#include "ui/EditState.h"

TEST (EditState, ZoomKeepsTheAnchorAndItsLimits)
{
    EditState state;
    state.pps = 100.0;
    state.viewStart = 10.0;

    // The cursor at 12 s sits 200 px in; after zooming in twice it still does.
    state.zoom (2.0, 12.0, 200.0f);
    // The view start becomes the anchor minus its pixel distance at the new scale: 12 - 200 / 200
    // = 11.
    EXPECT_DOUBLE_EQ (state.pps, 200.0);
    EXPECT_DOUBLE_EQ (state.viewStart, 11.0);

    state.zoom (1000.0, 12.0, 200.0f);
    EXPECT_DOUBLE_EQ (state.pps, EditState::maxPps);

    state.zoom (1e-9, 1.0, 500.0f);
    EXPECT_DOUBLE_EQ (state.pps, EditState::minPps);
    EXPECT_DOUBLE_EQ (state.viewStart, 0.0);   // would be negative
}

TEST (EditState, ZoomToFitCountsAtLeastTenSecondsAndTwoHundredPixels)
{
    struct Case { double length; int width; double pps; };
    // The length gains 5% before the ten-second floor applies, so an empty project spans 10 s, not
    // 10.5.
    const Case cases[] = {
        { 0.0, 1000, 1000.0 / 10.0 },        // empty project
        { 100.0, 1050, 1050.0 / 105.0 },
        { 100.0, 50, 200.0 / 105.0 },        // tiny timeline
        { 1e7, 1000, EditState::minPps },
    };
    for (const auto& c : cases)
    {
        EditState state;
        state.viewStart = 5.0;
        state.zoomToFit (c.length, c.width);
        EXPECT_DOUBLE_EQ (state.pps, c.pps) << c.length << " s in " << c.width << " px";
        EXPECT_DOUBLE_EQ (state.viewStart, 0.0);
    }
}
