#include "model/Session.h"

#include "model/Envelopes.h"
#include "model/ProjectTree.h"

juce::ValueTree Session::getEnvelope (juce::ValueTree track, const juce::String& param, bool create)
{
    if (auto existing = findEnvelope (track, param); existing.isValid() || ! create)
        return existing;

    auto envelopes = track.getOrCreateChildWithName (IDs::ENVELOPES, undoManager.get());

    // The lane starts at the value its target has now; built whole before it
    // enters the tree, so only the insertion is an undo step.
    juce::ValueTree envelope (IDs::ENVELOPE);
    envelope.setProperty (IDs::id, newId(), nullptr);
    envelope.setProperty (IDs::param, param, nullptr);
    envelope.setProperty (IDs::visible, true, nullptr);
    envelope.setProperty (IDs::active, true, nullptr);
    addEnvelopePoint (envelope, 0.0, getParamCurrentValue (track, param), nullptr);

    envelopes.appendChild (envelope, undoManager.get());
    return envelope;
}

juce::Array<juce::ValueTree> Session::getVisibleEnvelopes (const juce::ValueTree& track) const
{
    return findVisibleEnvelopes (track);
}
