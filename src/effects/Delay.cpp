/*
 * Runs a stereo echo over a two-channel circular buffer whose write position and low-pass states
 * carry over from block to block. For each sample the line is read at the delay, the echo is
 * darkened by the low-pass, fed back into the line together with the new input, and mixed with the
 * dry signal. prepareToPlay sizes the line for the sample rate and has to run before processBlock,
 * which reads its settings once per block.
 */
#include "effects/Delay.h"

#include <cmath>

DelayProcessor::DelayProcessor()
    : BuiltinProcessor ("delay", "Orvan Delay", createLayout(), false)
{
    // getRawParameterValue gives null for an id the layout does not add, so these ids and those in
    // createLayout have to change together.
    time = params.getRawParameterValue ("time");
    feedback = params.getRawParameterValue ("feedback");
    tone = params.getRawParameterValue ("tone");
    pingPong = params.getRawParameterValue ("pingpong");
    mix = params.getRawParameterValue ("mix");
}

DelayProcessor::~DelayProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout DelayProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("time", "Tempo", geometricRange (1.0f, 2000.0f), 350.0f, "ms"));
    layout.add (floatParam ("feedback", juce::String::fromUTF8 ("Realimentação"), { 0.0f, 95.0f }, 35.0f, "%"));
    layout.add (floatParam ("tone", "Tom (corte)", geometricRange (500.0f, 20000.0f), 8000.0f, "Hz"));
    layout.add (floatParam ("pingpong", "Ping-pong", { 0.0f, 1.0f, 1.0f }, 0.0f, {}));
    layout.add (floatParam ("mix", "Mix", { 0.0f, 100.0f }, 30.0f, "%"));
    return layout;
}

double DelayProcessor::getTailLengthSeconds() const { return 4.0; }

int DelayProcessor::lineLengthFor (double rate)
{
    return 4 + (int) (2.1 * rate);
}

float DelayProcessor::delayInSamples (float timeMs, double rate)
{
    // At 48 kHz, 350 ms is 16800 samples, and the longest setting of 2000 ms is 96000 in a line of
    // 100804.
    const auto d = (float) (rate * (double) timeMs * 0.001);
    return d < 1.0f ? 1.0f : juce::jmin (d, (float) (lineLengthFor (rate) - 2));
}

void DelayProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    // Old contents are not kept and the new ones are undefined until reset clears them.
    delayBuffer.setSize (2, lineLengthFor (sampleRate), false, false, true);
    reset();
}

void DelayProcessor::reset()
{
    delayBuffer.clear();
    writePos = 0;
    toneL = toneR = 0.0f;
}

void DelayProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto length = delayBuffer.getNumSamples();
    const auto d = delayInSamples (time->load(), sampleRate);
    const auto fb = feedback->load() / 100.0f;
    const auto m = mix->load() / 100.0f;
    const bool crossed = pingPong->load() > 0.5f;
    // A higher cut-off gives a smaller c and a brighter echo: 8000 Hz at 48 kHz gives about 0.35.
    const auto c = std::exp (-juce::MathConstants<float>::twoPi * tone->load() / (float) sampleRate);

    // The read position writePos - d, split into a whole number of samples
    // back and the interpolation fraction. Both come from the delay alone:
    // subtracting d from the write position in floating point would round the
    // fraction by the position's size, so the echo would change with how long
    // the line has been running.
    const auto whole = (int) d;
    const auto part = d - (float) whole;
    // For d = 10.25, back is 11 and f is 0.75: a quarter of the sample 11 back plus three quarters
    // of the one 10 back.
    const auto back = part > 0.0f ? whole + 1 : whole;
    const auto f = part > 0.0f ? 1.0f - part : 0.0f;

    auto* inL = buffer.getWritePointer (0);
    auto* inR = buffer.getWritePointer (1);
    auto* lineL = delayBuffer.getWritePointer (0);
    auto* lineR = delayBuffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // back is at most length - 2, so adding length once is enough to wrap.
        auto j = writePos - back;
        if (j < 0)
            j += length;

        const auto j1 = j + 1 < length ? j + 1 : 0;

        const auto dL = lineL[j] + (lineL[j1] - lineL[j]) * f;
        const auto dR = lineR[j] + (lineR[j1] - lineR[j]) * f;

        // The filtered echo is what goes back into the line, so each repeat loses more treble.
        toneL = dL + c * (toneL - dL);
        toneR = dR + c * (toneR - dR);

        if (crossed)
        {
            // The mono input enters the left line and every echo changes side.
            lineL[writePos] = (inL[i] + inR[i]) * 0.5f + fb * toneR;
            // With 35% feedback, an impulse of 1 on the left alone echoes at 0.5 left, then 0.175
            // right, before the low-pass.
            lineR[writePos] = fb * toneL;
        }
        else
        {
            lineL[writePos] = inL[i] + fb * toneL;
            lineR[writePos] = inR[i] + fb * toneR;
        }

        // The buffer is processed in place, so the line has to take the dry input before this
        // overwrites it.
        inL[i] = (1.0f - m) * inL[i] + m * toneL;
        inR[i] = (1.0f - m) * inR[i] + m * toneR;

        writePos = (writePos + 1) % length;
    }
}
