#include "arrange/ItemPainting.h"
#include "arrange/TimelineCanvas.h"
#include "arrange/TimelineGrid.h"

#include "engine/EngineLink.h"
#include "engine/MediaCache.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Fonts.h"
#include "ui/FrameRenderer.h"
#include "ui/PaintWorkers.h"
#include "ui/Palette.h"
#include "ui/WorkerRenderer.h"
#include "ui/TextFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace TimelineGeometry;

namespace
{
bool isLightTheme()
{
    return ItemPainting::perceivedBrightness (Palette::windowBackground) > 0.5f;
}

juce::Colour trackColour (const juce::ValueTree& track)
{
    return juce::Colour::fromString (track.getProperty (IDs::colour).toString());
}

// floor and ceil for the waveform's column loop, where the library calls
// were a good part of the cost; values stay far inside the int64 range.
juce::int64 floorToInt64 (double v) noexcept
{
    const auto i = (juce::int64) v;
    return (double) i > v ? i - 1 : i;
}

juce::int64 ceilToInt64 (double v) noexcept
{
    const auto i = (juce::int64) v;
    return (double) i < v ? i + 1 : i;
}

// The pixels of a picture covering a length of the canvas on a display of
// that scale: every pixel the length touches.
int pixelsFor (int length, float scale)
{
    return std::max (1, (int) std::ceil ((double) length * scale - 1.0e-3));
}

const TempoMap::Segment& segmentAtViewStart (const TempoMap& map, double viewStart)
{
    return map.segmentAt (viewStart);
}
} // namespace

// The sources of one row's items, each file looked up once: rows are drawn
// side by side, and the cache's lock is one for every paint worker.
class TimelineCanvas::RowSources
{
public:
    explicit RowSources (MediaCache& c) : cache (c) {}

    std::shared_ptr<const MediaSource> get (const juce::String& path)
    {
        for (const auto& [known, source] : seen)
            if (known == path)
                return source;

        // The cache remembers files that failed to decode until they change,
        // so a broken file costs a lookup here, not a decode per paint. A
        // cached source is found by its path text first: parsing the path
        // into a File for every item of every paint showed in the profile.
        std::shared_ptr<const MediaSource> source;
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        {
            source = cache.find (path);
            if (source == nullptr)
                source = cache.get (juce::File (path));
        }

        // A row of many files keeps only its first few.
        if (seen.size() < 8)
            seen.emplace_back (path, source);
        return source;
    }

private:
    MediaCache& cache;
    std::vector<std::pair<juce::String, std::shared_ptr<const MediaSource>>> seen;
};

void TimelineCanvas::paint (juce::Graphics& g)
{
    const int width = getWidth(), height = getHeight();
    {
        // Rows copied from their pictures are left out of the clip, so what
        // follows draws only the rest: partly hidden rows, rows painted
        // directly and the room below the last track.
        juce::Graphics::ScopedSaveState rest (g);
        auto rows = rowsInView();
        paintRowPictures (g, rows);
        for (const auto& row : rows)
            paintRowBackground (g, row.track, row.index, row.top, row.rows);

        if (editState.showGrid)
            paintGrid (g, { 0, headerHeight, width, height - headerHeight });

        paintLoopArea (g);
        paintTrackArea (g, rows);
    }

    paintRecording (g);
    if (rulerCopy.has_value())
        rulerCopy->run (rulerPicture);
    else
        paintRuler (g);
    rulerCopy.reset();
    paintMarkers (g);
    paintCursors (g);
    paintDropIndicator (g);
}

juce::Colour TimelineCanvas::rowColour (const juce::ValueTree& track, int index) const
{
    const bool selected = track.getProperty (IDs::id).toString() == editState.selTrack
                          && editState.selTrack.isNotEmpty();
    return selected ? Palette::trackRowSelected : ((index & 1) != 0 ? Palette::trackRowOdd : Palette::trackRowEven);
}

void TimelineCanvas::paintRowBackground (juce::Graphics& g, const juce::ValueTree& track, int index, int top,
                                         int rows) const
{
    g.setColour (rowColour (track, index));
    g.fillRect (0, top, getWidth(), rows);
}

void TimelineCanvas::paintLoopArea (juce::Graphics& g) const
{
    if (editState.loopA >= editState.loopB)
        return;

    const auto v = view();
    const float x1 = v.timeToX (editState.loopA), x2 = v.timeToX (editState.loopB);
    const juce::Rectangle<float> area (x1, (float) headerHeight, x2 - x1, (float) (getHeight() - headerHeight));
    g.setColour (isLightTheme() ? Palette::timeSelection.darker (0.08f).withAlpha (0.5f)
                                : juce::Colours::white.withAlpha (0.07f));
    g.fillRect (area);
    if (editState.loopOn)
    {
        g.setColour (Palette::selectionTint.withAlpha (0.06f));
        g.fillRect (area);
    }
}

