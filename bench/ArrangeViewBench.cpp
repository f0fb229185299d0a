#include "BenchSupport.h"
#include "arrange/ArrangeView.h"
#include "mixer/MixerPanel.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The arrange page of a 500-track project holding 20 000 items, in a window
// of 1800 x 1000 on the display (run under xvfb-run): making every track
// header, laying the page out and painting its first frame, until the frame
// is complete. It must be usable within 300 ms of the tree arriving. Then
// adding one track to the open 500-track project, which must reach the page,
// the mixer, the engine and the screen in under 50 ms.
namespace
{
constexpr int numTracks = 500;

struct ArrangeRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    CountingEngine engine;
    Session session { &engine, nullptr };
    EditState edit;

    ArrangeRig()
    {
        addItemTracks (session, numTracks, 82);
        auto tracks = getTracks (session.getProject());
        // A folder every 20 tracks holding the next one, as real projects do.
        for (int i = 1; i < numTracks; i += 20)
            tracks.getChild (i).setProperty (IDs::parent, tracks.getChild (i - 1)[IDs::id], nullptr);
        if (auto* undo = session.getUndoManager())
            undo->clearUndoHistory();
    }
};

void BM_ArrangeOpenLargeProject (benchmark::State& state)
{
    ArrangeRig rig;
    BenchWindow window (1800, 1000);
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        window.settle();
        const auto started = Clock::now();
        auto view = std::make_unique<ArrangeView> (rig.session, rig.edit);
        view->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*view);
        window.paintNow();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - started).count());
        benchmark::DoNotOptimize (view->getHeaders().size());
    }

    if (! window.isShowing())
        state.SkipWithError ("a página precisa de uma janela (xvfb-run)");
    state.SetLabel ("500 tracks, 20000 items, in a window: build, layout and first frame "
                    "(not the wait for the display refresh)");
}
BENCHMARK (BM_ArrangeOpenLargeProject)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

// One track added to the open 500-track project as the main window shows it,
// the arrange page above the mixer: from the edit until the new graph reached
// the engine and the window painted its next frame.
void BM_ArrangeAddOneTrack (benchmark::State& state)
{
    ArrangeRig rig;
    BenchWindow window (1800, 1300);
    ArrangeView view (rig.session, rig.edit);
    MixerPanel mixer (rig.session, rig.edit);
    view.setBounds (0, 0, 1800, 1000);
    mixer.setBounds (0, 1000, 1800, 300);
    window.addAndMakeVisible (view);
    window.addAndMakeVisible (mixer);
    window.paintNow();
    auto tracks = getTracks (rig.session.getProject());
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        auto before = rig.engine.count;
        const auto started = Clock::now();
        rig.session.addTrack ({});
        rig.engine.waitForGraph (before);
        window.paintNow();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - started).count());

        before = rig.engine.count;
        tracks.removeChild (tracks.getNumChildren() - 1, nullptr);
        rig.engine.waitForGraph (before);
        window.paintNow();
    }

    benchmark::DoNotOptimize (view.getHeaders().size());
    state.SetLabel ("501st track, page, mixer, graph and next frame, in a window");
}
BENCHMARK (BM_ArrangeAddOneTrack)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
} // namespace
