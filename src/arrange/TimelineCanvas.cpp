/*
 * Connects the canvas to the shared view state and the engine. Wheel and touch input take a copy
 * of the zoom and scroll, compute a new view from it and write it back through setView, whose
 * change message tells the listeners. A 30 Hz timer polls the engine, repaints while it plays and
 * moves the view along with the playhead. Nothing here paints.
 */
#include "arrange/TimelineCanvas.h"

#include "engine/EngineLink.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Palette.h"

#include <algorithm>

using namespace TimelineGeometry;

TimelineCanvas::TimelineCanvas (Session& s, EditState& e)
    : session (s), editState (e)
{
    // Opaque means JUCE draws nothing behind the canvas, so paint has to fill all of its bounds.
    setOpaque (true);
    setWantsKeyboardFocus (false);
    startTimerHz (30);
}

TimelineCanvas::~TimelineCanvas()
{
    stopTimer();
}

int TimelineCanvas::getContentHeight() const
{
    return contentHeight (session);
}

View TimelineCanvas::view() const
{
    return { editState.pps, editState.viewStart };
}

// All three values are stored before the message goes out, so a listener never sees a new zoom
// with an old scroll.
void TimelineCanvas::setView (View v, int scrollY)
{
    editState.pps = v.pps;
    editState.viewStart = v.viewStart;
    editState.scrollY = scrollY;
    editState.sendChangeMessage();
}

EngineLink* TimelineCanvas::engine() const
{
    return session.getEngine();
}

int TimelineCanvas::scrollLimit() const
{
    return TimelineGeometry::scrollLimit (getContentHeight(), getHeight());
}

double TimelineCanvas::snapTime (double t, bool alt) const
{
    if (editState.snapToGrid && ! alt)
        t = TempoMap::fromProject (session.getProject()).snap (t, editState.gridBeats);

    // Applied with and without snapping, since a pointer left of time 0 gives a negative time.
    return std::max (t, 0.0);
}

double TimelineCanvas::snappedTime (int x, bool alt) const
{
    return snapTime (view().xToTime (x), alt);
}

// Reads the cursor from the EditState, so the caller has to store the new cursor first. A stopped
// engine is left where it is.
void TimelineCanvas::seekIfPlaying()
{
    if (auto* e = engine(); e != nullptr && e->isPlaying())
        e->setPosition (editState.cursor);
}

//==============================================================================
void TimelineCanvas::timerCallback()
{
    auto* e = engine();

    if (e != nullptr && e->isPlaying())
    {
        const double p = e->getPositionSeconds();
        const double x = (p - editState.viewStart) * editState.pps;

        // The view jumps when the playhead comes within 20 px of the right edge or lies left of
        // the view. At 100 px per second and p = 12 s it then starts at 11.8 s, which puts the
        // playhead at x = 20.
        if (editState.followPlayback && (x > getWidth() - 20 || x < 0.0))
        {
            editState.viewStart = std::max (p - 20.0 / editState.pps, 0.0);
            editState.sendChangeMessage();
        }

        repaint();
    }
    else if (lastPlayheadX >= 0.0f)
    {
        // One repaint after playback ends; the -1 then keeps the following ticks idle.
        lastPlayheadX = -1.0f;
        repaint();
    }
}

void TimelineCanvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const bool ctrl = e.mods.isCtrlDown(), shift = e.mods.isShiftDown();
    // The rows' total height walks every track and its items: only a wheel
    // that scrolls the rows waits for it.
    const int content = wheelScrollsRows (wheel.deltaX, wheel.deltaY, ctrl, shift) ? getContentHeight() : 0;
    const auto result = applyWheel (view(), editState.scrollY, (float) e.x, wheel.deltaX, wheel.deltaY, ctrl, shift,
                                    content, getHeight());
    setView (result.view, result.scrollY);
}

bool TimelineCanvas::handleTouches (bool isTouch, const std::vector<juce::Point<float>>& touches,
                                    juce::Point<float> pointer, bool restart)
{
    auto v = view();
    int scrollY = editState.scrollY;
    // Read before handle, which can change it, so that the branch below sees the moment a pinch
    // begins.
    const bool wasPinching = touch.isPinching();

    if (! touch.handle (isTouch, touches, pointer, restart, v, scrollY, scrollLimit()))
        return false;

    if (touch.isPinching() && (! wasPinching || restart))
    {
        // A second finger ends any item gesture; the view waits for movement.
        dragMode = DragMode::none;
        dragItems.clear();
        return true;
    }

    setView (v, scrollY);
    return true;
}

bool TimelineCanvas::touchGesture (const juce::MouseEvent& e, bool restart)
{
    if (! e.source.isTouch())
        return false;

    // An event carries one finger only, so the others are collected from the desktop's sources and
    // converted from screen to canvas coordinates.
    std::vector<juce::Point<float>> touches;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isTouch() && source.isDragging())
            touches.push_back (getLocalPoint (nullptr, source.getScreenPosition()));

    return handleTouches (true, touches, e.position, restart);
}
