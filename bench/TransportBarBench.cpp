#include "arrange/TransportBar.h"
#include "engine/EngineLink.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/Meter.h"
#include "ui/OrvanLookAndFeel.h"
#include "FakeTransport.h"

#include <benchmark/benchmark.h>

// What one repaint of the transport bar and of a meter costs at 1026 px,
// painted into an image with the software renderer as the window would.
// The bar polls at 20 Hz and the meters at 30 Hz, so each repaint must stay
// far below a millisecond.
namespace
{
struct BenchEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    void stop() override {}
};

void paintInto (juce::Component& c, juce::Image& image, juce::Rectangle<int> clip = {})
{
    juce::Graphics g (image);
    if (! clip.isEmpty())
        g.reduceClipRegion (clip);
    c.paintEntireComponent (g, false);
}

// A playing transport bar at its full width over an empty project.
struct PlayingBar
{
    explicit PlayingBar (double loopA = 0.0, double loopB = 0.0)
    {
        editState.loopA = loopA;
        editState.loopB = loopB;
        transport.playing = true;
        transport.position = 12.0;
        bar.setSize (TransportBar::idealWidth (true), 54);
        bar.refresh();
    }

    BenchEngine engine;
    Session session { &engine, nullptr };
    EditState editState;
    juce::ApplicationCommandManager commands;
    FakeTransport transport;
    TransportBar bar { session, editState, commands, &transport };
    juce::Image image { juce::Image::ARGB, TransportBar::idealWidth (true), 54, true, juce::SoftwareImageType() };
};

void BM_TransportBarRepaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvanLookAndFeel::applyTheme (state.range (0) != 0 ? "Orvan" : "Escuro");
    PlayingBar rig (4.0, 12.5);

    for (auto _ : state)
    {
        rig.transport.position += 0.05;
        rig.bar.refresh();
        paintInto (rig.bar, rig.image);
    }
    state.SetLabel (state.range (0) != 0 ? "themed" : "classic");
    OrvanLookAndFeel::applyTheme ("Orvan");
}
BENCHMARK (BM_TransportBarRepaint)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);

// The 20 Hz path while playing: new clock texts (through refresh, a little
// more work than the timer does) and a repaint of the clock cell only.
void BM_TransportBarClockTick (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    PlayingBar rig;

    for (auto _ : state)
    {
        rig.transport.position += 0.05;
        rig.bar.refresh();
        paintInto (rig.bar, rig.image, rig.bar.getLayout().clockCell);
    }
}
BENCHMARK (BM_TransportBarClockTick)->Unit (benchmark::kMicrosecond);

void BM_MeterRepaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvanLookAndFeel::applyTheme (state.range (0) != 0 ? "Orvan" : "Escuro");
    auto live = std::make_shared<TrackState>();
    Meter meter (live, true);
    meter.setSize (1026, 16);
    juce::Image image (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true, juce::SoftwareImageType());

    float level = 0.1f;
    for (auto _ : state)
    {
        level = level > 1.5f ? 0.1f : level * 1.1f;
        live->peakLeft = level;
        live->peakRight = level * 0.7f;
        meter.poll();
        paintInto (meter, image);
    }
    state.SetLabel (state.range (0) != 0 ? "themed" : "classic");
    OrvanLookAndFeel::applyTheme ("Orvan");
}
BENCHMARK (BM_MeterRepaint)->Arg (1)->Arg (0)->Unit (benchmark::kMicrosecond);
} // namespace
