#pragma once

#include "model/SessionTestSupport.h"
#include "model/Identifiers.h"
#include "model/ItemOps.h"

// A session with one track "Baixo" holding an empty MIDI item "Riff" at 0 s,
// made outside the undo history so that only the edits under test are in it.
struct PianoRollFixture
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    juce::ValueTree track, item;

    PianoRollFixture()
    {
        track = orvantest::addTrack (session, "Baixo", false);
        item = session.createMidiItem (track, 0.0, 8.0);
        item.setProperty (IDs::name, "Riff", nullptr);
        session.getUndoManager()->clearUndoHistory();
    }

    juce::UndoManager* undo() const { return session.getUndoManager(); }

    juce::ValueTree note (int pitch, double beat, double duration = 1.0, int velocity = 100)
    {
        return addNote (item, pitch, beat, duration, velocity, nullptr);
    }

    juce::Array<juce::ValueTree> notes() const
    {
        juce::Array<juce::ValueTree> all;
        for (const auto& child : item)
            if (child.hasType (IDs::NOTE))
                all.add (child);
        return all;
    }

    juce::String ccs (int controller) const
    {
        juce::StringArray parts;
        for (const auto& cc : item)
            if (cc.hasType (IDs::CC) && (int) cc[IDs::ctrl] == controller)
                parts.add (juce::String ((double) cc[IDs::beat], 2) + "=" + cc[IDs::value].toString());
        return parts.joinIntoString (" ");
    }
};
