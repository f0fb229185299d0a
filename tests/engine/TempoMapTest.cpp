/*
 * Checks how a tempo map is built from a project tree and how it converts between seconds, beats
 * and bars. makeProject writes the tree, fromProject turns it into segments that each carry their
 * start in all three units, and the queries are then compared with values worked out by hand.
 * Beats are quarter notes whatever the signature, except in formatted text, where they follow the
 * denominator. The rule behind many of the numbers is that a change of signature starts a new bar,
 * while a change of tempo alone keeps the fractional bar it falls in. Several tests share five
 * constant maps that are built once, on first use.
 */
#include "TestSupport.h"

#include "AllocationCounter.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

namespace
{
// One TEMPO child of the project, with its time in seconds.
struct Change
{
    double time, bpm;
    int num, den;
};

juce::ValueTree makeProject (double bpm, int num, int den, std::initializer_list<Change> changes = {})
{
    juce::ValueTree project (IDs::PROJECT);
    project.setProperty (IDs::bpm, bpm, nullptr);
    project.setProperty (IDs::timeSigNum, num, nullptr);
    project.setProperty (IDs::timeSigDen, den, nullptr);

    // Without changes the tree gets no TEMPOMAP child at all, so such a project also covers the
    // case where that child is absent. Changes are appended in the order given, unsorted, which
    // the test for children out of time order relies on.
    if (changes.size() > 0)
    {
        juce::ValueTree tempoMap (IDs::TEMPOMAP);

        for (const auto& c : changes)
        {
            juce::ValueTree tempo (IDs::TEMPO);
            tempo.setProperty (IDs::time, c.time, nullptr);
            tempo.setProperty (IDs::bpm, c.bpm, nullptr);
            tempo.setProperty (IDs::timeSigNum, c.num, nullptr);
            tempo.setProperty (IDs::timeSigDen, c.den, nullptr);
            tempoMap.appendChild (tempo, nullptr);
        }

        project.appendChild (tempoMap, nullptr);
    }

    return project;
}

// Both values are in seconds; the offset is how far into its content the item starts.
juce::ValueTree makeItem (double start, double offset)
{
    juce::ValueTree item (IDs::ITEM);
    item.setProperty (IDs::start, start, nullptr);
    item.setProperty (IDs::offset, offset, nullptr);
    return item;
}

// The maps the tables below run on.
const std::map<std::string, TempoMap>& maps()
{
    // Being static, the maps stay at one address for the whole run, so tests can keep references
    // to them and compare the addresses of segments.
    static const std::map<std::string, TempoMap> all {
        // 120 BPM 4/4 throughout, from a project without TEMPOMAP.
        { "plain", TempoMap::fromProject (makeProject (120, 4, 4)) },
        // 3/4 from 3 s, where bar position 1.5 is cut short: the change starts bar 2.
        { "sig", TempoMap::fromProject (makeProject (120, 4, 4, { { 3, 120, 3, 4 } })) },
        // A change of tempo alone at 3 s keeps the fractional bar 1.5.
        { "tempo", TempoMap::fromProject (makeProject (120, 4, 4, { { 3, 90, 4, 4 } })) },
        // As "tempo", then 3/4 at 4 s (bar 1.875, so it starts bar 2).
        { "both", TempoMap::fromProject (makeProject (120, 4, 4, { { 3, 90, 4, 4 }, { 4, 90, 3, 4 } })) },
        // Eighth-note beats.
        { "sixEight", TempoMap::fromProject (makeProject (120, 6, 8)) },
    };

    return all;
}

const TempoMap& mapNamed (const std::string& name)
{
    // at() throws on an unknown name, so a typing error in a table shows up as a failed test.
    return maps().at (name);
}
} // namespace

