#pragma once

#include "OrvanJuce.h"
#include "arrange/TransportBar.h"

// Where the parts of the main window go, as a pure function of its size and
// switches, so the rules can be checked without a window.
struct MainLayout
{
    static constexpr int topStripHeight = 54;
    static constexpr int logoWidth = 132;
    static constexpr int rightGap = 6;
    static constexpr int margin = 6;
    static constexpr int fullTransportWidth = TransportBar::idealWidth (true);
    static constexpr int compactTransportWidth = TransportBar::idealWidth (false);
    static constexpr int mobileTabsHeight = 24;
    static constexpr int mobileTransportHeight = 56;

    juce::Rectangle<int> logo;        // empty in mobile mode
    juce::Rectangle<int> tabs;
    juce::Rectangle<int> transport;   // empty when the transport bar is hidden
    juce::Rectangle<int> content;     // below the strip: arrange page, resizer bar and mixer

    // The transport bar's width in a top strip whose free width (without the
    // logo and the right gap) is freeWidth: the full bar, the compact one when
    // the tabs would keep less than 480 px, never more than freeWidth.
    static int transportWidth (int freeWidth);

    static MainLayout compute (juce::Rectangle<int> bounds, bool mobile, bool transportVisible);
};
