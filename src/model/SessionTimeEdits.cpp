/*
 * Inserts, removes and shifts time in the project tree, and adds or removes markers, regions and
 * tempo changes. The three time edits read the tempo map before they touch anything, move items
 * through MovedMidiItems and restore the notes as their last step. Where the edit also shifts the
 * tempo map, that shift has to come before the restore, which reads the map again. Changes to
 * nodes already in the project go through the session's undo manager.
 */
#include "model/Session.h"

#include "model/ItemOps.h"
#include "model/ProjectTree.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Times closer together than this count as one: removeTime drops a region left shorter than it,
// and addTempoChange rewrites an existing change instead of adding a second.
constexpr double sameTime = 1.0e-6;
constexpr double atOrAfter = 1.0e-9;

double number (const juce::ValueTree& node, const juce::Identifier& property, double fallback = 0.0)
{
    return (double) node.getProperty (property, fallback);
}

// The result is a list of its own, so callers may split or add items under the parent while
// looping over it. Its entries still refer to the nodes in the tree, so setting a property on one
// edits the project.
juce::Array<juce::ValueTree> childrenOfType (const juce::ValueTree& parent, const juce::Identifier& type)
{
    juce::Array<juce::ValueTree> result;

    for (const auto& child : parent)
        if (child.hasType (type))
            result.add (child);

    return result;
}

// The nodes holding a track's items: the track itself and, while it is
// frozen, the FROZEN node whose items come back on unfreezing. Both follow
// every time edit, so that unfreezing puts the items where the rest went.
juce::Array<juce::ValueTree> itemHolders (const juce::ValueTree& track)
{
    juce::Array<juce::ValueTree> holders { track };

    if (const auto frozen = track.getChildWithName (IDs::FROZEN); frozen.isValid())
        holders.add (frozen);

    return holders;
}

// The MIDI items a time edit moves, with their content's times from before
// it, so that once the tempo map has followed the edit their notes can be
// put back at the same times relative to the move.
class MovedMidiItems
{
public:
    void moveItem (juce::ValueTree item, double newStart, const TempoMap& before, juce::UndoManager* undo)
    {
        // Both the delta and the content's times have to be taken while the item still has its old
        // start. A move from 4 to 6 records 2.0.
        const auto delta = newStart - number (item, IDs::start);
        MidiContentTimes times (item, before);

        if (! times.isEmpty())
            moved.push_back ({ std::move (times), delta });

        item.setProperty (IDs::start, newStart, undo);
    }

    // Call this once the tempo map has its final form. The delta is kept per item because a move
    // can be cut short at zero: an item at 1 shifted by -3 lands on 0 and records -1.
    void restore (const TempoMap& after, juce::UndoManager* undo) const
    {
        for (const auto& m : moved)
            m.times.restore (after, m.delta, undo);
    }

private:
    struct Moved
    {
        MidiContentTimes times;
        double delta = 0.0;
    };

    std::vector<Moved> moved;
};

void shiftEnvelopes (const juce::ValueTree& track, double at, double amount, double removeFrom, double removeTo,
                     juce::UndoManager* undo)
{
    // A track without ENVELOPES yields an invalid node, which has no children, so nothing happens.
    for (const auto& envelope : childrenOfType (track.getChildWithName (IDs::ENVELOPES), IDs::ENVELOPE))
        shiftTimes (envelope, IDs::time, at, amount, removeFrom, removeTo, undo);
}
} // namespace

//==============================================================================
void shiftTimes (juce::ValueTree node, const juce::Identifier& timeProperty, double at, double amount,
                 double removeFrom, double removeTo, juce::UndoManager* undo)
{
    // Equal bounds switch removal off; insertTime passes 0.0 for both.
    const auto removing = removeFrom < removeTo;

    // Backwards, because removing a child moves the later ones down an index and a forward loop
    // would skip one.
    for (int i = node.getNumChildren(); --i >= 0;)
    {
        auto child = node.getChild (i);
        const auto t = number (child, timeProperty);

        // Removing 4 to 6 (at 6, amount -2) deletes points at 4 and 5, moves the one at 6 to 4 and
        // leaves the one at 3.
        if (removing && t >= removeFrom && t < removeTo)
            node.removeChild (i, undo);
        else if (t >= at - atOrAfter)
            child.setProperty (timeProperty, std::max (0.0, t + amount), undo);
    }
}

