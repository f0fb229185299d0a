#include "editors/PianoRollCanvas.h"
#include "model/ItemOps.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

// Editing every note of a dense MIDI item in the piano roll: Ctrl+A, then one
// key or tool (an arrow, Delete, quantise, humanise) or a paint of the
// selected notes. Each edit is one undo step and must stay linear in the
// number of notes: 32 000 notes under 100 ms. The undo that puts the item
// back between runs is not timed.
namespace
{
enum class Edit { transpose, remove, quantise, humanise, paint };

struct PianoRollRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    Session session { nullptr, nullptr };
    juce::ValueTree item;
    std::unique_ptr<PianoRollCanvas> canvas;
    juce::Image image { juce::Image::RGB, 1600, 900, true };

    explicit PianoRollRig (int notes)
    {
        auto track = session.addTrack ("MIDI");
        item = session.createMidiItem (track, 0.0, notes / 8.0);

        // Eight notes a beat over two octaves, as a dense drum or arpeggio part.
        for (int i = 0; i < notes; ++i)
            addNote (item, 48 + (i * 7) % 24, i / 16.0, 0.1, 64 + i % 60, nullptr);

        session.getUndoManager()->clearUndoHistory();
        canvas = std::make_unique<PianoRollCanvas> (session, item);
        canvas->setSize (1600, 900);
        canvas->selectAll();
    }

    void run (Edit edit)
    {
        switch (edit)
        {
            case Edit::transpose: canvas->keyPressed (juce::KeyPress (juce::KeyPress::upKey)); break;
            case Edit::remove:    canvas->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); break;
            case Edit::quantise:  canvas->keyPressed (juce::KeyPress ('q')); break;
            case Edit::humanise:  canvas->humanizeNotes (0.05, 10); break;
            case Edit::paint:
            {
                juce::Graphics g (image);
                canvas->paintEntireComponent (g, false);
                break;
            }
        }
    }
};

void BM_PianoRollEditAll (benchmark::State& state, Edit edit)
{
    PianoRollRig rig ((int) state.range (0));

    for (auto _ : state)
    {
        rig.run (edit);

        state.PauseTiming();
        if (edit != Edit::paint)
            rig.session.getUndoManager()->undo();
        rig.canvas->selectAll();
        state.ResumeTiming();
    }

    state.SetLabel (juce::String (state.range (0)) .toStdString() + " notes selected");
}
} // namespace

BENCHMARK_CAPTURE (BM_PianoRollEditAll, arrow, Edit::transpose)->Arg (4000)->Arg (32000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PianoRollEditAll, delete, Edit::remove)->Arg (4000)->Arg (32000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PianoRollEditAll, quantise, Edit::quantise)->Arg (4000)->Arg (32000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PianoRollEditAll, humanise, Edit::humanise)->Arg (4000)->Arg (32000)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (BM_PianoRollEditAll, paint, Edit::paint)->Arg (4000)->Arg (32000)->Unit (benchmark::kMillisecond)->Iterations (3);
