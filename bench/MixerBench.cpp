#include "BenchSupport.h"
#include "engine/EngineLink.h"
#include "mixer/MixerPanel.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/OrvanLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <chrono>

// A mixer of 256 track strips at 1800 x 300 pixels, as the main window shows
// it. The strips poll their meters 10 times a second, so one pass over all of
// them, with the repaint of what is in view, must stay well under 2 ms; making
// every strip (a project load) under 200 ms. Deleting 50 of 200
// tracks one by one with the mixer in a window, and undoing that, each until
// the mixer shows the result, under 50 ms (run under xvfb-run).
namespace
{
struct BigMixer
{
    CountingEngine engine;
    Session session { &engine, nullptr };
    EditState editState;
    std::unique_ptr<MixerPanel> panel;

    BigMixer()
    {
        for (int i = 0; i < 256; ++i)
        {
            auto track = session.addTrack ("Trilha " + juce::String (i + 1));
            if (i % 4 == 0)
                session.addSend (track, session.addTrack ("Bus " + juce::String (i / 4 + 1)));
        }
        // 256 tracks plus the buses they feed: trim to 256 strips.
        auto tracks = session.getProject().getChildWithName ("TRACKS");
        while (tracks.getNumChildren() > 256)
            tracks.removeChild (tracks.getNumChildren() - 1, nullptr);
        panel = std::make_unique<MixerPanel> (session, editState);
        panel->setSize (1800, 300);
    }
};

void BM_MixerMeterPass (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvanLookAndFeel::applyTheme (state.range (0) != 0 ? "Orvan" : "Escuro");
    BigMixer mixer;
    auto& panel = *mixer.panel;
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());

    std::vector<std::shared_ptr<TrackState>> states;
    for (int i = 0; i < panel.getNumTrackStrips(); ++i)
        states.push_back (mixer.session.getTrackState (panel.getTrackStrip (i)->getTrack().getProperty ("id").toString()));

    float level = 0.01f;
    for (auto _ : state)
    {
        level = level < 1.0f ? level * 1.01f : 0.01f;
        // What the window repaints: the peak boxes that changed, where they are in view.
        juce::RectangleList<int> dirty;
        const auto view = panel.getViewport().getBounds();
        for (int i = 0; i < panel.getNumTrackStrips(); ++i)
        {
            auto* strip = panel.getTrackStrip (i);
            states[(size_t) i]->peakLeft.store (level);
            if (strip->pollMeter())
            {
                const auto box = panel.getLocalArea (strip, strip->getLayout().peakBox).getIntersection (view);
                if (! box.isEmpty())
                    dirty.add (box);
            }
        }
        auto* master = panel.getMasterStrip();
        if (master->pollMeter())
            dirty.add (panel.getLocalArea (master, master->getLayout().name));
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        panel.paintEntireComponent (g, false);
    }
    state.SetLabel (juce::String (panel.getNumTrackStrips()).toStdString() + " strips, "
                    + (state.range (0) != 0 ? "themed" : "classic"));
    OrvanLookAndFeel::applyTheme ("Orvan");
}
BENCHMARK (BM_MixerMeterPass)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

// A full repaint of the panel at 1800 x 300 (a resize, a theme change).
void BM_MixerFullPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BigMixer mixer;
    juce::Image image (juce::Image::ARGB, 1800, 300, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        mixer.panel->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_MixerFullPaint)->Unit (benchmark::kMillisecond);

// Every strip made and laid out, as when a project opens (a rebuild after an
// edit keeps the strips of the tracks it left alone).
void BM_MixerBuildAllStrips (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BigMixer mixer;
    for (auto _ : state)
    {
        MixerPanel panel (mixer.session, mixer.editState);
        panel.setSize (1800, 300);
        benchmark::DoNotOptimize (panel.getNumTrackStrips());
    }
    state.SetLabel (juce::String (mixer.panel->getNumTrackStrips()).toStdString() + " strips, off-screen");
}
BENCHMARK (BM_MixerBuildAllStrips)->Unit (benchmark::kMillisecond);

// The mixer of a 500-track project in a window of 1800 x 300 on the display:
// every strip made, laid out and painted until the first frame is complete.
void BM_MixerOpenInWindow (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    CountingEngine engine;
    Session session { &engine, nullptr };
    EditState editState;
    addItemTracks (session, 500, 82);
    BenchWindow window (1800, 300);
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        window.settle();
        const auto started = Clock::now();
        auto panel = std::make_unique<MixerPanel> (session, editState);
        panel->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*panel);
        window.paintNow();
        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - started).count());
    }

    if (! window.isShowing())
        state.SkipWithError ("o mixer precisa de uma janela (xvfb-run)");
    state.SetLabel ("500 strips, in a window: build, layout and first frame (not the wait for the display refresh)");
}
BENCHMARK (BM_MixerOpenInWindow)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);

// Deleting 50 of 200 tracks as 50 commands (a script, a selection of tracks),
// then undoing them, with the mixer showing in a window: each timed from the
// first edit until the message loop has run the mixer's rebuild and painted.
void BM_MixerDeleteTracks (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const bool timeUndo = state.range (0) != 0;
    CountingEngine engine;
    Session session { &engine, nullptr };
    EditState editState;

    for (int i = 0; i < 200; ++i)
        session.addTrack ("Trilha " + juce::String (i + 1));

    auto* undo = session.getUndoManager();
    undo->clearUndoHistory();
    BenchWindow window (1800, 300);
    MixerPanel panel (session, editState);
    panel.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (panel);
    const auto settle = [&window] { window.paintNow(); };
    settle();

    if (! panel.isShowing())
        state.SkipWithError ("o mixer precisa de uma janela (xvfb-run)");

    const auto tracks = getTracks (session.getProject());
    using Clock = std::chrono::steady_clock;

    for (auto _ : state)
    {
        const auto deleting = Clock::now();
        undo->beginNewTransaction ("Excluir trilhas");
        for (int i = 0; i < 50; ++i)
            session.deleteTrack (tracks.getChild (i * 3));
        settle();
        const auto deleted = Clock::now();
        undo->undo();
        settle();
        const auto undone = Clock::now();
        state.SetIterationTime (std::chrono::duration<double> (timeUndo ? undone - deleted : deleted - deleting).count());
    }

    state.counters["strips"] = panel.getNumTrackStrips();
    state.SetLabel (timeUndo ? "undo of 50 deletions, 200 tracks, in a window"
                             : "50 deletions of 200 tracks, in a window");
}
BENCHMARK (BM_MixerDeleteTracks)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (5);
} // namespace
