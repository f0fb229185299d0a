/*
 * Turns MIDI into sound with sixteen voices, each mixing two oscillators through a low-pass filter
 * and an envelope, added on top of the audio already in the buffer. For each block, processBlock()
 * first stores the controller values in the processor's atomics and then lets juce::Synthesiser
 * start, stop and render the voices. A voice reaches those values and the parameters through its
 * owner reference, so a moved controller affects every sounding note. prepareToPlay() must run
 * before rendering, because it gives the envelopes and filters their sample rate.
 */
#include "effects/Synth.h"

#include <cmath>

namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// Cutoff updates cost a tan(); once every 16 samples is smooth enough for an
// envelope sweep.
constexpr int cutoffUpdateInterval = 16;

// Relaxed order is enough because each parameter is read by itself and no other data is published
// through it.
float readParam (const std::atomic<float>* p) noexcept { return p->load (std::memory_order_relaxed); }
} // namespace

SynthProcessor::SynthProcessor()
    : BuiltinProcessor ("synth", "Orvan Synth", createLayout(), false)
{
    // The pointers are looked up once so that rendering does no string searches. Each ID must
    // match one in createLayout(): an unknown ID gives a null pointer, which readParam() would
    // dereference. The values are in the parameter's own units, such as 5 for 5 ms, not normalised
    // to 0..1.
    waveParam = params.getRawParameterValue ("wave");
    detuneParam = params.getRawParameterValue ("detune");
    attackParam = params.getRawParameterValue ("attack");
    decayParam = params.getRawParameterValue ("decay");
    sustainParam = params.getRawParameterValue ("sustain");
    releaseParam = params.getRawParameterValue ("release");
    cutoffParam = params.getRawParameterValue ("cutoff");
    resonanceParam = params.getRawParameterValue ("resonance");
    envAmountParam = params.getRawParameterValue ("envAmount");
    volumeParam = params.getRawParameterValue ("volume");

    // The synthesiser takes ownership of the voices. Each keeps a reference back to this
    // processor, so the voices must not outlive it.
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new Voice (*this));

    // A note starts only if some sound accepts it, so without this one the voices would stay
    // silent.
    synth.addSound (new Sound());
}

SynthProcessor::~SynthProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout SynthProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The order of the choices is the index the oscillator switch in renderNextBlock() tests, so
    // both must change together.
    layout.add (choiceParam ("wave", "Onda", { "Serra", "Quadrada", "Senoide", "Triangular" }, 0));
    layout.add (floatParam ("detune", juce::String::fromUTF8 ("Desafinação (2 osc)"), { 0.0f, 50.0f }, 8.0f, "cents"));
    layout.add (floatParam ("attack", "Ataque", geometricRange (1.0f, 5000.0f), 5.0f, "ms"));
    layout.add (floatParam ("decay", "Decaimento", geometricRange (1.0f, 5000.0f), 300.0f, "ms"));
    layout.add (floatParam ("sustain", juce::String::fromUTF8 ("Sustentação"), { 0.0f, 100.0f }, 70.0f, "%"));
    layout.add (floatParam ("release", juce::String::fromUTF8 ("Liberação"), geometricRange (1.0f, 8000.0f), 250.0f, "ms"));
    layout.add (floatParam ("cutoff", "Corte do filtro", geometricRange (40.0f, 18000.0f), 4000.0f, "Hz"));
    layout.add (floatParam ("resonance", juce::String::fromUTF8 ("Ressonância"), geometricRange (0.5f, 8.0f), 0.9f, {}));
    layout.add (floatParam ("envAmount", "Envelope no filtro", { 0.0f, 100.0f }, 30.0f, "%"));
    layout.add (floatParam ("volume", "Volume", { -40.0f, 6.0f }, -10.0f, "dB"));
    return layout;
}

void SynthProcessor::prepareToPlay (double sampleRate, int)
{
    // This also hands the rate to each voice, which reads it back with getSampleRate() when it
    // works out phase increments.
    synth.setCurrentPlaybackSampleRate (sampleRate);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<Voice*> (synth.getVoice (i)))
            voice->prepare (sampleRate);

    reset();
}

void SynthProcessor::reset()
{
    // From silence: a note held or releasing from earlier playing would
    // otherwise sound on into whatever comes next. A held sustain pedal goes
    // with the notes.
    synth.allNotesOff (0, false);

    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (auto* voice = dynamic_cast<Voice*> (synth.getVoice (i)))
            voice->reset();

    // Controllers a part of the project moves would otherwise keep the value
    // the last play ended with where the next one starts.
    resetControllers();
}

