/*
 * Walks the tempo segments and reports the grid lines between two times, with helpers that choose
 * and thin the spacing for the zoom. Each segment ends where the next one starts, so segments must
 * be sorted by start time.
 */
#include "arrange/TimelineGrid.h"

#include <cmath>

namespace TimelineGrid
{
namespace
{
constexpr double eps = 1.0e-9;
constexpr double lastSegmentEnd = 1.0e12;
} // namespace

void forEachGridLine (const TempoMap& map, double from, double to, double stepBeats, const LineCallback& callback)
{
    const auto& segments = map.segments;

    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& s = segments[i];
        const double end = i + 1 < segments.size() ? segments[i + 1].startSeconds : lastSegmentEnd;

        if (from > end || s.startSeconds > to)
            continue;

        const double barLength = s.beatsPerBar();
        const double step = stepBeats > 0.0 ? stepBeats : barLength;
        const double spb = s.secondsPerBeat();

        // The grid counts from the bar line at or before the segment start.
        const double frac = s.startBar - std::floor (s.startBar + eps);
        // A segment starting at bar 2.5 and beat 10 with 4-beat bars gets origin 8 and firstBar 2;
        // its first bar line is then beat 12, bar 3.
        const double origin = s.startBeat - (frac > eps ? barLength * frac : 0.0);
        const auto firstBar = (juce::int64) std::floor (s.startBar + eps);

        const double r = std::max ((from - s.startSeconds) / spb + s.startBeat, s.startBeat);
        auto k = (juce::int64) std::ceil ((r - origin) / step - eps);
        double beat = (double) k * step + origin;
        double time = (beat - s.startBeat) * spb + s.startSeconds;

        // The end is exclusive, so a line on a tempo change comes from the next segment only.
        while (time <= to + eps && time < end - eps)
        {
            if (beat >= s.startBeat - eps)
            {
                const double bars = (beat - origin) / barLength;
                const bool isBar = std::abs (bars - std::round (bars)) < 1.0e-6;
                callback (time, isBar, firstBar + (juce::int64) std::floor (bars + 1.0e-6));
            }

            ++k;
            // Recomputed from k, because adding step repeatedly would build up rounding error.
            beat = (double) k * step + origin;
            time = (beat - s.startBeat) * spb + s.startSeconds;
        }
    }
}

double adaptiveStep (double baseStepBeats, const TempoMap::Segment& segment, double pps) noexcept
{
    double step = baseStepBeats > 0.0 ? baseStepBeats : segment.beatsPerBar();
    const double spb = segment.secondsPerBeat();

    // With a zero zoom or step, the doubling loop below would never end.
    if (! (pps > 0.0) || ! (step > 0.0))
        return step;

    while (step * spb * pps < 14.0)
        step *= 2.0;

    // Halving starts above 120 px, so it leaves more than 60 and cannot undo the 14 px minimum.
    while (step * spb * pps > 120.0 && step > 0.125)
        step *= 0.5;

    return step;
}

int spacingFactor (double width, double minimum) noexcept
{
    if (width >= minimum)
        return 1;

    if (! (width > 0.0))
        return 1 << 30;

    int factor = 2;
    // Width 10 with minimum 45 tries 2, 4 and 8, and returns 8. The cap keeps the doubling from
    // overflowing int.
    while (factor * width < minimum && factor < (1 << 30))
        factor *= 2;

    return factor;
}

juce::String barLabel (juce::int64 barIndex, bool themed)
{
    return juce::String (barIndex + 1) + (themed ? "" : ".1");
}
} // namespace TimelineGrid