void TimelineCanvas::setRowCaching (bool shouldCache)
{
    rowCaching = shouldCache;
    if (! shouldCache)
        rowCache.clear();
}

TimelineRowCache::FrameState TimelineCanvas::frameState (float scale) const
{
    TimelineRowCache::FrameState s;
    s.width = getWidth();
    s.scale = scale;
    s.pps = editState.pps;
    s.viewStart = editState.viewStart;
    s.showGrid = editState.showGrid;
    s.snapToGrid = editState.snapToGrid;
    s.gridBeats = editState.gridBeats;
    s.loopA = editState.loopA;
    s.loopB = editState.loopB;
    s.loopOn = editState.loopOn;
    s.mediaGeneration = session.getMediaCache().getGeneration();
    s.themed = themedLook;
    s.colours = TimelineRowCache::paletteColours();
    return s;
}

void TimelineCanvas::paintRowPictures (juce::Graphics& g, std::vector<RowInView>& inView)
{
    // On a scaled display the pictures hold the display's own pixels, drawn
    // through the scale, and are copied back unscaled.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! rowCaching || ! (scale > 0.0f && scale <= 8.0f))
    {
        rowCache.clear();
        g.fillAll (Palette::timelineBackground);
        return;
    }

    // The media generation is taken before any row is drawn: a source that
    // arrives while this paint runs drops every picture at the next one.
    rowCache.beginFrame (session.getProject(), frameState (scale));
    rowCache.followSelection (editState.selectedItemIds);

    // First the rows to copy, and of those the ones without a picture yet.
    struct Row
    {
        RowInView& inView;
        TimelineRowCache::RowKey key;
        int job = -1;
        // Where its picture goes in the frame: all of it, and what no later
        // row covers.
        std::optional<FrameRenderer::Copy> whole, own;
        bool copied = false;
    };
    struct Job
    {
        size_t row = 0;
        juce::Image picture;
        bool usable = false;
    };
    std::vector<Row> shown;
    std::vector<Job> jobs;

    const int width = getWidth(), height = getHeight();
    const juce::Rectangle<int> trackArea (0, headerHeight, width, std::max (height - headerHeight, 0));
    const auto clip = g.getClipBounds().getIntersection (trackArea);
    for (auto& visible : inView)
    {
        const auto& track = visible.track;
        const int top = visible.top, rows = visible.rows;
        // A picture is drawn whole wherever its row stands, so rows partly
        // hidden under the ruler or below the canvas have one too.
        const juce::Rectangle<int> area (0, top, width, rows);
        if (! area.intersects (trackArea))
            continue;

        const TimelineRowCache::RowKey key { rows, session.getItemLaneHeight (track), (visible.index & 1) != 0,
                                             editState.selTrack.isNotEmpty()
                                                 && track.getProperty (IDs::id).toString() == editState.selTrack };
        // Found (and so kept) even outside the clip: a repaint of a few rows
        // keeps the pictures of the others.
        const auto* kept = rowCache.find (track, key);
        if (! area.intersects (clip))
            continue;

        Row row { visible, key };
        // Envelope lanes name their parameters from other tracks and from
        // live plug-ins, which no change under this track tells about: such
        // a row is painted directly.
        if (kept == nullptr && key.rowHeight != key.itemLaneHeight)
        {
            rowCache.store (track, key, {});
        }
        else if (kept == nullptr)
        {
            row.job = (int) jobs.size();
            jobs.push_back ({ shown.size(), rowCache.takePicture (pixelsFor (width, scale), pixelsFor (rows, scale)) });
        }
        shown.push_back (std::move (row));
    }

    // Low quality: a copy at a part-pixel position is placed on the nearest
    // pixel, never resampled. On a scaled display the picture holds the
    // display's pixels.
    const auto placement = [scale] (const Row& row)
    {
        return scale == 1.0f ? juce::AffineTransform::translation (0.0f, (float) row.inView.top)
                             : juce::AffineTransform::scale (1.0f / scale).translated (0.0f, (float) row.inView.top);
    };
    const auto pictureOf = [this, &jobs] (const Row& row) -> const juce::Image*
    {
        if (row.job >= 0)
            return &jobs[(size_t) row.job].picture;
        const auto* kept = rowCache.find (row.inView.track, row.key);
        return kept != nullptr && kept->isValid() ? kept : nullptr;
    };

    // Through the window's renderer every copy is planned first, so paint
    // workers copy the pictures they drew while these are still in their
    // caches, and the background is filled only where no picture goes.
    bool planned = true;
    {
        juce::Graphics::ScopedSaveState copying (g);
        g.reduceClipRegion (trackArea);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        for (auto& row : shown)
            if (const auto* picture = pictureOf (row); picture != nullptr && planned)
            {
                row.whole = FrameRenderer::Copy::plan (g, *picture, placement (row));
                planned = row.whole.has_value();
            }
    }
    // Copies of rows one under the other share no pixel, so they may run
    // side by side and in any order.
    for (size_t r = 0; planned && r < shown.size(); ++r)
        if (shown[r].whole.has_value())
            shown[r].own = r + 1 < shown.size() && shown[r + 1].whole.has_value()
                               ? shown[r].whole->without (*shown[r + 1].whole)
                               : shown[r].whole;
    // Unscaled, a copied picture covers whole pixels, so the background is
    // filled only around the copies, after them.
    if (! planned && scale != 1.0f)
        g.fillAll (Palette::timelineBackground);

    // When rows are drawn the ruler is too, beside them, first as the
    // longest job: into a picture that its opaque ground covers whole, which
    // the paint then copies where it paints the ruler.
    rulerCopy.reset();
    const auto rulerPixels = juce::Point<float> ((float) width, (float) headerHeight) * scale;
    if (planned && ! jobs.empty() && g.clipRegionIntersects ({ 0, 0, width, headerHeight })
        && (themedLook ? Palette::panelBackground : Palette::windowBackground).isOpaque()
        && rulerPixels.x == std::round (rulerPixels.x) && rulerPixels.y == std::round (rulerPixels.y))
    {
        const int w = (int) rulerPixels.x, h = (int) rulerPixels.y;
        if (rulerPicture.getWidth() != w || rulerPicture.getHeight() != h)
            rulerPicture = juce::Image (juce::Image::RGB, w, h, false);
        rulerCopy = FrameRenderer::Copy::plan (g, rulerPicture, juce::AffineTransform::scale (1.0f / scale));
        if (rulerCopy.has_value() && ! rulerCopy->isWholePixel())
            rulerCopy.reset();
    }
    const int firstRow = rulerCopy.has_value() ? 1 : 0;

    // A zoom or scroll step changes every row: they are drawn side by side.
    if (jobs.size() > 1 && paintWorkers == nullptr)
        paintWorkers = PaintWorkers::shared();
    const auto drawJob = [this, &jobs, &shown, scale, firstRow] (int j)
    {
        if (j < firstRow)
        {
            WorkerRenderer renderer (rulerPicture);
            juce::Graphics ruler (renderer);
            if (scale != 1.0f)
                ruler.addTransform (juce::AffineTransform::scale (scale));
            paintRuler (ruler);
            return;
        }
        auto& job = jobs[(size_t) (j - firstRow)];
        auto& row = shown[job.row];
        job.usable = drawRowPicture (job.picture, row.inView.track, row.inView.index, row.inView.rows, scale);
        if (job.usable && row.own.has_value())
        {
            row.own->run (job.picture);
            row.copied = true;
        }
    };
    const int numJobs = (int) jobs.size() + firstRow;
    if (paintWorkers != nullptr)
        paintWorkers->run (numJobs, drawJob);
    else
        for (int j = 0; j < numJobs; ++j)
            drawJob (j);

    // The picture a row shows from this paint on, or null when it is painted
    // directly.
    const auto shownPicture = [&jobs, &pictureOf] (const Row& row) -> const juce::Image*
    {
        return row.job >= 0 && ! jobs[(size_t) row.job].usable ? nullptr : pictureOf (row);
    };
    // A row that turned out to need painting directly leaves to the row
    // above it the pixels they share.
    for (size_t r = 1; r < shown.size(); ++r)
        if (const auto* above = shownPicture (shown[r - 1]);
            above != nullptr && shown[r].whole.has_value() && shownPicture (shown[r]) == nullptr)
            shown[r - 1].whole->within (*shown[r].whole).run (*above);

    juce::RectangleList<int> copied;
    {
        juce::Graphics::ScopedSaveState copying (g);
        g.reduceClipRegion (trackArea);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        for (auto& row : shown)
        {
            const auto* picture = shownPicture (row);
            if (picture == nullptr)
                continue;
            if (! row.copied)
            {
                if (row.own.has_value())
                    row.own->run (*picture);
                else
                    g.drawImageTransformed (*picture, placement (row));
            }
            row.copied = true;
            copied.addWithoutMerging (juce::Rectangle<int> (0, row.inView.top, width, row.inView.rows).getIntersection (trackArea));
            row.inView.drawn = true;
        }
    }

    if (planned)
    {
        juce::Graphics::ScopedSaveState background (g);
        for (const auto& row : shown)
            if (row.copied && row.whole.has_value())
                row.whole->excludeFrom (g);
        g.fillAll (Palette::timelineBackground);
    }

    for (auto& job : jobs)
    {
        const auto& row = shown[job.row];
        rowCache.store (row.inView.track, row.key, job.usable ? std::move (job.picture) : juce::Image());
    }
    rowCache.endFrame();

    copied.consolidate();
    for (const auto& r : copied)
        g.excludeClipRegion (r);
    if (! planned && scale == 1.0f)
        g.fillAll (Palette::timelineBackground);
}

