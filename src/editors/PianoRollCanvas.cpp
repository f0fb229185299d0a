/*
 * Shows an item's notes with a controller or velocity lane below, and turns mouse and keyboard
 * input into edits of the item's ValueTree. mouseDown chooses a drag mode, opens the undo
 * transaction for modes that edit, and takes a snapshot of the selected notes where one is needed.
 * mouseDrag then works from the press position and that snapshot, and mouseUp clears both mode and
 * snapshot. The view converts between pixels, beats and pitches for hit tests and painting alike,
 * so what is drawn is what can be clicked.
 */
#include "editors/PianoRollCanvas.h"
#include "engine/TempoMap.h"
#include "editors/NoteSet.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"
#include "model/Session.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

#include <cmath>

using namespace PianoRollEdits;

PianoRollCanvas::PianoRollCanvas (Session& s, juce::ValueTree itemTree)
    : session (s), item (std::move (itemTree))
{
    item.addListener (this);
    setWantsKeyboardFocus (true);
    view.scrollToNotesOf (item);
}

PianoRollCanvas::~PianoRollCanvas()
{
    item.removeListener (this);
}

void PianoRollCanvas::setGridBeats (double beats)
{
    // Zero and negative steps are ignored, because paintGrid divides by a step derived from this
    // one and advances by it.
    if (beats > 0.0)
        gridBeats = beats;
    repaint();
}

void PianoRollCanvas::setLaneController (int controller)
{
    // A negative value puts velocities in the lane; other values are matched against the ctrl
    // property of the item's CC children.
    laneController = juce::jlimit (-1, 129, controller);
    repaint();
}

juce::UndoManager* PianoRollCanvas::undoManager() const
{
    return session.getUndoManager();
}

void PianoRollCanvas::beginTransaction (const juce::String& name)
{
    if (auto* undo = undoManager())
        undo->beginNewTransaction (name);
}

juce::Rectangle<float> PianoRollCanvas::noteBounds (const juce::ValueTree& note) const
{
    // A note lacking a property is treated as starting at beat 0, lasting one beat, at pitch 60.
    return view.noteBounds (note.getProperty (IDs::beat, 0.0), note.getProperty (IDs::dur, 1.0),
                            note.getProperty (IDs::pitch, 60));
}

juce::ValueTree PianoRollCanvas::noteAt (juce::Point<float> position) const
{
    // Children are painted in order, so the last one lies on top; searching backwards finds the
    // note the user sees. With no hit the result is an invalid tree, which callers test for.
    for (int i = item.getNumChildren(); --i >= 0;)
    {
        const auto child = item.getChild (i);

        if (child.hasType (IDs::NOTE) && noteBounds (child).contains (position))
            return child;
    }

    return {};
}

//==============================================================================
void PianoRollCanvas::deleteSelected()
{
    // The selection is kept when deleteNotes reports that it did nothing.
    if (PianoRollEdits::deleteNotes (item, selection, undoManager()))
        selection.clear();
    repaint();
}

void PianoRollCanvas::selectAll()
{
    selection.clear();

    // The item also holds controller events, so children are filtered by type.
    for (const auto& child : item)
        if (child.hasType (IDs::NOTE))
            selection.add (child);

    repaint();
}

void PianoRollCanvas::transposeSelected (int semitones)
{
    PianoRollEdits::transposeNotes (item, selection, semitones, undoManager());
}

void PianoRollCanvas::quantizeNotes (float strength, float swing)
{
    // The namespace must be spelled out: inside the class the bare name finds this member, which
    // hides the free function.
    PianoRollEdits::quantizeNotes (item, selection, gridBeats, strength, swing, undoManager());
}

void PianoRollCanvas::humanizeNotes (double timeAmount, int velocityAmount)
{
    PianoRollEdits::humanizeNotes (item, selection, timeAmount, velocityAmount, random, undoManager());
}

void PianoRollCanvas::deleteNote (juce::ValueTree note)
{
    beginTransaction ("Apagar nota");
    item.removeChild (note, undoManager());
    // A removed note must leave the selection too, or later edits and snapshots would still
    // include a note that is no longer in the item.
    selection.removeAllInstancesOf (note);
}

