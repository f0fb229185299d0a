#pragma once

#include "effects/BuiltinProcessor.h"

#include <atomic>

// The one built-in instrument: sixteen voices of two detuned oscillators
// through a resonant low-pass whose cutoff follows the amplitude envelope.
// Pitch wheel, modulation, volume, expression and brightness come from MIDI
// and act on every voice. Audio at the input is kept and the notes are added
// on top, so an instrument in the middle of a chain does not silence it.
class SynthProcessor : public BuiltinProcessor
{
public:
    SynthProcessor();
    ~SynthProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using BuiltinProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;

    class Sound : public juce::SynthesiserSound
    {
    public:
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    class Voice : public juce::SynthesiserVoice
    {
    public:
        explicit Voice (SynthProcessor& owner);
        ~Voice() override;

        bool canPlaySound (juce::SynthesiserSound* sound) override;
        void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound* sound, int currentPitchWheelPosition) override;
        void stopNote (float velocity, bool allowTailOff) override;
        void pitchWheelMoved (int) override {}
        void controllerMoved (int, int) override {}
        void aftertouchChanged (int) override {}
        void channelPressureChanged (int) override {}
        void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
        using juce::SynthesiserVoice::renderNextBlock;

        void prepare (double sampleRate);
        // Filter memory and oscillator phases back to where a prepared voice starts.
        void reset();

    private:
        SynthProcessor& owner;
        juce::ADSR adsr;
        juce::dsp::StateVariableTPTFilter<float> filter;
        double noteHz = 440.0;
        double phase1 = 0.0, phase2 = 0.0;
        double lfoPhase = 0.0;
        float velocity = 1.0f;
    };

    // The controller values shared by every voice. They are written and read
    // only on the processing thread; the atomics let a test or a view look at
    // them without a data race.
    float getPitchBend() const noexcept { return pitchBend.load (std::memory_order_relaxed); }
    float getModWheel() const noexcept { return modWheel.load (std::memory_order_relaxed); }
    float getVolumeController() const noexcept { return ccVolume.load (std::memory_order_relaxed); }
    float getExpression() const noexcept { return ccExpression.load (std::memory_order_relaxed); }
    float getBrightness() const noexcept { return brightness.load (std::memory_order_relaxed); }

    static constexpr int numVoices = 16;

    juce::Synthesiser synth;

private:
    void handleControllers (const juce::MidiBuffer& midi) noexcept;
    void resetControllers() noexcept;

    std::atomic<float> pitchBend { 0.0f };
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> ccVolume { 1.0f };
    std::atomic<float> ccExpression { 1.0f };
    std::atomic<float> brightness { 0.5f };

    std::atomic<float>* waveParam = nullptr;
    std::atomic<float>* detuneParam = nullptr;
    std::atomic<float>* attackParam = nullptr;
    std::atomic<float>* decayParam = nullptr;
    std::atomic<float>* sustainParam = nullptr;
    std::atomic<float>* releaseParam = nullptr;
    std::atomic<float>* cutoffParam = nullptr;
    std::atomic<float>* resonanceParam = nullptr;
    std::atomic<float>* envAmountParam = nullptr;
    std::atomic<float>* volumeParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthProcessor)
};
