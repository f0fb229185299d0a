/*
 * Shifts pitch by writing the input into a circular buffer and reading it back through two heads
 * whose delays slide steadily. One phase drives both heads: it sets their delays and their fade
 * gains, and its step comes from the pitch ratio. Ring, write position and phase persist between
 * blocks, and prepareToPlay must size the ring for the sample rate before sound can be shifted.
 */
#include "effects/PitchShifter.h"

#include <cmath>

namespace
{
// About 0.3 seconds, 14404 samples at 48000 Hz, against a longest grain of 120 ms or 5760 samples.
int ringLength (double sampleRate) { return (int) std::floor (0.3 * sampleRate) + 4; }

// x − ⌊x⌋, kept below 1: for a tiny negative x the subtraction rounds to 1.0.
double wrapPhase (double x) noexcept
{
    const double f = x - std::floor (x);
    return f < 1.0 ? f : 0.0;
}

// Blends the two samples around a fractional position, wrapping at the end: with length 10,
// position -0.5 becomes 9.5 and averages samples 9 and 0.
float readInterpolated (const float* samples, int length, double position) noexcept
{
    while (position < 0.0)
        position += length;

    int k = (int) position;
    const float fraction = (float) (position - k);

    // Adding the length to a tiny negative position can round to the length itself, one past the
    // last sample.
    if (k >= length)
        k -= length;

    const int next = k + 1 < length ? k + 1 : 0;
    return samples[k] + fraction * (samples[next] - samples[k]);
}
} // namespace

PitchProcessor::PitchProcessor()
    : BuiltinProcessor ("pitch", "Orvan Pitch", createLayout(), false)
{
    semitonesParam = params.getRawParameterValue ("semitones");
    centsParam = params.getRawParameterValue ("cents");
    windowParam = params.getRawParameterValue ("window");
    mixParam = params.getRawParameterValue ("mix");
}

PitchProcessor::~PitchProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout PitchProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("semitones", "Semitons", { -12.0f, 12.0f, 1.0f }, 0.0f, "st"));
    layout.add (floatParam ("cents", "Ajuste fino", { -100.0f, 100.0f }, 0.0f, "cents"));
    layout.add (floatParam ("window", "Janela", { 20.0f, 120.0f }, 50.0f, "ms"));
    layout.add (floatParam ("mix", "Mix", { 0.0f, 100.0f }, 100.0f, "%"));
    return layout;
}

void PitchProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    ring.setSize (2, ringLength (sampleRate));
    reset();
}

void PitchProcessor::reset()
{
    ring.clear();
    writePos = 0;
    phase = 0.0;
}

void PitchProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const int length = ring.getNumSamples();

    // Before prepareToPlay the ring is empty, and the audio passes unchanged.
    if (n < 1 || length < 1)
        return;

    // Twelve semitones double the speed; 50 cents count as half a semitone.
    const double ratio = std::pow (2.0, ((double) semitonesParam->load (std::memory_order_relaxed)
                                         + (double) centsParam->load (std::memory_order_relaxed) / 100.0) / 12.0);

    // 50 ms at 48000 Hz is 2400 samples. The upper limit keeps the longest delay inside the ring.
    double grain = (double) windowParam->load (std::memory_order_relaxed) * 0.001 * sampleRate;
    grain = grain < 64.0 ? 64.0 : std::min (grain, (double) (length - 8));

    // A head's delay must change by 1 - ratio samples per sample. At ratio 2 and grain 2400 the
    // phase falls by 1/2400, so the delay shrinks by one and the head advances two samples. At
    // ratio 1 the phase stands still.
    const double step = (1.0 - ratio) / grain;
    const float wet = mixParam->load (std::memory_order_relaxed) / 100.0f;
    const float dry = 1.0f - wet;

    float* channels[2] = { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    float* rings[2] = { ring.getWritePointer (0), ring.getWritePointer (1) };

    for (int i = 0; i < n; ++i)
    {
        // Written before reading, because a head at phase 0 has the newest sample as its
        // interpolation neighbour.
        rings[0][writePos] = channels[0][i];
        rings[1][writePos] = channels[1][i];

        phase = wrapPhase (phase + step);
        const double phase2 = std::fmod (phase + 0.5, 1.0);
        // With the heads half a grain apart, the squares of the gains sum to 1: at phase 0.25 both
        // are about 0.707, and at phase 0 only the second head sounds.
        const float gain1 = (float) std::sin (juce::MathConstants<double>::pi * phase);
        const float gain2 = (float) std::sin (juce::MathConstants<double>::pi * phase2);
        const double position1 = writePos - phase * grain - 1.0;
        const double position2 = writePos - phase2 * grain - 1.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float head1 = readInterpolated (rings[ch], length, position1);
            const float head2 = readInterpolated (rings[ch], length, position2);
            channels[ch][i] = (head2 * gain2 + head1 * gain1) * wet + channels[ch][i] * dry;
        }

        writePos = writePos + 1 < length ? writePos + 1 : 0;
    }
}