void PianoRollCanvas::drawControllerAt (const juce::MouseEvent& e)
{
    const auto value = PianoRollMaths::controllerValueAtY (e.position.y, getHeight(), laneController);
    drawControllerPoint (item, laneController, view.beatAtX (e.position.x), value, gridBeats, e.mods.isAltDown(),
                         stroke, undoManager());
    setTooltip (controllerName (laneController) + ": " + juce::String (value));
}

void PianoRollCanvas::dragVelocity (const juce::MouseEvent& e)
{
    const auto velocity = PianoRollMaths::velocityAtY (e.position.y, getHeight());
    // The height of the pointer gives the velocity, while its x position goes to setVelocitiesAt
    // together with the selection to settle which notes get it.
    setVelocitiesAt (item, selection, view, e.position.x, velocity, undoManager());
    setTooltip ("Velocity " + juce::String (velocity));
}

//==============================================================================
void PianoRollCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    view.applyWheel (e.mods, e.position.x, wheel.deltaX, wheel.deltaY, getHeight());
    repaint();
}

void PianoRollCanvas::mouseDown (const juce::MouseEvent& e)
{
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (isShowing())
        grabKeyboardFocus();

    // Later drag distances are measured from this point, not from the previous mouse event. The
    // old snapshot goes now because several branches below return without taking a new one.
    mouseDownPos = e.position;
    dragSnapshot.clear();

    const auto x = e.position.x, y = e.position.y;

    // The lane is tested before the keyboard column, so it takes presses across the full width.
    if (y >= (float) (getHeight() - PianoRollView::laneHeight))
    {
        if (laneController < 0)
        {
            beginTransaction ("Velocity");
            dragMode = DragMode::velocity;
            // The press itself already writes a value, so a click without a drag is enough.
            dragVelocity (e);
        }
        else if (e.mods.isRightButtonDown())
        {
            // Erasing happens once, on the press; the drag mode stays none, so moving the mouse
            // afterwards does nothing.
            beginTransaction ("Apagar CC");
            removeControllersNear (item, laneController, view, x, undoManager());
        }
        else
        {
            beginTransaction ("Editar " + controllerName (laneController));
            dragMode = DragMode::drawController;
            // The stroke is shared by all the points drawn in one gesture; emptying it keeps this
            // gesture apart from the last one.
            stroke = {};
            drawControllerAt (e);
        }

        return;
    }

    if (x <= (float) (PianoRollView::keyboardWidth - 1))
        return;

    const auto hit = noteAt (e.position);

    if (e.mods.isRightButtonDown())
    {
        if (hit.isValid())
            deleteNote (hit);
        return;
    }

    if (hit.isValid())
    {
        // Pressing a note that is already selected keeps the whole selection, so a group can be
        // dragged by any of its notes. An unselected note replaces the selection, or joins it with
        // Shift.
        if (! selection.contains (hit))
        {
            if (! e.mods.isShiftDown())
                selection.clear();
            selection.add (hit);
        }

        // Opened once per press, so all the steps of the drag are undone together.
        beginTransaction ("Editar notas");
        // The last 6 pixels of a note resize it and the rest moves it; a note narrower than that
        // can only be resized. mouseMove uses the same margin for its cursor, so the two must
        // change together.
        dragMode = x > noteBounds (hit).getRight() - 6.0f ? DragMode::resize : DragMode::move;
    }
    else if (e.mods.isShiftDown() || e.mods.isCtrlDown())
    {
        // Selecting changes nothing in the tree, so this branch opens no transaction and needs no
        // snapshot.
        dragMode = DragMode::select;
        lassoRect = {};
        return;
    }
    else
    {
        beginTransaction ("Inserir nota");
        const auto beat = PianoRollMaths::insertBeat (view.beatAtX (x), gridBeats, e.mods.isAltDown());
        const auto note = addNote (item, view.pitchAtY (y), beat, newNoteLength, 100, undoManager());
        selection.clearQuick();
        selection.add (note);
        // The new note goes straight into resize mode, so dragging on from the press sets its
        // length.
        dragMode = DragMode::resize;
    }

    // Taken after the selection is final, so that it includes a note inserted just now.
    dragSnapshot = snapshotOf (selection);
    repaint();
}

