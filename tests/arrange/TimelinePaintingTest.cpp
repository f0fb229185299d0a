#include "TimelineTestSupport.h"
#include "arrange/ItemPainting.h"
#include "engine/MediaCache.h"
#include "ui/Palette.h"

using timelinetest::CanvasRig;

namespace
{
// How many pixels of the area differ between two images.
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;
    return count;
}

// Pixels of the area close to the colour (each component within 40).
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) < 40 && std::abs (p.getGreen() - colour.getGreen()) < 40
                && std::abs (p.getBlue() - colour.getBlue()) < 40)
                ++count;
        }
    return count;
}

// Keeps the flat look for a test and restores the process-wide switch.
struct FlatLook
{
    bool was = themedLook;
    FlatLook()  { themedLook = false; }
    ~FlatLook() { themedLook = was; }
};
} // namespace

TEST (TimelinePainting, FadeShapesFollowTheirCurves)
{
    struct Case { int shape; double atHalf; };
    const Case cases[] = { { 0, 0.5 }, { 1, 0.75 }, { 2, 0.25 }, { 3, 0.5 }, { 4, std::sqrt (0.5) }, { 9, 0.5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shape);
        EXPECT_NEAR (ItemPainting::fadeShapeValue (c.shape, 0.0), 0.0, 1.0e-12);
        EXPECT_NEAR (ItemPainting::fadeShapeValue (c.shape, 1.0), 1.0, 1.0e-12);
        EXPECT_NEAR (ItemPainting::fadeShapeValue (c.shape, 0.5), c.atHalf, 1.0e-12);

        // The darkened area lies above the curve: at a fade-in's middle the
        // curve stands at atHalf of the height; a fade-out mirrors it.
        const float h = 100.0f;
        const float curveY = 10.0f + h - h * (float) c.atHalf;
        const auto in = ItemPainting::fadeShapePath (0.0f, 192.0f, c.shape, true, 10.0f, h);
        const auto out = ItemPainting::fadeShapePath (0.0f, 192.0f, c.shape, false, 10.0f, h);
        EXPECT_TRUE (in.contains (96.0f, curveY - 3.0f));
        EXPECT_FALSE (in.contains (96.0f, curveY + 3.0f));
        EXPECT_TRUE (out.contains (96.0f, curveY - 3.0f));
        EXPECT_FALSE (out.contains (96.0f, curveY + 3.0f));
    }

    // Near the start a fade-in leaves almost the whole height dark, a fade-out almost none.
    const auto in = ItemPainting::fadeShapePath (0.0f, 192.0f, 0, true, 0.0f, 100.0f);
    EXPECT_TRUE (in.contains (2.0f, 90.0f));
    EXPECT_FALSE (ItemPainting::fadeShapePath (0.0f, 192.0f, 0, false, 0.0f, 100.0f).contains (2.0f, 10.0f));
}

// The filled ring stands in for a stroked rounded outline: it must cover the
// same pixels at the same strength, for wide and tiny boxes and both widths.
TEST (TimelinePainting, OutlineRingsMatchStrokedRoundedRectangles)
{
    const struct { juce::Rectangle<float> box; float corner, thickness; } cases[] = {
        { { 10.3f, 8.5f, 120.0f, 60.0f }, 3.0f, 1.0f },
        { { 10.5f, 8.5f, 120.4f, 60.0f }, 6.0f, 1.5f },
        { { 20.7f, 12.2f, 6.0f, 5.0f }, 3.0f, 1.0f },
        { { 20.0f, 12.0f, 1.0f, 7.0f }, 3.0f, 1.5f },
    };

    for (const auto& c : cases)
    {
        juce::Image stroked (juce::Image::RGB, 160, 90, true), ring (juce::Image::RGB, 160, 90, true);
        {
            juce::Graphics g (stroked);
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (c.box, c.corner, c.thickness);
        }
        {
            juce::Graphics g (ring);
            g.setColour (juce::Colours::white);
            g.fillPath (ItemPainting::roundedOutline (c.box, c.corner, c.thickness));
        }

        int worst = 0, lit = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
            {
                const int a = stroked.getPixelAt (x, y).getRed(), b = ring.getPixelAt (x, y).getRed();
                worst = std::max (worst, std::abs (a - b));
                lit += b > 0 ? 1 : 0;
            }
        EXPECT_LE (worst, 48) << c.box.toString();
        EXPECT_GT (lit, 0) << c.box.toString();
    }
}

