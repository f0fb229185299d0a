/*
 * Turns a measured level into a gain per sample for a compressor and a gate, and drives JUCE's
 * limiter for a third effect. The first two share one path: applyGain picks the detector channels,
 * follows the louder one's peak and hands its level in dB to the lambda from their processBlock,
 * whose result scales left and right alike. Their envelope runs on between blocks until
 * prepareToPlay or reset clears it. The limiter does not use that follower; its settings are
 * pushed into the JUCE object before it is prepared, reset or run.
 */
#include "effects/Dynamics.h"

#include <cmath>

namespace
{
// Stands in for the level of a zero envelope, whose logarithm would be minus infinity. It has to
// stay below silentDecibels so that a gate reduction clamped to it still mutes.
constexpr float floorDecibels = -120.0f;

// At or below this a reduction is silence.
constexpr float silentDecibels = -100.0f;

float decibelsToGain (float decibels) { return juce::Decibels::decibelsToGain (decibels, silentDecibels); }

// A reduction of -9 dB gives about 0.355; -100 dB or less gives exactly 0, so a closed gate passes
// nothing at all.
float reductionToGain (float reductionDecibels)
{
    return reductionDecibels <= silentDecibels ? 0.0f : std::pow (10.0f, reductionDecibels / 20.0f);
}

// The share of the old envelope kept per sample. 10 ms at 48 kHz is 480 samples, so exp(-1/480),
// about 0.9979: after 480 samples some 63% of a step is covered. The lower bound of 0.01 ms keeps
// the division away from zero.
float coefficientFor (float milliseconds, double sampleRate)
{
    return (float) std::exp (-1.0 / ((double) juce::jmax (milliseconds, 0.01f) * 0.001 * sampleRate));
}
} // namespace

//==============================================================================
void PeakFollower::setTimes (float attackMs, float releaseMs, double sampleRate) noexcept
{
    attack = coefficientFor (attackMs, sampleRate);
    release = coefficientFor (releaseMs, sampleRate);
}

float PeakFollower::levelInDecibels (float value) noexcept
{
    return value > 0.0f ? juce::jmax (20.0f * std::log10 (value), floorDecibels) : floorDecibels;
}

// A one-sided test is enough because the envelope cannot go negative: it moves between its old
// value and the absolute values applyGain feeds it.
void PeakFollower::flushTinyValues() noexcept
{
    // -300 dB: far under the -120 dB floor, so the level read is the same.
    if (envelope < 1.0e-15f)
        envelope = 0.0f;
}

// The pointers lead into the buffer itself, so they hold only for the current block. Without a
// sidechain they are the very channels applyGain scales, which is why it reads both detector
// samples before writing either output.
std::pair<const float*, const float*> detectorChannels (const juce::AudioProcessor& processor,
                                                        const juce::AudioBuffer<float>& buffer,
                                                        bool sidechainWanted)
{
    if (sidechainWanted && processor.getBusCount (true) > 1)
    {
        const auto* bus = processor.getBus (true, 1);

        // A sidechain bus with a single channel does not qualify; the main channels are measured
        // instead.
        if (bus != nullptr && bus->isEnabled() && bus->getNumberOfChannels() >= 2)
        {
            // Input buses lie one after another in the process buffer, so behind a stereo main
            // input the sidechain starts at channel 2.
            const auto first = processor.getChannelIndexInProcessBlockBuffer (true, 1, 0);

            if (first >= 0 && first + 1 < buffer.getNumChannels())
                return { buffer.getReadPointer (first), buffer.getReadPointer (first + 1) };
        }
    }

    return { buffer.getReadPointer (0), buffer.getReadPointer (1) };
}

//==============================================================================
FollowerDynamicsProcessor::FollowerDynamicsProcessor (const juce::String& id, const juce::String& name,
                                                      juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : BuiltinProcessor (id, name, std::move (layout), true)
{
    // Both derived layouts have to add all five of these ids, since getRawParameterValue gives
    // null for one it does not know.
    threshold = params.getRawParameterValue ("threshold");
    ratio = params.getRawParameterValue ("ratio");
    attack = params.getRawParameterValue ("attack");
    release = params.getRawParameterValue ("release");
    detector = params.getRawParameterValue ("detector");
}

FollowerDynamicsProcessor::~FollowerDynamicsProcessor() = default;

// Only the rate is stored: applyGain works out the attack and release coefficients from it on
// every block, so parameter changes need no call here.
void FollowerDynamicsProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void FollowerDynamicsProcessor::reset()
{
    // An empty envelope reads as -120 dB. The compressor therefore starts at no reduction, while a
    // gate with a ratio above 1 starts closed and opens at its attack speed.
    follower.envelope = 0.0f;
}

//==============================================================================
CompressorProcessor::CompressorProcessor()
    : FollowerDynamicsProcessor ("comp", "Orvan Compressor", createLayout())
{
    makeup = params.getRawParameterValue ("makeup");
    mix = params.getRawParameterValue ("mix");
}

CompressorProcessor::~CompressorProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout CompressorProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("threshold", "Limiar", { -60.0f, 0.0f }, -18.0f, "dB"));
    layout.add (floatParam ("ratio", juce::String::fromUTF8 ("Razão"), geometricRange (1.0f, 20.0f), 4.0f, ":1"));
    layout.add (floatParam ("attack", "Ataque", geometricRange (0.1f, 200.0f), 10.0f, "ms"));
    layout.add (floatParam ("release", juce::String::fromUTF8 ("Liberação"), geometricRange (5.0f, 2000.0f), 120.0f, "ms"));
    layout.add (floatParam ("makeup", juce::String::fromUTF8 ("Ganho de saída"), { -12.0f, 24.0f }, 0.0f, "dB"));
    layout.add (floatParam ("mix", "Mix (paralelo)", { 0.0f, 100.0f }, 100.0f, "%"));
    layout.add (detectorParam());
    return layout;
}

void CompressorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto thresholdDb = threshold->load();
    // The gain change in dB for each dB over the threshold: 4:1 gives 0.25 - 1 = -0.75, and 1:1
    // gives 0, no compression.
    const auto slope = 1.0f / juce::jmax (ratio->load(), 1.0f) - 1.0f;
    const auto makeupGain = decibelsToGain (makeup->load());
    const auto wet = mix->load() / 100.0f;
    const auto dry = 1.0f - wet;

    // Makeup applies to the compressed part only; the dry part passes at unity.
    applyGain (buffer, [=] (float level)
    {
        // With a threshold of -18 dB and 4:1, a level of -6 dB is 12 dB over and gets 12 * -0.75 =
        // -9 dB, which leaves it 3 dB over the threshold.
        const auto g = level > thresholdDb ? reductionToGain ((level - thresholdDb) * slope) : 1.0f;
        // Folding the mix into the gain saves a copy of the dry signal: at 50% mix, no makeup and
        // g = 0.355, the sample is scaled by about 0.68.
        return g * makeupGain * wet + dry;
    });
}

//==============================================================================
GateProcessor::GateProcessor()
    : FollowerDynamicsProcessor ("gate", "Orvan Gate", createLayout())
{
}

GateProcessor::~GateProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout GateProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("threshold", "Limiar", { -80.0f, 0.0f }, -45.0f, "dB"));
    layout.add (floatParam ("ratio", juce::String::fromUTF8 ("Razão"), geometricRange (1.0f, 50.0f), 10.0f, ":1"));
    layout.add (floatParam ("attack", "Ataque", geometricRange (0.1f, 100.0f), 1.0f, "ms"));
    layout.add (floatParam ("release", juce::String::fromUTF8 ("Liberação"), geometricRange (5.0f, 2000.0f), 100.0f, "ms"));
    layout.add (detectorParam());
    return layout;
}

void GateProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto thresholdDb = threshold->load();
    // The extra dB taken away for each dB below the threshold: 10:1 gives 9, and 1:1 gives 0,
    // which leaves the gate open.
    const auto expansion = juce::jmax (ratio->load(), 1.0f) - 1.0f;

    applyGain (buffer, [=] (float level)
    {
        // At -45 dB and 10:1, a level of -50 dB is cut by 45 dB. From about 11.1 dB under the
        // threshold the cut reaches 100 dB and the output is silent.
        return level < thresholdDb ? reductionToGain (juce::jmax ((level - thresholdDb) * expansion, floorDecibels))
                                   : 1.0f;
    });
}

//==============================================================================
LimiterProcessor::LimiterProcessor()
    : BuiltinProcessor ("limiter", "Orvan Limiter", createLayout(), false)
{
    gain = params.getRawParameterValue ("gain");
    ceiling = params.getRawParameterValue ("ceiling");
    release = params.getRawParameterValue ("release");
}

LimiterProcessor::~LimiterProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout LimiterProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("gain", "Ganho de entrada", { 0.0f, 24.0f }, 0.0f, "dB"));
    layout.add (floatParam ("ceiling", "Teto", { -12.0f, 0.0f }, -0.3f, "dB"));
    layout.add (floatParam ("release", juce::String::fromUTF8 ("Liberação"), geometricRange (1.0f, 1000.0f), 60.0f, "ms"));
    return layout;
}

void LimiterProcessor::applySettings()
{
    limiter.setThreshold (ceiling->load());
    limiter.setRelease (release->load());
}

void LimiterProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Settings first: prepare starts the limiter's smoothed output gain at the
    // value for the current ceiling instead of ramping from JUCE's default.
    applySettings();
    // Two channels, the most that processBlock passes on; the block size is raised to at least 1.
    limiter.prepare ({ newSampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 });
}

void LimiterProcessor::reset()
{
    // As after prepare: the smoothed output gain stands at the current ceiling.
    applySettings();
    limiter.reset();
}

void LimiterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The gain comes before the limiter, so turning it up drives the signal harder into the
    // ceiling: 12 dB is a factor of about 4.
    buffer.applyGain (decibelsToGain (gain->load()));
    applySettings();

    // A view of the buffer's own samples, so limiting and the final scaling both happen in place.
    // It is capped at the two channels the limiter was prepared for.
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) juce::jmin (buffer.getNumChannels(), 2));
    limiter.process (juce::dsp::ProcessContextReplacing<float> (block));

    // JUCE's limiter brings its threshold up to full scale and clips there;
    // scaling full scale down to the ceiling makes the ceiling the true
    // output peak.
    block.multiplyBy (decibelsToGain (ceiling->load()));
}
