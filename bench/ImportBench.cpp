#include "model/Session.h"

#include <benchmark/benchmark.h>

// Importing a MIDI file dense in controller data: one track of a few notes and
// a pitch-bend event on every tick (8k, 16k and 32k events).
namespace
{
juce::File writeDenseMidi (int events)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    track.addEvent (juce::MidiMessage::noteOff (1, 60), 480);

    for (int i = 0; i < events; ++i)
        track.addEvent (juce::MidiMessage::pitchWheel (1, (i * 37) % 16384), i);

    track.sort();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("orvan-bench-denso-" + juce::String (events) + ".mid");
    file.deleteFile();
    juce::FileOutputStream out (file);
    midi.writeTo (out, 0);
    return file;
}

void BM_ImportDenseMidi (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto file = writeDenseMidi ((int) state.range (0));
    Session session (nullptr, nullptr);

    for (auto _ : state)
    {
        session.newProject();
        juce::String error;
        benchmark::DoNotOptimize (session.importMidiFile (file, 0.0, error));
    }

    file.deleteFile();
}
} // namespace

BENCHMARK (BM_ImportDenseMidi)->Arg (8192)->Arg (16384)->Arg (32768)->Unit (benchmark::kMillisecond);