TEST (TimelinePainting, LabelsCarryTakesRateAndPitch)
{
    auto item = createItem ({}, 0.0, 1.0);
    item.setProperty (IDs::name, "Voz", nullptr);
    EXPECT_EQ (ItemPainting::itemLabel (item), "Voz");

    item.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
    item.setProperty (IDs::rate, 1.0, nullptr);
    item.setProperty (IDs::semitones, 0.0, nullptr);
    EXPECT_EQ (ItemPainting::itemLabel (item), "Voz");       // one take, rate 1, no pitch: nothing added

    item.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
    item.appendChild (juce::ValueTree (IDs::TAKE), nullptr);
    item.setProperty (IDs::take, 1, nullptr);
    item.setProperty (IDs::rate, 1.5, nullptr);
    item.setProperty (IDs::semitones, -2.0, nullptr);
    EXPECT_EQ (ItemPainting::itemLabel (item), "Voz  [2/3]  1.50x  -2.0st");
}

TEST (TimelinePainting, MissingMediaIsMarkedWhileFadesBadgesAndLabelStillShow)
{
    FlatLook flat;
    CanvasRig rig;
    auto track = rig.track ("A");
    auto item = rig.item (track, 1.0, 4.0, "/nao/existe/voz.wav");   // x 100 ... 500, y 79 ... 156
    const auto bare = rig.paint();

    item.setProperty (IDs::name, "Voz", nullptr);
    item.setProperty (IDs::fadeIn, 1.0, nullptr);
    item.setProperty (IDs::locked, true, nullptr);
    item.setProperty (IDs::group, 2, nullptr);
    const auto dressed = rig.paint();

    const juce::Rectangle<int> centre (200, 100, 200, 50);
    EXPECT_GT (pixelsNear (bare, centre, Palette::danger), 20);
    EXPECT_GT (pixelsNear (dressed, centre, Palette::danger), 20);
    EXPECT_GT (differingPixels (bare, dressed, { 106, 80, 60, 14 }), 20);    // label
    EXPECT_GT (differingPixels (bare, dressed, { 100, 120, 60, 30 }), 200);  // fade-in over its first second
    EXPECT_GT (differingPixels (bare, dressed, { 486, 82, 10, 11 }), 20);    // lock badge
    EXPECT_GT (differingPixels (bare, dressed, { 120, 153, 300, 3 }), 600);  // group bar
}

TEST (TimelinePainting, ASinglePitchFillsTheMiddleOfFiveRows)
{
    FlatLook flat;
    CanvasRig rig;
    auto track = rig.track ("A");
    auto item = rig.item (track, 1.0, 4.0);
    item.setProperty (IDs::kind, "midi", nullptr);
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::pitch, 64, nullptr);
    note.setProperty (IDs::beat, 0.0, nullptr);
    note.setProperty (IDs::dur, 4.0, nullptr);
    item.appendChild (note, nullptr);

    const auto image = rig.paint();
    const auto colour = juce::Colour::fromString (track.getProperty (IDs::colour).toString());
    const auto noteColour = ItemPainting::perceivedBrightness (Palette::windowBackground) > 0.5f ? colour.darker (0.55f)
                                                                                               : colour.brighter (0.6f);

    // Item lane 80: rect y 79, height 77; header 14 + 2, band 59 px, rows 11.8 px.
    const float bandTop = 79.0f + 16.0f, rowHeight = 59.0f / 5.0f;
    int first = -1, last = -1;
    for (int y = 79; y < 156; ++y)
        if (image.getPixelAt (200, y) == noteColour)
        {
            if (first < 0)
                first = y;
            last = y;
        }

    ASSERT_GE (first, 0);
    EXPECT_GE (first, (int) (bandTop + 2.0f * rowHeight));
    EXPECT_LE (last, (int) (bandTop + 3.0f * rowHeight) + 1);
    EXPECT_GT (last - first, 8);
}

