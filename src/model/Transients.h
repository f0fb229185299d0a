#pragma once

#include "OrvanJuce.h"

#include <vector>

// Where and how an audio item plays its source, and how eagerly attacks are
// reported.
struct TransientSearch
{
    double rate = 1.0;          // source seconds per timeline second
    double offset = 0.0;        // seconds into the source at the item's start
    double start = 0.0;         // item start on the timeline
    double length = 0.0;        // item length on the timeline
    float sensitivity = 0.5f;   // 0 ... 1, clamped
    double minGap = 0.05;       // seconds between reported attacks
};

// The attack times of the part of the audio that the item plays, as ascending
// timeline seconds. Levels are taken over 20 ms windows every 5 ms; an attack
// is a level rising by at least 6 dB (sensitivity 0) down to 1.2 dB
// (sensitivity 1) over the lowest of the four windows before, at -50 dB or
// more, at the peak of that rise. Attacks within 5 ms of the item's ends are
// not reported. One pass over the samples, one float per window kept.
std::vector<double> findTransients (const juce::AudioBuffer<float>& audio, double sampleRate,
                                    const TransientSearch& search);
