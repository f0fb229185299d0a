/*
 * Filters the first two channels through a chain of five biquads, an optional high-pass, a low
 * shelf, two peaks and a high shelf, and then applies an output gain. Each block first compares a
 * checksum of the filter parameters with the last one and redesigns the coefficients only when it
 * differs. prepareToPlay has to run first: it readies the filters and invalidates the checksum, so
 * the first block designs them for the new sample rate.
 */
#include "effects/Equaliser.h"

#include "platform/Utf8.h"

namespace
{
// The order has to match parameterIds: the constructor fills values by position, and these names
// then index it. output stays last because updateCoefficients takes just the first 11 entries as
// filter settings.
enum Index
{
    hpf, lowFreq, lowGain, mid1Freq, mid1Gain, mid1Q, mid2Freq, mid2Gain, mid2Q, highFreq, highGain, output
};

constexpr const char* parameterIds[] = { "hpf",      "lowFreq",  "lowGain", "mid1Freq", "mid1Gain", "mid1Q",
                                         "mid2Freq", "mid2Gain", "mid2Q",   "highFreq", "highGain", "output" };

// About 1/sqrt(2), used for both shelves, which have no Q parameter.
constexpr float shelfQ = 0.707f;

// At or below this the high-pass is left out, so the default of 20 Hz is transparent.
constexpr float highPassOffBelow = 20.5f;

// The filter designs take a linear gain, not dB: +6 dB is about 2, and 0 dB is 1, which makes a
// shelf or peak leave the signal unchanged.
float gainFactor (float decibels) { return juce::Decibels::decibelsToGain (decibels, -100.0f); }
} // namespace

EqProcessor::EqProcessor()
    : BuiltinProcessor ("eq", "Orvan EQ", createLayout(), false)
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = params.getRawParameterValue (parameterIds[i]);
}

EqProcessor::~EqProcessor() = default;

// The ids have to be those in parameterIds, or the constructor's lookup gives null.
juce::AudioProcessorValueTreeState::ParameterLayout EqProcessor::createLayout()
{
    const juce::NormalisableRange<float> gainRange { -18.0f, 18.0f };

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("hpf", "Passa-altas", geometricRange (20.0f, 1000.0f), 20.0f, "Hz"));
    layout.add (floatParam ("lowFreq", "Graves freq", geometricRange (30.0f, 500.0f), 100.0f, "Hz"));
    layout.add (floatParam ("lowGain", "Graves ganho", gainRange, 0.0f, "dB"));
    layout.add (floatParam ("mid1Freq", utf8 ("Médio 1 freq"), geometricRange (100.0f, 5000.0f), 500.0f, "Hz"));
    layout.add (floatParam ("mid1Gain", utf8 ("Médio 1 ganho"), gainRange, 0.0f, "dB"));
    layout.add (floatParam ("mid1Q", utf8 ("Médio 1 Q"), geometricRange (0.2f, 10.0f), 1.0f, {}));
    layout.add (floatParam ("mid2Freq", utf8 ("Médio 2 freq"), geometricRange (500.0f, 15000.0f), 2500.0f, "Hz"));
    layout.add (floatParam ("mid2Gain", utf8 ("Médio 2 ganho"), gainRange, 0.0f, "dB"));
    layout.add (floatParam ("mid2Q", utf8 ("Médio 2 Q"), geometricRange (0.2f, 10.0f), 1.0f, {}));
    layout.add (floatParam ("highFreq", "Agudos freq", geometricRange (2000.0f, 18000.0f), 8000.0f, "Hz"));
    layout.add (floatParam ("highGain", "Agudos ganho", gainRange, 0.0f, "dB"));
    layout.add (floatParam ("output", utf8 ("Saída"), { -24.0f, 24.0f }, 0.0f, "dB"));
    return layout;
}

void EqProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;

    const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 };

    for (auto& band : bands)
        band.prepare (processSpec);

    // No real checksum is negative, since the lowest frequencies far outweigh the lowest gains, so
    // -1 forces a redesign. It is needed because the checksum leaves out the sample rate: with
    // unchanged parameters, the old rate's coefficients would stay.
    paramChecksum = -1.0f;
    reset();
}

void EqProcessor::reset()
{
    // The coefficients follow the parameters alone; only the filters' memory goes.
    for (auto& band : bands)
        band.reset();
}

void EqProcessor::updateCoefficients()
{
    float v[11];
    float s = 0.0f;

    for (int i = 0; i < 11; ++i)
    {
        v[i] = values[(size_t) i]->load();
        s = s * 1.0001f + v[i];
    }

    // Exact comparison works here because unchanged values, summed in the same order, give the
    // same float again.
    if (s == paramChecksum)
        return;

    paramChecksum = s;

    // Designed into the sets the filters already share: building new
    // Coefficients objects here would allocate on the audio thread.
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    // Keeps every design below half the sample rate. At 44.1 kHz the cap is 19845 Hz and no
    // parameter reaches it; at 32 kHz it is 14400 Hz, so a high shelf set to 18000 Hz is designed
    // there.
    const auto fmax = (float) (0.45 * sampleRate);
    auto limited = [fmax] (float frequency) { return juce::jmin (frequency, fmax); };

    // Designed even while processBlock leaves the high-pass out, so its coefficients are ready
    // when it is switched in.
    assignBiquad (*bands[0].state, Design::makeHighPass (sampleRate, limited (v[hpf])));
    assignBiquad (*bands[1].state, Design::makeLowShelf (sampleRate, limited (v[lowFreq]), shelfQ, gainFactor (v[lowGain])));
    assignBiquad (*bands[2].state, Design::makePeakFilter (sampleRate, limited (v[mid1Freq]), v[mid1Q], gainFactor (v[mid1Gain])));
    assignBiquad (*bands[3].state, Design::makePeakFilter (sampleRate, limited (v[mid2Freq]), v[mid2Q], gainFactor (v[mid2Gain])));
    assignBiquad (*bands[4].state, Design::makeHighShelf (sampleRate, limited (v[highFreq]), shelfQ, gainFactor (v[highGain])));
}

void EqProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    updateCoefficients();

    // The biquads flush state values of magnitude 1e-8 or less to zero at the
    // end of every block themselves.
    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) juce::jmin (buffer.getNumChannels(), 2));
    const juce::dsp::ProcessContextReplacing<float> context (block);

    if (values[hpf]->load() > highPassOffBelow)
        bands[0].process (context);

    // The bands run in series, each on the previous one's output, so their gains add up in dB:
    // both peaks at +6 dB on one frequency give +12 dB there.
    for (size_t i = 1; i < bands.size(); ++i)
        bands[i].process (context);

    // Read afresh on every block and not part of the checksum, so moving the output level never
    // triggers a redesign.
    buffer.applyGain (gainFactor (values[output]->load()));
}