void PianoRollCanvas::mouseDrag (const juce::MouseEvent& e)
{
    const auto x = e.position.x, y = e.position.y;
    const auto alt = e.mods.isAltDown();

    switch (dragMode)
    {
        case DragMode::drawController:
            drawControllerAt (e);
            break;

        case DragMode::velocity:
            dragVelocity (e);
            break;

        case DragMode::select:
        {
            // The rectangle is built from two opposite corners in either order, so the lasso works
            // in every direction.
            lassoRect = juce::Rectangle<float> (mouseDownPos, e.position);
            // The selection is rebuilt at each step, so notes drop out again when the lasso
            // shrinks.
            selection.clear();

            // A lasso without width or height selects nothing.
            if (lassoRect.getWidth() > 0.0f && lassoRect.getHeight() > 0.0f)
                for (const auto& child : item)
                    if (child.hasType (IDs::NOTE) && noteBounds (child).intersects (lassoRect))
                        selection.add (child);

            repaint();
            break;
        }

        case DragMode::move:
        {
            // Distances count from the press and are applied to the snapshot, so rounding doesn't
            // add up over many events. At 60 pixels per beat, 120 pixels to the right are 2 beats.
            const auto deltaBeats = (x - mouseDownPos.x) / view.pixelsPerBeat;
            // y grows downwards while pitch grows upwards, hence the reversed subtraction: with
            // rows of 12 pixels, 24 pixels up gives +2.
            const auto deltaPitch = juce::roundToInt ((mouseDownPos.y - y) / (float) view.rowHeight);
            moveNotes (dragSnapshot, deltaBeats, deltaPitch, gridBeats, alt, undoManager());
            break;
        }

        case DragMode::resize:
            // The resulting length is remembered and given to the next inserted note.
            if (! dragSnapshot.empty())
                newNoteLength = resizeNotes (dragSnapshot, (x - mouseDownPos.x) / view.pixelsPerBeat, gridBeats, alt,
                                             undoManager());
            break;

        case DragMode::none:
            break;
    }
}

void PianoRollCanvas::mouseUp (const juce::MouseEvent&)
{
    // After a move, or a plain click on a note's body, the first selected note's length becomes
    // the length for new notes. It has to be read before the snapshot is cleared.
    if (dragMode == DragMode::move && ! dragSnapshot.empty())
        newNoteLength = dragSnapshot.front().note.getProperty (IDs::dur, newNoteLength);

    dragMode = DragMode::none;
    dragSnapshot.clear();
    setTooltip ({});
    repaint();
}

void PianoRollCanvas::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto hit = noteAt (e.position);

    if (hit.isValid())
        deleteNote (hit);
}

void PianoRollCanvas::mouseMove (const juce::MouseEvent& e)
{
    const auto hit = noteAt (e.position);
    const auto nearEnd = hit.isValid() && e.position.x > noteBounds (hit).getRight() - 6.0f;
    setMouseCursor (nearEnd ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

bool PianoRollCanvas::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Mouse buttons are taken out so that a held button doesn't spoil the exact comparisons below.
    const auto mods = key.getModifiers().withoutMouseButtons();
    // Codes from 256 up become 0, which matches none of the letters tested.
    const auto letter = code < 256 ? juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) : 0;
    // Equality demands Ctrl alone, so Ctrl+Shift+Z isn't taken as undo and is passed on.
    const auto ctrlOnly = mods == juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        deleteSelected();
    else if (ctrlOnly && letter == 'a')
        selectAll();
    else if (mods.getRawFlags() == 0 && letter == 'q')
        quantizeNotes (1.0f, 0.0f);
    else if (code == juce::KeyPress::upKey)
        transposeSelected (mods.isShiftDown() ? 12 : 1);
    else if (code == juce::KeyPress::downKey)
        transposeSelected (mods.isShiftDown() ? -12 : -1);
    else if (ctrlOnly && letter == 'z')
        undoManager()->undo();
    else if (ctrlOnly && letter == 'y')
        undoManager()->redo();
    else
        return false;

    // True marks the key as used; the false above lets other components handle the keys this one
    // doesn't know.
    return true;
}

