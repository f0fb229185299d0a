/*
 * Evaluates envelopes over time, delays audio by a fixed number of samples and resets the effects
 * of the tracks and the master. A new graph starts with its own master state and a 120 BPM, 4/4
 * tempo map. A DelayLine gets its length and storage from reset; process then runs successive
 * blocks through that ring, carrying writePosition from one to the next, and clears it first when
 * stale is set.
 */
#include "engine/PlaybackGraph.h"

#include "engine/FxInstance.h"
#include "engine/TempoMap.h"

#include <algorithm>
#include <cmath>

PlaybackGraph::PlaybackGraph()
    : master (std::make_shared<TrackState>()),
      tempoMap (std::make_shared<const TempoMap> (120.0, 4, 4))
{
}

float PlaybackGraph::Envelope::valueAt (double t) const
{
    const auto count = std::min (times.size(), values.size());

    if (count == 0)
        return 0.0f;

    if (t <= times.front())
        return values.front();

    if (t >= times[count - 1])
        return values[count - 1];

    // The first point after t; equal times therefore jump at that time.
    const auto right = (size_t) (std::upper_bound (times.begin(), times.begin() + (std::ptrdiff_t) count, t) - times.begin());
    // The two early returns leave t strictly between the first and last times, so right is at
    // least 1 and below count. As times[right] is greater than t, the division below never has a
    // zero divisor. The times must be in ascending order.
    const auto left = right - 1;

    auto f = (float) ((t - times[left]) / (times[right] - times[left]));

    // The shape of the left point governs the whole stretch up to the next one. Halfway along, f =
    // 0.5 becomes 0 for hold, 0.75 for fastStart and 0.25 for slowStart, and stays 0.5 for sCurve.
    switch (left < shapes.size() ? shapes[left] : EnvelopeShape::linear)
    {
        case EnvelopeShape::hold:      f = 0.0f; break;
        case EnvelopeShape::sCurve:    f = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * f); break;
        case EnvelopeShape::fastStart: f = 1.0f - (1.0f - f) * (1.0f - f); break;
        case EnvelopeShape::slowStart: f = f * f; break;
        case EnvelopeShape::linear:
        default: break;
    }

    return values[left] + (values[right] - values[left]) * f;
}

void PlaybackGraph::DelayLine::process (juce::AudioBuffer<float>& block, int firstChannel, int numChannels,
                                        int numSamples) noexcept
{
    if (length < 1 || numSamples <= 0)
        return;

    jassert (numSamples <= block.getNumSamples());

    if (stale)
        clear();

    auto channels = std::min ({ buffer.getNumChannels(), numChannels, block.getNumChannels() - firstChannel });

    // A line shorter than its length was never reset; leave the audio alone
    // rather than run off its end.
    if (firstChannel < 0 || buffer.getNumSamples() < length)
        channels = 0;

    auto position = writePosition;

    for (int c = 0; c < channels; ++c)
    {
        auto* audio = block.getWritePointer (firstChannel + c);
        auto* line = buffer.getWritePointer (c);
        position = writePosition;

        // Exchanging each sample with the one stored `length` samples ago
        // delays the block and keeps the newest samples for the next block.
        for (int done = 0; done < numSamples;)
        {
            // Each chunk stops at the end of the block or of the ring. With length 3 and a cleared
            // line, the samples 1 2 3 4 5 come out as 0 0 0 1 2, leaving 4 5 3 stored and position
            // at 2.
            const auto chunk = std::min (numSamples - done, length - position);
            std::swap_ranges (audio + done, audio + done + chunk, line + position);
            done += chunk;
            position += chunk;

            if (position == length)
                position = 0;
        }
    }

    // Without a channel to process, the position still advances as if the block had passed; the
    // 64-bit sum cannot overflow.
    writePosition = channels > 0 ? position : (int) ((writePosition + (juce::int64) numSamples) % length);
}

void PlaybackGraph::resetEffects (bool includingHostedPlugins)
{
    // An instance met twice is reset twice, which changes nothing.
    const auto resetChain = [includingHostedPlugins] (const std::vector<std::shared_ptr<FxInstance>>& chain)
    {
        for (const auto& fx : chain)
            if (fx != nullptr)
                fx->resetState (includingHostedPlugins);
    };

    for (const auto& track : tracks)
        resetChain (track.fx);

    resetChain (masterFx);
}

void PlaybackGraph::DelayLine::reset (int newLength, int numChannels)
{
    length = std::max (0, newLength);
    const auto samples = std::max (1, length);

    // Storage is reallocated only when its shape changes.
    if (buffer.getNumChannels() != numChannels || buffer.getNumSamples() != samples)
        buffer.setSize (numChannels, samples);

    buffer.clear();
    writePosition = 0;
    stale = false;
}

void PlaybackGraph::DelayLine::clear() noexcept
{
    buffer.clear();
    writePosition = 0;
    stale = false;
}
