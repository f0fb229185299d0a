/*
 * Turns pointer presses, drags, releases and double clicks on the timeline into changes to the
 * selection, edit cursor, loop range and items. A press picks a drag mode and captures a snapshot
 * of each item it may change. Item drags then work from those snapshots and the total distance
 * since the press, not from the previous event, and the release applies crossfades and clears the
 * gesture state. Touch gestures get the first look at presses and drags, and the header band is
 * handled apart from the tracks below it.
 */
#include "arrange/TimelineCanvas.h"

#include "engine/EngineLink.h"
#include "engine/MediaCache.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include "ui/Questions.h"

using namespace TimelineGeometry;

// The fade handles are tested before the edges, so with no fade the top 10 pixels of a corner grab
// the fade and the trim zone starts below them. With pps 100, an item at x 200 and a fade-in of
// 0.5 s, the handle sits at x 250 and answers from just above 240 to just below 260. Where both
// handles are in reach, the fade-in wins.
TimelineCanvas::DragMode TimelineCanvas::getItemZone (const juce::ValueTree& item, juce::Rectangle<float> r,
                                                      juce::Point<float> p) const
{
    const double pps = editState.pps;

    if (p.y < r.getY() + 10.0f)
    {
        const float fadeInX = r.getX() + (float) ((double) item.getProperty (IDs::fadeIn, 0.0) * pps);
        const float fadeOutX = r.getRight() - (float) ((double) item.getProperty (IDs::fadeOut, 0.0) * pps);
        if (std::abs (p.x - fadeInX) < 10.0f)
            return DragMode::fadeInHandle;
        if (std::abs (p.x - fadeOutX) < 10.0f)
            return DragMode::fadeOutHandle;
    }

    // An item 18 pixels wide or less has no trim zones, so it can still be grabbed and moved.
    // Above that, the two 6-pixel edges leave a middle part wider than 6 pixels.
    if (r.getWidth() > 18.0f)
    {
        if (p.x < r.getX() + 6.0f)
            return DragMode::trimStart;
        if (p.x > r.getRight() - 6.0f)
            return DragMode::trimEnd;
    }

    return DragMode::moveItems;
}

void TimelineCanvas::mouseMove (const juce::MouseEvent& e)
{
    auto cursor = juce::MouseCursor::NormalCursor;

    if (e.y >= headerHeight)
    {
        const auto item = itemAt (session, view(), editState.scrollY, e.getPosition());
        if (item.isValid())
        {
            const auto track = item.getParent();
            const auto r = itemBounds (item, view(), trackTop (session, track, editState.scrollY),
                                       session.getItemLaneHeight (track));
            // The same zone test as in mouseDown, so the cursor shape announces the drag mode a
            // press here would pick.
            const auto zone = getItemZone (item, r, e.position);
            if (zone == DragMode::trimStart || zone == DragMode::trimEnd)
                cursor = juce::MouseCursor::LeftRightResizeCursor;
            else if (zone == DragMode::fadeInHandle || zone == DragMode::fadeOutHandle)
                cursor = juce::MouseCursor::CrosshairCursor;
        }
    }

    setMouseCursor (cursor);
}

juce::StringArray TimelineCanvas::withGroups (const juce::StringArray& ids) const
{
    return editState.itemGrouping ? session.expandToGroups (ids) : ids;
}

// A plain press on an item that is already selected leaves the selection alone, so several items
// can be dragged by any one of them. If no drag follows, mouseUp narrows the selection to the
// pressed item.
void TimelineCanvas::selectOnPress (const juce::String& id, const juce::ModifierKeys& mods)
{
    auto& selection = editState.selectedItemIds;

    if (mods.isShiftDown() || mods.isCtrlDown())
    {
        if (selection.contains (id))
        {
            selection.removeString (id);
        }
        else
        {
            auto ids = selection;
            ids.add (id);
            selection = withGroups (ids);
        }
    }
    else if (! selection.contains (id))
    {
        selection = withGroups (juce::StringArray (id));
    }
}

