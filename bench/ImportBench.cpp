#include "BenchSupport.h"
#include "engine/RenderJob.h"
#include "model/RenderTasks.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

#include <algorithm>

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

// Thirty-two files of three minutes dropped on an empty project as one import
// gesture (a new track for each) and the project rendered to one 24-bit file,
// the way a user waits for it; `sox -m` mixes the same files in each
// iteration too, and `ratio_to_sox` is our time over its (the goal is 1/3 or
// less). The argument is how many files the media cache decodes at once: 1
// decodes them one after another, 0 leaves its default (one per core).
void BM_ImportAndRenderFiles (benchmark::State& state)
{
    const auto& sox = soxFiles();

    if (sox.error.isNotEmpty())
    {
        state.SkipWithError (sox.error.toRawUTF8());
        return;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::Array<juce::File> files;

    for (const auto& path : sox.files)
        files.add (juce::File (path));

    double ours = 0.0, importing = 0.0, mixing = 0.0;

    for (auto _ : state)
    {
        const auto soxSeconds = sox.timeSoxMix();

        if (soxSeconds < 0.0)
        {
            state.SkipWithError ("sox -m failed");
            return;
        }

        mixing += soxSeconds;
        const auto started = juce::Time::getMillisecondCounterHiRes();

        CountingEngine engine;
        Session session (&engine, nullptr);

        if (state.range (0) > 0)
            session.getMediaCache().setDecodeThreads ((int) state.range (0));

        session.getUndoManager()->beginNewTransaction ("Importar");
        const auto imported = session.importFiles (files, 0.0, {});
        const auto afterImport = juce::Time::getMillisecondCounterHiRes();

        RenderJob::Settings settings;
        settings.bitDepth = 24;
        settings.sampleRate = 48000.0;
        settings.folder = sox.folder;
        settings.name = "importada";
        juce::String error;
        juce::StringArray written;

        const auto ok = imported.errors.isEmpty() && imported.items.size() == files.size()
                        && RenderJob::run (RenderJob::buildTasks (session, settings, error), written, error, {});
        const auto finished = juce::Time::getMillisecondCounterHiRes();
        state.SetIterationTime ((finished - started) / 1000.0);
        ours += (finished - started) / 1000.0;
        importing += (afterImport - started) / 1000.0;

        if (! ok || written.size() != 1)
        {
            state.SkipWithError ((imported.errors.joinIntoString (" ") + error).toRawUTF8());
            return;
        }
    }

    const auto n = (double) state.iterations();
    state.counters["ours_s"] = ours / n;
    state.counters["import_s"] = importing / n;
    state.counters["sox_s"] = mixing / n;
    state.counters["ratio_to_sox"] = ours / std::max (mixing, 1.0e-9);
}
} // namespace

BENCHMARK (BM_ImportDenseMidi)->Arg (8192)->Arg (16384)->Arg (32768)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ImportAndRenderFiles)->Arg (1)->Arg (0)->Unit (benchmark::kSecond)->Iterations (3)->UseManualTime();
