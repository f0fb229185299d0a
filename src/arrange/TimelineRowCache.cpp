/*
 * Decides at each paint which stored row pictures can be copied again. A paint calls beginFrame,
 * then followSelection, then find for a row and store where find gave null, and last endFrame; the
 * shown flags set on the way tell endFrame which rows to keep. Between paints the tree callbacks
 * drop rows through changedUnder. Dropped pixels wait in spare, where takePicture can claim them
 * until endFrame empties it.
 */
#include "arrange/TimelineRowCache.h"

#include "model/Identifiers.h"
#include "ui/Palette.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

TimelineRowCache::~TimelineRowCache()
{
    clear();
}

// Floating-point members are compared exactly, so the smallest zoom or scroll step counts as a new
// state.
bool TimelineRowCache::FrameState::operator== (const FrameState& o) const
{
    return width == o.width && scale == o.scale && pps == o.pps && viewStart == o.viewStart && showGrid == o.showGrid
           && snapToGrid == o.snapToGrid && gridBeats == o.gridBeats && loopA == o.loopA && loopB == o.loopB
           && loopOn == o.loopOn && mediaGeneration == o.mediaGeneration && themed == o.themed
           && colours == o.colours;
}

std::vector<juce::uint32> TimelineRowCache::paletteColours()
{
    using namespace Palette;
    // All of them, not only those a row draws today, so a colour a later
    // change starts using is never forgotten here.
    return { windowBackground.getARGB(), panelBackground.getARGB(), controlBackground.getARGB(),
             trackRowEven.getARGB(), trackRowOdd.getARGB(), trackRowSelected.getARGB(), outline.getARGB(),
             text.getARGB(), textDim.getARGB(), accent.getARGB(), playhead.getARGB(), selectionTint.getARGB(),
             danger.getARGB(), warning.getARGB(), gridBar.getARGB(), gridBeat.getARGB(), trackPanel.getARGB(),
             trackPanelSelected.getARGB(), trackNameField.getARGB(), trackNameFieldSelected.getARGB(),
             stripBackground.getARGB(), timelineBackground.getARGB(), timeSelection.getARGB(),
             editCursor.getARGB(), stripPanel.getARGB(), accentGradientEnd.getARGB(), positive.getARGB(),
             (juce::uint32) (themedLook ? 1 : 0) | (juce::uint32) (mobileMode ? 2 : 0) };
}

template <typename Predicate>
void TimelineRowCache::dropRows (Predicate&& shouldDrop)
{
    // The image is moved out of a row that is about to be erased, so its pixels survive in spare;
    // a row without an image has nothing to hand over.
    const auto end = std::remove_if (rows.begin(), rows.end(), [this, &shouldDrop] (Row& row)
    {
        if (! shouldDrop (std::as_const (row)))
            return false;
        if (row.image.isValid())
            spare.push_back (std::move (row.image));
        return true;
    });
    rows.erase (end, rows.end());
}

void TimelineRowCache::beginFrame (const juce::ValueTree& tree, FrameState state)
{
    // ValueTree compares by identity, so another tree with equal content also counts as a new
    // project.
    if (tree != project)
    {
        clear();
        project = tree;
        project.addListener (this);
    }

    for (auto& row : rows)
        row.shown = false;
    hint = 0;

    if (lastFrame.has_value() && *lastFrame == state)
        return;

    // Goes through dropRows and not rows.clear(), so that this paint can draw into the old pixels.
    dropRows ([] (const Row&) { return true; });
    lastFrame = std::move (state);
}

TimelineRowCache::Row* TimelineRowCache::rowOf (const juce::ValueTree& track)
{
    for (size_t n = 0; n < rows.size(); ++n)
    {
        // Searches in a circle from the hint: with 4 rows and hint 2 it visits 2, 3, 0, 1. The
        // modulo also covers a hint left past the end by a drop or by a match on the last row.
        const size_t i = (hint + n) % rows.size();
        if (rows[i].track == track)
        {
            hint = i + 1;
            return &rows[i];
        }
    }
    return nullptr;
}

void TimelineRowCache::followSelection (const juce::StringArray& selected)
{
    if (selected == lastSelection)
        return;

    // Ids in one list and not in the other; a row shows the selection only
    // through the items directly on its track.
    std::set<juce::String> now (selected.begin(), selected.end()), before (lastSelection.begin(), lastSelection.end());
    std::set<juce::String> changed;
    // With {a, b} before and {b, c} now, changed is {a, c}. The same ids in another order give an
    // empty set, so no row is dropped.
    std::set_symmetric_difference (now.begin(), now.end(), before.begin(), before.end(),
                                   std::inserter (changed, changed.end()));
    lastSelection = selected;

    const auto showsAChange = [&changed] (const Row& row)
    {
        for (const auto& child : row.track)
            if (child.hasType (IDs::ITEM) && changed.count (child.getProperty (IDs::id).toString()) > 0)
                return true;
        return false;
    };
    dropRows (showsAChange);
}