void TimelineCanvas::mouseDown (const juce::MouseEvent& e)
{
    if (touchGesture (e, true))
        return;

    dragMoved = false;
    dragNode = {};
    dragPoint = {};
    downPosition = e.getPosition();
    // The unsnapped time under the press. Drag distances are measured from it, and snapping is
    // applied later to the item's edge rather than to the pointer.
    downTime = view().xToTime (e.x);
    dragItems.clear();
    dragMode = DragMode::none;

    const bool right = e.mods.isPopupMenu();
    const bool alt = e.mods.isAltDown();

    if (e.y < headerHeight)
    {
        // Markers, regions and tempo changes get their own gestures in those
        // lanes; a press elsewhere in the band starts a time selection.
        if (headerLanePress (e))
            return;

        dragMode = DragMode::timeRange;
        editState.cursor = snappedTime (e.x, alt);
        seekIfPlaying();
        editState.sendChangeMessage();
        return;
    }

    // Runs before the envelope and item tests, so a press anywhere in a track's row selects that
    // track. A press below the last track keeps the previous one.
    const auto track = trackAt (session, e.y, editState.scrollY);
    if (track.isValid())
        editState.selTrack = track.getProperty (IDs::id).toString();

    if (const auto lane = getEnvelopeLaneAt (e.getPosition()); lane.envelope.isValid())
    {
        envelopeMouseDown (e, lane.envelope, lane.bounds);
        editState.sendChangeMessage();
        return;
    }

    const auto item = itemAt (session, view(), editState.scrollY, e.getPosition());
    if (! item.isValid())
    {
        if (mobileMode && ! right)
        {
            touch.startPan (e.position, view(), editState.scrollY);
            editState.cursor = editState.snapToGrid ? snapTime (downTime, false) : std::max (downTime, 0.0);
            editState.selectedItemIds.clear();
            seekIfPlaying();
            editState.sendChangeMessage();
            return;
        }

        // Shift keeps the selection on a press in empty space. A right press clears it as a plain
        // one does, but leaves the edit cursor where it is.
        if (! e.mods.isShiftDown())
            editState.selectedItemIds.clear();
        if (! right)
        {
            editState.cursor = snappedTime (e.x, alt);
            seekIfPlaying();
        }
        editState.sendChangeMessage();
        return;
    }

    // Selection comes before the early returns below, so a right press or a press on a locked item
    // still changes it.
    selectOnPress (item.getProperty (IDs::id).toString(), e.mods);
    editState.sendChangeMessage();

    if (right)
    {
        showItemMenu (item, Questions::atPointer (e));
        return;
    }

    // Leaves dragMode at none and dragItems empty, so mouseDrag moves no item and mouseUp does not
    // narrow the selection.
    if (editState.itemLocking && (bool) item.getProperty (IDs::locked, false))
        return;

    const auto r = itemBounds (item, view(), trackTop (session, track, editState.scrollY),
                               session.getItemLaneHeight (track));
    dragMode = getItemZone (item, r, e.position);
    // The property changes of the whole drag gather in this one transaction, so a single undo
    // takes back the gesture rather than one mouse step.
    session.getUndoManager()->beginNewTransaction ("Editar item");
    // The pressed item must be first: trims and fades change only the front snapshot, and a move
    // snaps that item's start.
    dragItems.push_back (DragSnapshot::capture (item));

    if (dragMode == DragMode::moveItems)
    {
        const auto tracks = getTracks (session.getProject());
        for (const auto& id : editState.selectedItemIds)
        {
            const auto other = findById (tracks, id);
            // Skips ids that no longer lead to an item, and the pressed item, which is already at
            // the front.
            if (! other.isValid() || other == item || ! other.hasType (IDs::ITEM))
                continue;
            if (editState.itemLocking && (bool) other.getProperty (IDs::locked, false))
                continue;

            // Only items on a live track move: a frozen track keeps copies of
            // its items (same ids) that must stay where they are.
            auto snapshot = DragSnapshot::capture (other);
            if (snapshot.trackIndex >= 0)
                dragItems.push_back (snapshot);
        }
    }
}

void TimelineCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (touchGesture (e, false))
        return;

    // A press that strays 2 pixels or less still counts as a click. Once set, the flag stays set
    // until the next press, so an item can be dragged back to where it began.
    if (e.getPosition().getDistanceFrom (downPosition) > 2)
        dragMoved = true;
    if (! dragMoved)
        return;

    const double p = view().xToTime (e.x);
    const double delta = p - downTime;
    const bool alt = e.mods.isAltDown();

    if (dragHeaderNode (e, p, delta))
        return;

    if (dragMode == DragMode::timeRange)
    {
        // Both ends are snapped and then ordered, so dragging left works too: from 4 s to 2.5 s
        // gives loopA 2.5 and loopB 4. Equal ends make an empty range.
        const double a = snapTime (downTime, alt), b = snapTime (p, alt);
        editState.loopA = std::min (a, b);
        editState.loopB = std::max (a, b);
        editState.sendChangeMessage();
        if (auto* en = engine())
            en->setLoop (editState.loopOn, editState.loopA, editState.loopB);
        repaint();
        return;
    }

    if (dragMode == DragMode::envelopePoint)
    {
        dragEnvelopePoint (e);
        return;
    }

    if (dragItems.empty())
        return;

    dragItemsTo (delta, e);
    repaint();
}

void TimelineCanvas::dragItemsTo (double delta, const juce::MouseEvent& e)
{
    auto* undo = session.getUndoManager();
    const auto& s = dragItems.front();
    // A ValueTree is a handle to a shared node, so setting properties on this copy changes the
    // item in the project.
    auto item = s.item;
    const bool alt = e.mods.isAltDown();

    switch (dragMode)
    {
        case DragMode::moveItems:
            moveItems (delta, e.y, alt);
            break;

        case DragMode::trimStart:
        {
            // Keeps a zero or negative rate out of the trim arithmetic.
            const double rate = std::max ((double) item.getProperty (IDs::rate, 1.0), 1.0e-6);
            const auto t = ItemDrag::trimStart (s, rate, snapTime (s.start + delta, alt));
            item.setProperty (IDs::start, t.start, undo);
            // The shift is measured from the offset the item has now, not from the snapshot,
            // because earlier drag steps have already changed it. If the offset was 1.0 at the
            // press, is 1.2 now and should become 1.5, the content shifts by 0.3.
            shiftItemContent (item, t.offset - (double) item.getProperty (IDs::offset, 0.0), undo);
            item.setProperty (IDs::length, t.length, undo);
            item.setProperty (IDs::fadeIn, t.fadeIn, undo);
            break;
        }

        case DragMode::trimEnd:
        {
            const double end = snapTime (s.start + s.length + delta, alt);
            const double rate = std::max ((double) item.getProperty (IDs::rate, 1.0), 1.0e-6);
            double mediaSeconds = 0.0;
            bool hasMedia = false;
            const auto path = item.getProperty (IDs::file).toString();
            // MIDI items, and items whose path is not absolute or whose source can't be had, keep
            // hasMedia false, which tells longestLength that there is no media length to go by.
            if (item.getProperty (IDs::kind).toString() != "midi" && juce::File::isAbsolutePath (path))
                if (const auto source = session.getMediaCache().get (juce::File (path)))
                {
                    hasMedia = true;
                    mediaSeconds = source->audio.getNumSamples() / source->sampleRate;
                }

            // The end is what snaps, and the length follows from it: start 2, length 3 and a delta
            // of 0.5 ask for an end at 5.5, so a length of 3.5 before the limit is applied.
            const auto t = ItemDrag::trimEnd (s, end - s.start, ItemDrag::longestLength (s, mediaSeconds, rate, hasMedia));
            item.setProperty (IDs::length, t.length, undo);
            item.setProperty (IDs::fadeOut, t.fadeOut, undo);
            break;
        }

        // Fades take the raw delta, without snapping to the grid.
        case DragMode::fadeInHandle:
            item.setProperty (IDs::fadeIn, ItemDrag::fadeInAfter (s, delta), undo);
            break;

        case DragMode::fadeOutHandle:
            item.setProperty (IDs::fadeOut, ItemDrag::fadeOutAfter (s, delta), undo);
            break;

        default:
            break;
    }
}

