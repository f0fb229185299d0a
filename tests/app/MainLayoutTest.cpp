/*
 * Checks the rectangles that MainLayout computes from a window size and two flags, without
 * building a window.
 */
#include "TestSupport.h"
#include "app/MainLayout.h"

TEST (MainLayout, TransportWidthRules)
{
    // free width = window width - 132 logo - 6 gap
    const std::pair<int, int> cases[] = {
        { 1600, 1026 },   // wide: the full bar, tabs keep 574
        { 1506, 1026 },   // exactly 480 left for the tabs
        { 1505, 740 },    // one pixel less: the compact bar
        { 900, 660 },     // narrower: free width - 240
        { 240, 0 },
        { 100, 0 },
    };
    // The full bar needs 480 left for the tabs: 1506 - 1026 = 480 keeps it, while 1505 would leave
    // 479 and gets 740. At 900 the bar takes 900 - 240 = 660.
    for (const auto& [freeWidth, width] : cases)
        EXPECT_EQ (MainLayout::transportWidth (freeWidth), width) << "free width " << freeWidth;
}

TEST (MainLayout, DesktopStripAndMargins)
{
    const auto layout = MainLayout::compute ({ 0, 0, 1800, 1040 }, false, true);
    EXPECT_EQ (layout.logo, juce::Rectangle<int> (0, 0, 132, 54));
    EXPECT_EQ (layout.transport, juce::Rectangle<int> (1800 - 6 - 1026, 0, 1026, 54));
    EXPECT_EQ (layout.tabs, juce::Rectangle<int> (132, 0, 1800 - 138 - 1026, 54));
    EXPECT_EQ (layout.content, juce::Rectangle<int> (6, 54, 1788, 980));

    const auto hidden = MainLayout::compute ({ 0, 0, 1800, 1040 }, false, false);
    EXPECT_TRUE (hidden.transport.isEmpty());
    EXPECT_EQ (hidden.tabs.getWidth(), 1800 - 138);

    // The free width is 300 - 138 = 162, less than the 240 held back from the bar, so the bar gets
    // 0 and the tabs all 162. The height of 40 is below the 54 of the strip, so the content height
    // stops at 0.
    const auto narrow = MainLayout::compute ({ 0, 0, 300, 40 }, false, true);
    EXPECT_EQ (narrow.transport.getWidth(), 0);
    EXPECT_EQ (narrow.tabs.getWidth(), 162);
    EXPECT_EQ (narrow.content.getHeight(), 0);
}

TEST (MainLayout, MobileStacksTabsAndTransport)
{
    // The last flag is false, which hides the bar on the desktop, yet here the bar keeps its own
    // row: 24 + 56 = 80, leaving 800 - 80 = 720.
    const auto layout = MainLayout::compute ({ 0, 0, 1280, 800 }, true, false);
    EXPECT_TRUE (layout.logo.isEmpty());
    EXPECT_EQ (layout.tabs, juce::Rectangle<int> (0, 0, 1280, 24));
    EXPECT_EQ (layout.transport, juce::Rectangle<int> (0, 24, 1280, 56));
    EXPECT_EQ (layout.content, juce::Rectangle<int> (0, 80, 1280, 720));
}
