#include "TimelineTestSupport.h"
#include "engine/MediaCache.h"
#include "ui/FrameRenderer.h"
#include "ui/PaintWorkers.h"
#include "ui/Palette.h"

#include <functional>

using timelinetest::CanvasRig;

namespace
{
const juce::String tomPath = "/cache/media/tom.wav";

std::shared_ptr<MediaSource> noise (int seed, double seconds, float level)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = 48000.0;
    source->audio.setSize (2, (int) (48000.0 * seconds));
    juce::Random random (seed);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < source->audio.getNumSamples(); ++s)
            source->audio.setSample (c, s, (random.nextFloat() * 2.0f - 1.0f) * level);
    return source;
}

// Five tracks of 80 px on an 800 x 400 canvas: four wholly in view, the
// fifth cut by the bottom edge. Waveforms, a MIDI item with notes, fades, the
// grid and a loop range, so that every layer of a row has pixels to get wrong.
struct Scene
{
    CanvasRig rig;
    juce::ValueTree a, b, c, d, e, wave, midi, note;

    Scene()
    {
        rig.session.getMediaCache().put (tomPath, noise (1, 8.0, 0.6f));
        a = rig.track ("A");
        wave = rig.item (a, 0.5, 2.5, tomPath);
        wave.setProperty (IDs::fadeIn, 0.4, nullptr);
        rig.item (a, 3.5, 2.0, tomPath).setProperty (IDs::fadeOut, 0.7, nullptr);

        b = rig.track ("B");
        midi = rig.item (b, 1.0, 3.0);
        midi.setProperty (IDs::kind, "midi", nullptr);
        for (int i = 0; i < 4; ++i)
        {
            juce::ValueTree n (IDs::NOTE);
            n.setProperty (IDs::pitch, 60 + i * 3, nullptr);
            n.setProperty (IDs::beat, (double) i, nullptr);
            n.setProperty (IDs::dur, 0.75, nullptr);
            midi.appendChild (n, nullptr);
        }
        note = midi.getChild (1);

        c = rig.track ("C");
        rig.item (c, 2.0, 2.0, tomPath);
        d = rig.track ("D");
        rig.item (d, 0.0, 7.5, tomPath);
        e = rig.track ("E");
        rig.item (e, 1.0, 2.0, tomPath);

        rig.edit.selectedItemIds.add (rig.id (c.getChild (0)));
        rig.edit.showGrid = true;
        rig.edit.loopA = 2.0;
        rig.edit.loopB = 4.5;
    }

    // The same project painted by a canvas that has never painted before: its
    // first paint draws every row directly, the second from new pictures.
    juce::Image fresh (bool second = true)
    {
        TimelineCanvas other (rig.session, rig.edit);
        other.setSize (rig.canvas.getWidth(), rig.canvas.getHeight());
        juce::Image image (juce::Image::ARGB, other.getWidth(), other.getHeight(), true);
        for (int i = 0; i < (second ? 2 : 1); ++i)
        {
            juce::Graphics g (image);
            other.paint (g);
        }
        return image;
    }
};

// The largest difference of one colour component between the two images,
// and how many pixels differ at all; images of other sizes differ everywhere.
std::pair<int, int> difference (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return { 255, a.getWidth() * a.getHeight() };

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0, count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            largest = std::max (largest, d);
            count += d > 0 ? 1 : 0;
        }
    return { largest, count };
}

// The largest difference of one colour component between the averages of
// the two images over blocks of block x block pixels: content in the same
// place, however its edges fall on the pixels, differs little there.
int blockDifference (const juce::Image& a, const juce::Image& b, int block)
{
    if (a.getBounds() != b.getBounds())
        return 255;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y0 = 0; y0 + block <= a.getHeight(); y0 += block)
        for (int x0 = 0; x0 + block <= a.getWidth(); x0 += block)
        {
            int sums[2][3] = {};
            for (int y = y0; y < y0 + block; ++y)
                for (int x = x0; x < x0 + block; ++x)
                {
                    const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
                    sums[0][0] += p.getRed(), sums[0][1] += p.getGreen(), sums[0][2] += p.getBlue();
                    sums[1][0] += q.getRed(), sums[1][1] += q.getGreen(), sums[1][2] += q.getBlue();
                }
            for (int c = 0; c < 3; ++c)
                largest = std::max (largest, std::abs (sums[0][c] - sums[1][c]) / (block * block));
        }
    return largest;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    return difference (a, b).second;
}

