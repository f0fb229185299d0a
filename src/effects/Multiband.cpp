/*
 * Splits stereo audio into three bands, compresses each one and adds them back into the same
 * buffer. A first pass runs the crossovers and fills the band buffers; a second pass follows each
 * band's level, applies its gain and sums. Filter memory and envelopes carry over between blocks,
 * so blocks must arrive in order, and prepareToPlay has to come first to set filter types and
 * sizes. Parameter ids are built from one suffix table in both the layout and the constructor,
 * which keeps the two in step.
 */
#include "effects/Multiband.h"

#include <cmath>

namespace
{
// The suffix completes parameter ids such as "thr_low", so changing it changes the saved ids; the
// name is only display text.
struct BandNames
{
    const char* suffix;
    const char* name; // UTF-8
};

// Saved order: the three parameters of each band before the next band.
const BandNames bands[MultibandProcessor::numBands] = { { "low", "Graves" }, { "mid", "Médios" }, { "high", "Agudos" } };

// Relaxed order is enough because each parameter is read by itself and guards no other memory.
float readParam (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
} // namespace

MultibandProcessor::MultibandProcessor()
    : BuiltinProcessor ("multiband", "Orvan Multibanda", createLayout(), false)
{
    lowCrossoverParam = params.getRawParameterValue ("xlow");
    highCrossoverParam = params.getRawParameterValue ("xhigh");
    attackParam = params.getRawParameterValue ("attack");
    releaseParam = params.getRawParameterValue ("release");

    for (int b = 0; b < numBands; ++b)
    {
        const juce::String suffix (bands[b].suffix);
        // Must follow the member order of BandParams: threshold, ratio, gain.
        bandParams[(size_t) b] = { params.getRawParameterValue ("thr_" + suffix),
                                   params.getRawParameterValue ("ratio_" + suffix),
                                   params.getRawParameterValue ("gain_" + suffix) };
    }
}

MultibandProcessor::~MultibandProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout MultibandProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("xlow", juce::String::fromUTF8 ("Corte graves/médios"), geometricRange (40.0f, 1000.0f), 200.0f, "Hz"));
    layout.add (floatParam ("xhigh", juce::String::fromUTF8 ("Corte médios/agudos"), geometricRange (1000.0f, 12000.0f), 3000.0f, "Hz"));

    for (const auto& band : bands)
    {
        const juce::String suffix (band.suffix);
        const auto name = juce::String::fromUTF8 (band.name);
        // The joined id is a temporary string, so the pointer from toRawUTF8 is valid only until
        // this statement ends.
        layout.add (floatParam (("thr_" + suffix).toRawUTF8(), name + ": limiar", { -60.0f, 0.0f }, -20.0f, "dB"));
        layout.add (floatParam (("ratio_" + suffix).toRawUTF8(), name + juce::String::fromUTF8 (": razão"), geometricRange (1.0f, 20.0f), 3.0f, ":1"));
        layout.add (floatParam (("gain_" + suffix).toRawUTF8(), name + ": ganho", { -12.0f, 12.0f }, 0.0f, "dB"));
    }

    layout.add (floatParam ("attack", "Ataque", geometricRange (0.1f, 200.0f), 10.0f, "ms"));
    layout.add (floatParam ("release", juce::String::fromUTF8 ("Liberação"), geometricRange (5.0f, 2000.0f), 150.0f, "ms"));
    return layout;
}

float MultibandProcessor::effectiveHighCrossover (float low, float high) noexcept
{
    // Keeps the mid band from collapsing when the crossovers meet: low 1000 with high 1000 gives
    // 1500, while low 200 with high 3000 stays at 3000.
    return std::max (high, 1.5f * low);
}

void MultibandProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // Zero or negative block sizes become 1, so the filters and buffers get a usable size.
    const int n = maximumBlockSize < 2 ? 1 : maximumBlockSize;
    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) n, 2 };

    // Filter types are fixed here; processBlock moves only the cutoffs.
    const std::pair<Filter*, juce::dsp::LinkwitzRileyFilterType> filters[] = {
        { &lowSplitLow, juce::dsp::LinkwitzRileyFilterType::lowpass },
        { &lowSplitHigh, juce::dsp::LinkwitzRileyFilterType::highpass },
        { &highSplitLow, juce::dsp::LinkwitzRileyFilterType::lowpass },
        { &highSplitHigh, juce::dsp::LinkwitzRileyFilterType::highpass },
        { &lowAllpass, juce::dsp::LinkwitzRileyFilterType::allpass },
    };

    for (auto& [filter, type] : filters)
    {
        filter->prepare (processSpec);
        filter->setType (type);
    }

    for (auto& band : bandBuffers)
        band.setSize (2, n);

    reset();
}

