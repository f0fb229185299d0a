#pragma once

#include "OrvanJuce.h"

#include <memory>
#include <optional>

// The software renderer the program's windows paint their frames through
// (the look-and-feel hands it out): the framework's own, which also lets a
// view copy a finished opaque picture into the frame at memory speed. The
// framework draws any image by blending it pixel by pixel, one without
// transparency too, and the timeline copies a canvas full of row pictures in
// every zoom or scroll step.
class FrameRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    // As the framework's renderer: the target, where its top-left corner
    // stands in the frame's coordinates, and the region to paint.
    FrameRenderer (const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& initialClip);
    explicit FrameRenderer (const juce::Image& target);

    // A copy of an RGB picture into the frame exactly as
    // g.drawImageTransformed (picture, placement) would draw it at full
    // opacity with low resampling quality (the same pixels, within the same
    // clip), row by row instead of blending it. It is planned by the thread
    // that paints through g and carried out then or later, by any thread
    // while that paint waits for it, so that paint workers copy the pictures
    // they drew while these are still in their caches. Copies into separate
    // rectangles may run side by side; g's clip and transform must not
    // change in between.
    class Copy
    {
    public:
        // Where the picture goes; nullopt, when the framework must draw it:
        // g does not draw through a FrameRenderer, the placement in the
        // frame is more than a translation, the opacity is not full, the
        // clip is not made of whole pixels (a path or an image clip), or the
        // formats are not opaque RGB onto RGB or ARGB. The picture's size
        // and format count, not its pixels.
        static std::optional<Copy> plan (juce::Graphics& g, const juce::Image& picture,
                                         const juce::AffineTransform& placement);

        // Copies the picture, of the planned size and format, drawn by now.
        // Any thread.
        void run (const juce::Image& picture) const;

        // True when the picture's corner falls on a pixel of the frame, so
        // that it shows what drawing there directly would.
        bool isWholePixel() const noexcept { return wholePixel; }

        // This copy without the pixels another one writes, or with only
        // those: on a scaled display pictures placed one under the other may
        // share a row of pixels, which the later one covers.
        Copy without (const Copy& other) const;
        Copy within (const Copy& other) const;

        // Leaves the pixels it writes out of g's clip; g paints through the
        // renderer it was planned on, in the same frame.
        void excludeFrom (juce::Graphics& g) const;

    private:
        std::shared_ptr<const juce::Image::BitmapData> frame;   // null: nothing of it shows
        juce::RectangleList<int> region;
        int x = 0, y = 0;   // where the picture's corner stands in the frame
        bool wholePixel = true;
    };

private:
    JUCE_DECLARE_NON_COPYABLE (FrameRenderer)
};