bool TimelineCanvas::drawRowPicture (juce::Image& picture, const juce::ValueTree& track, int index, int rows,
                                     float scale) const
{
    // The same calls as a direct paint, but always for a row at the top of
    // the track area: where the row stands then changes nothing in its
    // picture. (Curves placed elsewhere round a hair differently: a corner
    // pixel may differ by a unit from a direct paint of the row.) This runs
    // on a paint worker: it reads the project and the EditState and writes
    // only into the picture.
    const int at = headerHeight;
    WorkerRenderer renderer (picture);
    juce::Graphics g (renderer);
    if (scale != 1.0f)
        g.addTransform (juce::AffineTransform::scale (scale));
    g.setOrigin (0, -at);
    // Unscaled, an opaque row colour covers the whole picture by itself.
    if (scale != 1.0f || ! rowColour (track, index).isOpaque())
        g.fillAll (Palette::timelineBackground);
    paintRowBackground (g, track, index, at, rows);
    if (editState.showGrid)
        paintGrid (g, { 0, headerHeight, getWidth(), getHeight() - headerHeight });
    paintLoopArea (g);

    // Missing media is asked for again at every paint (the file may be
    // mended on disk), so such a row is painted directly.
    return ! paintTrackRow (g, track, at, rows);
}

std::vector<TimelineCanvas::RowInView> TimelineCanvas::rowsInView() const
{
    std::vector<RowInView> shown;
    const int height = getHeight();
    int top = headerHeight - editState.scrollY, i = 0;
    for (const auto& track : getTracks (session.getProject()))
    {
        if (top >= height)
            break;
        const int rows = session.getLaneHeight (track);
        if (rows > 0 && top + rows > headerHeight - 1)
            shown.push_back ({ track, i, top, rows });
        top += std::max (rows, 0);
        ++i;
    }
    return shown;
}