void SynthProcessor::resetControllers() noexcept
{
    // These are the neutral values: both volume factors are 1, and brightness 0.5 gives a cutoff
    // factor of 4^0 = 1, so the parameters alone shape the sound.
    modWheel.store (0.0f, std::memory_order_relaxed);
    ccVolume.store (1.0f, std::memory_order_relaxed);
    ccExpression.store (1.0f, std::memory_order_relaxed);
    brightness.store (0.5f, std::memory_order_relaxed);
    pitchBend.store (0.0f, std::memory_order_relaxed);
}

void SynthProcessor::handleControllers (const juce::MidiBuffer& midi) noexcept
{
    // Channels are ignored, and when a controller appears several times in one block the last
    // value wins.
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();

        if (message.isPitchWheel())
        {
            // The 14-bit wheel value becomes semitones: 0 gives -2, the centre 8192 gives 0 and
            // 16383 gives just under +2.
            pitchBend.store ((float) (message.getPitchWheelValue() - 8192) / 8192.0f * 2.0f, std::memory_order_relaxed);
        }
        else if (message.isController())
        {
            const float value = (float) message.getControllerValue() / 127.0f;

            switch (message.getControllerNumber())
            {
                case 1: modWheel.store (value, std::memory_order_relaxed); break;
                case 7: ccVolume.store (value, std::memory_order_relaxed); break;
                case 11: ccExpression.store (value, std::memory_order_relaxed); break;
                case 74: brightness.store (value, std::memory_order_relaxed); break;
                // Events are handled in order, so a controller that follows this reset in the same
                // block keeps its new value.
                case 121: resetControllers(); break;
                default: break;
            }
        }
    }
}

// The same MIDI is used twice: here for controllers, then by the synthesiser for notes and pedals.
// The voices leave their wheel and controller callbacks empty, so a bend is not applied a second
// time.
void SynthProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Controllers act on the whole block wherever they sit in it, so they are
    // read before any voice renders.
    handleControllers (midi);

    // The buffer is not cleared: the input passes through under the notes.
    synth.renderNextBlock (buffer, midi, 0, buffer.getNumSamples());
}

double SynthProcessor::getTailLengthSeconds() const { return 2.0; }
bool SynthProcessor::acceptsMidi() const { return true; }

//==============================================================================
SynthProcessor::Voice::Voice (SynthProcessor& o) : owner (o) {}

SynthProcessor::Voice::~Voice() = default;

void SynthProcessor::Voice::prepare (double sampleRate)
{
    adsr.setSampleRate (sampleRate);
    // One channel is enough because a voice is mono until its output is added to both sides.
    filter.prepare ({ sampleRate, 512, 1 });
    filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
}

void SynthProcessor::Voice::reset()
{
    filter.reset();
    phase1 = phase2 = 0.0;
    lfoPhase = 0.0;
}

bool SynthProcessor::Voice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<SynthProcessor::Sound*> (sound) != nullptr;
}

void SynthProcessor::Voice::startNote (int midiNoteNumber, float newVelocity, juce::SynthesiserSound*, int)
{
    noteHz = juce::MidiMessage::getMidiNoteInHertz (midiNoteNumber);
    // The vibrato phase is left alone here, so only reset() brings it back to zero.
    phase1 = phase2 = 0.0;
    velocity = newVelocity;

    // The filter is fed the raw oscillators, so it still holds the last
    // samples of whatever note this voice played before.
    filter.reset();

    // juce::ADSR wants seconds and a 0..1 sustain level, so 300 ms becomes 0.3 and 70 % becomes
    // 0.7. The envelope settings are read only here: turning them affects the next note, whereas
    // cutoff, detune and volume also reach notes already sounding.
    juce::ADSR::Parameters envelope;
    envelope.attack = readParam (owner.attackParam) * 0.001f;
    envelope.decay = readParam (owner.decayParam) * 0.001f;
    envelope.sustain = readParam (owner.sustainParam) / 100.0f;
    envelope.release = readParam (owner.releaseParam) * 0.001f;
    adsr.setParameters (envelope);
    adsr.noteOn();
}

void SynthProcessor::Voice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // The voice stays busy during the release; renderNextBlock() frees it once the envelope
        // has ended.
        adsr.noteOff();
    }
    else
    {
        // A hard stop must free the voice at once, since the synthesiser may be about to give it
        // another note.
        adsr.reset();
        clearCurrentNote();
    }
}

