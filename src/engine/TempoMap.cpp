#include "engine/TempoMap.h"

#include "engine/EngineIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double sameTime = 1.0e-6;
constexpr double lookupSlack = 1.0e-9;

// A tempo that is not a number (a damaged file) would turn every position
// into NaN; it reads as the default tempo instead.
double clampBpm (double bpm) noexcept
{
    if (std::isnan (bpm))
        return 120.0;

    return juce::jlimit (1.0, 960.0, bpm);
}

int clampNumerator (int num) noexcept
{
    return num < 2 ? 1 : num;
}

int clampDenominator (int den) noexcept
{
    switch (den)
    {
        case 1: case 2: case 4: case 8: case 16: case 32:
            return den;
        default:
            return 4;
    }
}

void setSignature (TempoMap::Segment& s, double bpm, int num, int den) noexcept
{
    s.bpm = clampBpm (bpm);
    s.num = clampNumerator (num);
    s.den = clampDenominator (den);
}

// The last segment whose start, measured by `field`, lies at or before the
// value; segment 0 when none does. Maps hold few segments, and the later ones
// are the likelier answer, so the scan runs backwards.
const TempoMap::Segment& lastStartingBy (const std::vector<TempoMap::Segment>& segments,
                                         double TempoMap::Segment::*field, double value) noexcept
{
    for (auto i = segments.size(); i-- > 1;)
        if (segments[i].*field <= value + lookupSlack)
            return segments[i];

    return segments.front();
}
} // namespace

TempoMap::TempoMap (double bpm, int num, int den)
{
    Segment first;
    setSignature (first, bpm, num, den);
    segments.push_back (first);
}

TempoMap TempoMap::fromProject (const juce::ValueTree& project)
{
    TempoMap map ((double) project.getProperty (IDs::bpm, 120.0),
                  (int) project.getProperty (IDs::timeSigNum, 4),
                  (int) project.getProperty (IDs::timeSigDen, 4));

    for (const auto& tempo : project.getChildWithName (IDs::TEMPOMAP))
    {
        const auto time = (double) tempo.getProperty (IDs::time, 0.0);

        // A time that is not a finite number has no place in the order of
        // changes (and would break the sort), so such a change is left out.
        if (! std::isfinite (time))
            continue;

        Segment point;
        point.startSeconds = time;
        setSignature (point,
                      (double) tempo.getProperty (IDs::bpm, 120.0),
                      (int) tempo.getProperty (IDs::timeSigNum, 4),
                      (int) tempo.getProperty (IDs::timeSigDen, 4));

        if (time <= lookupSlack)
        {
            auto& first = map.segments.front();
            first.bpm = point.bpm;
            first.num = point.num;
            first.den = point.den;
        }
        else
        {
            map.points.push_back (point);
        }
    }

    // Rebuilding once after the last change gives what rebuilding after every
    // change would.
    map.rebuildSegments();
    return map;
}

void TempoMap::rebuildSegments()
{
    segments.resize (1);

    auto sorted = points;
    std::stable_sort (sorted.begin(), sorted.end(),
                      [] (const Segment& a, const Segment& b) { return a.startSeconds < b.startSeconds; });

    for (const auto& p : sorted)
    {
        auto& prev = segments.back();

        if (p.startSeconds - prev.startSeconds < sameTime)
        {
            prev.bpm = p.bpm;
            prev.num = p.num;
            prev.den = p.den;
            continue;
        }

        Segment next = p;
        next.startBeat = prev.startBeat + (p.startSeconds - prev.startSeconds) / prev.secondsPerBeat();
        next.startBar = prev.startBar + (next.startBeat - prev.startBeat) / prev.beatsPerBar();

        // A new signature starts a new bar: the bar it interrupts is cut short.
        const bool signatureChanges = p.num != prev.num || p.den != prev.den;

        if (signatureChanges && std::abs (next.startBar - std::round (next.startBar)) > sameTime)
            next.startBar = std::ceil (next.startBar);

        segments.push_back (next);
    }
}

