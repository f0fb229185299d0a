#pragma once

#include "model/ItemOps.h"
#include "model/Session.h"

namespace orvanfuzz
{
// Fills the session with a little of everything a project holds: tracks in a
// folder, effects, a send, items (audio and MIDI), markers, regions and tempo.
inline void fillSeedProject (Session& session)
{
    session.newProject();
    auto bus = session.addTrack ("Bus");
    auto drums = session.addTrack (juce::String::fromUTF8 ("Bateria ç"));
    session.indentTrack (drums, true);
    session.addBuiltinEffect (drums, "eq", 0);
    session.addBuiltinEffect (drums, "compressor", 1);
    session.addSend (drums, bus);

    auto item = session.createMidiItem (drums, 1.0, 4.0);
    addNote (item, 60, 0.0, 1.0, 100, nullptr);
    addNote (item, 64, 1.5, 0.5, 90, nullptr);
    setControllerEvent (item, 7, 0.25, 100, nullptr);
    setControllerEvent (item, 128, 0.5, -300, nullptr);

    juce::ValueTree audio ("ITEM");
    audio.setProperty ("id", "audio1", nullptr);
    audio.setProperty ("file", "/musica/Gravacoes/voz.wav", nullptr);
    audio.setProperty ("start", 2.5, nullptr);
    audio.setProperty ("length", 3.0, nullptr);
    bus.appendChild (audio, nullptr);

    session.addMarker (2.0, juce::String::fromUTF8 ("Refrão"));
    session.addRegion (4.0, 8.0, "Ponte");
    session.addTempoChange (8.0, 96.5, 3, 4);
}
} // namespace orvanfuzz