// The synthesiser may split a block at MIDI events, so a call can cover only part of it.
// Parameters and controllers are read once per call; within the loop only the envelope and the
// cutoff that follows it change.
void SynthProcessor::Voice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive())
        return;

    const double sampleRate = getSampleRate();

    // The vibrato is sampled once per call: at 5.5 Hz that is far below audible stepping.
    const double vibrato = std::sin (twoPi * lfoPhase) * (double) owner.getModWheel() * 0.5;
    // The phase advances by the length of the call, so the vibrato speed does not depend on block
    // size: 480 samples at 48000 Hz add 0.055 of a cycle.
    lfoPhase += numSamples * 5.5 / sampleRate;
    lfoPhase -= std::floor (lfoPhase);

    // Bend and vibrato are both in semitones and add up before the conversion to a ratio; +2 gives
    // about 1.122.
    const double pitchFactor = std::pow (2.0, ((double) owner.getPitchBend() + vibrato) / 12.0);
    // Only the second oscillator is detuned, upwards: 8 cents at 440 Hz gives about 442 Hz, a beat
    // of roughly two per second.
    const double detuneRatio = std::pow (2.0, (double) readParam (owner.detuneParam) / 1200.0);
    const double inc1 = pitchFactor * noteHz / sampleRate;
    const double inc2 = detuneRatio * pitchFactor * noteHz / sampleRate;

    // Brightness spans two octaves either way: 0 gives a quarter of the cutoff, 0.5 leaves it
    // alone and 1 gives four times as much.
    const float brightnessFactor = std::pow (4.0f, 2.0f * owner.getBrightness() - 1.0f);
    const float baseCutoff = readParam (owner.cutoffParam) * brightnessFactor;
    // At 100 % the envelope peak raises the cutoff to nine times its base. The default 30 % gives
    // 2.4, so a base of 4000 Hz peaks at 13600 Hz.
    const float envelopeDepth = readParam (owner.envAmountParam) / 100.0f * 8.0f;
    const float level = owner.getVolumeController()
                      * juce::Decibels::decibelsToGain (readParam (owner.volumeParam))
                      * owner.getExpression();
    // The filter needs a cutoff below half the sample rate; at 48000 Hz this limit is 21600 Hz.
    const float maxCutoff = (float) (0.45 * sampleRate);
    const int wave = juce::roundToInt (readParam (owner.waveParam));

    filter.setResonance (readParam (owner.resonanceParam));

    auto* left = output.getWritePointer (0);
    auto* right = output.getNumChannels() > 1 ? output.getWritePointer (1) : nullptr;

    // Expects a phase from 0 up to but not including 1. The triangle, for example, runs from -1 at
    // 0 through 0 at 0.25 to 1 at 0.5, and back down.
    const auto oscillator = [wave] (double p) -> float
    {
        switch (wave)
        {
            case 0: return (float) (2.0 * p - 1.0);
            case 1: return p < 0.5 ? 0.8f : -0.8f;
            case 2: return (float) std::sin (twoPi * p);
            default: return (float) (p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p);
        }
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float e = adsr.getNextSample();

        // Counting from the start of the call means its first sample always sets the cutoff, even
        // in a call shorter than 16 samples.
        if (i % cutoffUpdateInterval == 0)
        {
            const float fc = (envelopeDepth * e + 1.0f) * baseCutoff;
            filter.setCutoffFrequency (fc < 20.0f ? 20.0f : std::min (fc, maxCutoff));
        }

        const float o1 = oscillator (phase1);
        const float o2 = oscillator (phase2);

        // One subtraction is enough to wrap as long as the increment stays below 1. Note 127 with
        // full bend, vibrato and detune is about 14.9 kHz, or 0.31 per sample at 48000 Hz.
        phase1 += inc1;
        if (phase1 >= 1.0)
            phase1 -= 1.0;

        phase2 += inc2;
        if (phase2 >= 1.0)
            phase2 -= 1.0;

        // Halving the sum keeps the mix within -1..1 before the filter. Envelope and velocity are
        // applied after it, so they do not alter what the filter remembers.
        const float y = filter.processSample (0, (o1 + o2) * 0.5f) * e * velocity * level;

        left[startSample + i] += y;
        if (right != nullptr)
            right[startSample + i] += y;

        if (! adsr.isActive())
        {
            // Marks the voice as free for a new note once the release has run out.
            clearCurrentNote();
            break;
        }
    }
}
