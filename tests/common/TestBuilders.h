#pragma once

#include "TestSupport.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

// Builders the tests of several folders share: tracks in a session, processor
// parameters in real units, and the probe of a single undo step.
namespace orvantest
{
// Appends a track with the colour of its position and returns it; through the
// session's undo manager, or outside it when `undoable` is false (so that only
// the operation under test is recorded).
inline juce::ValueTree addTrack (Session& session, const juce::String& name, bool undoable = true)
{
    auto tracks = getTracks (session.getProject());
    auto track = createTrack (name, colourForTrack (tracks.getNumChildren()));
    tracks.appendChild (track, undoable ? session.getUndoManager() : nullptr);
    return track;
}

// Marks a track frozen as freezing does (the flag and a FROZEN child) without
// rendering anything, outside the undo history.
inline void markFrozen (juce::ValueTree track)
{
    track.setProperty (IDs::frozen, true, nullptr);
    track.appendChild (juce::ValueTree (IDs::FROZEN), nullptr);
}

// The ITEM children of a track, in order (never those kept under FROZEN).
inline juce::Array<juce::ValueTree> itemsOf (const juce::ValueTree& track)
{
    juce::Array<juce::ValueTree> items;
    for (const auto& child : track)
        if (child.hasType (IDs::ITEM))
            items.add (child);
    return items;
}

// Sets a parameter to a real (unnormalised) value, as an editor would: by its
// id, or by its index in the processor's list.
inline void setParameterAt (juce::AudioProcessor& processor, int index, float value)
{
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    ASSERT_NE (parameter, nullptr) << "index " << index;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameter (juce::AudioProcessor& processor, const juce::String& id, float value)
{
    const auto& parameters = processor.getParameters();

    for (int i = 0; i < parameters.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
            if (ranged->getParameterID() == id)
                return setParameterAt (processor, i, value);

    FAIL() << "no parameter " << id;
}

// Opens a transaction when made; undoRestores undoes it and compares the
// project's XML with the text it had when the probe was made.
class UndoProbe
{
public:
    explicit UndoProbe (Session& s) : session (s), before (s.getProject().toXmlString())
    {
        session.getUndoManager()->beginNewTransaction ("teste");
    }

    ::testing::AssertionResult undoRestores()
    {
        session.getUndoManager()->undo();
        const auto after = session.getProject().toXmlString();

        if (after == before)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "before:\n" << before << "\nafter undo:\n" << after;
    }

private:
    Session& session;
    juce::String before;
};
// A MIDI item (not yet in a track) and a note in it, in beats of its content.
inline juce::ValueTree midiItem (double start, double length, double offset = 0.0)
{
    juce::ValueTree item (IDs::ITEM);
    item.setProperty (IDs::kind, "midi", nullptr);
    item.setProperty (IDs::start, start, nullptr);
    item.setProperty (IDs::length, length, nullptr);
    item.setProperty (IDs::offset, offset, nullptr);
    return item;
}

inline void addNote (juce::ValueTree item, double beat, double dur, int pitch, juce::var vel = {})
{
    juce::ValueTree note (IDs::NOTE);
    note.setProperty (IDs::beat, beat, nullptr);
    note.setProperty (IDs::dur, dur, nullptr);
    note.setProperty (IDs::pitch, pitch, nullptr);
    if (! vel.isVoid())
        note.setProperty (IDs::vel, vel, nullptr);
    item.appendChild (note, nullptr);
}
} // namespace orvantest
