#include "BenchSupport.h"
#include "arrange/ArrangeView.h"
#include "arrange/TimelineCanvas.h"
#include "engine/MediaCache.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"
#include "ui/EditState.h"
#include "ui/OrvanLookAndFeel.h"
#include "ui/PaintWorkers.h"

#include <benchmark/benchmark.h>

#include <chrono>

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
// cursor), 3 every row drawn again (side by side on the paint workers) for a
// zoom change of 0.001, so that the same items stay in view, 4 a click
// selecting another item (two rows), 5 a sideways scroll by 8 px, which also
// changes every row. The paint alone: the real steps, with the input's path
// and the window, are the BM_TimelineWindow benchmarks below.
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

    const char* const labels[] = { "no pictures", "one row changed", "nothing changed",
                                   "every row redrawn, same items (zoom by 0.001)", "selection click",
                                   "sideways scroll by 8 px, paint only" };
    state.SetLabel (labels[mode]);
}
BENCHMARK (BM_TimelinePaintRows)->DenseRange (0, 5)->Unit (benchmark::kMillisecond);

// One paint of the canvas into the image per iteration, through a display
// scale; with zoom, a zoom change of 0.001 before each, so that every row is
// drawn again with the same items in view.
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
    state.SetLabel (zoom ? "every row redrawn, same items (zoom by 0.001)" : "nothing changed");
}
BENCHMARK (BM_TimelinePaintScaled)->DenseRange (0, 1)->Unit (benchmark::kMillisecond);

// Rows of 64 px, as a user works with them: 14 in view, every item with its
// waveform, label and fade (560 labels). 0 nothing changed, 1 every row
// redrawn (a zoom change of 0.001), 2 the same with the rows drawn in turn on
// the calling thread.
void BM_TimelinePaintTallRows (benchmark::State& state)
{
    TimelineRig rig (500, 64);
    const bool zoom = state.range (0) >= 1;
    if (state.range (0) == 2)
        rig.canvas->setPaintWorkers (std::make_shared<PaintWorkers> (0));
    paintEachStep (state, rig, rig.image, 1.0f, zoom);
    const char* const labels[] = { "nothing changed", "every row redrawn (zoom by 0.001)",
                                   "every row redrawn (zoom by 0.001), rows in turn" };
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

// The real steps, as the program takes them: the arrange page of the 500-track
// project (20 000 items) in a window (run under xvfb-run), its canvas 1800 x
// 1000 pixels, the whole 200 s in view. Each step goes through the path of the
// user's input, the change message it sends and the frame the window paints
// after it (rows, ruler, headers and the copy to the display), timed from the
// input until that frame is painted and handed to the display server. Left
// out: the wait for the display's next refresh, which the window keeps to
// (one frame in 16 ms) when the server has not yet taken the last one.
namespace
{
struct PageRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The program's look, which its windows paint through.
    struct Look
    {
        Look() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~Look() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        OrvanLookAndFeel look;
    } look;
    Session session { nullptr, nullptr };
    EditState edit;
    std::unique_ptr<ArrangeView> page;
    std::unique_ptr<BenchWindow> window;

    PageRig (int rowHeight, float scale)
    {
        juce::Desktop::getInstance().setGlobalScaleFactor (scale);
        addItemTracks (session, 500, rowHeight);
        edit.pps = 1800.0 / 200.0;
        edit.scrollY = rowHeight * 50;
        edit.snapToGrid = false;
        edit.cursor = 100.0;   // zoom steps keep the middle of the view in place
        page = std::make_unique<ArrangeView> (session, edit);
        // The canvas takes the page less the header column and the scroll bar.
        window = std::make_unique<BenchWindow> (1800 + 370, 1000 + 14);
        page->setBounds (window->getLocalBounds());
        window->addAndMakeVisible (*page);
        window->paintNow();
    }

    ~PageRig()
    {
        window.reset();
        page.reset();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    TimelineCanvas& canvas() { return page->getCanvas(); }

    // A wheel turn of one notch over the middle of the canvas; with shift
    // held the view scrolls sideways.
    void wheel (float notches, bool shift)
    {
        auto& c = canvas();
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at (900.0f, 500.0f);
        const juce::MouseEvent event (source, at, shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(), 0.0f,
                                      0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, 0, false);
        juce::MouseWheelDetails details {};
        details.deltaY = notches * 50.0f / 256.0f;   // one notch as the X11 peer reports it
        c.mouseWheelMove (event, details);
    }

    template <typename Step>
    void timeSteps (benchmark::State& state, Step&& step)
    {
        if (! window->isShowing())
            state.SkipWithError ("a página precisa de uma janela (xvfb-run)");
        using Clock = std::chrono::steady_clock;
        const int drawnBefore = canvas().getRowCache().getNumDrawn();
        int n = 0;
        for (auto _ : state)
        {
            const auto started = Clock::now();
            step (n++);
            window->paintNow();
            state.SetIterationTime (std::chrono::duration<double> (Clock::now() - started).count());
            window->settle();
        }
        state.counters["rows drawn"] = benchmark::Counter ((double) (canvas().getRowCache().getNumDrawn() - drawnBefore)
                                                           / std::max (n, 1));
    }
};

// Arguments: row height (9 or 64 px) and display scale in tenths (10 or 15).
void BM_TimelineWindowZoomStep (benchmark::State& state)
{
    PageRig rig ((int) state.range (0), (float) state.range (1) / 10.0f);
    // The zoom buttons' steps, x1.4 in and x5/7 out about the edit cursor,
    // taken in turn.
    rig.timeSteps (state, [&rig] (int n) { rig.page->zoom (n % 2 == 0); });
    state.SetLabel ("zoom button step, in a window, to the frame painted (not the wait for the display refresh)");
}
BENCHMARK (BM_TimelineWindowZoomStep)
    ->Args ({ 9, 10 })->Args ({ 64, 10 })->Args ({ 9, 15 })->Args ({ 64, 15 })
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (60);

void BM_TimelineWindowScrollStep (benchmark::State& state)
{
    PageRig rig ((int) state.range (0), (float) state.range (1) / 10.0f);
    // Shift and the wheel: ten notches to the right, then ten back.
    rig.timeSteps (state, [&rig] (int n) { rig.wheel ((n / 10) % 2 == 0 ? -1.0f : 1.0f, true); });
    state.SetLabel ("shift-wheel notch, in a window, to the frame painted (not the wait for the display refresh)");
}
BENCHMARK (BM_TimelineWindowScrollStep)
    ->Args ({ 9, 10 })->Args ({ 64, 10 })->Args ({ 9, 15 })->Args ({ 64, 15 })
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (60);

// A drag of the master fader: the page shows nothing of the master.
void BM_TimelineWindowMasterFaderStep (benchmark::State& state)
{
    PageRig rig (9, 1.0f);
    auto master = getMaster (rig.session.getProject());
    rig.timeSteps (state, [&master] (int n) { master.setProperty (IDs::volume, 0.5 + 0.01 * (n % 20), nullptr); });
    state.SetLabel ("master volume change, in a window, to the frame painted (not the wait for the display refresh)");
}
BENCHMARK (BM_TimelineWindowMasterFaderStep)->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (60);
} // namespace