//==============================================================================
void PianoRollCanvas::paint (juce::Graphics& g)
{
    const auto noteAreaHeight = getHeight() - PianoRollView::laneHeight;

    g.fillAll (Palette::windowBackground);

    {
        // The clip keeps rows and notes out of the lane and ends with this block, before the lane
        // is painted. On a very low canvas the note area would have a negative height, hence the
        // lower bound of 0.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 0, getWidth(), std::max (0, noteAreaHeight));

        paintRows (g, noteAreaHeight);
        paintGrid (g, noteAreaHeight);
        paintNotes (g, noteAreaHeight);

        if (dragMode == DragMode::select)
        {
            g.setColour (Palette::accent.withAlpha (0.15f));
            g.fillRect (lassoRect);
            g.setColour (Palette::accent);
            g.drawRect (lassoRect, 1.0f);
        }

        // Painted last so that it covers the grid lines and notes that have scrolled in under the
        // keyboard column.
        paintKeyboard (g, noteAreaHeight);
    }

    const auto laneTop = getHeight() - PianoRollView::laneHeight;
    g.setColour (Palette::panelBackground);
    g.fillRect (0, laneTop, getWidth(), PianoRollView::laneHeight);
    g.setColour (Palette::outline);
    g.drawHorizontalLine (laneTop, 0.0f, (float) getWidth());
    g.setColour (Palette::textDim);
    g.setFont (orvanFont (10.0f));
    g.drawFittedText (laneController < 0 ? juce::String ("Velocity") : controllerName (laneController),
                      3, laneTop + 3, 50, 84, juce::Justification::topLeft, 3);

    if (laneController >= 0)
        paintControllerLane (g, { 0, laneTop, getWidth(), PianoRollView::laneHeight });
    else
        paintVelocities (g);
}

void PianoRollCanvas::paintRows (juce::Graphics& g, int noteAreaHeight)
{
    const auto width = (float) getWidth();

    for (int p = 0; p < 128; ++p)
    {
        const auto top = view.rowTop (p);

        // Rows wholly above or below the note area are skipped.
        if (top + view.rowHeight <= 0.0f || top >= (float) noteAreaHeight)
            continue;

        g.setColour (PianoRollMaths::isBlackKey (p) ? Palette::trackRowOdd.darker (0.25f) : Palette::trackRowEven);
        g.fillRect (juce::Rectangle<float> ((float) PianoRollView::keyboardWidth, top, width, (float) view.rowHeight));

        // Multiples of 12 are the Cs; the line along the bottom of such a row separates it from
        // the B below and marks the octave.
        if (p % 12 == 0)
        {
            g.setColour (Palette::gridBar);
            g.drawHorizontalLine ((int) (top + view.rowHeight), (float) PianoRollView::keyboardWidth, width);
        }
    }
}

