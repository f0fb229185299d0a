/*
 * Adds sends between tracks and answers routing, track and tempo questions from the project tree.
 * No answer is kept: each query reads the current tree, so it follows a change of tab.
 */
#include "model/Session.h"

#include "engine/TempoMap.h"
#include "model/ProjectTree.h"
#include "model/Routing.h"

juce::ValueTree Session::addSend (juce::ValueTree source, juce::ValueTree destination)
{
    if (source == destination || wouldCreateCycle (source, destination))
        return {};

    // A first send may also create the SENDS child, through the same undo manager. No transaction
    // is begun here, so both changes join the one already open.
    auto sends = source.getOrCreateChildWithName (IDs::SENDS, undoManager.get());

    // Built whole before it enters the tree: only the insertion is an undo step.
    juce::ValueTree send (IDs::SEND);
    send.setProperty (IDs::id, newId(), nullptr);
    send.setProperty (IDs::target, destination.getProperty (IDs::id).toString(), nullptr);
    send.setProperty (IDs::volume, 1.0, nullptr);
    send.setProperty (IDs::pan, 0.0, nullptr);
    send.setProperty (IDs::mute, false, nullptr);
    send.setProperty (IDs::pre, false, nullptr);

    sends.appendChild (send, undoManager.get());
    return send;
}

bool Session::wouldCreateCycle (const juce::ValueTree& source, const juce::ValueTree& destination) const
{
    return routeWouldCreateCycle (getTracks (project), source, destination);
}

juce::ValueTree Session::findTrackById (const juce::String& id) const
{
    return findTrackIn (getTracks (project), id);
}

TempoMap Session::getTempoMap() const
{
    return TempoMap::fromProject (project);
}