//==============================================================================
void Session::insertTime (double at, double length)
{
    // Written as a negation so that NaN is turned away along with zero and negative lengths.
    if (! (length > 0.0))
        return;

    auto* undo = undoManager.get();
    const auto before = getTempoMap();
    MovedMidiItems midi;

    for (const auto& track : childrenOfType (getTracks (project), IDs::TRACK))
    {
        for (const auto& holder : itemHolders (track))
        {
            // Splitting comes first so that only the part after the insertion point moves. The
            // loop below lists the items afresh, which brings in the pieces the splits added.
            for (auto item : childrenOfType (holder, IDs::ITEM))
                splitItem (item, at, undo);

            for (auto item : childrenOfType (holder, IDs::ITEM))
                if (const auto start = number (item, IDs::start); start >= at - atOrAfter)
                    midi.moveItem (item, start + length, before, undo);
        }

        shiftEnvelopes (track, at, length, 0.0, 0.0, undo);
    }

    for (auto node : getMarkers (project))
    {
        if (node.hasType (IDs::MARKER))
        {
            if (const auto t = number (node, IDs::time); t >= at)
                node.setProperty (IDs::time, t + length, undo);
        }
        else if (node.hasType (IDs::REGION))
        {
            // The edges are tested apart, so a region around the insertion point grows: inserting
            // 3 at 5 turns 2 to 8 into 2 to 11. A region starting at 5 moves whole, and one ending
            // at 5 keeps its end.
            if (const auto start = number (node, IDs::start); start >= at)
                node.setProperty (IDs::start, start + length, undo);

            if (const auto end = number (node, IDs::end); end > at)
                node.setProperty (IDs::end, end + length, undo);
        }
    }

    if (auto tempoMap = project.getChildWithName (IDs::TEMPOMAP); tempoMap.isValid())
        shiftTimes (tempoMap, IDs::time, at, length, 0.0, 0.0, undo);

    // Reads the tempo map a second time, now with its changes shifted; the notes are placed
    // against this one, not against the map taken at the top.
    midi.restore (getTempoMap(), undo);
}

void Session::removeTime (double from, double to)
{
    if (! (from < to))
        return;

    auto* undo = undoManager.get();
    const auto span = to - from;
    const auto before = getTempoMap();
    MovedMidiItems midi;

    for (const auto& track : childrenOfType (getTracks (project), IDs::TRACK))
    {
        for (const auto& holder : itemHolders (track))
        {
            // Clearing has to precede the move, since the items from after the range land inside
            // it and would be cleared as well.
            clearTrackRange (holder, from, to, {});

            for (auto item : childrenOfType (holder, IDs::ITEM))
                if (const auto start = number (item, IDs::start); start >= to - atOrAfter)
                    midi.moveItem (item, std::max (0.0, start - span), before, undo);
        }

        // Points inside the range are deleted, and those from its end onward close the gap.
        shiftEnvelopes (track, to, -span, from, to, undo);
    }

    auto markers = getMarkers (project);

    // Maps an old edge to its place after the cut: removing 4 to 6 takes 7 to 5, 5 to 4, and
    // leaves 3. An edge at 6 lands on 4, so region edges keep their order.
    const auto mapEdge = [from, to, span] (double edge)
    {
        if (edge >= to)
            return edge - span;

        return edge > from ? from : edge;
    };

    for (int i = markers.getNumChildren(); --i >= 0;)
    {
        auto node = markers.getChild (i);

        if (node.hasType (IDs::MARKER))
        {
            const auto t = number (node, IDs::time);

            // The range is half open: a marker at its start is removed, while one at its end
            // survives and lands on the start.
            if (t >= from && t < to)
                markers.removeChild (i, undo);
            else if (t >= to)
                node.setProperty (IDs::time, t - span, undo);
        }
        else if (node.hasType (IDs::REGION))
        {
            const auto start = mapEdge (number (node, IDs::start));
            const auto end = mapEdge (number (node, IDs::end));

            // A region wholly inside the range has both edges mapped to the same point and goes;
            // with 4 to 6 removed, 3 to 7 survives as 3 to 5.
            if (end - start < sameTime)
            {
                markers.removeChild (i, undo);
            }
            else
            {
                node.setProperty (IDs::start, start, undo);
                node.setProperty (IDs::end, end, undo);
            }
        }
    }

    if (auto tempoMap = project.getChildWithName (IDs::TEMPOMAP); tempoMap.isValid())
        shiftTimes (tempoMap, IDs::time, to, -span, from, to, undo);

    midi.restore (getTempoMap(), undo);
}