void PianoRollCanvas::paintGrid (juce::Graphics& g, int noteAreaHeight)
{
    // Built anew at each paint, so the grid uses the tempo and meter the project has now.
    const auto map = TempoMap::fromProject (session.getProject());
    const auto origin = map.itemOriginBeat (item);
    const auto step = PianoRollMaths::drawnGridStep (gridBeats, view.pixelsPerBeat);
    const auto lastBeat = view.beatAtX (getWidth());
    // Grid positions come from repeated addition and may miss a whole number slightly, so a small
    // tolerance is allowed.
    const auto isWhole = [] (double v) { return std::abs (v - std::round (v)) < 1e-6; };

    // Starts at the last multiple of the step at or before the left edge: a view starting at 2.3
    // with a step of 0.5 begins at 2.0.
    for (auto h = std::floor (view.viewStartBeat / step) * step; h <= lastBeat; h += step)
    {
        // h counts from the item's origin, but bars belong to the project. With an origin of 2 in
        // 4/4 throughout, the bar line falls on h = 2, where the project beat is 4.
        const auto absolute = h + origin;
        juce::Colour colour;

        // Before the project's start the map isn't asked for bars; only whole beats of the item
        // stand out there.
        if (absolute < 0.0)
            colour = isWhole (h) ? Palette::gridBar : Palette::gridBeat;
        else if (isWhole (map.secondsToBars (map.timeAtBeat (absolute))))
            colour = Palette::gridBar.brighter (0.3f);
        else
            colour = isWhole (h) ? Palette::gridBar : Palette::gridBeat;

        g.setColour (colour);
        g.drawVerticalLine ((int) view.xOfBeat (h), 0.0f, (float) noteAreaHeight);
    }

    const double itemEnd = (double) item.getProperty (IDs::start, 0.0) + (double) item.getProperty (IDs::length, 0.0);
    // The item's start and length are in seconds, so its end goes through the tempo map before it
    // can be placed among beats.
    const auto endX = view.xOfBeat (map.timeToItemBeat (item, itemEnd));

    if (endX < (float) getWidth())
    {
        // If the end has scrolled off to the left, the shade begins at 0 and covers the whole note
        // area.
        const auto left = std::max (0.0f, endX);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (left, 0.0f, (float) getWidth() - left, (float) noteAreaHeight));
        g.setColour (Palette::accent.withAlpha (0.7f));
        g.drawVerticalLine ((int) endX, 0.0f, (float) noteAreaHeight);
    }
}

void PianoRollCanvas::paintNotes (juce::Graphics& g, int)
{
    // Built once per paint, since searching the selection array for each note would be quadratic:
    // 10,000 notes, all selected, could take up to 100 million comparisons.
    const NoteSet selected (selection);

    for (const auto& note : item)
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        const auto bounds = noteBounds (note);

        if (bounds.getRight() < (float) PianoRollView::keyboardWidth || bounds.getX() > (float) getWidth())
            continue;

        const auto isSelected = selected.contains (note);
        const auto base = isSelected ? juce::Colour (0xffffffff) : Palette::accent;
        const auto velocity = (float) (int) note.getProperty (IDs::vel, 100);
        // The half-pixel inset leaves a gap between adjoining notes, and the lower bounds keep
        // very short notes from getting a negative size.
        const juce::Rectangle<float> body (bounds.getX() + 0.5f, bounds.getY() + 0.5f,
                                           std::max (0.0f, bounds.getWidth() - 1.0f),
                                           std::max (0.0f, bounds.getHeight() - 1.0f));

        // Quieter notes fade towards the background: velocity 127 mixes in none of it, 64 about 22
        // percent and 0 the full 45 percent, so even the quietest stays visible.
        g.setColour (base.interpolatedWith (Palette::windowBackground, (1.0f - velocity / 127.0f) * 0.45f));
        g.fillRoundedRectangle (body, 2.0f);
        g.setColour (isSelected ? juce::Colours::white : Palette::accent.darker (0.6f));
        g.drawRoundedRectangle (body, 2.0f, 1.0f);
    }
}

void PianoRollCanvas::paintKeyboard (juce::Graphics& g, int noteAreaHeight)
{
    g.setFont (orvanFont (10.0f));

    for (int p = 0; p < 128; ++p)
    {
        const auto top = view.rowTop (p);

        if (top + view.rowHeight <= 0.0f || top >= (float) noteAreaHeight)
            continue;

        g.setColour (juce::Colour (PianoRollMaths::isBlackKey (p) ? 0xff15161a : 0xffe8e8e8));
        g.fillRect (juce::Rectangle<float> (0.0f, top, (float) PianoRollView::keyboardWidth, (float) view.rowHeight));
        g.setColour (Palette::outline);
        g.drawHorizontalLine ((int) top, 0.0f, (float) PianoRollView::keyboardWidth);

        if (p % 12 == 0)
        {
            g.setColour (juce::Colour (0xff000000));
            // Pitch 60 is labelled C4, and pitch 0 is C-1.
            g.drawText ("C" + juce::String (p / 12 - 1), juce::Rectangle<float> (0.0f, top, 52.0f, (float) view.rowHeight),
                        juce::Justification::centredRight, false);
        }
    }
}

