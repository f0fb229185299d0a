#pragma once

#include "TestSupport.h"
#include "ui/OrvanLookAndFeel.h"

namespace widgettest
{
// A blank software image to paint into, so tests need no display.
inline juce::Image blankImage (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// The smallest rectangle holding every pixel with some alpha; empty when none.
inline juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    int minX = image.getWidth(), minY = image.getHeight(), maxX = -1, maxY = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                minX = std::min (minX, x);
                minY = std::min (minY, y);
                maxX = std::max (maxX, x);
                maxY = std::max (maxY, y);
            }
    return maxX < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (minX, minY, maxX - minX + 1, maxY - minY + 1);
}

// The highest alpha of any pixel in the area.
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int best = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max (best, (int) image.getPixelAt (x, y).getAlpha());
    return best;
}

// Selects a theme for one test and goes back to the default one after.
struct ScopedTheme
{
    explicit ScopedTheme (const juce::String& name) { OrvanLookAndFeel::applyTheme (name); }
    ~ScopedTheme() { OrvanLookAndFeel::applyTheme ("Orvan"); }
};
} // namespace widgettest
