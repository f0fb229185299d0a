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

void BM_TransportBarRepaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    OrvanLookAndFeel::applyTheme (state.range (0) != 0 ? "Orvan" : "Escuro");
    BenchEngine engine;
    Session session (&engine, nullptr);
    EditState editState;
    editState.loopA = 4.0;
    editState.loopB = 12.5;
    juce::ApplicationCommandManager commands;
    FakeTransport transport;
    transport.playing = true;
    transport.position = 12.0;
    TransportBar bar (session, editState, commands, &transport);
    bar.setSize (TransportBar::idealWidth (true), 54);
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        transport.position += 0.05;
        bar.refresh();
        paintInto (bar, image);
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
    BenchEngine engine;
    Session session (&engine, nullptr);
    EditState editState;
    juce::ApplicationCommandManager commands;
    FakeTransport transport;
    transport.playing = true;
    transport.position = 12.0;
    TransportBar bar (session, editState, commands, &transport);
    bar.setSize (TransportBar::idealWidth (true), 54);
    juce::Image image (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        transport.position += 0.05;
        bar.refresh();
        paintInto (bar, image, bar.getLayout().clockCell);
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
