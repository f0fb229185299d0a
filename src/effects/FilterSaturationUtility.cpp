/*
 * Three stereo effects that rewrite the buffer in place: a resonant filter, a tanh saturator and a
 * gain/width stage. Parameters are read once at the start of a block, so a change is heard from
 * the next block on. The filter and the saturator carry memory for each channel from block to
 * block, which is why prepareToPlay has to set the sample rate and clear that memory before audio
 * runs. The gain/width stage keeps no state and looks its parameters up by id instead of through
 * stored pointers.
 */
#include "effects/FilterSaturationUtility.h"

#include <cmath>

namespace
{
// Anything at or below -100 dB becomes a gain of exactly 0; 12 dB gives about 3.98.
float decibelsToGain (float decibels) { return juce::Decibels::decibelsToGain (decibels, -100.0f); }

// Switches are held as floats, so 0.5 is the dividing line between off and on.
bool isOn (const juce::AudioProcessorValueTreeState& params, const char* id)
{
    return params.getRawParameterValue (id)->load() > 0.5f;
}

float valueOf (const juce::AudioProcessorValueTreeState& params, const char* id)
{
    return params.getRawParameterValue (id)->load();
}
} // namespace

//==============================================================================
FilterProcessor::FilterProcessor()
    : BuiltinProcessor ("filter", "Orvan Filtro", createLayout(), false)
{
    // These ids must match createLayout: getRawParameterValue returns null for an unknown id, and
    // processBlock dereferences the pointers without a check.
    type = params.getRawParameterValue ("type");
    cutoff = params.getRawParameterValue ("cutoff");
    resonance = params.getRawParameterValue ("resonance");
}

FilterProcessor::~FilterProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout FilterProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of the choices is a contract with processBlock, which takes index 1 as high-pass,
    // 2 as band-pass and the rest as low-pass.
    layout.add (choiceParam ("type", "Tipo", { "Passa-baixas", "Passa-altas", "Passa-banda" }, 0));
    layout.add (floatParam ("cutoff", "Corte", geometricRange (20.0f, 20000.0f), 2000.0f, "Hz"));
    layout.add (floatParam ("resonance", juce::String::fromUTF8 ("Ressonância"), geometricRange (0.5f, 10.0f), 0.707f, {}));
    return layout;
}

void FilterProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    // Prepared for two channels, the same limit the loop in processBlock keeps, and for a block of
    // at least one sample.
    filter.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 });
    reset();
}

void FilterProcessor::reset()
{
    filter.reset();
}

void FilterProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    using Type = juce::dsp::StateVariableTPTFilterType;
    // The choice arrives as a float index, so it is rounded before it is compared.
    const auto index = juce::roundToInt (type->load());
    filter.setType (index == 1 ? Type::highpass : (index == 2 ? Type::bandpass : Type::lowpass));
    // The filter needs a cutoff below half the sample rate. At 44100 Hz the limit is 19845 Hz, so
    // a setting of 20000 is lowered; at 48000 Hz the limit is 21600 and the full range passes.
    filter.setCutoffFrequency (juce::jmin (cutoff->load(), (float) (0.45 * sampleRate)));
    filter.setResonance (resonance->load());

    for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 2); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = filter.processSample (ch, samples[i]);
    }

    // Feeding the filter sample by sample leaves the flushing of tiny state values to the caller,
    // so it is done once here after the block.
    filter.snapToZero();
}

//==============================================================================
DistortionProcessor::DistortionProcessor()
    : BuiltinProcessor ("distortion", juce::String::fromUTF8 ("Orvan Saturação"), createLayout(), false)
{
    drive = params.getRawParameterValue ("drive");
    tone = params.getRawParameterValue ("tone");
    output = params.getRawParameterValue ("output");
    mix = params.getRawParameterValue ("mix");
}

