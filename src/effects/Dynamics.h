#pragma once

#include "effects/BuiltinProcessor.h"

#include <atomic>
#include <cmath>

// Stereo-linked peak follower of the compressor and the gate. It runs on
// across blocks; prepare starts it at silence.
struct PeakFollower
{
    // Attack and release in ms; the coefficients are exp(-1 / samples).
    void setTimes (float attackMs, float releaseMs, double sampleRate) noexcept;

    float next (float detectorSample) noexcept
    {
        const auto c = detectorSample > envelope ? attack : release;
        envelope = detectorSample + c * (envelope - detectorSample);
        return envelope;
    }

    // 20 log10 of the envelope, never below -120 (also for an envelope of 0).
    static float levelInDecibels (float envelope) noexcept;

    // Called between blocks: a follower decaying in silence would otherwise
    // end in denormals long after its level has dropped under -120 dB.
    void flushTinyValues() noexcept;

    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
};

// The two buffer channels the level is measured on: the sidechain's (the
// channels of input bus 1) when asked for and present in the buffer, else
// channels 0 and 1.
std::pair<const float*, const float*> detectorChannels (const juce::AudioProcessor& processor,
                                                        const juce::AudioBuffer<float>& buffer,
                                                        bool sidechainWanted);

// What the compressor and the gate share: a peak follower on the detector
// channels, read before the same sample of the main channels changes, and a
// gain per sample on channels 0 and 1 (other channels stay as they are).
// Both have the sidechain bus; their first four parameters are threshold,
// ratio, attack and release, their last the detector choice.
class FollowerDynamicsProcessor : public BuiltinProcessor
{
public:
    ~FollowerDynamicsProcessor() override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;

protected:
    FollowerDynamicsProcessor (const juce::String& id, const juce::String& name,
                               juce::AudioProcessorValueTreeState::ParameterLayout layout);

    // gainForLevel maps the follower's level in dB to the gain of that sample.
    template <typename GainForLevel>
    void applyGain (juce::AudioBuffer<float>& buffer, GainForLevel&& gainForLevel)
    {
        juce::ScopedNoDenormals noDenormals;

        const auto [d0, d1] = detectorChannels (*this, buffer, detector->load() > 0.5f);
        follower.setTimes (attack->load(), release->load(), sampleRate);

        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto level = PeakFollower::levelInDecibels (follower.next (juce::jmax (std::abs (d0[i]), std::abs (d1[i]))));
            const auto g = gainForLevel (level);
            left[i] *= g;
            right[i] *= g;
        }

        follower.flushTinyValues();
    }

    double sampleRate = 48000.0;
    PeakFollower follower;
    std::atomic<float>* threshold = nullptr;
    std::atomic<float>* ratio = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
    std::atomic<float>* detector = nullptr;
};

// Downward compressor with hard knee, makeup on the compressed part and a
// parallel mix. Parameters: threshold, ratio, attack, release, makeup, mix, detector.
class CompressorProcessor : public FollowerDynamicsProcessor
{
public:
    CompressorProcessor();
    ~CompressorProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    std::atomic<float>* makeup = nullptr;
    std::atomic<float>* mix = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};

// Downward expander used as a noise gate. Parameters: threshold, ratio,
// attack, release, detector.
class GateProcessor : public FollowerDynamicsProcessor
{
public:
    GateProcessor();
    ~GateProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateProcessor)
};

// Input gain in front of JUCE's two-stage limiter. Parameters: gain, ceiling, release.
class LimiterProcessor : public BuiltinProcessor
{
public:
    LimiterProcessor();
    ~LimiterProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

private:
    void applySettings();

    juce::dsp::Limiter<float> limiter;
    std::atomic<float>* gain = nullptr;
    std::atomic<float>* ceiling = nullptr;
    std::atomic<float>* release = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterProcessor)
};
