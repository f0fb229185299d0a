/*
 * Slices the window rectangle from its edges inwards, so the order of the cuts decides which part
 * gets space first.
 */
#include "app/MainLayout.h"

int MainLayout::transportWidth (int freeWidth)
{
    int width = fullTransportWidth;
    // In a tight strip 240 px are kept for the tabs before the compact bar gets anything: a free
    // width of 300 leaves it at most 60, and 200 leaves it 0.
    if (freeWidth - fullTransportWidth < 480)
        width = juce::jmin (juce::jmax (0, freeWidth - 240), compactTransportWidth);
    return juce::jlimit (0, juce::jmax (0, freeWidth), width);
}

MainLayout MainLayout::compute (juce::Rectangle<int> bounds, bool mobile, bool transportVisible)
{
    MainLayout layout;
    auto area = bounds;
    transportVisible = transportVisible || mobile;

    if (mobile)
    {
        layout.tabs = area.removeFromTop (mobileTabsHeight);
        layout.transport = area.removeFromTop (mobileTransportHeight);
        layout.content = area;
        return layout;
    }

    auto strip = area.removeFromTop (topStripHeight);
    layout.logo = strip.removeFromLeft (logoWidth);
    strip.removeFromRight (rightGap);
    if (transportVisible)
        layout.transport = strip.removeFromRight (transportWidth (strip.getWidth()));
    layout.tabs = strip;

    area.removeFromLeft (margin);
    area.removeFromRight (margin);
    area.removeFromBottom (margin);
    layout.content = area;
    return layout;
}
