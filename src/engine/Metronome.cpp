#include "engine/Metronome.h"

#include "engine/TempoMap.h"

#include <cmath>

namespace Metronome
{
Click planAt (const TempoMap& map, double t) noexcept
{
    const auto& segments = map.segments;
    size_t index = 0;

    for (size_t s = segments.size(); s-- > 0;)
    {
        if (segments[s].startSeconds <= t + 1.0e-9)
        {
            index = s;
            break;
        }
    }

    if (segments.empty())
        return { 0.0, true, t + 1.0 };

    const auto& seg = segments[index];
    const double beatLength = 4.0 / seg.den;
    const double barLength = seg.num * 4.0 / seg.den;
    const double secondsPerQuarter = 60.0 / seg.bpm;

    // The bar grid continues from the bar that began at or before the
    // segment start (a tempo-only change can fall inside a bar).
    const double barFraction = seg.startBar - std::floor (seg.startBar + 1.0e-9);
    const double origin = barFraction > 1.0e-9 ? seg.startBeat - barLength * barFraction : seg.startBeat;

    // The segment's own start always clicks; the grid takes over from the
    // first grid beat at least one beat later, so no two clicks come closer
    // than a beat.
    const double firstGrid = std::ceil ((seg.startBeat + beatLength - origin) / beatLength - 1.0e-9);
    const double beat = seg.startBeat + (t - seg.startSeconds) / secondsPerQuarter;
    const double k = std::floor ((beat - origin) / beatLength + 1.0e-9);

    double clickBeat, nextBeat;
    bool high;

    if (k < firstGrid)
    {
        clickBeat = seg.startBeat;
        high = true;
        nextBeat = firstGrid * beatLength + origin;
    }
    else
    {
        clickBeat = k * beatLength + origin;
        const double bars = (clickBeat - origin) / barLength;
        high = std::abs (bars - std::round (bars)) <= 1.0e-6;
        nextBeat = clickBeat + beatLength;
    }

    Click click;
    click.time = seg.startSeconds + (clickBeat - seg.startBeat) * secondsPerQuarter;
    click.high = high;
    click.nextEvent = seg.startSeconds + (nextBeat - seg.startBeat) * secondsPerQuarter;

    if (index + 1 < segments.size())
        click.nextEvent = std::min (click.nextEvent, segments[index + 1].startSeconds);

    return click;
}

void addClicks (const TempoMap& map, double sampleRate, juce::int64 position, int numSamples, int outputOffset,
                float* const* outputs, int numOutputs, float volume, double clicksBefore) noexcept
{
    if (numSamples <= 0 || sampleRate <= 0.0 || outputs == nullptr)
        return;

    // Re-planning a little early is harmless (the plan is a function of the
    // time alone); it keeps the plan in step with a fresh one made at any
    // block start, whatever rounding the event time carries.
    constexpr double earlyReplan = 1.0e-6;
    Click click = planAt (map, (double) position / sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) (position + i) / sampleRate;

        if (t >= click.nextEvent - earlyReplan)
            click = planAt (map, t);

        const double d = t - click.time;

        if (d < 0.0 || d >= clickSeconds || click.time >= clicksBefore)
        {
            // Skip straight to the next click window rather than testing
            // every sample of the silence between clicks.
            const bool waitForThisClick = d < 0.0 && click.time < clicksBefore;
            const double nextStart = std::min (click.nextEvent - earlyReplan, waitForThisClick ? click.time : click.nextEvent);
            // (one sample early, so rounding never skips the first one)
            const double skipTo = std::ceil (nextStart * sampleRate) - (double) position - 2.0;

            if (skipTo > i)
                i = (int) std::min ((double) numSamples - 1.0, skipTo);

            continue;
        }

        const double frequency = click.high ? highFrequency : lowFrequency;
        const auto v = (float) (std::sin (juce::MathConstants<double>::twoPi * frequency * d)
                                * std::exp (-150.0 * d) * volume);

        for (int ch = 0; ch < numOutputs; ++ch)
            if (auto* out = outputs[ch])
                out[outputOffset + i] += v;
    }
}
} // namespace Metronome