TEST (TimelinePainting, AnUndecodableFileIsDecodedOncePerChangeNeverPerPaint)
{
    orvantest::TempFolder folder;
    const auto broken = folder.child ("quebrado.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF....WAVEfmt junk that no reader takes"));

    CanvasRig rig;
    auto track = rig.track ("A");
    rig.item (track, 1.0, 4.0, broken.getFullPathName());
    auto& cache = rig.session.getMediaCache();
    const int before = cache.getDecodeCount();

    for (int i = 0; i < 5; ++i)
        rig.paint();
    EXPECT_EQ (cache.getDecodeCount(), before + 1);

    // The trim at the right edge asks the same cache.
    const int y = rig.middleOf (track);
    rig.drag ({ 498, y }, { 700, y });
    EXPECT_EQ (cache.getDecodeCount(), before + 1);

    // A changed file is tried again, once.
    ASSERT_TRUE (broken.replaceWithText ("RIFF still not a wave file, but longer than before"));
    rig.paint();
    rig.paint();
    EXPECT_EQ (cache.getDecodeCount(), before + 2);
}

TEST (TimelinePainting, WaveformsComeFromThePeaksAndScaleWithTheGain)
{
    FlatLook flat;
    orvantest::TempFolder folder;
    const auto wav = folder.child ("tom.wav");
    ASSERT_TRUE (orvantest::writeSineWav (wav, 48000.0, 1, 4.0, 440.0, 0.5f));

    CanvasRig rig;
    auto track = rig.track ("A");
    auto item = rig.item (track, 1.0, 4.0, wav.getFullPathName());

    // The vertical extent of the drawn wave in one column.
    const auto extent = [&rig]
    {
        const auto image = rig.paint();
        const auto background = image.getPixelAt (310, 88);   // in the header room, above any wave
        int first = -1, last = -1;
        for (int y = 88; y < 154; ++y)   // above the outline
            if (image.getPixelAt (310, y) != background)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        return last - first;
    };

    // Band: 77 - 14 - 4 = 59 px; half amplitude covers about half of it.
    const int half = extent();
    EXPECT_NEAR (half, 30, 4);
    item.setProperty (IDs::gain, 4.0, nullptr);   // clipped at the band's edges
    EXPECT_NEAR (extent(), 59, 3);
}

// Far zoomed out the wave comes from a coarse peak level: a single loud
// sample must still stand in its own column, and only there.
TEST (TimelinePainting, AShortPeakKeepsItsColumnWhenZoomedFarOut)
{
    FlatLook flat;
    CanvasRig rig;
    rig.edit.pps = 1.0;   // 8000 samples per pixel

    auto source = std::make_shared<MediaSource>();
    source->sampleRate = 8000.0;
    source->audio.setSize (1, 8000 * 100);
    source->audio.clear();
    source->audio.setSample (0, (int) (37.3 * 8000), 0.9f);
    const juce::String path ("/orvan-test/media/pico.wav");
    rig.session.getMediaCache().put (path, source);
    ASSERT_FALSE (source->coarserPeaks.empty());

    auto track = rig.track ("A");
    rig.item (track, 0.0, 100.0, path);
    const auto image = rig.paint();

    const auto drawnRows = [&image] (int x)
    {
        int rows = 0;
        const auto background = image.getPixelAt (x, 96);   // the band's top, under the label
        for (int y = 96; y < 154; ++y)
            rows += image.getPixelAt (x, y) != background ? 1 : 0;
        return rows;
    };

    EXPECT_GT (drawnRows (37), 20);
    for (int x = 10; x < 90; ++x)
        if (x != 37)
        {
            EXPECT_LE (drawnRows (x), 2) << "column " << x;
        }
}