const juce::Image* TimelineRowCache::find (const juce::ValueTree& track, const RowKey& key)
{
    auto* row = rowOf (track);
    if (row == nullptr)
        return nullptr;

    // Marked even when the key differs: store then replaces the entry in place. The returned
    // pointer points into rows and holds only until a row is added or dropped.
    row->shown = true;
    return row->key == key ? &row->image : nullptr;
}

void TimelineRowCache::store (const juce::ValueTree& track, const RowKey& key, juce::Image image)
{
    if (image.isValid())
        ++numDrawn;
    if (auto* row = rowOf (track))
    {
        // The replaced picture can serve another row of the same paint.
        if (row->image.isValid())
            spare.push_back (std::move (row->image));
        row->key = key;
        row->image = std::move (image);
        row->shown = true;
        return;
    }
    rows.push_back ({ track, key, std::move (image), true });
}

juce::Image TimelineRowCache::takePicture (int width, int height)
{
    for (auto it = spare.begin(); it != spare.end(); ++it)
    {
        // Only pixels no one else holds: a copy handed out shares them.
        if (it->getWidth() == width && it->getHeight() == height && it->getReferenceCount() == 1)
        {
            // Moved out before the erase, which invalidates the iterator.
            auto image = std::move (*it);
            spare.erase (it);
            return image;
        }
    }
    // The pixels are not cleared, so the caller has to paint the whole area, as with a reused
    // image.
    return juce::Image (juce::Image::RGB, width, height, false);
}

void TimelineRowCache::endFrame()
{
    // Must come before spare is cleared, because dropping moves the pixels there and they would
    // otherwise stay in memory after the paint.
    dropRows ([] (const Row& r) { return ! r.shown; });
    spare.clear();
}

void TimelineRowCache::clear()
{
    // Done before project is reset: assigning a ValueTree that still has listeners would report a
    // redirect back to this cache.
    if (project.isValid())
        project.removeListener (this);
    project = {};
    lastFrame.reset();
    rows.clear();
    spare.clear();
}

size_t TimelineRowCache::getPixelBytes() const noexcept
{
    size_t bytes = 0;
    // Counts four bytes a pixel, so a 1000 x 100 row adds 400000.
    for (const auto& row : rows)
        if (row.image.isValid())
            bytes += (size_t) row.image.getWidth() * (size_t) row.image.getHeight() * 4;
    return bytes;
}

void TimelineRowCache::changedUnder (const juce::ValueTree& tree)
{
    // Find the track the change lies under; anything else may show in every
    // row, but for the master and the markers, which no row shows (markers
    // are drawn over the rows, not into their pictures): a fader drag on the
    // master must not redraw the whole timeline.
    for (auto t = tree; t.isValid(); t = t.getParent())
    {
        // A change in an item climbs to the node whose parent is TRACKS and drops that one row. A
        // change of the TRACKS node itself matches neither test, runs past the root and drops all
        // rows.
        const auto parent = t.getParent();
        if (parent.hasType (IDs::TRACKS) && parent.getParent() == project)
        {
            dropRows ([&t] (const Row& r) { return r.track == t; });
            return;
        }
        if (parent == project && (t.hasType (IDs::MASTER) || t.hasType (IDs::MARKERS)))
            return;
    }
    dropRows ([] (const Row&) { return true; });
}

void TimelineRowCache::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Of the project's own properties, rows show only the tempo (their grid
    // and MIDI notes); the rest (notes, format version) shows in none.
    if (tree == project && property != IDs::bpm && property != IDs::timeSigNum && property != IDs::timeSigDen)
        return;
    changedUnder (tree);
}

void TimelineRowCache::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&)
{
    // Reporting the parent sets the scope: a new item drops its track's row, a new track is
    // reported on TRACKS and drops all.
    changedUnder (parent);
}

void TimelineRowCache::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int)
{
    changedUnder (parent);
}

void TimelineRowCache::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    changedUnder (parent);
}

void TimelineRowCache::valueTreeRedirected (juce::ValueTree&)
{
    dropRows ([] (const Row&) { return true; });
}
