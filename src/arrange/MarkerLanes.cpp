/*
 * Works out limits, parsed values and texts for tempo changes, markers and regions without
 * touching a component. Each function takes its input as arguments and keeps nothing between
 * calls, so none needs an order of calls. Only the tempo drag limit reads the project tree,
 * through the siblings of the node it is given.
 */
#include "arrange/MarkerLanes.h"

#include "arrange/TransportTexts.h"
#include "engine/TempoMap.h"
#include "model/Identifiers.h"
#include "ui/GridDivisions.h"
#include "ui/TextFormats.h"

#include <algorithm>

namespace
{
constexpr double tempoGap = 0.01;
constexpr double noUpperBound = 1.0e9;
} // namespace

double MarkerLanes::tempoDragTime (const juce::ValueTree& tempo, double t)
{
    const auto parent = tempo.getParent();
    const int index = parent.indexOf (tempo);
    // An index outside the children gives an invalid tree, so the first and last change simply
    // lack a neighbour. This relies on the siblings being in time order.
    const auto previous = parent.getChild (index - 1), next = parent.getChild (index + 1);

    const double lower = previous.isValid() ? (double) previous.getProperty (IDs::time, 0.0) + tempoGap : tempoGap;
    const double upper = next.isValid() ? (double) next.getProperty (IDs::time, 0.0) - tempoGap : noUpperBound;

    // With neighbours at 2.0 and 4.0 s the range is 2.01 to 3.99, so a drag to 5 gives 3.99.
    return t < lower ? lower : std::min (t, upper);
}

std::optional<MarkerLanes::TempoEntry> MarkerLanes::parseTempoEntry (const juce::String& bpmText,
                                                                   const juce::String& signatureText)
{
    TempoEntry entry;
    entry.bpm = bpmText.trim().replaceCharacter (',', '.').getDoubleValue();

    const auto parts = juce::StringArray::fromTokens (signatureText, "/", {});
    // An index past the last token reads as an empty string, so "3" gives den 0 and is rejected
    // below.
    entry.num = parts[0].trim().getIntValue();
    entry.den = parts[1].trim().getIntValue();

    const bool denominatorOk = entry.den == 1 || entry.den == 2 || entry.den == 4 || entry.den == 8
                               || entry.den == 16 || entry.den == 32;
    // The negated comparison also rejects a NaN bpm, which bpm < 1.0 would let through.
    if (! (entry.bpm >= 1.0) || entry.num < 1 || entry.num > 64 || ! denominatorOk)
        return std::nullopt;

    return entry;
}

juce::String MarkerLanes::tempoLabelText (double bpm, int num, int den, bool withSignature)
{
    auto text = TransportTexts::bpmText (bpm);
    if (withSignature)
        text << "  " << num << "/" << den;
    return text;
}

juce::Range<float> MarkerLanes::regionNameSpan (float from, float to, const std::vector<juce::Range<float>>& markerLabels)
{
    constexpr float gap = 4.0f;
    float start = from;
    // The labels may come in any order, so passes repeat until none moves the start. From 10 with
    // labels 30-50 and 5-28, the first pass reaches 32, the second 54.
    for (bool moved = true; moved;)
    {
        moved = false;
        for (const auto& label : markerLabels)
            if (label.getStart() <= start && start < label.getEnd() + gap)
            {
                start = label.getEnd() + gap;
                moved = true;
            }
    }
    float end = to;
    for (const auto& label : markerLabels)
        if (label.getStart() > start && label.getStart() - gap < end)
            end = label.getStart() - gap;
    return { start, std::max (start, end) };
}

juce::String MarkerLanes::markerDragTooltip (const TempoMap& map, double o, bool snapping, double gridBeats)
{
    auto text = "Compasso " + map.formatBarsBeats (o);
    if (snapping)
        text << utf8 ("  ·  grade ") << gridDivisionName (gridBeats) << " (Alt: solto)";
    return text;
}
