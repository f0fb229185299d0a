#include "engine/EngineLink.h"
#include "mixer/MixerPanel.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/OrvanLookAndFeel.h"

#include <benchmark/benchmark.h>

// A mixer of 256 track strips at 1800 x 300 pixels, as the main window shows
// it. The strips poll their meters 10 times a second, so one pass over all of
// them, with the repaint of what is in view, must stay well under 2 ms; a full
// rebuild (a project load, a track added) under 200 ms.
namespace
{
struct BenchEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    void stop() override {}
};

struct BigMixer
{
    BenchEngine engine;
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

void BM_MixerRebuild (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    BigMixer mixer;
    for (auto _ : state)
        mixer.panel->rebuild();
    state.SetLabel (juce::String (mixer.panel->getNumTrackStrips()).toStdString() + " strips");
}
BENCHMARK (BM_MixerRebuild)->Unit (benchmark::kMillisecond);
} // namespace
