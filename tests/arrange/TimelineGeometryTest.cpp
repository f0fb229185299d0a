#include "TimelineTestSupport.h"

using namespace TimelineGeometry;

TEST (TimelineGeometry, TimeAndXRoundTripAtEveryZoom)
{
    struct Case { double pps, viewStart, time; };
    const Case cases[] = { { 0.5, 0.0, 3600.0 }, { 60.0, 12.5, 13.0 }, { 20000.0, 100.25, 100.2512 },
                           { 1234.5, 7.0, 7.0 } };

    for (const auto& c : cases)
    {
        const View v { c.pps, c.viewStart };
        const float x = v.timeToX (c.time);
        EXPECT_NEAR (x, (c.time - c.viewStart) * c.pps, 1.0e-3);
        // The pointer's whole pixel lands within one pixel's time of the original.
        EXPECT_NEAR (v.xToTime (juce::roundToInt (x)), c.time, 0.5 / c.pps + 1.0e-9) << c.pps;
    }
}

TEST (TimelineGeometry, CtrlWheelZoomsWithinLimitsKeepingThePointersTime)
{
    View v { 60.0, 10.0 };
    const float x = 300.0f;
    const double anchor = v.xToTime ((int) x);

    for (int i = 0; i < 60; ++i)
        v = applyWheel (v, 0, x, 0.0f, 0.5f, true, false, 0, 400).view;

    EXPECT_EQ (v.pps, 20000.0);
    EXPECT_NEAR (x / v.pps + v.viewStart, anchor, 1.0e-9);

    // Only deltaX moves (a sideways wheel): it zooms too.
    const auto sideways = applyWheel (v, 0, x, -0.5f, 0.0f, true, false, 0, 400).view;
    EXPECT_LT (sideways.pps, v.pps);

    for (int i = 0; i < 80; ++i)
        v = applyWheel (v, 0, x, 0.0f, -0.5f, true, false, 0, 400).view;

    EXPECT_EQ (v.pps, 0.5);
    EXPECT_EQ (v.viewStart, 0.0);   // the anchor would need a negative start
}

TEST (TimelineGeometry, WheelScrollsStayInsideTheirLimits)
{
    const View v { 100.0, 1.0 };

    // Shift scrolls sideways by deltaY, the larger sideways axis by deltaX; never before 0.
    EXPECT_NEAR (applyWheel (v, 0, 0, 0.0f, -0.1f, false, true, 0, 400).view.viewStart, 1.4, 1.0e-6);
    EXPECT_EQ (applyWheel (v, 0, 0, 0.0f, 1.0f, false, true, 0, 400).view.viewStart, 0.0);
    EXPECT_EQ (applyWheel (v, 0, 0, 1.0f, 0.2f, false, false, 0, 400).view.viewStart, 0.0);

    // Rows: 3 x 80 px in a 200-px canvas scroll to 240 + 78 + 40 - 200 = 158.
    EXPECT_EQ (scrollLimit (240, 200), 158);
    EXPECT_EQ (applyWheel (v, 100, 0, 0.0f, -1.0f, false, false, 240, 200).scrollY, 158);
    EXPECT_EQ (applyWheel (v, 100, 0, 0.0f, 1.0f, false, false, 240, 200).scrollY, 0);
    EXPECT_EQ (applyWheel (v, 0, 0, 0.0f, -1.0f, false, false, 50, 400).scrollY, 0);
}