void TimelineCanvas::paintTrackArea (juce::Graphics& g, const std::vector<RowInView>& rows)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (0, headerHeight, getWidth(), std::max (getHeight() - headerHeight, 0));
    for (const auto& row : rows)
        if (! row.drawn)
            paintTrackRow (g, row.track, row.top, row.rows);
}

bool TimelineCanvas::paintTrackRow (juce::Graphics& g, const juce::ValueTree& track, int top, int rows) const
{
    bool missingMedia = false;
    const int width = getWidth(), height = getHeight();
    const auto v = view();

    if (top + rows > headerHeight - 1 && top < height)
    {
        const int lane = session.getItemLaneHeight (track);
        const auto colour = trackColour (track);
        RowSources sources (session.getMediaCache());

        for (const auto& child : track)
        {
            if (! child.hasType (IDs::ITEM))
                continue;

            const auto r = itemBounds (child, v, top, lane);
            if (r.getRight() < 0.0f || r.getX() > (float) width)
                continue;

            // The software renderer sizes each path's edge table to the clip, so
            // an item clipped to its own box (plus the outline's overhang) fills
            // a few rows instead of the whole canvas height; nothing is drawn
            // outside that box anyway.
            const auto box = r.getSmallestIntegerContainer().expanded (2);
            if (! g.clipRegionIntersects (box))
                continue;

            const bool selected = editState.selectedItemIds.contains (child.getProperty (IDs::id).toString());
            if (ItemPainting::isTiny (r))
            {
                // Only rectangles, all inside the box: no clip to narrow.
                missingMedia |= paintItem (g, child, r, colour, selected, sources);
                continue;
            }

            juce::Graphics::ScopedSaveState itemState (g);
            g.reduceClipRegion (box);
            missingMedia |= paintItem (g, child, r, colour, selected, sources);
        }
        paintEnvelopes (g, track, top, colour);
    }

    g.setColour (themedLook ? Palette::windowBackground.withAlpha (0.7f) : Palette::outline.withAlpha (0.6f));
    g.fillRect (0, top + rows - 1, width, 1);
    return missingMedia;
}