DistortionProcessor::~DistortionProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout DistortionProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("drive", "Drive", { 0.0f, 40.0f }, 12.0f, "dB"));
    layout.add (floatParam ("tone", "Tom", geometricRange (500.0f, 20000.0f), 9000.0f, "Hz"));
    layout.add (floatParam ("output", juce::String::fromUTF8 ("Saída"), { -24.0f, 6.0f }, -6.0f, "dB"));
    layout.add (floatParam ("mix", "Mix", { 0.0f, 100.0f }, 100.0f, "%"));
    return layout;
}

void DistortionProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    reset();
}

void DistortionProcessor::reset()
{
    // The low-pass memory of each side; clearing it keeps old sound from running into the next
    // playback.
    toneL = toneR = 0.0f;
}

void DistortionProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto gd = decibelsToGain (drive->load());
    const auto go = decibelsToGain (output->load());
    const auto m = mix->load() / 100.0f;
    // Share of the old low-pass value kept at each sample. At 9000 Hz and 48000 Hz this is
    // exp(-1.178), about 0.31; at 500 Hz it is about 0.94, which smooths far more.
    const auto c = std::exp (-juce::MathConstants<float>::twoPi * tone->load() / (float) sampleRate);

    float* states[] = { &toneL, &toneR };

    // Channels 0 and 1 are taken without a check, so the buffer must have both.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);
        auto s = *states[ch];

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // tanh holds the driven signal within -1 and 1: with 12 dB of drive an input of 0.5
            // becomes about 0.96.
            const auto y = std::tanh (gd * x[i]);
            s = y + c * (s - y);
            // x[i] still holds the dry input here, because the saturated and filtered values went
            // into locals.
            x[i] = ((1.0f - m) * x[i] + m * s) * go;
        }

        *states[ch] = s;
    }
}

//==============================================================================
UtilityProcessor::UtilityProcessor()
    : BuiltinProcessor ("utility", juce::String::fromUTF8 ("Orvan Utilitário"), createLayout(), false)
{
}

juce::AudioProcessorValueTreeState::ParameterLayout UtilityProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("gain", "Ganho", { -48.0f, 24.0f }, 0.0f, "dB"));
    layout.add (floatParam ("width", juce::String::fromUTF8 ("Largura estéreo"), { 0.0f, 200.0f }, 100.0f, "%"));
    layout.add (boolParam ("invertL", "Inverter fase E"));
    layout.add (boolParam ("invertR", "Inverter fase D"));
    layout.add (boolParam ("swap", "Trocar E/D"));
    return layout;
}

void UtilityProcessor::prepareToPlay (double, int) {}

void UtilityProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto g = decibelsToGain (valueOf (params, "gain"));
    const auto w = valueOf (params, "width") / 100.0f;
    // Polarity is folded into the sign of the gain, so each side needs just one multiplication in
    // the loops.
    const auto gL = isOn (params, "invertL") ? -g : g;
    const auto gR = isOn (params, "invertR") ? -g : g;
    const bool swap = isOn (params, "swap");

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // The exact comparison works because 100 divided by 100 is exactly 1 in floating point.
    if (w == 1.0f)
    {
        // Full width gives back each side exactly; the mid/side round trip
        // below would round away what is far under the other side's level.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // Both inputs are read before either side is written; with the swap on, writing first
            // would destroy the sample the other side needs.
            const auto a = swap ? right[i] : left[i];
            const auto b = swap ? left[i] : right[i];
            left[i] = a * gL;
            right[i] = b * gR;
        }

        return;
    }

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto a = swap ? right[i] : left[i];
        const auto b = swap ? left[i] : right[i];
        // Width scales only the difference between the sides. With a = 1 and b = 0, width 0 gives
        // 0.5 on both sides, while width 2 gives 1.5 and -0.5 before the gains.
        const auto mid = (a + b) * 0.5f;
        const auto side = (a - b) * 0.5f * w;
        left[i] = (mid + side) * gL;
        right[i] = (mid - side) * gR;
    }
}