TEST (TempoMapTest, ConstructorAndProjectReadingClampTheirValues)
{
    struct Case
    {
        double bpm;
        int num, den;
        double wantBpm;
        int wantNum, wantDen;
    };

    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The tempo is held between 1 and 960 and the numerator is at least 1. A denominator that is
    // not accepted, here 3, 64 and 0, becomes 4 rather than the nearest accepted one. NaN has no
    // nearest limit, so it falls back to 120.
    const Case cases[] = {
        { 0, 0, 3, 1, 1, 4 },
        { 1000, -3, 32, 960, 1, 32 },
        { 0.5, 1, 1, 1, 1, 1 },
        { 60.5, 7, 16, 60.5, 7, 16 },
        { 960, 2, 2, 960, 2, 2 },
        { 140, 5, 64, 140, 5, 4 },
        { 140, 5, 0, 140, 5, 4 },
        { -20, 4, 8, 1, 4, 8 },
        { nan, 4, 4, 120, 4, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " " + juce::String (c.num) + "/" + juce::String (c.den));

        const TempoMap constructed (c.bpm, c.num, c.den);
        // The same raw values take three routes: the constructor, a change at time 0 that replaces
        // the opening segment, and a change at 5 s that adds a second one. All three have to clamp
        // alike.
        const auto first = TempoMap::fromProject (makeProject (120, 4, 4, { { 0, c.bpm, c.num, c.den } }));
        const auto later = TempoMap::fromProject (makeProject (120, 4, 4, { { 5, c.bpm, c.num, c.den } }));

        ASSERT_EQ (1u, constructed.segments.size());
        ASSERT_EQ (1u, first.segments.size());
        ASSERT_EQ (2u, later.segments.size());

        for (const auto* s : { &constructed.segments[0], &first.segments[0], &later.segments[1] })
        {
            EXPECT_DOUBLE_EQ (c.wantBpm, s->bpm);
            EXPECT_EQ (c.wantNum, s->num);
            EXPECT_EQ (c.wantDen, s->den);
        }

        EXPECT_TRUE (constructed.points.empty());
    }
}

