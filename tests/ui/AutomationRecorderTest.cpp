#include "model/SessionTestSupport.h"
#include "model/Envelopes.h"
#include "ui/AutomationRecorder.h"

#include <functional>

namespace
{
struct Point
{
    double time;
    double value;
};

// A session with tracks built outside the undo history, and a recorder fed
// ticks by the test as the 30 Hz timer would.
struct RecorderFixture
{
    sessiontest::FakeEngine engine;
    Session session { &engine, nullptr };
    AutomationRecorder recorder { session, [] { return nullptr; } };

    juce::ValueTree track (const juce::String& mode)
    {
        auto t = createTrack ("T", colourForTrack (0));
        t.setProperty (IDs::automode, mode, nullptr);
        getTracks (session.getProject()).appendChild (t, nullptr);
        return t;
    }

    // Ticks k = first .. last at k / 30 s; before each the track's volume is
    // set by the function of the tick's time.
    void play (juce::ValueTree t, int first, int last, std::function<double (double)> volume)
    {
        for (int k = first; k <= last; ++k)
        {
            const double time = k / 30.0;
            t.setProperty (IDs::volume, volume (time), nullptr);
            recorder.process (time, true);
        }
    }

    static std::vector<Point> points (const juce::ValueTree& t, const juce::String& param = "volume")
    {
        std::vector<Point> result;
        for (const auto& p : findEnvelope (t, param))
            result.push_back ({ (double) p[IDs::time], (double) p[IDs::value] });
        return result;
    }

    int transactions() { return session.getUndoManager()->getUndoDescriptions().size(); }
};

bool sorted (const std::vector<Point>& points)
{
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].time < points[i - 1].time)
            return false;
    return true;
}

constexpr double tick = 1.0 / 30.0;
} // namespace

TEST (AutomationRecorder, EachModeWritesWhenItShould)
{
    // The fader sits at 1 and moves to 0.5 at 0.5 s; the pass lasts 2 s.
    const auto fader = [] (double t) { return t < 0.5 - 1e-9 ? 1.0 : 0.5; };

    {
        RecorderFixture f;
        auto t = f.track ("write");
        f.play (t, 0, 60, fader);
        const auto p = f.points (t);
        // Written from the first tick; each flat stretch is two points.
        ASSERT_EQ (p.size(), 4u);
        EXPECT_NEAR (p[0].time, 0.0, 1e-9);
        EXPECT_NEAR (p[1].time, 0.5 - tick, 1e-9);
        EXPECT_NEAR (p[2].time, 0.5, 1e-9);
        EXPECT_NEAR (p[2].value, 0.5, 1e-6);
        EXPECT_NEAR (p[3].time, 2.0, 1e-9);
        EXPECT_TRUE ((bool) findEnvelope (t, "volume")[IDs::visible]);
        EXPECT_EQ (f.points (t, "pan").size(), 2u);
    }
    for (const auto* mode : { "latch", "touch" })
    {
        RecorderFixture f;
        auto t = f.track (mode);
        f.play (t, 0, 14, fader);
        EXPECT_FALSE (t.getChildWithName (IDs::ENVELOPES).isValid()) << mode;   // nothing before the change

        f.play (t, 15, 60, fader);
        const auto p = f.points (t);
        ASSERT_EQ (p.size(), 2u) << mode;
        EXPECT_NEAR (p[1].value, 0.5, 1e-6);
        if (juce::String (mode) == "latch")
        {
            EXPECT_NEAR (p[1].time, 2.0, 1e-9);   // on to the end of the pass
        }
        else
        {
            EXPECT_GT (p[1].time, 0.75);          // 0.3 s after the change, then it lets go
            EXPECT_LT (p[1].time, 0.8);
        }
        EXPECT_FALSE (findEnvelope (t, "pan").isValid());
    }
    for (const auto* mode : { "read", "" })
    {
        RecorderFixture f;
        auto t = f.track (mode);
        if (juce::String (mode).isEmpty())
            t.removeProperty (IDs::automode, nullptr);   // absent reads as "read"
        f.play (t, 0, 60, fader);
        EXPECT_FALSE (t.getChildWithName (IDs::ENVELOPES).isValid()) << mode;
        EXPECT_EQ (f.transactions(), 0);
    }
}

TEST (AutomationRecorder, OverrideModeRulesEveryTrackAndTheMasterIsNeverRecorded)
{
    RecorderFixture f;
    auto writer = f.track ("write");
    auto reader = f.track ("read");
    auto master = getMaster (f.session.getProject());
    master.setProperty (IDs::automode, "write", nullptr);

    f.recorder.setOverrideMode ("read");
    f.play (writer, 0, 10, [] (double t) { return 1.0 - t; });
    EXPECT_FALSE (writer.getChildWithName (IDs::ENVELOPES).isValid());

    f.recorder.process (0.0, false);
    f.recorder.setOverrideMode ("write");
    f.play (reader, 0, 10, [] (double t) { return 1.0 - t; });
    EXPECT_TRUE (findEnvelope (reader, "volume").isValid());
    EXPECT_TRUE (findEnvelope (writer, "volume").isValid());
    EXPECT_FALSE (master.getChildWithName (IDs::ENVELOPES).isValid());
}

TEST (AutomationRecorder, OnePassIsOneUndoStepAndTheNextPassAnother)
{
    RecorderFixture f;
    auto a = f.track ("write");
    auto b = f.track ("latch");

    for (int k = 0; k <= 30; ++k)
    {
        a.setProperty (IDs::volume, 1.0 - k * 0.01, nullptr);
        b.setProperty (IDs::pan, k * 0.01, nullptr);
        f.recorder.process (k * tick, true);
    }

    EXPECT_EQ (f.transactions(), 1);
    EXPECT_EQ (f.session.getUndoManager()->getUndoDescription(), juce::String::fromUTF8 ("Gravar automação"));

    f.recorder.process (0.0, false);
    f.play (a, 40, 50, [] (double) { return 0.2; });
    EXPECT_EQ (f.transactions(), 2);

    // Undoing both passes takes every lane away again.
    f.session.getUndoManager()->undo();
    f.session.getUndoManager()->undo();
    EXPECT_FALSE (findEnvelope (a, "volume").isValid());
    EXPECT_FALSE (findEnvelope (b, "pan").isValid());
}

TEST (AutomationRecorder, ALoopWrapOrSeekBackKeepsThePointsInOrder)
{
    for (const auto* mode : { "write", "latch" })
    {
        RecorderFixture f;
        auto t = f.track (mode);
        const auto held = [] (double) { return 0.5; };

        f.play (t, 0, 60, [] (double time) { return time < 1.5 - 1e-9 ? 0.9 : 0.5; });   // to the loop end at 2 s
        f.play (t, 15, 30, held);   // wrapped to 0.5 s, the fader held where it was
        f.play (t, 9, 12, held);    // a seek back to 0.3 s

        const auto p = f.points (t);
        EXPECT_TRUE (sorted (p)) << mode;
        ASSERT_FALSE (p.empty());
        EXPECT_NEAR (p.back().time, 2.0, 1e-9) << mode;   // what lay beyond the rewrite stays
    }
}
