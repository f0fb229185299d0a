#include "WidgetTestSupport.h"
#include "ui/FrameRenderer.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
juce::Image noise (juce::Image::PixelFormat format, int w, int h, int seed)
{
    juce::Image image (format, w, h, false);
    juce::Random random (seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    return image;
}

struct Frame
{
    juce::Image::PixelFormat format;
    float scale;                                   // the display's, as a window sets it
    std::function<void (juce::Graphics&)> clip;    // what the painting did to the clip before
};

// Paints a picture into a frame as a window's paint does: through the
// renderer under the display scale, the given clip, low resampling quality.
// Returns whether a copy was planned (the framework's own drawing when asked
// for that instead).
bool paintInto (juce::Image& frame, const Frame& f, const juce::Image& picture, const juce::AffineTransform& placement,
                bool throughCopy, float opacity = 1.0f)
{
    FrameRenderer renderer (frame, { -3, -2 }, juce::RectangleList<int> (frame.getBounds()));
    renderer.addTransform (juce::AffineTransform::scale (f.scale));
    juce::Graphics g (renderer);
    f.clip (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (opacity);
    if (throughCopy)
    {
        const auto copy = FrameRenderer::Copy::plan (g, picture, placement);
        if (copy.has_value())
            copy->run (picture);
        return copy.has_value();
    }
    g.drawImageTransformed (picture, placement);
    return true;
}
} // namespace

using widgettest::differingPixels;

// Every way a window's frame meets a row picture: both frame formats, a
// plain and a 1.5 display, clips with holes and in pieces, positions between
// pixels and partly outside the frame. The copy gives the framework's own
// pixels, within the same clip.
TEST (FrameRenderer, CopiesGiveTheFrameworksPixelsWithinTheClip)
{
    const auto none = [] (juce::Graphics&) {};
    const auto holed = [] (juce::Graphics& g)
    {
        g.reduceClipRegion (5, 4, 90, 60);
        g.excludeClipRegion ({ 30, 20, 25, 9 });
    };
    const auto pieces = [] (juce::Graphics& g)
    {
        juce::RectangleList<int> list;
        list.add ({ 0, 0, 40, 12 });
        list.add ({ 50, 30, 33, 40 });
        g.reduceClipRegion (list);
    };
    const Frame frames[] = { { juce::Image::ARGB, 1.0f, none },   { juce::Image::RGB, 1.0f, none },
                             { juce::Image::ARGB, 1.0f, holed },  { juce::Image::ARGB, 1.0f, pieces },
                             { juce::Image::ARGB, 1.5f, none },   { juce::Image::RGB, 1.5f, holed },
                             { juce::Image::ARGB, 1.5f, pieces } };
    const juce::Point<float> positions[] = { { 0.0f, 0.0f }, { 13.0f, 7.0f }, { 3.4f, 5.6f }, { -20.0f, -5.0f },
                                             { 70.0f, 61.0f } };

    int n = 0;
    for (const auto& f : frames)
        for (const auto at : positions)
        {
            SCOPED_TRACE ("frame " + std::to_string (n / 5) + ", at " + at.toString().toStdString());
            // On a scaled display the picture holds the display's pixels, as
            // the timeline's rows do.
            const auto picture = noise (juce::Image::RGB, (int) (60 * f.scale), (int) (25 * f.scale), ++n);
            const auto placement = juce::AffineTransform::scale (1.0f / f.scale).translated (at);
            auto copied = noise (f.format, 120, 110, 1000 + n);
            auto drawn = copied.createCopy();

            EXPECT_TRUE (paintInto (copied, f, picture, placement, true));
            paintInto (drawn, f, picture, placement, false);
            EXPECT_EQ (differingPixels (copied, drawn), 0);
        }
}

// What only the framework can draw is left to it, untouched.
TEST (FrameRenderer, LeavesToTheFrameworkWhatItCannotCopy)
{
    const auto picture = noise (juce::Image::RGB, 40, 20, 1);
    const auto none = [] (juce::Graphics&) {};
    const auto round = [] (juce::Graphics& g)
    {
        juce::Path p;
        p.addEllipse (10.0f, 10.0f, 60.0f, 40.0f);
        g.reduceClipRegion (p);
    };
    struct Case
    {
        const char* what;
        Frame frame;
        juce::Image picture;
        juce::AffineTransform placement;
        float opacity;
    };
    const Case cases[] = {
        { "rotated", { juce::Image::ARGB, 1.0f, none }, picture, juce::AffineTransform::rotation (0.3f), 1.0f },
        { "scaled", { juce::Image::ARGB, 1.0f, none }, picture, juce::AffineTransform::scale (2.0f), 1.0f },
        { "path clip", { juce::Image::ARGB, 1.0f, round }, picture, {}, 1.0f },
        { "half opacity", { juce::Image::ARGB, 1.0f, none }, picture, {}, 0.5f },
        { "picture with alpha", { juce::Image::ARGB, 1.0f, none }, noise (juce::Image::ARGB, 40, 20, 2), {}, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto frame = noise (juce::Image::ARGB, 80, 60, 7);
        const auto before = frame.createCopy();
        EXPECT_FALSE (paintInto (frame, c.frame, c.picture, c.placement, true, c.opacity));
        EXPECT_EQ (differingPixels (frame, before), 0);
    }

    // A context that is not a FrameRenderer: an image's own.
    auto image = noise (juce::Image::ARGB, 80, 60, 8);
    juce::Graphics plain (image);
    EXPECT_FALSE (FrameRenderer::Copy::plan (plain, picture, {}).has_value());
}