bool TimelineCanvas::paintItem (juce::Graphics& g, const juce::ValueTree& item, juce::Rectangle<float> r,
                                juce::Colour c, bool selected, RowSources& sources) const
{
    bool missingMedia = false;
    const float k = themedLook ? 6.0f : 3.0f;
    const bool showLabel = r.getHeight() > 40.0f && r.getWidth() > 30.0f;
    const bool tiny = ItemPainting::isTiny (r);
    const auto fillBody = [&g, r, tiny] (float corner)
    {
        if (tiny)
            ItemPainting::fillNotchedBox (g, r);
        else
            g.fillRoundedRectangle (r, corner);
    };

    // Body.
    if (themedLook)
    {
        g.setGradientFill (juce::ColourGradient (c.withAlpha (selected ? 0.42f : 0.27f), 0.0f, r.getY(),
                                                 c.withAlpha (selected ? 0.26f : 0.12f), 0.0f, r.getBottom(), false));
        fillBody (k);
        if (showLabel)
        {
            juce::Path strip;
            strip.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), 16.0f, k, k, true, true, false, false);
            g.setColour (c.withAlpha (selected ? 0.85f : 0.55f));
            g.fillPath (strip);
        }
    }
    else
    {
        g.setColour (c.withAlpha (selected ? 0.55f : 0.35f));
        fillBody (3.0f);
    }

    // Content.
    if (item.getProperty (IDs::kind).toString() == "midi")
    {
        paintMidiNotes (g, item, r, c);
    }
    else
    {
        const auto source = sources.get (item.getProperty (IDs::file).toString());

        if (source != nullptr && ! source->peaks.empty() && ! source->peaks.front().empty())
        {
            paintWaveform (g, item, r, c, *source);
        }
        else
        {
            missingMedia = true;
            g.setColour (Palette::danger);
            g.setFont (orvanFont (12.0f));
            WorkerRenderer::drawText (g, utf8 ("mídia ausente"), r, juce::Justification::centred, true);
        }
    }

    // Fades.
    const double pps = editState.pps;
    const float fi = (float) ((double) item.getProperty (IDs::fadeIn, 0.0) * pps);
    const float fo = (float) ((double) item.getProperty (IDs::fadeOut, 0.0) * pps);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    const auto fillFade = [&g, r, tiny] (float x0, float wf, int shape, bool fadeIn)
    {
        if (tiny && wf <= 32.0f)
            ItemPainting::fillFadeColumns (g, x0, wf, shape, fadeIn, r.getY(), r.getHeight());
        else
            g.fillPath (ItemPainting::fadeShapePath (x0, wf, shape, fadeIn, r.getY(), r.getHeight()));
    };
    if (fi > 0.5f)
        fillFade (r.getX(), fi, item.getProperty (IDs::fadeInShape, 0), true);
    if (fo > 0.5f)
        fillFade (r.getRight() - fo, fo, item.getProperty (IDs::fadeOutShape, 0), false);

    // Group bar.
    if (const int group = item.getProperty (IDs::group, 0); group > 0)
    {
        g.setColour (colourForTrack (group + 3));
        g.fillRect (r.getX(), r.getBottom() - 3.0f, r.getWidth(), 3.0f);
    }

    // Lock badge.
    if ((bool) item.getProperty (IDs::locked, false))
    {
        const float u = r.getRight() - 14.0f, t = r.getY() + 3.0f;
        g.setColour (Palette::text.withAlpha (0.85f));
        g.drawRoundedRectangle (u + 2.0f, t, 6.0f, 6.0f, 2.5f, 1.2f);
        g.fillRoundedRectangle (u, t + 4.0f, 10.0f, 7.0f, 1.5f);
    }

    // Fade handles, always.
    g.setColour (Palette::text.withAlpha (0.7f));
    g.fillRect (r.getX() + fi - 2.0f, r.getY(), 4.0f, 4.0f);
    g.fillRect (r.getRight() - fo - 2.0f, r.getY(), 4.0f, 4.0f);

    if (showLabel)
    {
        g.setFont (orvanFont (12.0f, themedLook ? juce::Font::bold : juce::Font::plain));
        juce::Colour colour = Palette::text;
        if (themedLook)
        {
            const auto blended = c.interpolatedWith (Palette::timelineBackground, selected ? 0.15f : 0.45f);
            colour = ItemPainting::perceivedBrightness (blended) > 0.65f ? juce::Colour (0xff1e1e1e)
                                                                          : juce::Colours::white;
        }
        g.setColour (colour);
        WorkerRenderer::drawText (g, ItemPainting::itemLabel (item),
                    juce::Rectangle<float> (r.getX() + 6.0f, r.getY() + 1.0f, std::max (r.getWidth() - 12.0f, 0.0f),
                                            themedLook ? 15.0f : 14.0f),
                    juce::Justification::centredLeft, true);
    }

    if ((bool) item.getProperty (IDs::itemMute, false))
    {
        g.setColour (Palette::windowBackground.withAlpha (0.6f));
        fillBody (k);
        g.setColour (Palette::danger);
        g.setFont (orvanFont (11.0f, juce::Font::bold));
        WorkerRenderer::drawText (g, "MUDO",
                    juce::Rectangle<float> (r.getX() + 5.0f, r.getY() + 2.0f, std::max (r.getWidth() - 10.0f, 0.0f),
                                            std::max (r.getHeight() - 4.0f, 0.0f)),
                    juce::Justification::topRight, true);
    }

    // Outline.
    const float thickness = selected ? 1.5f : 1.0f;
    const auto fillOutline = [&g, tiny, thickness] (juce::Rectangle<float> edge, float corner)
    {
        if (tiny)
            ItemPainting::fillNotchedOutline (g, edge, thickness);
        else
            g.fillPath (ItemPainting::roundedOutline (edge, corner, thickness));
    };
    if (themedLook)
    {
        g.setColour (selected ? juce::Colours::white.withAlpha (0.9f) : c.withAlpha (0.55f));
        fillOutline ({ r.getX() + 0.5f, r.getY() + 0.5f, std::max (r.getWidth() - 1.0f, 0.0f),
                       std::max (r.getHeight() - 1.0f, 0.0f) },
                     k);
    }
    else
    {
        g.setColour (selected ? Palette::text : c.withAlpha (0.9f));
        fillOutline (r, 3.0f);
    }
    return missingMedia;
}