void PianoRollCanvas::paintVelocities (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    const NoteSet selected (selection);

    for (const auto& note : item)
    {
        if (! note.hasType (IDs::NOTE))
            continue;

        const auto x = view.xOfBeat (note.getProperty (IDs::beat, 0.0));

        // Only the start of the note counts: a note that began left of the view has no bar, even
        // if it is still sounding inside it.
        if (x < (float) PianoRollView::keyboardWidth || x > (float) getWidth())
            continue;

        // Velocity 127 reaches the full laneBand height, and the bar grows upwards from 2 pixels
        // above the bottom edge.
        const auto h = (float) (int) note.getProperty (IDs::vel, 100) * (float) PianoRollView::laneBand / 127.0f;
        g.setColour (selected.contains (note) ? juce::Colours::white : Palette::accent);
        g.fillRect (juce::Rectangle<float> (x, height - 2.0f - h, 3.0f, h));
    }
}

void PianoRollCanvas::paintControllerLane (juce::Graphics& g, juce::Rectangle<int> laneBounds)
{
    const auto lane = laneBounds.toFloat();
    const auto left = lane.getX() + PianoRollView::keyboardWidth;
    const auto bandWidth = std::max (0.0f, lane.getWidth() - PianoRollView::keyboardWidth);
    // The lower end of the filled areas, 4 pixels above the lane's bottom edge when the lane is at
    // least 8 pixels high.
    const auto bottom = lane.getY() + 4.0f + std::max (0.0f, lane.getHeight() - 8.0f);

    if (laneController == 128)
    {
        g.setColour (Palette::gridBar);
        // Marks where the value 0 falls in the lane.
        g.drawHorizontalLine ((int) PianoRollMaths::controllerY (0, 128, lane), left, left + bandWidth);
    }

    std::vector<std::pair<double, int>> events;

    for (const auto& cc : item)
        if (cc.hasType (IDs::CC) && (int) cc.getProperty (IDs::ctrl, -1) == laneController)
            events.emplace_back ((double) cc.getProperty (IDs::beat, 0.0), (int) cc.getProperty (IDs::value, 0));

    // The children need not be in time order, but the steps below join each event to the next.
    // Events on the same beat are ordered by value.
    std::sort (events.begin(), events.end());

    juce::Graphics::ScopedSaveState state (g);
    // Events before the view's start would otherwise be painted over the lane's label on the left.
    g.reduceClipRegion (juce::Rectangle<float> (left, lane.getY(), bandWidth, lane.getHeight()).getSmallestIntegerContainer());

    juce::Path path;
    g.setColour (Palette::accent.withAlpha (0.25f));

    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto x = view.xOfBeat (events[i].first);
        const auto y = PianoRollMaths::controllerY (events[i].second, laneController, lane);
        // A value holds until the next event, and the last one holds to the right edge. The path
        // therefore runs level to the next event and then jumps to its value.
        const auto next = i + 1 < events.size() ? view.xOfBeat (events[i + 1].first) : (float) getWidth();

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);

        path.lineTo (next, y);
        // The last event may lie beyond the right edge, which makes next - x negative; the bound
        // turns that into an empty rectangle.
        g.fillRect (juce::Rectangle<float> (x, y, std::max (0.0f, next - x), bottom - y));
    }

    g.setColour (Palette::accent);
    g.strokePath (path, juce::PathStrokeType (1.5f));

    // A dot marks each event, since two neighbours with equal values would otherwise look like one
    // level line.
    for (const auto& [beat, value] : events)
        g.fillEllipse (view.xOfBeat (beat) - 2.5f, PianoRollMaths::controllerY (value, laneController, lane) - 2.5f, 5.0f, 5.0f);
}
