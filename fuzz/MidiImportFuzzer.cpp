/*
 * Writes each input to a scratch file, because the importer takes a file, and imports it at time
 * 0. One Session serves the whole run, and a new project before each import keeps earlier inputs
 * out of the result. A refusal is fine as long as it comes with an error text.
 */
#include "FuzzTarget.h"

#include "model/Session.h"

// Imports the input as a Standard MIDI File into an empty project.
namespace
{
Session& session()
{
    static auto* instance = new Session (nullptr, nullptr);
    return *instance;
}

juce::MemoryBlock midiFile (int format, const std::vector<juce::MidiMessageSequence>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);

    for (const auto& track : tracks)
        file.addTrack (track);

    juce::MemoryOutputStream out;
    file.writeTo (out, format);
    return out.getMemoryBlock();
}
} // namespace

void orvanFuzzOne (const std::uint8_t* data, size_t size)
{
    const auto input = orvanfuzz::inputFile ("entrada.mid", data, size);

    session().newProject();
    juce::String error;

    if (! session().importMidiFile (input, 0.0, error) && error.isEmpty())
        orvanfuzz::fuzzFailure ("a refused MIDI file gave no message");
}

void orvanFuzzSeeds (const juce::File& folder)
{
    juce::MidiMessageSequence conductor;
    // Tempos are microseconds per quarter note: 500000 is 120 bpm and 400000 is 150. At 480 ticks
    // per quarter a 3/4 bar lasts 1440 ticks, so the change at 1920 falls inside the second bar.
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    conductor.addEvent (juce::MidiMessage::timeSignatureMetaEvent (3, 4), 0);
    conductor.addEvent (juce::MidiMessage::tempoMetaEvent (400000), 1920);

    juce::MidiMessageSequence notes;
    notes.addEvent (juce::MidiMessage::textMetaEvent (3, "Piano"), 0);
    for (int i = 0; i < 8; ++i)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 240);
        notes.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 240 + 200);
        notes.addEvent (juce::MidiMessage::controllerEvent (1, 7, i * 10), i * 240);
        notes.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i * 500), i * 240 + 100);
        notes.addEvent (juce::MidiMessage::channelPressureChange (1, i * 12), i * 240 + 50);
    }
    // This note has no note-off, so the importer also meets a note left open at the end of the
    // track.
    notes.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 80), 2000);

    orvanfuzz::writeSeed (folder, "tipo1.mid", midiFile (1, { conductor, notes }));
    orvanfuzz::writeSeed (folder, "tipo0.mid", midiFile (0, { notes }));
}
