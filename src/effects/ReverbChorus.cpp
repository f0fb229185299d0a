/*
 * Feeds saved parameters to JUCE's stock reverb and chorus and lets them process the first two
 * channels in place. Settings are converted from user units and pushed at the start of each block,
 * and also before prepare, so playback begins at the chosen values. The JUCE objects hold the
 * tails, delay lines and modulation between blocks; reset clears that memory while the parameters
 * stay as they are.
 */
#include "effects/ReverbChorus.h"

namespace
{
// The block is a view onto the buffer's own samples, so processing it changes the buffer. Channels
// after the second are left alone.
juce::dsp::AudioBlock<float> mainChannels (juce::AudioBuffer<float>& buffer)
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) juce::jmin (buffer.getNumChannels(), 2));
}

// Two channels is the widest block mainChannels hands out, and the block size is raised to at
// least 1.
juce::dsp::ProcessSpec specFor (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    return { sampleRate, (juce::uint32) juce::jmax (1, maximumExpectedSamplesPerBlock), 2 };
}

const juce::NormalisableRange<float> percent { 0.0f, 100.0f };
} // namespace

//==============================================================================
ReverbProcessor::ReverbProcessor()
    : BuiltinProcessor ("reverb", "Orvan Reverb", createLayout(), false)
{
    size = params.getRawParameterValue ("size");
    damping = params.getRawParameterValue ("damping");
    width = params.getRawParameterValue ("width");
    wet = params.getRawParameterValue ("wet");
    dry = params.getRawParameterValue ("dry");
}

ReverbProcessor::~ReverbProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ReverbProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("size", "Tamanho", percent, 55.0f, "%"));
    layout.add (floatParam ("damping", "Amortecimento", percent, 45.0f, "%"));
    layout.add (floatParam ("width", "Largura", percent, 100.0f, "%"));
    layout.add (floatParam ("wet", "Molhado", percent, 30.0f, "%"));
    layout.add (floatParam ("dry", "Seco", percent, 100.0f, "%"));
    return layout;
}

// A fixed length, whatever the room size or damping is set to.
double ReverbProcessor::getTailLengthSeconds() const { return 6.0; }

// Turns percentages into JUCE's 0 to 1 scale, so a size of 55 becomes 0.55. Used both before
// prepare and for each block, which keeps the two conversions identical.
juce::dsp::Reverb::Parameters ReverbProcessor::currentSettings() const
{
    juce::dsp::Reverb::Parameters settings;
    settings.roomSize = size->load() / 100.0f;
    settings.damping = damping->load() / 100.0f;
    settings.wetLevel = wet->load() / 100.0f;
    settings.dryLevel = dry->load() / 100.0f;
    settings.width = width->load() / 100.0f;
    settings.freezeMode = 0.0f;
    return settings;
}

void ReverbProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Settings first: preparing jumps the reverb's smoothed gains to them, so
    // a bus with "dry" at 0 does not leak dry signal while ramping from
    // JUCE's defaults.
    reverb.setParameters (currentSettings());
    reverb.prepare (specFor (newSampleRate, maximumExpectedSamplesPerBlock));
    reset();
}

void ReverbProcessor::reset()
{
    // Drops the ringing tail, so sound from before a stop is not heard after it.
    reverb.reset();
}

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Sent again for each block; this is how a moved control reaches the reverb while it plays.
    reverb.setParameters (currentSettings());
    auto block = mainChannels (buffer);
    // A replacing context uses the one block as both input and output, so the dry part must come
    // from the reverb's own dry level.
    reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
}

//==============================================================================
ChorusProcessor::ChorusProcessor()
    : BuiltinProcessor ("chorus", "Orvan Chorus", createLayout(), false)
{
    rate = params.getRawParameterValue ("rate");
    depth = params.getRawParameterValue ("depth");
    centreDelay = params.getRawParameterValue ("delay");
    feedback = params.getRawParameterValue ("feedback");
    mix = params.getRawParameterValue ("mix");
}

ChorusProcessor::~ChorusProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ChorusProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("rate", "Velocidade", geometricRange (0.05f, 10.0f), 0.8f, "Hz"));
    layout.add (floatParam ("depth", "Profundidade", percent, 30.0f, "%"));
    layout.add (floatParam ("delay", "Atraso central", { 1.0f, 30.0f }, 7.0f, "ms"));
    // At most 95% either way: the loop gain stays below 1, so the repeats die away. Negative
    // values feed the signal back inverted.
    layout.add (floatParam ("feedback", juce::String::fromUTF8 ("Realimentação"), { -95.0f, 95.0f }, 0.0f, "%"));
    layout.add (floatParam ("mix", "Mix", percent, 50.0f, "%"));
    return layout;
}

// Rate in Hz and centre delay in milliseconds pass through unchanged, while the percentages are
// divided by 100: feedback of -95 becomes -0.95. Setup, reset and playback all come through here,
// so they agree on the units.
void ChorusProcessor::applySettings()
{
    chorus.setRate (rate->load());
    chorus.setDepth (depth->load() / 100.0f);
    chorus.setCentreDelay (centreDelay->load());
    chorus.setFeedback (feedback->load() / 100.0f);
    chorus.setMix (mix->load() / 100.0f);
}

void ChorusProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Settings first, so the chorus's smoothed mix and feedback start at them.
    applySettings();
    // Must be at least 1, since processBlock advances by this amount and a step of 0 would never
    // finish.
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);
    // Given the same size that processBlock cuts its pieces to; the two must stay equal, or a
    // piece could outgrow the work buffers.
    chorus.prepare (specFor (newSampleRate, preparedBlockSize));
}

void ChorusProcessor::reset()
{
    // The modulation restarts at its first phase with the settings standing,
    // as after prepare; the chorus keeps the buffers prepare sized.
    applySettings();
    chorus.reset();
}

void ChorusProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    applySettings();

    // The chorus keeps work buffers of the prepared block size; a longer block
    // goes through in pieces of that size.
    auto block = mainChannels (buffer);

    // With 512 prepared, a block of 1200 samples runs as 512, 512 and 176. Nothing is reset in
    // between, so delay and modulation continue across the cuts, and an empty block skips the
    // loop.
    for (size_t start = 0; start < block.getNumSamples(); start += (size_t) preparedBlockSize)
    {
        // The last piece is cut to what remains, which keeps it inside the block.
        auto piece = block.getSubBlock (start, juce::jmin ((size_t) preparedBlockSize, block.getNumSamples() - start));
        chorus.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}
