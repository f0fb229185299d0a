#include "arrange/ArrangeView.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"

#include <benchmark/benchmark.h>

// Opening a 500-track project in the arrange page at 1800 x 1000: building
// every track header and laying the page out, then the first paint of what
// is on screen. The page must be usable within 300 ms of the tree arriving.
// Then adding one track to the open 500-track page, which must rebuild the
// header column in under 50 ms.
namespace
{
constexpr int numTracks = 500;

struct ArrangeRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    Session session { nullptr, nullptr };
    EditState edit;
    juce::Image image { juce::Image::RGB, 1800, 1000, true };

    ArrangeRig()
    {
        for (int i = 0; i < numTracks; ++i)
        {
            auto track = session.addTrack ("Trilha " + juce::String (i + 1));
            // A folder every 20 tracks holding the next few, as real projects do.
            if (i % 20 == 1)
                track.setProperty (IDs::parent, getTracks (session.getProject()).getChild (i - 1)[IDs::id], nullptr);
        }
        if (auto* undo = session.getUndoManager())
            undo->clearUndoHistory();
    }

    void paint (juce::Component& c)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
    }
};

void BM_ArrangeOpenLargeProject (benchmark::State& state)
{
    ArrangeRig rig;
    const bool withPaint = state.range (0) != 0;
    for (auto _ : state)
    {
        ArrangeView view (rig.session, rig.edit);
        view.setSize (1800, 1000);
        if (withPaint)
            rig.paint (view);
        benchmark::DoNotOptimize (view.getHeaders().size());
    }
    state.SetLabel (withPaint ? "500 tracks, build, layout and first paint" : "500 tracks, build and layout");
}
BENCHMARK (BM_ArrangeOpenLargeProject)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_ArrangeAddOneTrack (benchmark::State& state)
{
    ArrangeRig rig;
    ArrangeView view (rig.session, rig.edit);
    view.setSize (1800, 1000);
    auto tracks = getTracks (rig.session.getProject());
    for (auto _ : state)
    {
        rig.session.addTrack ({});
        state.PauseTiming();
        tracks.removeChild (tracks.getNumChildren() - 1, nullptr);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize (view.getHeaders().size());
    state.SetLabel ("501st track on an open 500-track page");
}
BENCHMARK (BM_ArrangeAddOneTrack)->Unit (benchmark::kMillisecond);
} // namespace