void TimelineCanvas::paintWaveform (juce::Graphics& g, const juce::ValueTree& item, juce::Rectangle<float> r,
                                    juce::Colour c, const MediaSource& source) const
{
    const double o = item.getProperty (IDs::offset, 0.0);
    const double s = item.getProperty (IDs::start, 0.0);
    const double q = item.getProperty (IDs::rate, 1.0);
    const float a = (float) (double) item.getProperty (IDs::gain, 1.0);
    const double pps = editState.pps, viewStart = editState.viewStart;
    // Zoomed out, a column spans thousands of samples: a coarser peak level
    // gives its extremes from a few pairs instead of a few dozen.
    int samplesPerPeak = MediaSource::samplesPerPeak;
    const auto& levels = source.peaksForScale (source.sampleRate * q / pps, samplesPerPeak);
    const int n = (int) levels.size();
    const double peaksPerSecond = source.sampleRate / samplesPerPeak;

    const float hd = r.getHeight() > 40.0f ? (themedLook ? 17.0f : 14.0f) : 0.0f;
    const float b = std::max (std::max (r.getHeight() - hd, 0.0f) - 4.0f, 0.0f) / (float) n;

    if (themedLook)
        g.setColour (c.brighter (0.75f).withAlpha (0.92f));
    else
        g.setColour ((isLightTheme() ? c.darker (0.55f) : c.brighter (0.6f)).withAlpha (0.9f));

    // Only the columns the clip lets through, each one integer rectangle (or a
    // run of equal neighbours): the renderer fills those without building an
    // edge table, and at one pixel wide the rounding of the ends is not seen.
    const auto clip = g.getClipBounds();
    const int from = std::max ((int) r.getX(), std::max (clip.getX(), 0));
    const int to = std::min ((int) (r.getX() + r.getWidth()), std::min (clip.getRight(), getWidth()));

    // The peak index at a pixel's left edge is a straight line in x.
    const double peaksPerPixel = q * peaksPerSecond / pps;
    const double peakAtZero = ((viewStart - s) * q + o) * peaksPerSecond;

    // Columns outside, channels inside, so each column's peak range is
    // worked out once; each channel keeps its own run of equal columns.
    struct Run
    {
        const std::vector<std::pair<float, float>>* peaks = nullptr;
        float centre = 0.0f;
        int x = 0, top = 0, bottom = 0;
    };
    std::array<Run, 2> runs;   // a source holds one or two channels
    const int drawn = std::min (n, (int) runs.size());
    for (int j = 0; j < drawn; ++j)
        runs[(size_t) j] = { &levels[(size_t) j], r.getY() + hd + 2.0f + ((float) j + 0.5f) * b, from, 0, 0 };

    const auto flush = [&g] (Run& run, int endX)
    {
        if (run.bottom > run.top && endX > run.x)
            g.fillRect (run.x, run.top, endX - run.x, run.bottom - run.top);
        run.bottom = run.top;
    };

    for (int px = from; px < to; ++px)
    {
        const auto first = floorToInt64 (px * peaksPerPixel + peakAtZero);
        const auto last = ceilToInt64 ((px + 1) * peaksPerPixel + peakAtZero);
        const auto begin = std::max<juce::int64> (first, 0);

        for (int j = 0; j < drawn; ++j)
        {
            auto& run = runs[(size_t) j];
            const auto& peaks = *run.peaks;
            const auto end = std::min (std::max (first + 1, last), (juce::int64) peaks.size());

            if (begin >= end)
            {
                flush (run, px);
                continue;
            }

            float lo = 1.0f, hi = -1.0f;
            for (auto i = begin; i < end; ++i)
            {
                lo = std::min (lo, peaks[(size_t) i].first);
                hi = std::max (hi, peaks[(size_t) i].second);
            }

            lo = std::clamp (lo * a, -1.0f, 1.0f);
            hi = std::clamp (hi * a, -1.0f, 1.0f);
            const float y1 = run.centre - hi * b * 0.5f;
            const float y2 = std::max (run.centre - lo * b * 0.5f, y1 + 1.0f);
            const int top = juce::roundToInt (y1);
            const int bottom = std::max (juce::roundToInt (y2), top + 1);
            if (top != run.top || bottom != run.bottom)
            {
                flush (run, px);
                run.x = px;
                run.top = top;
                run.bottom = bottom;
            }
        }
    }

    for (int j = 0; j < drawn; ++j)
        flush (runs[(size_t) j], to);
}

