/*
 * Replaces the framework's blending by plain copying for opaque RGB pictures. Planning reads the
 * clip, fill, transform and quality in force on the renderer and either refuses or records an
 * offset, a clipped pixel region and a mapping of the target. Running needs only that record and
 * the picture, so it touches no graphics state. Between the two, plans may be cut against each
 * other, and a plan's region may be taken out of the clip so that later painting leaves those
 * pixels alone.
 */
#include "ui/FrameRenderer.h"

#include <cmath>
#include <cstring>

namespace
{
using RectangleListRegion = juce::RenderingHelpers::ClipRegions<
    juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

// The framework's test for a transform it blits without resampling.
bool isOnlyTranslation (const juce::AffineTransform& t) noexcept
{
    // A scale of 1.001 passes as 1, though over 500 pixels it would shift the far edge by half a
    // pixel.
    constexpr float tolerance = 0.002f;
    return std::abs (t.mat01) < tolerance && std::abs (t.mat10) < tolerance && std::abs (t.mat00 - 1.0f) < tolerance
           && std::abs (t.mat11 - 1.0f) < tolerance;
}

// Copies one row of pixels and checks no bounds: the caller must have clipped the run to both
// images.
void copyRun (const juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, int x, int y, int srcX,
              int srcY, int width)
{
    const auto* from = src.getPixelPointer (srcX, srcY);
    auto* to = dest.getPixelPointer (x, y);
    if (dest.pixelFormat == juce::Image::RGB)
    {
        // Equal strides mean equal byte layouts, so 100 pixels at stride 3 are one 300-byte copy.
        // With different strides each pixel has to be placed on its own.
        if (dest.pixelStride == src.pixelStride)
        {
            std::memcpy (to, from, (size_t) (width * src.pixelStride));
            return;
        }
        for (int i = 0; i < width; ++i)
            reinterpret_cast<juce::PixelRGB*> (to + i * dest.pixelStride)
                ->set (*reinterpret_cast<const juce::PixelRGB*> (from + i * src.pixelStride));
        return;
    }

    // An opaque pixel onto an ARGB one: the blend the framework does sets
    // it, with full alpha.
    auto* d = reinterpret_cast<juce::PixelARGB*> (to);
    // At stride 3 the source is a packed array of PixelRGB and can be indexed; at another stride
    // the address must advance by bytes.
    if (src.pixelStride == 3)
    {
        const auto* s = reinterpret_cast<const juce::PixelRGB*> (from);
        for (int i = 0; i < width; ++i)
            d[i].set (s[i]);
        return;
    }
    for (int i = 0; i < width; ++i)
        d[i].set (*reinterpret_cast<const juce::PixelRGB*> (from + i * src.pixelStride));
}
} // namespace

FrameRenderer::FrameRenderer (const juce::Image& target, juce::Point<int> origin,
                              const juce::RectangleList<int>& initialClip)
    : juce::LowLevelGraphicsSoftwareRenderer (target, origin, initialClip)
{
}

FrameRenderer::FrameRenderer (const juce::Image& target)
    : juce::LowLevelGraphicsSoftwareRenderer (target)
{
}

std::optional<FrameRenderer::Copy> FrameRenderer::Copy::plan (juce::Graphics& g, const juce::Image& picture,
                                                              const juce::AffineTransform& placement)
{
    auto* renderer = dynamic_cast<FrameRenderer*> (&g.getInternalContext());
    if (renderer == nullptr || ! picture.isValid() || picture.getFormat() != juce::Image::RGB)
        return std::nullopt;

    auto& state = *renderer->stack;
    const auto& target = state.image;
    if (target.getFormat() != juce::Image::RGB && target.getFormat() != juce::Image::ARGB)
        return std::nullopt;
    // An empty Copy, unlike nullopt, tells the caller that the drawing is done: its frame is null,
    // so run returns at once.
    if (state.clip == nullptr || state.fillType.colour.isTransparent())
        return Copy();   // the framework draws nothing either
    if (state.fillType.colour.getAlpha() != 0xff)
        return std::nullopt;

    const auto t = state.transform.getTransformWith (placement);
    if (! isOnlyTranslation (t))
        return std::nullopt;

    // Where the framework's blit places it: to the nearest pixel at low
    // quality, and only a position within an eighth of a pixel otherwise.
    int tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    // Positions are in 1/256 pixel, and mask 224 keeps the bits worth 32 and more. 10.1 gives
    // 2585, fraction 25, and passes; 10.2 gives 2611, fraction 51, and is refused.
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return std::nullopt;
    // Taken before the rounding below, which throws the fraction away.
    const bool wholePixel = ((tx | ty) & 255) == 0;
    // Adding half a pixel before the shift rounds to the nearest: 10.5 is 2688, plus 128 is 2816,
    // which gives 11.
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    const auto* rectangles = dynamic_cast<const RectangleListRegion*> (state.clip.get());
    if (rectangles == nullptr)
        return std::nullopt;

    Copy copy;
    copy.x = tx;
    copy.y = ty;
    copy.wholePixel = wholePixel;
    copy.region = rectangles->clip;
    // This clipping is what lets run index both images without checks: each pixel left lies inside
    // the target and, less the offset, inside the picture.
    copy.region.clipTo (picture.getBounds().translated (tx, ty).getIntersection (target.getBounds()));
    // Mapped once, on the painting thread; copies of the plan share the mapping, which lives as
    // long as the last of them.
    if (! copy.region.isEmpty())
        copy.frame = std::make_shared<const juce::Image::BitmapData> (target, juce::Image::BitmapData::readWrite);
    return copy;
}

void FrameRenderer::Copy::run (const juce::Image& picture) const
{
    if (frame == nullptr)
        return;
    jassert (picture.getFormat() == juce::Image::RGB);
    const juce::Image::BitmapData src (picture, juce::Image::BitmapData::readOnly);
    // The region is in target pixels, so the offset is taken off to find the source: with x = 10,
    // target column 12 reads picture column 2.
    for (const auto& r : region)
        for (int row = r.getY(); row < r.getBottom(); ++row)
            copyRun (*frame, src, r.getX(), row, r.getX() - x, row - y, r.getWidth());
}

FrameRenderer::Copy FrameRenderer::Copy::without (const Copy& other) const
{
    // Only the region shrinks. The offset stays, so the pixels left still come from the same
    // places in the picture.
    auto copy = *this;
    copy.region.subtract (other.region);
    return copy;
}

FrameRenderer::Copy FrameRenderer::Copy::within (const Copy& other) const
{
    // The counterpart of without: for the same other copy the two results share no pixel and
    // together make up this one.
    auto copy = *this;
    copy.region.clipTo (other.region);
    return copy;
}

void FrameRenderer::Copy::excludeFrom (juce::Graphics& g) const
{
    auto* renderer = dynamic_cast<FrameRenderer*> (&g.getInternalContext());
    jassert (renderer != nullptr);
    if (renderer == nullptr)
        return;

    // The Graphics puts a save of its state off until something changes it;
    // asking it for a change that changes nothing makes it take that save,
    // so what follows is undone with it.
    g.excludeClipRegion ({});
    auto& state = *renderer->stack;
    for (const auto& r : region)
    {
        // Excluding the last visible rectangle leaves a null clip, so this must be checked again
        // for each rectangle.
        if (state.clip == nullptr)
            return;
        // A saved state may hold the same clip object; cutting it in place would cut the saved
        // clip too, and restoring would not bring the pixels back.
        state.cloneClipIfMultiplyReferenced();
        state.clip = state.clip->excludeClipRectangle (r);
    }
}