// Tiny items are drawn from rectangles instead of rounded paths: along their
// length they must cover exactly what the rounded shapes cover, and at the
// ends about as much, with no pixel blended twice.
TEST (TimelinePainting, TinyItemShapesFromRectanglesMatchTheRoundedOnes)
{
    const struct { juce::Rectangle<float> box; float thickness; } cases[] = {
        { { 20.3f, 12.0f, 40.0f, 6.0f }, 1.0f },
        { { 20.0f, 12.0f, 40.0f, 6.0f }, 1.5f },
        { { 35.6f, 12.0f, 12.0f, 9.0f }, 1.0f },
        { { 20.5f, 12.0f, 5.0f, 20.0f }, 1.0f },   // narrow rather than low
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (ItemPainting::isTiny (c.box)) << c.box.toString();
        juce::Image rounded (juce::Image::RGB, 80, 40, true), plain (juce::Image::RGB, 80, 40, true);
        {
            juce::Graphics g (rounded);
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            g.fillRoundedRectangle (c.box, 3.0f);
            g.fillPath (ItemPainting::roundedOutline (c.box, 3.0f, c.thickness));
        }
        {
            juce::Graphics g (plain);
            g.setColour (juce::Colours::white.withAlpha (0.5f));
            ItemPainting::fillNotchedBox (g, c.box);
            ItemPainting::fillNotchedOutline (g, c.box, c.thickness);
        }

        const int inFrom = (int) c.box.getX() + 4, inTo = (int) c.box.getRight() - 4;
        int worstInside = 0, brightest = 0;
        float endsRounded = 0.0f, endsPlain = 0.0f;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 80; ++x)
            {
                const int a = rounded.getPixelAt (x, y).getRed(), b = plain.getPixelAt (x, y).getRed();
                brightest = std::max (brightest, b);
                if (x >= inFrom && x < inTo)
                    worstInside = std::max (worstInside, std::abs (a - b));
                else
                {
                    endsRounded += (float) a;
                    endsPlain += (float) b;
                }
            }

        SCOPED_TRACE (c.box.toString());
        EXPECT_LE (worstInside, 4);
        EXPECT_NEAR (endsPlain, endsRounded, endsRounded * 0.2f);
        // Body and outline overlap by design; any third blend would show brighter.
        EXPECT_LE (brightest, rounded.getPixelAt ((int) c.box.getCentreX(), (int) c.box.getY()).getRed() + 4);
    }
}

// The fade of a tiny item as one rectangle per column darkens each column
// about as much as the fade's path does.
TEST (TimelinePainting, TinyFadeColumnsCoverWhatTheFadePathCovers)
{
    for (int shape = 0; shape <= 4; ++shape)
        for (const float wf : { 4.5f, 12.3f })
            for (const bool fadeIn : { true, false })
            {
                juce::Image path (juce::Image::RGB, 40, 20, true), columns (juce::Image::RGB, 40, 20, true);
                {
                    juce::Graphics g (path);
                    g.setColour (juce::Colours::white);
                    g.fillPath (ItemPainting::fadeShapePath (10.4f, wf, shape, fadeIn, 5.0f, 6.0f));
                }
                {
                    juce::Graphics g (columns);
                    g.setColour (juce::Colours::white);
                    ItemPainting::fillFadeColumns (g, 10.4f, wf, shape, fadeIn, 5.0f, 6.0f);
                }

                for (int x = 0; x < 40; ++x)
                {
                    int a = 0, b = 0;
                    for (int y = 0; y < 20; ++y)
                    {
                        a += path.getPixelAt (x, y).getRed();
                        b += columns.getPixelAt (x, y).getRed();
                    }
                    // Within two-thirds of a pixel's worth per column.
                    EXPECT_NEAR (b, a, 170) << "shape " << shape << " width " << wf << " in " << fadeIn << " x " << x;
                }
            }
}