void MultibandProcessor::reset()
{
    for (auto* filter : { &lowSplitLow, &lowSplitHigh, &highSplitLow, &highSplitHigh, &lowAllpass })
        filter->reset();

    // Followers start from silence, so the first loud sound meets a full attack.
    envelopes.fill (0.0f);
}

void MultibandProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The envelope followers and crossovers decay into denormals in silence.
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    if (n < 1)
        return;

    // A block longer than the prepared size enlarges the band buffers. Old contents need not
    // survive, since the split below overwrites all n samples.
    for (auto& band : bandBuffers)
        if (band.getNumSamples() < n)
            band.setSize (2, n, false, false, true);

    const float low = readParam (lowCrossoverParam);
    // The high crossover filters and the all-pass must share this corrected value; with another
    // cutoff the low band's phase would no longer match that of mid plus high.
    const float high = effectiveHighCrossover (low, readParam (highCrossoverParam));
    lowSplitLow.setCutoffFrequency (low);
    lowSplitHigh.setCutoffFrequency (low);
    highSplitLow.setCutoffFrequency (high);
    highSplitHigh.setCutoffFrequency (high);
    lowAllpass.setCutoffFrequency (high);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* lowBand = bandBuffers[0].getWritePointer (ch);
        auto* midBand = bandBuffers[1].getWritePointer (ch);
        auto* highBand = bandBuffers[2].getWritePointer (ch);

        for (int i = 0; i < n; ++i)
        {
            const float x = in[i];
            // Each call advances that filter's memory, so each filter runs exactly once per sample
            // and channel. The upper part h is then split again into mid and high.
            const float h = lowSplitHigh.processSample (ch, x);
            const float l = lowSplitLow.processSample (ch, x);
            lowBand[i] = lowAllpass.processSample (ch, l);
            midBand[i] = highSplitLow.processSample (ch, h);
            highBand[i] = highSplitHigh.processSample (ch, h);
        }
    }

    // Smoothing factor for a time constant in samples: 10 ms at 48000 Hz is 480 samples, giving
    // exp(-1/480), about 0.9979. After 480 samples some 37% of the gap to a steady peak is left.
    // The 0.01 ms floor prevents a division by zero.
    const auto attack = (float) std::exp (-1.0 / (std::max ((double) readParam (attackParam), 0.01) * 0.001 * sampleRate));
    const auto release = (float) std::exp (-1.0 / (std::max ((double) readParam (releaseParam), 0.01) * 0.001 * sampleRate));

    // The input now lives in the band buffers, and the bands are added on top of this silence.
    buffer.clear (0, 0, n);
    buffer.clear (1, 0, n);

    for (int b = 0; b < numBands; ++b)
    {
        const auto& p = bandParams[(size_t) b];
        const float threshold = readParam (p.threshold);
        // Gain change in dB for each dB above the threshold. Ratio 3 gives -2/3: at threshold -20
        // a level of -8 is 12 dB over, gets -8 dB and comes out at -16. A ratio of 1 gives 0, no
        // compression.
        const float slope = 1.0f / std::max (readParam (p.ratio), 1.0f) - 1.0f;
        const float makeup = juce::Decibels::decibelsToGain (readParam (p.gain));

        auto* left = bandBuffers[(size_t) b].getWritePointer (0);
        auto* right = bandBuffers[(size_t) b].getWritePointer (1);
        float envelope = envelopes[(size_t) b];

        for (int i = 0; i < n; ++i)
        {
            // One detector for both sides keeps the stereo image in place.
            const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
            // Moves toward the peak, keeping the attack or release share of the gap. From 0 toward
            // a peak of 1 with a factor of 0.9979, the first step reaches about 0.0021.
            envelope = (envelope - peak) * (peak > envelope ? attack : release) + peak;

            // The logarithm of 0 is minus infinity, so silence is set to -120 dB, well under the
            // lowest threshold of -60.
            const float level = envelope > 0.0f ? std::max (-120.0f, 20.0f * std::log10 (envelope)) : -120.0f;
            float gain = 1.0f;

            if (level > threshold)
                gain = juce::Decibels::decibelsToGain ((level - threshold) * slope);

            // Makeup gain applies below the threshold as well, where gain stays 1.
            left[i] *= gain * makeup;
            right[i] *= gain * makeup;
        }

        // Stored so that the next block continues the same attack or release without a jump.
        envelopes[(size_t) b] = envelope;
        buffer.addFrom (0, 0, bandBuffers[(size_t) b], 0, 0, n);
        buffer.addFrom (1, 0, bandBuffers[(size_t) b], 1, 0, n);
    }
}