// With a valid track just that track's items shift; an invalid one stands for the whole project,
// including markers and regions. Envelope points are left alone in both cases. A negative amount
// moves things earlier, stopping at zero.
void Session::rippleShift (juce::ValueTree track, double from, double amount)
{
    auto* undo = undoManager.get();
    const auto map = getTempoMap();
    MovedMidiItems midi;

    const auto shiftTrack = [&] (const juce::ValueTree& t)
    {
        for (const auto& holder : itemHolders (t))
            for (auto item : childrenOfType (holder, IDs::ITEM))
                if (const auto start = number (item, IDs::start); start >= from - atOrAfter)
                    midi.moveItem (item, std::max (0.0, start + amount), map, undo);
    };

    if (track.isValid())
    {
        shiftTrack (track);
    }
    else
    {
        for (const auto& t : childrenOfType (getTracks (project), IDs::TRACK))
            shiftTrack (t);

        for (auto node : getMarkers (project))
        {
            const auto& position = node.hasType (IDs::REGION) ? IDs::start : IDs::time;

            if (! node.hasType (IDs::MARKER) && ! node.hasType (IDs::REGION))
                continue;

            // A region is judged by its start alone and then moves with both edges. From 5 by 2, a
            // region 6 to 8 becomes 8 to 10, while 3 to 8 stays as it is.
            if (const auto p = number (node, position); p >= from - atOrAfter)
            {
                node.setProperty (position, std::max (0.0, p + amount), undo);

                if (node.hasType (IDs::REGION))
                    node.setProperty (IDs::end, std::max (0.0, number (node, IDs::end) + amount), undo);
            }
        }
    }

    // The tempo stays where it is, so a MIDI item moved across a tempo change
    // gets its beats rewritten to keep its notes where they sounded.
    midi.restore (map, undo);
}

//==============================================================================
juce::ValueTree Session::addMarker (double time, const juce::String& name)
{
    auto markers = markersContainer();
    // Markers and regions share a container, so the default name counts nodes of the one type:
    // with two markers and three regions, the next unnamed marker is "3".
    auto marker = createMarker (
        time, name.isNotEmpty() ? name : juce::String (childrenOfType (markers, IDs::MARKER).size() + 1));
    markers.appendChild (marker, undoManager.get());
    return marker;
}

juce::ValueTree Session::addRegion (double start, double end, const juce::String& name)
{
    auto markers = markersContainer();
    auto region = createRegion (
        start, end,
        name.isNotEmpty() ? name
                          : juce::String::fromUTF8 ("Região ") + juce::String (childrenOfType (markers, IDs::REGION).size() + 1));
    markers.appendChild (region, undoManager.get());
    return region;
}

juce::ValueTree Session::markersContainer()
{
    auto markers = getMarkers (project);

    if (! markers.isValid())
    {
        markers = juce::ValueTree (IDs::MARKERS);
        // Added through the undo manager too, so undoing can take the new container away again.
        project.appendChild (markers, undoManager.get());
    }

    return markers;
}

juce::ValueTree Session::addTempoChange (double time, double bpm, int numerator, int denominator)
{
    auto* undo = undoManager.get();
    // NaN is caught first because it fails both comparisons in jlimit and would pass through.
    // Otherwise 0 becomes 1 and 2000 becomes 960.
    bpm = std::isnan (bpm) ? 120.0 : juce::jlimit (1.0, 960.0, bpm);

    // The tempo at the start lives on the project node itself, so there is no TEMPO node to return
    // and callers get an invalid tree.
    if (time <= sameTime)
    {
        project.setProperty (IDs::bpm, bpm, undo);
        project.setProperty (IDs::timeSigNum, numerator, undo);
        project.setProperty (IDs::timeSigDen, denominator, undo);
        return {};
    }

    auto tempoMap = project.getChildWithName (IDs::TEMPOMAP);

    if (! tempoMap.isValid())
    {
        tempoMap = juce::ValueTree (IDs::TEMPOMAP);
        project.appendChild (tempoMap, undo);
    }

    for (auto tempo : tempoMap)
    {
        if (std::abs (number (tempo, IDs::time) - time) < sameTime)
        {
            tempo.setProperty (IDs::bpm, bpm, undo);
            tempo.setProperty (IDs::timeSigNum, numerator, undo);
            tempo.setProperty (IDs::timeSigDen, denominator, undo);
            return tempo;
        }
    }

    // Keeps the changes in time order: with changes at 4 and 10, a new one at 7 goes in at index
    // 1.
    int index = 0;

    while (index < tempoMap.getNumChildren() && number (tempoMap.getChild (index), IDs::time) < time)
        ++index;

    juce::ValueTree tempo (IDs::TEMPO);
    // No undo manager here, as the node is not in the project yet; adding it below is the one step
    // to undo.
    tempo.setProperty (IDs::id, newId(), nullptr);
    tempo.setProperty (IDs::time, time, nullptr);
    tempo.setProperty (IDs::bpm, bpm, nullptr);
    tempo.setProperty (IDs::timeSigNum, numerator, nullptr);
    tempo.setProperty (IDs::timeSigDen, denominator, nullptr);
    tempoMap.addChild (tempo, index, undo);
    return tempo;
}

void Session::removeTempoChange (juce::ValueTree tempo)
{
    // A node already taken out has no parent, so removing it again does nothing.
    if (auto parent = tempo.getParent(); parent.isValid())
        parent.removeChild (tempo, undoManager.get());
}