// Restores the theme switch and a palette colour a case changes.
struct ThemeGuard
{
    bool themed = themedLook;
    juce::Colour rowOdd = Palette::trackRowOdd, gridBar = Palette::gridBar;
    ~ThemeGuard()
    {
        themedLook = themed;
        Palette::trackRowOdd = rowOdd;
        Palette::gridBar = gridBar;
    }
};

// Runs the check under either look, in either image format, at plain, part
// and whole display scales.
void forEachLookFormatAndScale (const std::function<void (juce::Image::PixelFormat, float)>& check)
{
    for (const bool themed : { false, true })
        for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
            for (const float scale : { 1.0f, 1.25f, 1.5f, 2.0f })
            {
                SCOPED_TRACE (juce::String (themed ? "themed " : "flat ") + (format == juce::Image::RGB ? "RGB " : "ARGB ")
                              + juce::String (scale));
                ThemeGuard guard;
                themedLook = themed;
                check (format, scale);
            }
}
} // namespace

// Each kind of change between paints of the same canvas must give the pixels
// of a canvas painting the changed project for the first time: exactly once
// both paint from pictures, and but for rounded corners before that.
TEST (TimelineRowCache, EveryKindOfChangeRepaintsLikeAFreshCanvas)
{
    struct Case
    {
        const char* name;
        std::function<void (Scene&)> change;
    };

    const Case cases[] = {
        { "nothing", [] (Scene&) {} },
        { "item moved", [] (Scene& s) { s.wave.setProperty (IDs::start, 1.25, nullptr); } },
        { "item gain", [] (Scene& s) { s.wave.setProperty (IDs::gain, 0.3, nullptr); } },
        { "item muted", [] (Scene& s) { s.wave.setProperty (IDs::itemMute, true, nullptr); } },
        { "fade shape", [] (Scene& s) { s.wave.setProperty (IDs::fadeInShape, 3, nullptr); } },
        { "item added", [] (Scene& s) { s.rig.item (s.c, 5.0, 1.0, tomPath); } },
        { "item removed", [] (Scene& s) { s.a.removeChild (s.wave, nullptr); } },
        { "item to another track",
          [] (Scene& s)
          {
              s.a.removeChild (s.wave, nullptr);
              s.c.appendChild (s.wave, nullptr);
          } },
        { "note pitch", [] (Scene& s) { s.note.setProperty (IDs::pitch, 40, nullptr); } },
        { "note removed", [] (Scene& s) { s.midi.removeChild (s.note, nullptr); } },
        { "track colour", [] (Scene& s) { s.c.setProperty (IDs::colour, "ff20c040", nullptr); } },
        { "lane height", [] (Scene& s) { s.b.setProperty (IDs::height, 50, nullptr); } },
        { "track removed (stripes shift)", [] (Scene& s) { getTracks (s.rig.session.getProject()).removeChild (s.a, nullptr); } },
        { "tracks reordered", [] (Scene& s) { getTracks (s.rig.session.getProject()).moveChild (0, 2, nullptr); } },
        { "item selected", [] (Scene& s) { s.rig.edit.selectedItemIds.add (s.rig.id (s.wave)); } },
        { "item deselected", [] (Scene& s) { s.rig.edit.selectedItemIds.clear(); } },
        { "selection moved", [] (Scene& s) { s.rig.edit.selectedItemIds = { s.rig.id (s.midi) }; } },
        { "track selected", [] (Scene& s) { s.rig.edit.selTrack = s.c.getProperty (IDs::id).toString(); } },
        { "zoom", [] (Scene& s) { s.rig.edit.pps = 137.0; } },
        { "horizontal scroll", [] (Scene& s) { s.rig.edit.viewStart = 0.83; } },
        { "vertical scroll", [] (Scene& s) { s.rig.edit.scrollY = 37; } },
        { "grid off", [] (Scene& s) { s.rig.edit.showGrid = false; } },
        { "grid division",
          [] (Scene& s)
          {
              s.rig.edit.snapToGrid = true;
              s.rig.edit.gridBeats = 0.25;
          } },
        { "tempo", [] (Scene& s) { s.rig.tempo (0.0, 173.0, 3, 4); } },
        { "loop range", [] (Scene& s) { s.rig.edit.loopB = 6.0; } },
        { "loop on", [] (Scene& s) { s.rig.edit.loopOn = true; } },
        { "theme switch", [] (Scene&) { themedLook = ! themedLook; } },
        { "palette colour",
          [] (Scene&)
          {
              Palette::trackRowOdd = juce::Colour (0xff402030);
              Palette::gridBar = juce::Colour (0xffa0a0a0);
          } },
        { "media replaced", [] (Scene& s) { s.rig.session.getMediaCache().put (tomPath, noise (2, 8.0, 0.2f)); } },
        { "media arrives",
          [] (Scene& s)
          {
              s.rig.item (s.b, 4.5, 2.0, "/cache/media/later.wav");
              s.rig.paint();   // painted as missing, then the decode lands
              s.rig.session.getMediaCache().put ("/cache/media/later.wav", noise (3, 4.0, 0.9f));
          } },
        { "envelope lane shown",
          [] (Scene& s)
          {
              auto envelope = s.rig.session.getEnvelope (s.c, "volume", true);
              envelope.setProperty (IDs::visible, true, nullptr);
          } },
        { "canvas wider", [] (Scene& s) { s.rig.canvas.setSize (900, 400); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        ThemeGuard guard;
        Scene scene;
        scene.rig.paint();
        const auto before = scene.rig.paint();
        ASSERT_EQ (scene.rig.canvas.getRowCache().getNumRows(), 5);   // the fifth one cut by the edge too
        EXPECT_EQ (differingPixels (before, scene.fresh()), 0);

        // The first paint after a change of the view draws directly, the next
        // from pictures; either must show the change.
        testCase.change (scene);
        const auto first = scene.rig.paint();
        const auto [largest, count] = difference (first, scene.fresh (false));
        EXPECT_LE (largest, 2);
        EXPECT_LE (count, 40);
        const auto after = scene.rig.paint();
        EXPECT_EQ (differingPixels (after, scene.fresh()), 0);
        if (std::string (testCase.name) != "nothing")
        {
            EXPECT_NE (differingPixels (before, after), 0) << "the change shows nothing, so the case proves nothing";
        }
    }
}

// Copied rows look like directly painted ones in either image format and
// under either theme: a rounded corner may round a unit apart, nothing more.
// On a scaled display the pictures hold its pixels: at a whole scale they
// match as closely; at a part scale a row may sit up to half a display pixel
// from where a direct paint puts it, which shows only along edges.
TEST (TimelineRowCache, CopiedRowsMatchDirectPaintsInEveryFormatThemeAndScale)
{
    forEachLookFormatAndScale ([] (juce::Image::PixelFormat format, float scale)
    {
        Scene scene;
        scene.rig.edit.selectedItemIds.add (scene.rig.id (scene.wave));

        const auto paint = [&] (TimelineCanvas& canvas)
        {
            juce::Image image (format, juce::roundToInt (800 * scale), juce::roundToInt (400 * scale), true);
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            canvas.paint (g);
            return image;
        };

        paint (scene.rig.canvas);
        const auto cached = paint (scene.rig.canvas);
        EXPECT_EQ (scene.rig.canvas.getRowCache().getNumRows(), 5);

        TimelineCanvas direct (scene.rig.session, scene.rig.edit);
        direct.setSize (800, 400);
        direct.setRowCaching (false);
        const auto directly = paint (direct);
        if (std::abs (scale * 78.0f - std::round (scale * 78.0f)) > 0.01f)
        {
            // Rows start half a display pixel into one here.
            EXPECT_LE (blockDifference (cached, directly, 10), 20);
            return;
        }
        const auto [largest, count] = difference (cached, directly);
        EXPECT_LE (largest, scale == 1.0f ? 2 : 12);
        EXPECT_LE (count, juce::roundToInt (40.0f * scale * scale));
    });
}

// Through the window's renderer the pictures are copied instead of drawn,
// the background goes only where none lands and the ruler is drawn beside
// the rows, with the framework's own pixels: under either look, at every
// scale, in either frame format, with rows cut at both edges
// (on a scaled display neighbours share a pixel row) and a row of missing
// media among them, painted directly.
TEST (TimelineRowCache, ThroughTheWindowsRendererRowsGetTheFrameworksPixels)
{
    forEachLookFormatAndScale ([] (juce::Image::PixelFormat format, float scale)
    {
        Scene scene;
        scene.rig.item (scene.c, 5.0, 1.0, "/cache/media/ausente.wav");
        scene.rig.edit.scrollY = 37;

        const auto paintTwice = [&] (bool throughFrameRenderer)
        {
            TimelineCanvas canvas (scene.rig.session, scene.rig.edit);
            canvas.setSize (800, 400);
            std::vector<juce::Image> images;
            for (int i = 0; i < 2; ++i)
            {
                juce::Image image (format, juce::roundToInt (800 * scale), juce::roundToInt (400 * scale), true);
                FrameRenderer renderer (image);
                auto g = throughFrameRenderer ? std::make_unique<juce::Graphics> (renderer)
                                              : std::make_unique<juce::Graphics> (image);
                g->addTransform (juce::AffineTransform::scale (scale));
                canvas.paint (*g);
                images.push_back (image);
            }
            return images;
        };
        const auto copied = paintTwice (true), drawn = paintTwice (false);
        EXPECT_EQ (differingPixels (copied[0], drawn[0]), 0) << "the paint that draws the pictures";
        EXPECT_EQ (differingPixels (copied[1], drawn[1]), 0) << "the paint from kept pictures";
    });
}

// Only rows in view are kept: scrolling drops those that left, and the
// pixels kept never exceed the canvas's own.
TEST (TimelineRowCache, KeepsOnlyTheRowsInView)
{
    CanvasRig rig;
    rig.session.getMediaCache().put (tomPath, noise (1, 2.0, 0.5f));
    for (int t = 0; t < 40; ++t)
    {
        auto track = rig.track ("T" + juce::String (t));
        track.setProperty (IDs::height, 30, nullptr);
        rig.item (track, 0.5, 1.5, tomPath);
    }

    // Rows of 30 px in the 322 px below the 78-px band: 10 wholly in view,
    // and those its edges cut.
    const int wholly = (400 - 78) / 30;
    rig.paint();
    for (const int scrollY : { 0, 300, 900, 45 })
    {
        rig.edit.scrollY = scrollY;
        rig.paint();
        EXPECT_LE (rig.canvas.getRowCache().getNumRows(), wholly + 2);
        EXPECT_GE (rig.canvas.getRowCache().getNumRows(), wholly);
        EXPECT_LE (rig.canvas.getRowCache().getPixelBytes(), (size_t) 800 * 400 * 4);
    }

    rig.canvas.setRowCaching (false);
    rig.paint();
    EXPECT_EQ (rig.canvas.getRowCache().getNumRows(), 0);
}

// Rows drawn side by side on the paint workers give the pixels of rows drawn
// one after another: labels, mute marks, an empty MIDI item, missing media and
// an envelope lane (the last two painted directly) included, through zoom and
// scroll steps that redraw every row, under either theme.
TEST (TimelineRowCache, RowsDrawnOnTheWorkersMatchRowsDrawnInTurn)
{
    for (const bool themed : { false, true })
    {
        SCOPED_TRACE (themed ? "themed" : "flat");
        ThemeGuard guard;
        themedLook = themed;

        CanvasRig rig;
        rig.canvas.setSize (900, 700);
        rig.session.getMediaCache().put (tomPath, noise (4, 8.0, 0.7f));
        for (int t = 0; t < 14; ++t)
        {
            auto track = rig.track ("T" + juce::String (t));
            track.setProperty (IDs::height, 44 + (t % 3) * 6, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                auto item = rig.item (track, 0.3 + i * 2.1 + t * 0.05, 1.8, tomPath);
                item.setProperty (IDs::name, "Toque " + juce::String (t * 4 + i), nullptr);
                item.setProperty (IDs::fadeIn, 0.2 * (i % 3), nullptr);
                if ((t + i) % 7 == 0)
                    item.setProperty (IDs::itemMute, true, nullptr);
            }
        }
        auto tracks = getTracks (rig.session.getProject());
        rig.item (tracks.getChild (3), 8.8, 1.0).setProperty (IDs::kind, "midi", nullptr);
        rig.item (tracks.getChild (5), 8.8, 1.0, "/cache/media/nowhere.wav");
        rig.session.getEnvelope (tracks.getChild (7), "volume", true).setProperty (IDs::visible, true, nullptr);
        rig.edit.showGrid = true;
        rig.edit.selectedItemIds.add (rig.id (tracks.getChild (2).getChild (1)));

        TimelineCanvas inTurn (rig.session, rig.edit);
        inTurn.setSize (900, 700);
        inTurn.setPaintWorkers (std::make_shared<PaintWorkers> (0));
        rig.canvas.setPaintWorkers (std::make_shared<PaintWorkers> (4));

        const auto paint = [] (TimelineCanvas& canvas)
        {
            juce::Image image (juce::Image::RGB, canvas.getWidth(), canvas.getHeight(), true);
            juce::Graphics g (image);
            canvas.paint (g);
            return image;
        };

        const std::function<void()> steps[] = {
            [] {},
            [&] { rig.edit.pps = 83.0; },
            [&] { rig.edit.viewStart = 0.37; },
            [&] { rig.edit.scrollY = 61; },
            [&] { rig.edit.pps = 211.5; },
        };
        int step = 0;
        for (const auto& change : steps)
        {
            SCOPED_TRACE ("step " + juce::String (step++));
            change();
            const auto side = paint (rig.canvas);
            EXPECT_EQ (differingPixels (side, paint (inTurn)), 0);
            EXPECT_GE (rig.canvas.getRowCache().getNumRows(), 9);
        }
    }
}

// A change redraws the rows that show it and no other: the master (a fader
// drag), the markers and the project's notes show in no row, the tempo in
// every row (its grid), an item in its own track's row.
TEST (TimelineRowCache, RedrawsOnlyTheRowsThatShowAChange)
{
    struct Case
    {
        const char* name;
        std::function<void (Scene&)> change;
        int redrawn;
    };

    const Case cases[] = {
        { "master volume", [] (Scene& s) { getMaster (s.rig.session.getProject()).setProperty (IDs::volume, 0.4, nullptr); }, 0 },
        { "master muted", [] (Scene& s) { getMaster (s.rig.session.getProject()).setProperty (IDs::mute, true, nullptr); }, 0 },
        { "master effect added",
          [] (Scene& s) { getMaster (s.rig.session.getProject()).appendChild (juce::ValueTree (IDs::FXCHAIN), nullptr); }, 0 },
        { "marker added", [] (Scene& s) { s.rig.session.addMarker (1.5, "Ponte"); }, 0 },
        { "project notes", [] (Scene& s) { s.rig.session.getProject().setProperty ("notes", "mix 2", nullptr); }, 0 },
        { "item gain", [] (Scene& s) { s.wave.setProperty (IDs::gain, 0.3, nullptr); }, 1 },
        { "project tempo", [] (Scene& s) { s.rig.session.getProject().setProperty (IDs::bpm, 97.0, nullptr); }, 5 },
        { "tempo change added", [] (Scene& s) { s.rig.tempo (2.0, 150.0, 4, 4); }, 5 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        Scene scene;
        scene.rig.paint();
        const auto& cache = scene.rig.canvas.getRowCache();
        const int drawn = cache.getNumDrawn();
        testCase.change (scene);
        const auto image = scene.rig.paint();
        EXPECT_EQ (cache.getNumDrawn() - drawn, testCase.redrawn);
        EXPECT_EQ (differingPixels (image, scene.fresh()), 0);
    }
}
