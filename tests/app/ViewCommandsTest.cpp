/*
 * Checks the zoom and scroll arithmetic on a main component sized so that the arrange area is 1040
 * pixels wide.
 */
#include "ShellTestSupport.h"

using shelltest::ShellRig;

TEST (ViewCommands, ZoomToRangeFillsTheViewWithAMargin)
{
    ShellRig rig;
    rig.main.setSize (1052, 860);
    ASSERT_EQ (rig.main.getArrangeArea().getWidth(), 1040);
    auto& edit = rig.main.getEditState();

    // Ten seconds at 100 pixels each take 1000 of the 1040 pixels; the 20 left on either side are
    // 0.2 s, hence 9.8.
    rig.main.zoomToRange (10.0, 20.0);
    EXPECT_DOUBLE_EQ (edit.pps, 100.0);
    EXPECT_DOUBLE_EQ (edit.viewStart, 9.8);

    rig.main.zoomToRange (5.0, 5.0);   // an empty range changes nothing
    EXPECT_DOUBLE_EQ (edit.pps, 100.0);

    // The zoom stops at 20000 and the start at 0, although the margin would put it below.
    rig.main.zoomToRange (0.0, 1.0e-6);
    EXPECT_DOUBLE_EQ (edit.pps, 20000.0);
    EXPECT_DOUBLE_EQ (edit.viewStart, 0.0);
}

TEST (ViewCommands, CursorRevealScrollsOnlyWhenOffScreen)
{
    ShellRig rig;
    rig.main.setSize (1052, 860);
    auto& edit = rig.main.getEditState();
    edit.pps = 104.0;   // 10 s on screen
    edit.viewStart = 20.0;

    rig.main.setCursorAndReveal (25.0);
    EXPECT_DOUBLE_EQ (edit.cursor, 25.0);
    EXPECT_DOUBLE_EQ (edit.viewStart, 20.0);
    EXPECT_DOUBLE_EQ (rig.engine.getPositionSeconds(), 25.0);

    // 45 lies outside 20 to 30, so the view moves to 1 s before it.
    rig.main.setCursorAndReveal (45.0);
    EXPECT_DOUBLE_EQ (edit.viewStart, 44.0);

    rig.main.setCursorAndReveal (0.5);
    EXPECT_DOUBLE_EQ (edit.viewStart, 0.0);
}
