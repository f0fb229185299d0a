#include "BenchSupport.h"
#include "arrange/TimelineCanvas.h"
#include "engine/MediaCache.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/PaintWorkers.h"

#include <benchmark/benchmark.h>

// The timeline painting a large project into an image: 1800 x 1000 pixels,
// rows 9 px high so that about 100 tracks are visible, 40 items per track
// whose waveforms come from a few cached 30-second stereo sources. The project size
// is the argument (150 or 500 tracks, 6 000 or 20 000 items); the view shows
// the same tracks in both, so the two figures should be close. Then one step
// of a move drag over 200 selected items, with the repaint it causes.
namespace
{
constexpr int itemsPerTrack = 40;

struct TimelineRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    Session session { nullptr, nullptr };
    EditState edit;
    std::unique_ptr<TimelineCanvas> canvas;
    juce::Image image { juce::Image::RGB, 1800, 1000, true };

    explicit TimelineRig (int numTracks, int rowHeight = 9)
    {
        addItemTracks (session, numTracks, rowHeight);
        canvas = std::make_unique<TimelineCanvas> (session, edit);
        canvas->setSize (image.getWidth(), image.getHeight());
        edit.pps = 1800.0 / 200.0;      // the whole 200 s in view
        edit.scrollY = rowHeight * 50;  // tracks 50 ... 152 at 9 px
        edit.snapToGrid = false;
    }

    juce::MouseEvent event (juce::Point<int> at, juce::ModifierKeys mods)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (source, at.toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, canvas.get(),
                                 canvas.get(), now, at.toFloat(), now, 1, false);
    }
};

void BM_TimelinePaint (benchmark::State& state)
{
    TimelineRig rig ((int) state.range (0));

    for (auto _ : state)
    {
        juce::Graphics g (rig.image);
        rig.canvas->paint (g);
        benchmark::DoNotOptimize (rig.image.getPixelAt (900, 500));
    }

    // From the second paint on the canvas copies its kept row pictures.
    state.SetLabel (juce::String (state.range (0) * itemsPerTrack).toStdString()
                    + " items, nothing changed since the last paint");
}
BENCHMARK (BM_TimelinePaint)->Arg (150)->Arg (500)->Unit (benchmark::kMillisecond);

// The same paint in the situations the kept row pictures meet: 0 no pictures
// at all (every row drawn directly), 1 one row changed by an edit since the
// last paint (a drag step or a property change), 2 nothing changed (playback,
// cursor), 3 a zoom step, which changes every row (all drawn again, side by
// side on the paint workers), 4 a click selecting another item (two rows),
// 5 a sideways scroll step, which also changes every row.
void BM_TimelinePaintRows (benchmark::State& state)
{
    TimelineRig rig (500);
    const int mode = (int) state.range (0);
    rig.canvas->setRowCaching (mode != 0);
    auto item = getTracks (rig.session.getProject()).getChild (100).getChild (3);

    const double viewStart = rig.edit.viewStart;
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        if (mode == 5)
            rig.edit.viewStart = viewStart + 8.0 * (step % 2) / rig.edit.pps;
        if (mode == 1)
            item.setProperty (IDs::gain, (step % 2) != 0 ? 0.5 : 1.0, nullptr);
        if (mode == 3)
            rig.edit.pps = 9.0 + 0.001 * (step % 2);
        if (mode == 4)
            rig.edit.selectedItemIds = { getTracks (rig.session.getProject()).getChild (60 + step % 2).getChild (5)
                                             .getProperty (IDs::id).toString() };
        juce::Graphics g (rig.image);
        rig.canvas->paint (g);
        benchmark::DoNotOptimize (rig.image.getPixelAt (900, 500));
    }

    const char* const labels[] = { "no pictures", "one row changed", "nothing changed", "zoom step", "selection click",
                                   "sideways scroll step" };
    state.SetLabel (labels[mode]);
}
BENCHMARK (BM_TimelinePaintRows)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);

// One paint of the canvas into the image per iteration, through a display
// scale; with zoom, a zoom step before each, so that every row changes.
void paintEachStep (benchmark::State& state, TimelineRig& rig, juce::Image& image, float scale, bool zoom)
{
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        if (zoom)
            rig.edit.pps = 9.0 + 0.001 * (step % 2);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        rig.canvas->paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2));
    }
}

// The same canvas on a display scaled by 1.5 (2700 x 1500 display pixels):
// 0 nothing changed, 1 a zoom step.
void BM_TimelinePaintScaled (benchmark::State& state)
{
    TimelineRig rig (500);
    juce::Image image (juce::Image::RGB, 2700, 1500, true);
    const bool zoom = state.range (0) == 1;
    paintEachStep (state, rig, image, 1.5f, zoom);
    state.SetLabel (zoom ? "zoom step" : "nothing changed");
}
BENCHMARK (BM_TimelinePaintScaled)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);

// Rows of 64 px, as a user works with them: 14 in view, every item with its
// waveform, label and fade (560 labels). 0 nothing changed, 1 a zoom step,
// 2 a zoom step with the rows drawn in turn on the calling thread.
void BM_TimelinePaintTallRows (benchmark::State& state)
{
    TimelineRig rig (500, 64);
    const bool zoom = state.range (0) >= 1;
    if (state.range (0) == 2)
        rig.canvas->setPaintWorkers (std::make_shared<PaintWorkers> (0));
    paintEachStep (state, rig, rig.image, 1.0f, zoom);
    const char* const labels[] = { "nothing changed", "zoom step", "zoom step, rows in turn" };
    state.SetLabel (labels[state.range (0)]);
}
BENCHMARK (BM_TimelinePaintTallRows)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);

void BM_TimelineMoveDragStep (benchmark::State& state)
{
    TimelineRig rig (500);
    auto tracks = getTracks (rig.session.getProject());

    // 200 items on the visible tracks 50 ... 149, two each, the first clicked.
    for (int t = 50; t < 150; ++t)
        for (int i = 10; i < 12; ++i)
            rig.edit.selectedItemIds.add (tracks.getChild (t).getChild (i).getProperty (IDs::id).toString());

    const auto first = tracks.getChild (50).getChild (10);
    // The middle of its body, clear of the fade handles and the edges.
    const int x = juce::roundToInt (((double) first.getProperty (IDs::start) + 2.5) * rig.edit.pps);
    const int y = 78 + 4;
    rig.canvas->mouseDown (rig.event ({ x, y }, juce::ModifierKeys::leftButtonModifier));

    int step = 0;
    for (auto _ : state)
    {
        ++step;
        rig.canvas->mouseDrag (rig.event ({ x + 10 + (step % 20), y }, juce::ModifierKeys::leftButtonModifier));
        juce::Graphics g (rig.image);
        rig.canvas->paint (g);
        benchmark::DoNotOptimize (rig.image.getPixelAt (900, 500));
    }

    rig.canvas->mouseUp (rig.event ({ x, y }, {}));
    state.SetLabel ("200 items selected, step and repaint");
}
BENCHMARK (BM_TimelineMoveDragStep)->Unit (benchmark::kMillisecond);
} // namespace