TEST (TempoMapTest, ProjectDefaultsAndChangesAtOneTime)
{
    // No properties at all: 120 BPM in 4/4.
    const auto bare = TempoMap::fromProject (juce::ValueTree (IDs::PROJECT));
    ASSERT_EQ (1u, bare.segments.size());
    EXPECT_DOUBLE_EQ (120.0, bare.segments[0].bpm);
    EXPECT_EQ (4, bare.segments[0].num);
    EXPECT_EQ (4, bare.segments[0].den);

    // An absent TEMPO property reads as its default, an absent time as 0.
    {
        // The child carries only a tempo. Without a time it counts as time 0 and replaces the
        // start, and its missing signature becomes 4/4, not the 3/4 of the project around it.
        auto project = makeProject (90, 3, 4);
        juce::ValueTree tempoMap (IDs::TEMPOMAP);
        juce::ValueTree tempo (IDs::TEMPO);
        tempo.setProperty (IDs::bpm, 60.0, nullptr);
        tempoMap.appendChild (tempo, nullptr);
        project.appendChild (tempoMap, nullptr);

        const auto map = TempoMap::fromProject (project);
        ASSERT_EQ (1u, map.segments.size());
        EXPECT_DOUBLE_EQ (60.0, map.segments[0].bpm);
        EXPECT_EQ (4, map.segments[0].num);
    }

    struct Case
    {
        const char* what;
        juce::ValueTree project;
        // The fields are start in seconds, start beat, start bar, tempo, numerator and
        // denominator.
        std::vector<TempoMap::Segment> want;
    };

    // At 120 BPM in 4/4 a second holds two beats, so a change at 2 s starts on beat 4 and bar 1.
    // For the unsorted children, 3 s is beat 6 and bar 1.5; one more second at 90 BPM adds 1.5
    // beats, giving beat 7.5 and bar 1.875, which the new signature rounds up to 2.
    const Case cases[] = {
        { "later child at the same time wins",
          makeProject (120, 4, 4, { { 2, 100, 3, 4 }, { 2, 150, 4, 4 } }),
          { { 0, 0, 0, 120, 4, 4 }, { 2, 4, 1, 150, 4, 4 } } },
        { "changes within a microsecond are one change",
          makeProject (120, 4, 4, { { 2, 100, 3, 4 }, { 2.0000005, 150, 4, 4 } }),
          { { 0, 0, 0, 120, 4, 4 }, { 2, 4, 1, 150, 4, 4 } } },
        { "later change at time 0 replaces the start",
          makeProject (120, 4, 4, { { 0, 60, 3, 8 }, { 0, 75, 5, 8 } }),
          { { 0, 0, 0, 75, 5, 8 } } },
        { "a change just after time 0 replaces the start",
          makeProject (120, 4, 4, { { 5.0e-7, 60, 3, 4 } }),
          { { 0, 0, 0, 60, 3, 4 } } },
        { "children out of time order are sorted",
          makeProject (120, 4, 4, { { 4, 90, 3, 4 }, { 3, 90, 4, 4 } }),
          { { 0, 0, 0, 120, 4, 4 }, { 3, 6, 1.5, 90, 4, 4 }, { 4, 7.5, 2, 90, 3, 4 } } },
        { "signature change inside the first bar cuts it short",
          makeProject (120, 4, 4, { { 1, 120, 3, 4 } }),
          { { 0, 0, 0, 120, 4, 4 }, { 1, 2, 1, 120, 3, 4 } } },
        { "signature change on a bar line keeps its bar",
          makeProject (120, 4, 4, { { 4, 120, 7, 8 } }),
          { { 0, 0, 0, 120, 4, 4 }, { 4, 8, 2, 120, 7, 8 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto map = TempoMap::fromProject (c.project);
        ASSERT_EQ (c.want.size(), map.segments.size());

        for (size_t i = 0; i < c.want.size(); ++i)
        {
            SCOPED_TRACE ("segment " + std::to_string (i));
            // The tolerance is far below a microsecond on purpose. When changes at 2 and 2.0000005
            // s merge, the segment must start at exactly 2, the earlier time, though it takes the
            // later one's values.
            EXPECT_NEAR (c.want[i].startSeconds, map.segments[i].startSeconds, 1e-12);
            EXPECT_NEAR (c.want[i].startBeat, map.segments[i].startBeat, 1e-12);
            EXPECT_NEAR (c.want[i].startBar, map.segments[i].startBar, 1e-12);
            EXPECT_DOUBLE_EQ (c.want[i].bpm, map.segments[i].bpm);
            EXPECT_EQ (c.want[i].num, map.segments[i].num);
            EXPECT_EQ (c.want[i].den, map.segments[i].den);
        }
    }
}

TEST (TempoMapTest, ChangeWithTimeThatIsNotANumberIsLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // NaN compares false with everything, so it has no place in an order by time, and a segment
    // starting at infinity could never be reached. The valid change stands between the bad ones to
    // show that it survives them.
    const auto map = TempoMap::fromProject (makeProject (120, 4, 4, { { nan, 60, 3, 4 }, { 3, 90, 4, 4 },
                                                                      { inf, 60, 3, 4 }, { nan, 60, 3, 4 } }));
    ASSERT_EQ (2u, map.segments.size());
    EXPECT_DOUBLE_EQ (3.0, map.segments[1].startSeconds);
    EXPECT_DOUBLE_EQ (90.0, map.segments[1].bpm);
    // Beat 6 at 3 s plus one second at 90 BPM, 1.5 beats, is 7.5; the dropped 60 BPM changes would
    // have given another value.
    EXPECT_DOUBLE_EQ (7.5, map.beatAt (4.0));
}

TEST (TempoMapTest, ConversionTable)
{
    enum class Fn { beatAt, timeAtBeat, timeAtBar, secondsToBars };

    struct Case
    {
        const char* map;
        Fn fn;
        double in, want;
    };

    // Times before 0 are extrapolated from the first segment. In "both", bar 3 is one 3/4 bar
    // after bar 2 at 4 s: three beats of 2/3 s, so 6 s. In "sig" the old bars end at 1.5 and the
    // new ones begin at 2, so the bar positions between them have no time of their own.
    const Case cases[] = {
        { "plain", Fn::beatAt, 1.5, 3 },
        { "plain", Fn::beatAt, -1, -2 },
        { "plain", Fn::timeAtBeat, -2, -1 },
        { "plain", Fn::timeAtBar, 1, 2 },
        { "plain", Fn::timeAtBar, -1, -2 },
        { "plain", Fn::secondsToBars, 3, 1.5 },
        { "plain", Fn::secondsToBars, -1, -0.5 },

        { "sig", Fn::beatAt, 4.5, 9 },
        { "sig", Fn::timeAtBar, 2, 3 },
        { "sig", Fn::timeAtBar, 3, 4.5 },
        { "sig", Fn::timeAtBar, 1.5, 3 },        // inside the bar cut short
        { "sig", Fn::secondsToBars, 2.9, 1.45 },
        { "sig", Fn::secondsToBars, 3, 2 },
        { "sig", Fn::secondsToBars, 4.5, 3 },

        { "tempo", Fn::beatAt, 4, 7.5 },
        { "tempo", Fn::timeAtBeat, 7.5, 4 },
        { "tempo", Fn::timeAtBeat, 6, 3 },
        { "tempo", Fn::timeAtBar, 2, 3 + 4.0 / 3.0 },
        { "tempo", Fn::secondsToBars, 3, 1.5 },
        { "tempo", Fn::secondsToBars, 3 + 4.0 / 3.0, 2 },

        { "both", Fn::timeAtBar, 2, 4 },
        { "both", Fn::timeAtBar, 1.75, 3 + 2.0 / 3.0 },  // still in 90 BPM 4/4
        { "both", Fn::timeAtBar, 3, 6 },
        { "both", Fn::beatAt, 6, 10.5 },
        { "both", Fn::secondsToBars, 5, 2.5 },

        { "sixEight", Fn::timeAtBar, 1, 1.5 },
        { "sixEight", Fn::secondsToBars, 0.75, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map) + " case in=" + std::to_string (c.in) + " fn=" + std::to_string ((int) c.fn));
        const auto& map = mapNamed (c.map);

        double got = 0.0;

        switch (c.fn)
        {
            case Fn::beatAt:        got = map.beatAt (c.in); break;
            case Fn::timeAtBeat:    got = map.timeAtBeat (c.in); break;
            case Fn::timeAtBar:     got = map.timeAtBar (c.in); break;
            case Fn::secondsToBars: got = map.secondsToBars (c.in); break;
        }

        // The thirds in the 90 BPM cases have no exact binary form, so the results are compared
        // with a small tolerance.
        EXPECT_NEAR (c.want, got, 1e-9);
    }
}

TEST (TempoMapTest, ConversionsRoundTripOnEveryMap)
{
    for (const auto& [name, map] : maps())
    {
        // The step is 1/16, which binary holds exactly, so t lands precisely on the changes at 3 s
        // and 4 s. The trip must start from a time: in "sig" a start from bar 1.75 would not
        // return, since its time is 3 s and 3 s reads as bar 2.
        for (double t = -2.0; t <= 12.0; t += 0.0625)
        {
            SCOPED_TRACE (name + " t=" + std::to_string (t));
            EXPECT_NEAR (t, map.timeAtBeat (map.beatAt (t)), 1e-9);
            EXPECT_NEAR (t, map.timeAtBar (map.secondsToBars (t)), 1e-9);
        }
    }
}

TEST (TempoMapTest, SegmentLookupTolerance)
{
    const auto& map = mapNamed ("tempo");
    EXPECT_EQ (&map.segments[0], &map.segmentAt (-5));
    EXPECT_EQ (&map.segments[0], &map.segmentAt (2.999));
    // A time a hair before the change already belongs to the new segment, so a conversion that
    // rounds slightly low still finds the right one. 2.999 is far outside that tolerance and stays
    // in the old segment.
    EXPECT_EQ (&map.segments[1], &map.segmentAt (3 - 5e-10));
    EXPECT_EQ (&map.segments[1], &map.segmentAt (1e6));
}

TEST (TempoMapTest, SnapTable)
{
    struct Case
    {
        const char* map;
        double t, grid, want;
    };

    // The grid is in beats, and 0 or less means whole bars. Starts of later changes are candidates
    // as well: in "sig", 2.9 s is bar 1.45, whose nearest bar line is 2 s, but the change at 3 s
    // is closer. In the "tempo" case with grid 1.5, the grid counts from bar 1 at beat 4, so 3.1
    // s, beat 6.15, is nearest to 5.5.
    const Case cases[] = {
        { "plain", -0.3, 1, 0 },          // never below 0
        { "plain", -5, 0, 0 },
        { "plain", 0.24, 1, 0 },
        { "plain", 0.26, 1, 0.5 },
        { "plain", 0.3, 0.25, 0.25 },     // sixteenths
        { "plain", 0.9, 0, 0 },           // whole bars of 2 s
        { "plain", 1.1, 0, 2 },
        { "plain", 1.0, 0, 2 },           // halfway goes up
        { "plain", 1.0, -1, 2 },          // a negative grid also means bars

        { "sig", 2.9, 0, 3 },             // the change beats the bar line at 2 s
        { "sig", 2.4, 0, 2 },
        { "sig", 3.6, 0, 3 },             // 3/4 bars of 1.5 s from 3 s
        { "sig", 4.0, 0, 4.5 },
        { "sig", 3.3, 1, 3.5 },

        // Bars of the 90 BPM segment count from bar 1 at 2 s, so bar 2 lies at 4.333 s.
        { "tempo", 4.0, 0, 3 + 4.0 / 3.0 },
        { "tempo", 3.2, 1, 3 },
        { "tempo", 3.5, 1, 3 + 2.0 / 3.0 },
        { "tempo", 3.1, 1.5, 3 },         // grid beat 5.5 lies before the start: the start

        { "both", 3.9, 0, 4 },            // the signature change beats bar 2 of 4.333 s
        { "both", 5.4, 0, 6 },

        { "sixEight", 0.8, 0, 1.5 },      // 6/8 bars last three quarter notes
        { "sixEight", 0.7, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map) + " t=" + std::to_string (c.t) + " grid=" + std::to_string (c.grid));
        EXPECT_NEAR (c.want, mapNamed (c.map).snap (c.t, c.grid), 1e-9);
    }
}

TEST (TempoMapTest, SnapPicksTheNearestOfSeveralLaterChanges)
{
    // Changes at 2.2 s and 2.4 s between the whole bars at 2 s and 4 s.
    const auto map = TempoMap::fromProject (makeProject (120, 4, 4, { { 2.2, 120, 4, 4 }, { 2.4, 120, 4, 4 } }));
    // These changes alter neither tempo nor signature and still attract. From 2.35 s the change at
    // 2.4 is 0.05 away and the one at 2.2 is 0.15 away. From 2.15 s the nearer one is 2.2, so
    // taking simply the last change would fail.
    EXPECT_NEAR (2.4, map.snap (2.35, 0), 1e-9);
    EXPECT_NEAR (2.0, map.snap (1.9, 0), 1e-9);   // the bar line is nearer than 2.2 s
    EXPECT_NEAR (2.2, map.snap (2.15, 0), 1e-9);
}

TEST (TempoMapTest, FormatBarsBeatsTable)
{
    struct Case
    {
        const char* map;
        double t;
        const char* want;
    };

    // The text is bar, beat and hundredths of a beat, with bars and beats counted from 1.
    // Hundredths are cut off, not rounded: 1.999 s is beat 3.998 and shows 1.4.99. In "both", 3.9
    // s is beat 7.35, the fourth beat of the second bar plus 35 hundredths. Times before 0 show
    // the very start.
    const Case cases[] = {
        { "plain", 0, "1.1.00" },
        { "plain", 0.75, "1.2.50" },
        { "plain", -3, "1.1.00" },
        { "plain", 2, "2.1.00" },
        { "plain", 1.999, "1.4.99" },
        { "plain", 0.0049, "1.1.00" },
        { "plain", 3600, "1801.1.00" },

        { "sig", 3, "3.1.00" },
        { "sig", 2.9, "2.2.80" },
        { "sig", 4.25, "3.3.50" },
        { "sig", 4.5, "4.1.00" },

        { "tempo", 3, "2.3.00" },
        { "tempo", 3 + 4.0 / 3.0, "3.1.00" },

        { "both", 4, "3.1.00" },
        { "both", 3.9, "2.4.35" },

        { "sixEight", 0.25, "1.2.00" },   // eighth-note beats
        { "sixEight", 1.375, "1.6.50" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map) + " t=" + std::to_string (c.t));
        EXPECT_EQ (juce::String (c.want), mapNamed (c.map).formatBarsBeats (c.t));
    }

    // Far out on the timeline at the fastest tempo the bar count outgrows an int.
    const TempoMap fast (960, 1, 32);
    // A 1/32 bar at 960 BPM lasts 1/128 s, so 1.0e9 seconds hold 128000000000 bars, and counting
    // from 1 adds the last one.
    EXPECT_EQ (juce::String ("128000000001.1.00"), fast.formatBarsBeats (1.0e9));
}

