#pragma once

#include "TestBuilders.h"
#include "TestSupport.h"
#include "arrange/TimelineCanvas.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"

namespace timelinetest
{
// A tempo change at time (seconds) under the project's TEMPOMAP.
inline juce::ValueTree addTempo (Session& session, double time, double bpm, int num, int den)
{
    auto map = session.getProject().getOrCreateChildWithName (IDs::TEMPOMAP, nullptr);
    juce::ValueTree change (IDs::TEMPO);
    change.setProperty (IDs::time, time, nullptr);
    change.setProperty (IDs::bpm, bpm, nullptr);
    change.setProperty (IDs::timeSigNum, num, nullptr);
    change.setProperty (IDs::timeSigDen, den, nullptr);
    map.appendChild (change, nullptr);
    return change;
}

// A session without an engine, its EditState and a canvas of 800 x 400 px at
// 100 px per second from time 0, snapping off so pointer times are exact.
struct CanvasRig
{
    Session session { nullptr, nullptr };
    EditState edit;
    TimelineCanvas canvas { session, edit };

    CanvasRig()
    {
        edit.pps = 100.0;
        edit.snapToGrid = false;
        canvas.setSize (800, 400);
    }

    juce::ValueTree track (const juce::String& name) { return orvantest::addTrack (session, name, false); }

    juce::ValueTree item (juce::ValueTree track, double start, double length, const juce::String& file = {})
    {
        auto item = createItem (file, start, length);
        item.setProperty (IDs::name, "Item", nullptr);
        track.appendChild (item, nullptr);
        return item;
    }

    juce::String id (const juce::ValueTree& item) const { return item.getProperty (IDs::id).toString(); }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &canvas, &canvas, now,
                                 at.toFloat(), now, 1, false);
    }

    // Press, drag in steps and release, all with the same modifiers.
    void drag (juce::Point<int> from, juce::Point<int> to,
               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        canvas.mouseDown (event (from, mods));
        canvas.mouseDrag (event ({ (from.x + to.x) / 2, (from.y + to.y) / 2 }, mods));
        canvas.mouseDrag (event (to, mods));
        canvas.mouseUp (event (to, mods.withoutMouseButtons()));
    }

    // The vertical middle of the track's item lane.
    int middleOf (const juce::ValueTree& track)
    {
        return TimelineGeometry::trackTop (session, track, edit.scrollY) + session.getItemLaneHeight (track) / 2;
    }

    juce::ValueTree tempo (double time, double bpm, int num, int den) { return addTempo (session, time, bpm, num, den); }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        juce::Graphics g (image);
        canvas.paint (g);
        return image;
    }
};
} // namespace timelinetest
