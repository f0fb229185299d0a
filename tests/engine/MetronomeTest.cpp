#include "TestSupport.h"

#include "engine/Metronome.h"
#include "engine/TempoMap.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct ExpectedClick
{
    double time;
    bool high;
};

TempoMap makeMap (double bpm, int num, int den, std::initializer_list<TempoMap::Segment> changes = {})
{
    TempoMap map (bpm, num, den);

    for (const auto& c : changes)
        map.points.push_back (c);

    map.rebuildSegments();
    return map;
}

TempoMap::Segment change (double time, double bpm, int num, int den)
{
    TempoMap::Segment s;
    s.startSeconds = time;
    s.bpm = bpm;
    s.num = num;
    s.den = den;
    return s;
}

// The clicks rendered over `seconds` in blocks of the given size into two
// output channels, of which the second must equal the first.
std::vector<float> render (const TempoMap& map, double seconds, int blockSize, float volume = 0.5f)
{
    const int total = (int) std::lround (seconds * rate);
    std::vector<float> left ((size_t) total, 0.0f), right ((size_t) total, 0.0f);

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        float* outs[3] = { left.data(), nullptr, right.data() };
        Metronome::addClicks (map, rate, start, n, start, outs, 3, volume);
    }

    EXPECT_EQ (left, right);
    return left;
}

// The signal that exactly these clicks make: 30 ms of a decaying sine each.
std::vector<float> expectedSignal (const std::vector<ExpectedClick>& clicks, double seconds, float volume = 0.5f)
{
    const int total = (int) std::lround (seconds * rate);
    std::vector<float> out ((size_t) total, 0.0f);

    for (const auto& c : clicks)
    {
        const double f = c.high ? 1760.0 : 1100.0;

        for (int i = (int) std::floor (c.time * rate); i < total; ++i)
        {
            const double d = i / rate - c.time;

            if (d >= 0.03)
                break;

            if (d >= 0.0)
                out[(size_t) i] += (float) (std::sin (juce::MathConstants<double>::twoPi * f * d)
                                            * std::exp (-150.0 * d) * volume);
        }
    }

    return out;
}

float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;

    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));

    return a.size() == b.size() ? worst : 1.0f;
}

std::vector<ExpectedClick> everyBeat (double first, double step, int count, int accentEvery)
{
    std::vector<ExpectedClick> clicks;

    for (int k = 0; k < count; ++k)
        clicks.push_back ({ first + k * step, k % accentEvery == 0 });

    return clicks;
}
} // namespace

// Clicks at the right samples, pitches and lengths: the whole rendered signal
// equals the one made from the list of clicks a musician would expect.
TEST (Metronome, ClicksFollowTheTempoMap)
{
    struct Case
    {
        const char* name;
        TempoMap map;
        double seconds;
        std::vector<ExpectedClick> clicks;
    };

    std::vector<Case> cases;
    cases.push_back ({ "120 BPM 4/4", makeMap (120.0, 4, 4), 4.2, everyBeat (0.0, 0.5, 9, 4) });
    cases.push_back ({ "6/8 at 120 BPM", makeMap (120.0, 6, 8), 3.2, everyBeat (0.0, 0.25, 13, 6) });

    // A tempo change between beats: the change clicks high, the grid of the
    // bar that began at 0 takes over at least one beat later, so the grid
    // beat of 1.9 s (0.8 s after the change) stays silent.
    cases.push_back ({ "tempo change mid-beat", makeMap (120.0, 4, 4, { change (1.1, 60.0, 4, 4) }), 7.2,
                       { { 0.0, true }, { 0.5, false }, { 1.0, false }, { 1.1, true }, { 2.9, true },
                         { 3.9, false }, { 4.9, false }, { 5.9, false }, { 6.9, true } } });

    // A signature change in mid-bar (beat 3 at 1.5 s): the bar restarts there.
    cases.push_back ({ "signature change mid-bar", makeMap (120.0, 4, 4, { change (1.5, 120.0, 3, 4) }), 3.2,
                       { { 0.0, true }, { 0.5, false }, { 1.0, false }, { 1.5, true }, { 2.0, false },
                         { 2.5, false }, { 3.0, true } } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto rendered = render (c.map, c.seconds, 512);
        EXPECT_LT (maxDifference (rendered, expectedSignal (c.clicks, c.seconds)), 1.0e-5f);
    }
}

// The plan depends only on the time, so the clicks are the same for every
// block size, including blocks that begin right on the silent grid beat after
// a tempo change (1.9 s = 190 blocks of 480 samples) or inside a click.
TEST (Metronome, SameClicksForEveryBlockSize)
{
    const auto map = makeMap (120.0, 4, 4, { change (1.1, 60.0, 4, 4), change (4.25, 90.0, 7, 8) });
    const auto reference = render (map, 8.0, 8192);

    for (const int blockSize : { 480, 512, 1, 37 })
    {
        SCOPED_TRACE (blockSize);
        EXPECT_EQ (render (map, 8.0, blockSize), reference);
    }
}

TEST (Metronome, PlanAtReportsTheSoundingClick)
{
    const auto map = makeMap (120.0, 4, 4, { change (1.1, 60.0, 4, 4) });

    const auto atChange = Metronome::planAt (map, 1.1);
    EXPECT_NEAR (atChange.time, 1.1, 1.0e-9);
    EXPECT_TRUE (atChange.high);
    EXPECT_NEAR (atChange.nextEvent, 2.9, 1.0e-9);

    const auto inBeat = Metronome::planAt (map, 0.7);
    EXPECT_NEAR (inBeat.time, 0.5, 1.0e-9);
    EXPECT_FALSE (inBeat.high);
    EXPECT_NEAR (inBeat.nextEvent, 1.0, 1.0e-9);

    // The next beat of the old tempo would be at 1.5 s; the change comes first.
    EXPECT_NEAR (Metronome::planAt (map, 1.05).nextEvent, 1.1, 1.0e-9);
}

TEST (Metronome, VolumeScalesAndOutputOffsetPlaces)
{
    const auto map = makeMap (120.0, 4, 4);
    std::vector<float> out (2000, 0.0f);
    float* outs[1] = { out.data() };

    // 1000 samples from sample 23 500 into the buffer at offset 500: the click
    // of 0.5 s (sample 24 000) lands at 1000.
    Metronome::addClicks (map, rate, 23500, 1000, 500, outs, 1, 0.25f);

    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ (out[(size_t) i], 0.0f) << i;

    const double d = 10.0 / rate;
    EXPECT_NEAR (out[1010], std::sin (juce::MathConstants<double>::twoPi * 1100.0 * d) * std::exp (-150.0 * d) * 0.25,
                 1.0e-6);
}