TEST (TempoMapTest, ItemBeatsConvertThroughTheContentOrigin)
{
    struct Case
    {
        const char* map;
        double start, offset, beat, time;
    };

    // The origin is the beat of the start minus the offset, converted at the tempo in force at the
    // start. For start 4 and offset 2 in "tempo" that is 7.5 - 2 * 1.5 = 4.5, which lies in the
    // 120 BPM part and so reads as 2.25 s. Taking the origin as 4 - 2 = 2 s would be wrong.
    const Case cases[] = {
        { "plain", 2, 0.5, 0, 1.5 },       // origin 0.5 s before the start
        { "plain", 2, 0.5, 1, 2 },
        { "plain", 0.25, 1, 0, -0.75 },    // origin before time 0 extrapolates
        { "plain", 0.25, 1, 1.5, 0 },
        { "tempo", 3.5, 0, 1, 3 + 1.75 * 2.0 / 3.0 },
        { "tempo", 4, 2, 0, 2.25 },         // offset counted at the 90 BPM of the start
        { "tempo", 4, 2, 3, 3 + 1.5 * 2.0 / 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map) + " start=" + std::to_string (c.start) + " beat=" + std::to_string (c.beat));
        const auto& map = mapNamed (c.map);
        const auto item = makeItem (c.start, c.offset);

        // Both directions use the same row, so the two conversions have to be exact inverses, also
        // for an origin before time 0.
        EXPECT_NEAR (c.time, map.itemBeatToTime (item, c.beat), 1e-9);
        EXPECT_NEAR (c.beat, map.timeToItemBeat (item, c.time), 1e-9);
    }

    // An item without start and offset has its origin at beat 0.
    EXPECT_DOUBLE_EQ (0.0, mapNamed ("tempo").itemOriginBeat (juce::ValueTree (IDs::ITEM)));
    // 3.5 s lies half a second past the change at beat 6, and 6 + 0.5 * 1.5 = 6.75.
    EXPECT_NEAR (6.75, mapNamed ("tempo").itemOriginBeat (makeItem (3.5, 0)), 1e-12);
}

TEST (TempoMapTest, QueriesDoNotAllocate)
{
    // If the counting operator new is not the one linked in, the count stays 0 and the test would
    // pass without having measured anything.
    ASSERT_TRUE (orvantest::AllocationScope::isLive()) << "another counting operator new is linked in";

    // The map is fetched before counting starts, because the name string and the first building of
    // the maps may allocate.
    const auto& map = mapNamed ("both");
    double sum = 0.0;
    long allocations = 0;

    {
        orvantest::AllocationScope scope;

        // The range starts before time 0 and runs past both changes, so each of the three segments
        // is queried. No expectation stands inside the loop, where its own allocations could be
        // counted.
        for (double t = -1.0; t < 10.0; t += 0.01)
        {
            // The results are added up and checked at the end, so the calls cannot be optimised
            // away as unused.
            sum += map.segmentAt (t).bpm + map.beatAt (t) + map.timeAtBeat (t) + map.timeAtBar (t)
                   + map.secondsToBars (t) + map.snap (t, 0) + map.snap (t, 0.5);
        }

        // The count is read while the scope is still alive and compared only after it has closed.
        allocations = scope.count();
    }

    EXPECT_EQ (0, allocations);
    EXPECT_TRUE (std::isfinite (sum));
}