// One time shift and one track shift serve all dragged items, so their spacing in time and across
// tracks is kept. With a shift of 0.5, items captured at 2 and 5 go to 2.5 and 5.5.
void TimelineCanvas::moveItems (double delta, int pointerY, bool alt)
{
    auto* undo = session.getUndoManager();
    auto tracks = getTracks (session.getProject());
    const double d = ItemDrag::moveShift (dragItems, snapTime (dragItems.front().start + delta, alt));

    const auto pointerTrack = trackAt (session, pointerY, editState.scrollY);
    // An index of -1 says that the pointer is over no track.
    const int c = ItemDrag::trackShift (dragItems, pointerTrack.isValid() ? tracks.indexOf (pointerTrack) : -1,
                                        tracks.getNumChildren(),
                                        [&tracks] (int index) { return isFrozenTrack (tracks.getChild (index)); });

    for (auto& s : dragItems)
    {
        // The pressed item is captured without the track check the others get in mouseDown, so one
        // without a track index is passed over here.
        if (s.trackIndex < 0)
            continue;

        auto item = s.item;
        item.setProperty (IDs::start, s.start + d, undo);

        // Counted from the track at the press, not the current one: index 2 with a shift of -1 is
        // track 1 however often this runs. An index out of range gives an invalid tree, and the
        // item then moves only in time.
        auto target = tracks.getChild (s.trackIndex + c);
        auto parent = item.getParent();
        if (target.isValid() && parent != target)
        {
            // A tree can have only one parent, so the item must leave the old track before it
            // joins the new one. The local handle keeps it alive in between.
            parent.removeChild (item, undo);
            target.appendChild (item, undo);
        }
    }
}

void TimelineCanvas::mouseUp (const juce::MouseEvent& e)
{
    if (touch.isPinching() || touch.isPanning())
    {
        int down = 0;
        // Counts the other fingers still down, leaving out the one being lifted.
        for (const auto& source : juce::Desktop::getInstance().getMouseSources())
            if (source.isTouch() && source.isDragging() && source.getIndex() != e.source.getIndex())
                ++down;

        if (touch.release (down))
        {
            // With fingers left the gesture may go on, so the drag state is dropped only once both
            // pinch and pan have ended.
            if (! touch.isPinching() && ! touch.isPanning())
            {
                dragMode = DragMode::none;
                dragItems.clear();
            }
            return;
        }
    }

    if (dragMode == DragMode::moveItems && ! dragMoved && ! e.mods.isShiftDown() && ! e.mods.isCtrlDown()
        && ! dragItems.empty())
    {
        editState.selectedItemIds = withGroups (juce::StringArray (dragItems.front().item.getProperty (IDs::id).toString()));
        editState.cursor = snappedTime (e.x, e.mods.isAltDown());
        editState.sendChangeMessage();
    }

    // Must run before dragItems is cleared below, as finishItemDrag finds the tracks through it.
    if (dragMoved && editState.autoCrossfade
        && (dragMode == DragMode::moveItems || dragMode == DragMode::trimStart || dragMode == DragMode::trimEnd))
        finishItemDrag();

    dragMode = DragMode::none;
    dragItems.clear();
    dragNode = {};
    dragPoint = {};
    setTooltip ({});
}

void TimelineCanvas::finishItemDrag()
{
    juce::Array<juce::ValueTree> tracks;
    for (const auto& s : dragItems)
    {
        // The parent is read now, after the move, so this is the track the item landed on. Each
        // track is listed once, however many of its items were dragged.
        const auto track = s.item.getParent();
        if (track.hasType (IDs::TRACK))
            tracks.addIfNotAlreadyThere (track);
    }

    for (auto& track : tracks)
        session.applyCrossfades (track);
}

void TimelineCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.y < markerLaneHeight || (e.y >= rulerBottom && e.y < headerHeight))
    {
        headerLaneDoubleClick (e);
        return;
    }

    if (e.y >= markerLaneHeight && e.y < rulerBottom)
    {
        const auto map = TempoMap::fromProject (session.getProject());
        // The small addition keeps a time right on a bar line from falling into the bar before
        // through rounding: 2.9999999999 becomes bar 3, not 2.
        const double bar = std::floor (map.secondsToBars (view().xToTime (e.x)) + 1.0e-9);
        editState.loopA = map.timeAtBar (bar);
        editState.loopB = map.timeAtBar (bar + 1.0);
        editState.sendChangeMessage();
        if (auto* en = engine())
            en->setLoop (editState.loopOn, editState.loopA, editState.loopB);
        return;
    }

    if (e.y >= headerHeight)
    {
        const auto item = itemAt (session, view(), editState.scrollY, e.getPosition());
        if (item.isValid() && item.getProperty (IDs::kind).toString() == "midi" && onEditNotes)
            onEditNotes (item);
    }
}
