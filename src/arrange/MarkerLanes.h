#pragma once

#include "OrvanJuce.h"

#include <optional>
#include <vector>

class TempoMap;

// The rules of the marker lane and the tempo lane that need no component:
// drag limits, the tempo dialog's reading of its fields and the texts shown.
// Times are seconds. Message thread (they read the project tree).
namespace MarkerLanes
{
// Where a TEMPO dragged to t may go: at least 0.01 s after the previous
// change (after time 0 for the first) and at least 0.01 s before the next.
double tempoDragTime (const juce::ValueTree& tempo, double t);

// A tempo and signature as typed in the timeline's tempo dialog.
struct TempoEntry
{
    double bpm = 120.0;
    int num = 4, den = 4;
};

// The bpm text may use a decimal comma; the signature is "num/den". Empty
// when bpm < 1, num outside 1 ... 64 or den not 1, 2, 4, 8, 16 or 32 (a
// missing or unreadable part reads 0). The bpm has no upper limit here.
std::optional<TempoEntry> parseTempoEntry (const juce::String& bpmText, const juce::String& signatureText);

// A tempo label: "120", "92.5", with the signature "120  3/4".
juce::String tempoLabelText (double bpm, int num, int den, bool withSignature);

// The tooltip while a marker or region is dragged to time o: "Compasso "
// and the position, and while snapping "  ·  grade ", the grid's name and
// " (Alt: solto)".
juce::String markerDragTooltip (const TempoMap& map, double o, bool snapping, double gridBeats);

// Where a region's name may be written in the marker lane, which markers
// share: the span from `from` to `to` (pixels) less the marker labels, which
// are drawn over it. The name starts after the labels that cover its start
// and ends before the next label that starts inside; empty when none of it
// is left.
juce::Range<float> regionNameSpan (float from, float to, const std::vector<juce::Range<float>>& markerLabels);
} // namespace MarkerLanes
