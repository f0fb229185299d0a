#pragma once

#include "TestSupport.h"
#include "ui/OrvanLookAndFeel.h"

namespace widgettest
{
// Counts the repaints a component asks for (its own and its children's)
// and lets none of them through to its parent. The component owns it.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
};

// Attaches a counter, from zero, to the component until it goes or
// setCachedComponentImage (nullptr) takes it off.
inline RepaintCounter& countRepaints (juce::Component& component)
{
    auto* counter = new RepaintCounter;
    component.setCachedComponentImage (counter);
    counter->count = 0;
    return *counter;
}

// How many pixels two images of one size differ in.
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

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