void TimelineCanvas::paintMidiNotes (juce::Graphics& g, const juce::ValueTree& item, juce::Rectangle<float> r,
                                     juce::Colour c) const
{
    int lowest = 128, highest = -1;
    for (const auto& child : item)
        if (child.hasType (IDs::NOTE))
        {
            const int pitch = child.getProperty (IDs::pitch, 60);
            lowest = std::min (lowest, pitch);
            highest = std::max (highest, pitch);
        }

    if (highest < 0)
    {
        g.setColour (Palette::textDim);
        g.setFont (orvanFont (11.0f));
        WorkerRenderer::drawText (g, "(vazio - duplo clique para editar)", r, juce::Justification::centred, true);
        return;
    }

    const float hd = r.getHeight() > 40.0f ? 14.0f : 0.0f;
    const float m = std::max (std::max (r.getHeight() - hd, 0.0f) - 4.0f, 0.0f);
    const float rh = std::max (m / (float) (highest - lowest + 5), 1.0f);
    const float bottom = r.getY() + hd + 2.0f + m;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (r.toNearestInt());
    g.setColour (isLightTheme() ? c.darker (0.55f) : c.brighter (0.6f));

    const auto map = tempoMapOf (item);
    const auto v = view();
    for (const auto& child : item)
    {
        if (! child.hasType (IDs::NOTE))
            continue;

        const double beat = child.getProperty (IDs::beat, 0.0);
        const double dur = child.getProperty (IDs::dur, 0.0);
        const float x1 = v.timeToX (map.itemBeatToTime (item, beat));
        const float x2 = v.timeToX (map.itemBeatToTime (item, beat + dur));
        const int pitch = child.getProperty (IDs::pitch, 60);
        g.fillRect (x1, bottom - (float) (pitch - lowest + 3) * rh, std::max (x2 - x1 - 1.0f, 1.5f),
                    std::max (rh - 0.5f, 1.5f));
    }
}

void TimelineCanvas::paintGrid (juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto map = TempoMap::fromProject (session.getProject());
    const auto& segment = segmentAtViewStart (map, editState.viewStart);
    const double base = editState.snapToGrid ? editState.gridBeats : 1.0;
    const double step = TimelineGrid::adaptiveStep (base, segment, editState.pps);
    const auto v = view();

    TimelineGrid::forEachGridLine (map, editState.viewStart, editState.viewStart + area.getWidth() / editState.pps,
                                   step, [&] (double t, bool isBar, juce::int64)
    {
        g.setColour (isBar ? Palette::gridBar : Palette::gridBeat);
        g.fillRect (juce::roundToInt (v.timeToX (t)), area.getY(), 1, area.getHeight());
    });
}