// The canvas walks the tracks for their total height only when the wheel
// scrolls the rows: every other wheel must come out the same without it.
TEST (TimelineGeometry, OnlyAWheelThatScrollsTheRowsDependsOnTheirHeight)
{
    const View v { 100.0, 10.0 };
    struct Case { float deltaX, deltaY; bool ctrl, shift, scrollsRows; };
    const Case cases[] = {
        { 0.0f, -0.5f, false, false, true },   // plain wheel
        { 0.1f, -0.5f, false, false, true },   // mostly vertical
        { 0.3f, -0.3f, false, false, true },   // a tie goes to the rows
        { -0.5f, 0.1f, false, false, false },  // mostly sideways
        { 0.0f, -0.5f, false, true, false },   // shift
        { 0.0f, -0.5f, true, false, false },   // ctrl zooms
        { 0.0f, -0.5f, true, true, false },
        { -0.5f, 0.0f, true, false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (wheelScrollsRows (c.deltaX, c.deltaY, c.ctrl, c.shift), c.scrollsRows)
            << c.deltaX << " " << c.deltaY << " " << c.ctrl << c.shift;
        const auto without = applyWheel (v, 100, 300.0f, c.deltaX, c.deltaY, c.ctrl, c.shift, 0, 400);
        const auto with = applyWheel (v, 100, 300.0f, c.deltaX, c.deltaY, c.ctrl, c.shift, 100000, 400);
        EXPECT_EQ (without.scrollY != with.scrollY, c.scrollsRows) << c.deltaX << " " << c.deltaY;
        EXPECT_EQ (without.view.pps, with.view.pps);
        EXPECT_EQ (without.view.viewStart, with.view.viewStart);
    }
}

TEST (TimelineGeometry, RowsSkipHiddenTracksAndTheTopmostItemIsHit)
{
    timelinetest::CanvasRig rig;
    auto a = rig.track ("A");
    auto hidden = rig.track ("B");
    auto c = rig.track ("C");
    hidden.setProperty (IDs::hideTcp, true, nullptr);
    c.setProperty (IDs::height, 120, nullptr);
    rig.edit.scrollY = 10;

    EXPECT_EQ (trackTop (rig.session, a, 10), 68);
    EXPECT_EQ (trackTop (rig.session, c, 10), 148);
    EXPECT_EQ (contentHeight (rig.session), 200);
    for (int y = 0; y < 400; ++y)
        EXPECT_NE (trackAt (rig.session, y, 10), hidden);
    EXPECT_EQ (trackAt (rig.session, 147, 10), a);
    EXPECT_EQ (trackAt (rig.session, 148, 10), c);
    EXPECT_FALSE (trackAt (rig.session, 268, 10).isValid());

    auto under = rig.item (c, 1.0, 2.0);
    auto over = rig.item (c, 2.0, 2.0);
    const View v { 100.0, 0.0 };
    EXPECT_EQ (itemAt (rig.session, v, 10, { 250, 200 }), over);
    EXPECT_EQ (itemAt (rig.session, v, 10, { 150, 200 }), under);
    // Right and bottom edges lie outside: x 400 is the end of `over`, y 148 + 117 its bottom.
    EXPECT_FALSE (itemAt (rig.session, v, 10, { 400, 200 }).isValid());
    EXPECT_FALSE (itemAt (rig.session, v, 10, { 300, 148 + 1 + 117 }).isValid());

    // An item thinner than a pixel still gets one.
    EXPECT_EQ (itemBounds (createItem ({}, 1.0, 0.001), v, 78, 80).getWidth(), 1.0f);
}

TEST (TimelineGeometry, PinchZoomsAboutTheFingersAndPanFollowsOneFinger)
{
    timelinetest::CanvasRig rig;
    for (int i = 0; i < 6; ++i)
        rig.track ("T" + juce::String (i));
    rig.edit.viewStart = 2.0;
    using P = juce::Point<float>;

    // A mouse is never a gesture.
    EXPECT_FALSE (rig.canvas.handleTouches (false, { P (100, 200), P (300, 200) }, P (100, 200), true));

    // Two fingers 200 px apart around x 200: the start changes nothing.
    EXPECT_TRUE (rig.canvas.handleTouches (true, { P (100, 200), P (300, 200) }, P (100, 200), true));
    EXPECT_EQ (rig.edit.pps, 100.0);
    const double anchor = 200.0 / 100.0 + 2.0;

    // Spread to 400 px: twice the zoom, the time under the midpoint kept; moving down scrolls up.
    EXPECT_TRUE (rig.canvas.handleTouches (true, { P (0, 220), P (400, 220) }, P (0, 220), false));
    EXPECT_EQ (rig.edit.pps, 200.0);
    EXPECT_NEAR (200.0 / rig.edit.pps + rig.edit.viewStart, anchor, 1.0e-9);
    EXPECT_EQ (rig.edit.scrollY, 0);

    // Lifting one finger ends the pinch; the remaining finger is ignored until then.
    EXPECT_TRUE (rig.canvas.handleTouches (true, { P (0, 220) }, P (0, 220), false));
    EXPECT_EQ (rig.edit.pps, 200.0);

    // A pinch that squeezes far stops at the limit.
    EXPECT_TRUE (rig.canvas.handleTouches (true, { P (100, 200), P (300, 200) }, P (100, 200), true));
    EXPECT_TRUE (rig.canvas.handleTouches (true, { P (199, 200), P (201, 200) }, P (199, 200), false));
    EXPECT_NEAR (rig.edit.pps, 10.0, 1.0e-9);   // 200 pps x 10 / 200: the distance counts as at least 10 px
}

TEST (TimelineGeometry, OneFingerPanScrollsAndASecondFingerStartsAPinch)
{
    TouchGestures touch;
    View v { 100.0, 5.0 };
    int scrollY = 50;
    using P = juce::Point<float>;

    touch.startPan (P (400, 200), v, scrollY);
    EXPECT_TRUE (touch.handle (true, { P (500, 230) }, P (500, 230), false, v, scrollY, 100));
    EXPECT_NEAR (v.viewStart, 4.0, 1.0e-9);
    EXPECT_EQ (scrollY, 20);
    EXPECT_TRUE (touch.handle (true, { P (1000, 0) }, P (1000, 0), false, v, scrollY, 100));
    EXPECT_EQ (v.viewStart, 0.0);
    EXPECT_EQ (scrollY, 100);

    EXPECT_TRUE (touch.handle (true, { P (100, 100), P (200, 100) }, P (100, 100), true, v, scrollY, 100));
    EXPECT_TRUE (touch.isPinching());
    EXPECT_TRUE (touch.release (2));        // both fingers still down: the gesture goes on
    EXPECT_TRUE (touch.isPinching());
    EXPECT_TRUE (touch.release (1));
    EXPECT_FALSE (touch.isPinching() || touch.isPanning());
    EXPECT_FALSE (touch.release (0));       // nothing left to consume
}
