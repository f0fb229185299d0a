/*
 * Inserts automation points and looks up envelopes directly in the project tree, with no cache
 * beside it.
 */
#include "model/Envelopes.h"

#include "model/Identifiers.h"

#include <algorithm>

juce::ValueTree addEnvelopePoint (juce::ValueTree envelope, double time, float value, juce::UndoManager* undo)
{
    juce::ValueTree point (IDs::POINT);
    // Set without undo because the point is not in the tree yet; adding it below is the single
    // undoable change.
    point.setProperty (IDs::time, std::max (time, 0.0), nullptr);
    point.setProperty (IDs::value, (double) value, nullptr);

    // Counted against the requested time, not the clamped one, so a point
    // asked for before 0 lands ahead of the points at 0.
    int index = 0;

    // Stops at the first later point, so it relies on the ascending order. Time 1 among points at
    // 0, 1 and 2 gives index 2.
    while (index < envelope.getNumChildren()
           && (double) envelope.getChild (index).getProperty (IDs::time) <= time)
        ++index;

    envelope.addChild (point, index, undo);
    return point;
}

juce::ValueTree findEnvelope (const juce::ValueTree& track, const juce::String& param)
{
    // A track without an ENVELOPES node gives an invalid tree here, which simply has no children
    // to visit.
    for (const auto& envelope : track.getChildWithName (IDs::ENVELOPES))
        if (envelope.getProperty (IDs::param).toString() == param)
            return envelope;

    return {};
}

juce::Array<juce::ValueTree> findVisibleEnvelopes (const juce::ValueTree& track)
{
    juce::Array<juce::ValueTree> visible;

    for (const auto& envelope : track.getChildWithName (IDs::ENVELOPES))
        if ((bool) envelope.getProperty (IDs::visible, true))
            visible.add (envelope);

    return visible;
}
