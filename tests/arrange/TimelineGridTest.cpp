#include "TestSupport.h"
#include "arrange/TimelineGrid.h"

using namespace TimelineGrid;

namespace
{
struct Line
{
    double time;
    bool isBar;
    juce::int64 bar;
};

std::vector<Line> lines (const TempoMap& map, double from, double to, double step)
{
    std::vector<Line> result;
    forEachGridLine (map, from, to, step, [&] (double t, bool isBar, juce::int64 bar) { result.push_back ({ t, isBar, bar }); });
    return result;
}

TempoMap withChange (double seconds, double bpm, int num, int den)
{
    TempoMap map (120.0, 4, 4);
    TempoMap::Segment change;
    change.startSeconds = seconds;
    change.bpm = bpm;
    change.num = num;
    change.den = den;
    map.points.push_back (change);
    map.rebuildSegments();
    return map;
}

void expectLines (const std::vector<Line>& actual, const std::vector<Line>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR (actual[i].time, expected[i].time, 1.0e-9) << i;
        EXPECT_EQ (actual[i].isBar, expected[i].isBar) << i;
        EXPECT_EQ (actual[i].bar, expected[i].bar) << i;
    }
}
} // namespace

TEST (TimelineGrid, BeatsOfAnOddMeterCountFromTheirBarLine)
{
    // 7/8 at 120 bpm: bars of 3.5 beats. The bar line at 3.5 beats gets no
    // whole-beat line; the one at 7 beats does, flagged as a bar.
    const auto found = lines (TempoMap (120.0, 7, 8), 0.0, 4.0, 1.0);
    expectLines (found, { { 0.0, true, 0 }, { 0.5, false, 0 }, { 1.0, false, 0 }, { 1.5, false, 0 },
                          { 2.0, false, 1 }, { 2.5, false, 1 }, { 3.0, false, 1 }, { 3.5, true, 2 },
                          { 4.0, false, 2 } });
}

TEST (TimelineGrid, BarLinesFollowAThreeFourChangeInMidView)
{
    // 4/4 for two bars (4 s), then 3/4 bars of 1.5 s; the line at 4 s comes once.
    const auto found = lines (withChange (4.0, 120.0, 3, 4), 0.0, 10.0, 0.0);
    expectLines (found, { { 0.0, true, 0 }, { 2.0, true, 1 }, { 4.0, true, 2 }, { 5.5, true, 3 },
                          { 7.0, true, 4 }, { 8.5, true, 5 }, { 10.0, true, 6 } });
}

TEST (TimelineGrid, ATempoChangeInMidBarKeepsTheBarGrid)
{
    // At 3 s (beat 6, half way through bar 2) the tempo halves: the new
    // segment's beats continue from the bar line at beat 4.
    const auto found = lines (withChange (3.0, 60.0, 4, 4), 2.0, 6.0, 1.0);
    expectLines (found, { { 2.0, true, 1 }, { 2.5, false, 1 }, { 3.0, false, 1 }, { 4.0, false, 1 },
                          { 5.0, true, 2 }, { 6.0, false, 2 } });
}

TEST (TimelineGrid, TripletStepsLandOnEveryThirdOfABeat)
{
    const auto found = lines (TempoMap (120.0, 4, 4), 0.0, 1.0, 1.0 / 3.0);
    ASSERT_EQ (found.size(), 7u);
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_NEAR (found[i].time, (double) i / 6.0, 1.0e-9);
        EXPECT_EQ (found[i].isBar, i == 0);
    }
}

TEST (TimelineGrid, LinesPerPaintStayProportionalToTheWidthAtAnyZoomAndTempo)
{
    const int width = 1800;
    for (const double bpm : { 1.0, 120.0, 960.0 })
        for (const double pps : { 0.5, 60.0, 20000.0 })
            for (const double base : { 0.0, 0.25, 1.0 / 3.0, 4.0 })
            {
                const TempoMap map (bpm, 4, 4);
                const double step = adaptiveStep (base, map.segments.front(), pps);
                const double from = 1000.0;
                int count = 0;
                forEachGridLine (map, from, from + width / pps, step, [&] (double, bool, juce::int64) { ++count; });

                SCOPED_TRACE (juce::String (bpm) + " bpm, " + juce::String (pps) + " pps, step " + juce::String (base));
                EXPECT_LE (count, width / 14 + 2);
                EXPECT_GE (step, 1.0 / 12.0);   // a triplet step may halve once below 1/8, never further
            }

    // At the highest zoom the step stops at an eighth of a beat.
    EXPECT_EQ (adaptiveStep (1.0, TempoMap (60.0, 4, 4).segments.front(), 20000.0), 0.125);
    // With the base of one bar (0) the grid is based on bars: 2 s bars at 100 pps are 200 px, halved to 100.
    EXPECT_EQ (adaptiveStep (0.0, TempoMap (120.0, 4, 4).segments.front(), 100.0), 2.0);
}

TEST (TimelineGrid, RulerLabelAndTickSteps)
{
    struct Case { double width, minimum; int factor; };
    const Case cases[] = { { 80.0, 80.0, 1 }, { 79.9, 80.0, 2 }, { 30.0, 80.0, 4 }, { 5.0, 80.0, 16 },
                           { 12.0, 12.0, 1 }, { 3.0, 12.0, 4 }, { 0.0, 12.0, 1 << 30 } };
    for (const auto& c : cases)
        EXPECT_EQ (spacingFactor (c.width, c.minimum), c.factor) << c.width;

    // Bars count from 1; the flat look adds the first beat.
    EXPECT_EQ (barLabel (0, true), "1");
    EXPECT_EQ (barLabel (4, true), "5");
    EXPECT_EQ (barLabel (8, false), "9.1");
}