const TempoMap::Segment& TempoMap::segmentAt (double t) const noexcept
{
    return lastStartingBy (segments, &Segment::startSeconds, t);
}

double TempoMap::beatAt (double t) const noexcept
{
    const auto& seg = segmentAt (t);
    return seg.startBeat + (t - seg.startSeconds) / seg.secondsPerBeat();
}

double TempoMap::timeAtBeat (double beat) const noexcept
{
    const auto& seg = lastStartingBy (segments, &Segment::startBeat, beat);
    return seg.startSeconds + (beat - seg.startBeat) * seg.secondsPerBeat();
}

double TempoMap::timeAtBar (double bar) const noexcept
{
    const auto& seg = lastStartingBy (segments, &Segment::startBar, bar);
    return seg.startSeconds + (bar - seg.startBar) * seg.beatsPerBar() * seg.secondsPerBeat();
}

double TempoMap::secondsToBars (double t) const noexcept
{
    const auto& seg = segmentAt (t);
    return seg.startBar + (t - seg.startSeconds) / seg.secondsPerBeat() / seg.beatsPerBar();
}

double TempoMap::itemOriginBeat (const juce::ValueTree& item) const
{
    const auto start = (double) item.getProperty (IDs::start, 0.0);
    const auto offset = (double) item.getProperty (IDs::offset, 0.0);
    return beatAt (start) - offset / segmentAt (start).secondsPerBeat();
}

double TempoMap::itemBeatToTime (const juce::ValueTree& item, double beat) const
{
    const auto x = itemOriginBeat (item) + beat;

    if (x >= 0.0)
        return timeAtBeat (x);

    return timeAtBeat (0.0) + x * segments.front().secondsPerBeat();
}

double TempoMap::timeToItemBeat (const juce::ValueTree& item, double t) const
{
    const auto beat = t >= 0.0 ? beatAt (t) : t / segments.front().secondsPerBeat();
    return beat - itemOriginBeat (item);
}

double TempoMap::snap (double t, double gridBeats) const noexcept
{
    const auto& seg = segmentAt (t);
    const auto grid = gridBeats > 0.0 ? gridBeats : seg.beatsPerBar();

    // A segment that starts inside a bar keeps the bar lines of the bars
    // before it, so its grid counts from the bar start at or before it.
    const auto fraction = seg.startBar - std::floor (seg.startBar + lookupSlack);
    const auto origin = seg.startBeat - (fraction > lookupSlack ? seg.beatsPerBar() * fraction : 0.0);

    const auto k = std::round ((beatAt (t) - origin) / grid);
    const auto gridBeat = k * grid + origin;

    auto candidate = gridBeat < seg.startBeat
                         ? seg.startSeconds
                         : seg.startSeconds + (gridBeat - seg.startBeat) * seg.secondsPerBeat();

    for (const auto& s : segments)
        if (s.startSeconds > seg.startSeconds && std::abs (s.startSeconds - t) < std::abs (candidate - t))
            candidate = s.startSeconds;

    return std::max (candidate, 0.0);
}

juce::String TempoMap::formatBarsBeats (double t) const
{
    t = std::max (t, 0.0);
    const auto& seg = segmentAt (t);
    const auto x = secondsToBars (t) + lookupSlack;
    const auto bar = std::floor (x);
    const auto beats = seg.num * (x - bar);
    const auto beat = std::floor (beats);
    const auto hundredths = juce::jlimit (0, 99, (int) std::floor ((beats - beat) * 100.0));

    // Counted in 64 bits: a time far out on the timeline at a fast tempo has
    // more bars than an int holds.
    constexpr double largest = 9.0e18;
    const auto barNumber = (juce::int64) juce::jlimit (0.0, largest, bar) + 1;
    const auto beatNumber = (juce::int64) juce::jlimit (0.0, largest, beat) + 1;

    return juce::String (barNumber) + "." + juce::String (beatNumber) + "."
           + juce::String (hundredths).paddedLeft ('0', 2);
}