void TimelineCanvas::paintRuler (juce::Graphics& g)
{
    const int width = getWidth();
    const auto v = view();

    g.setColour (themedLook ? Palette::panelBackground : Palette::windowBackground);
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (themedLook ? Palette::panelBackground.brighter (0.04f) : Palette::controlBackground);
    g.fillRect (0, 0, width, markerLaneHeight);
    g.setColour (themedLook ? Palette::panelBackground.darker (0.25f) : Palette::windowBackground.darker (0.08f));
    g.fillRect (0, rulerBottom, width, headerHeight - rulerBottom);
    if (themedLook)
    {
        g.setColour (juce::Colours::white.withAlpha (0.04f));
        g.fillRect (0, markerLaneHeight, width, 1);
    }

    const auto map = TempoMap::fromProject (session.getProject());
    const auto& segment = segmentAtViewStart (map, editState.viewStart);
    const double beatWidth = segment.secondsPerBeat() * editState.pps;
    const int labelStep = TimelineGrid::spacingFactor (segment.beatsPerBar() * beatWidth, 80.0);
    const int tickStep = TimelineGrid::spacingFactor (beatWidth, 12.0);
    const double from = editState.viewStart, to = editState.viewStart + width / editState.pps;

    g.setColour (Palette::textDim.withAlpha (0.55f));
    TimelineGrid::forEachGridLine (map, from, to, tickStep, [&] (double t, bool, juce::int64)
    {
        g.fillRect (juce::roundToInt (v.timeToX (t)), 58, 1, 4);
    });

    const auto labelColour = themedLook ? Palette::text.withAlpha (0.85f)
                                        : juce::Colour (isLightTheme() ? 0xff3a5878 : 0xff9fb6cc);
    const auto barFont = orvanFont (12.0f, themedLook ? juce::Font::bold : juce::Font::plain);
    const auto timeFont = orvanFont (11.0f);
    TimelineGrid::forEachGridLine (map, from, to, 0.0, [&] (double t, bool, juce::int64 bar)
    {
        if (bar < 0 || bar % labelStep != 0)
            return;

        const int x = juce::roundToInt (v.timeToX (t));
        g.setColour (Palette::textDim.withAlpha (themedLook ? 0.45f : 0.8f));
        g.fillRect (x, 26, 1, 36);
        g.setColour (labelColour);
        g.setFont (barFont);
        WorkerRenderer::drawText (g, TimelineGrid::barLabel (bar, themedLook), { (float) x + 4.0f, 28.0f, 60.0f, 12.0f },
                                  juce::Justification::centredLeft, true);
        g.setColour (themedLook ? Palette::textDim : labelColour.withAlpha (0.75f));
        g.setFont (timeFont);
        WorkerRenderer::drawText (g, formatMinutesSeconds (t), { (float) x + 3.0f, 41.0f, 70.0f, 11.0f },
                                  juce::Justification::centredLeft, true);
    });

    if (editState.loopA < editState.loopB)
    {
        const float x1 = v.timeToX (editState.loopA), x2 = v.timeToX (editState.loopB);
        juce::Path bar;
        bar.addRectangle (x1, 57.0f, x2 - x1, 4.0f);
        bar.addTriangle (x1, 53.0f, x1 + 7.0f, 61.0f, x1, 61.0f);
        bar.addTriangle (x2, 53.0f, x2 - 7.0f, 61.0f, x2, 61.0f);
        if (themedLook && editState.loopOn)
            g.setGradientFill (juce::ColourGradient (Palette::accent, x1, 0.0f, Palette::accentGradientEnd, x2, 0.0f,
                                                     false));
        else
            g.setColour (editState.loopOn ? Palette::selectionTint.withAlpha (0.9f) : juce::Colour (0xff848484));
        g.fillPath (bar);
    }

    paintTempoLane (g);
    g.setColour (Palette::outline);
    g.fillRect (0, headerHeight - 1, width, 1);
}

void TimelineCanvas::paintRecording (juce::Graphics& g)
{
    auto* e = engine();
    if (e == nullptr || ! e->isRecording())
        return;

    const auto v = view();
    const float x1 = v.timeToX (editState.recordStart), x2 = v.timeToX (e->getPositionSeconds());
    int top = headerHeight - editState.scrollY;
    for (const auto& track : getTracks (session.getProject()))
    {
        const int lane = session.getItemLaneHeight (track);
        if ((bool) track.getProperty (IDs::armed, false) && lane > 0)
        {
            const juce::Rectangle<float> box (x1, (float) top + 1.0f, std::max (x2 - x1, 1.0f), (float) lane - 3.0f);
            g.setColour (Palette::danger.withAlpha (0.35f));
            g.fillRoundedRectangle (box, 3.0f);
            g.setColour (Palette::danger);
            g.drawRoundedRectangle (box, 3.0f, 1.0f);
        }
        top += session.getLaneHeight (track);
    }
}

void TimelineCanvas::paintCursors (juce::Graphics& g)
{
    const int height = getHeight();
    const auto v = view();
    const float x = v.timeToX (editState.cursor);
    const int xi = juce::roundToInt (x);

    if (themedLook)
    {
        g.setColour (Palette::editCursor.withAlpha (0.75f));
        g.fillRect (xi, markerLaneHeight, 1, height - markerLaneHeight);
        g.setColour (Palette::editCursor);
        g.fillRoundedRectangle (x - 5.0f, 23.0f, 10.0f, 7.0f, 2.0f);
        juce::Path head;
        head.addTriangle (x - 5.0f, 29.0f, x + 5.0f, 29.0f, x, 34.0f);
        g.fillPath (head);
    }
    else
    {
        g.setColour (Palette::editCursor);
        g.fillRect (xi, markerLaneHeight, 1, height - markerLaneHeight);
        juce::Path head;
        head.addTriangle (x - 6.0f, 22.0f, x + 6.0f, 22.0f, x, 29.0f);
        g.fillPath (head);
    }

    auto* e = engine();
    if (e == nullptr || ! e->isPlaying())
        return;

    const float p = v.timeToX (e->getPositionSeconds());
    if (themedLook)
    {
        g.setColour (Palette::playhead.withAlpha (0.12f));
        g.fillRect (p - 4.0f, 0.0f, 9.0f, (float) height);
        g.setColour (Palette::playhead.withAlpha (0.25f));
        g.fillRect (p - 1.5f, 0.0f, 4.0f, (float) height);
    }
    g.setColour (Palette::playhead);
    g.fillRect (p - 0.5f, 0.0f, 2.0f, (float) height);
    lastPlayheadX = p;
}
