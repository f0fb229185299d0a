/*
 * Gives item operation tests a session over a fake engine and shortcuts for filling its project.
 * Audio items are built by hand and appended straight to the tree, while MIDI items and tempo
 * changes go through the session. Tests then call an operation with undo() and read the result
 * back through items() and num().
 */
#pragma once

#include "SessionTestSupport.h"
#include "engine/TempoMap.h"
#include "model/ItemOps.h"

namespace itemtest
{
// A session on an empty project with helpers that build content without undo,
// so that only the operation under test is recorded.
struct ItemFixture
{
    // Must stay declared before the session, which is given its address: members are built in this
    // order and destroyed in reverse.
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };

    juce::ValueTree project() { return session.getProject(); }
    juce::UndoManager* undo() { return session.getUndoManager(); }
    // Built from the project on each call, so ask again after tempoChange().
    TempoMap tempo() { return TempoMap::fromProject (project()); }

    juce::ValueTree track (const juce::String& name = "A") { return orvantest::addTrack (session, name, false); }

    static juce::ValueTree audioItem (juce::ValueTree holder, double start, double length, double offset = 0.0,
                                      const juce::String& file = "/nada/a.wav")
    {
        auto item = createItem (file, start, length);
        // The null undo manager here and in appendChild keeps both steps out of the undo history.
        item.setProperty (IDs::offset, offset, nullptr);
        holder.appendChild (item, nullptr);
        return item;
    }

    juce::ValueTree midiItem (juce::ValueTree holder, double start, double length)
    {
        return session.createMidiItem (holder, start, length);
    }

    void tempoChange (double time, double bpm, int num = 4, int den = 4)
    {
        session.addTempoChange (time, bpm, num, den);
    }

    static juce::Array<juce::ValueTree> items (const juce::ValueTree& holder) { return orvantest::itemsOf (holder); }
};

using orvantest::UndoProbe;

// The fallback is returned only when the property is absent.
inline double num (const juce::ValueTree& node, const juce::Identifier& property, double fallback = 0.0)
{
    return (double) node.getProperty (property, fallback);
}
} // namespace itemtest
