#pragma once

#include "OrvanJuce.h"

#include <array>
#include <memory>

// The base of every processor that ships with the program. Parameters live in
// `params`; their order is saved data (automation lanes address parameters by
// index) and their ids are the keys of the saved state, so neither ever changes.
//
// Subclasses provide a static `createLayout`, hand id, name, layout and the
// sidechain flag to this constructor, and implement `prepareToPlay` and
// `processBlock`. `processBlock` reads every value once per block through
// `params.getRawParameterValue` (real values, not normalised) and must not
// allocate: it runs on the audio thread.
//
// A subclass that keeps anything from one block to the next (lines, filter
// memories, envelopes, voices, controller values) clears all of it in `reset`,
// as it stands after `prepareToPlay`, which ends by calling it. A render and
// every start of playback reset the processor, so the sound of a play never
// depends on what was played or rendered before. `reset` runs on the audio
// thread too: it allocates nothing.
class BuiltinProcessor : public juce::AudioProcessor
{
public:
    BuiltinProcessor (const juce::String& id,
                      const juce::String& name,
                      juce::AudioProcessorValueTreeState::ParameterLayout layout,
                      bool sidechain);
    ~BuiltinProcessor() override;

    // Stereo "Entrada" and "Saída", plus a stereo input "Sidechain" when asked.
    static BusesProperties makeBuses (bool sidechain);

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override = 0;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override = 0;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    // The state is the "PARAMS" tree as XML in JUCE's binary wrapper. Bytes
    // that are not such a block, or XML with another root, change nothing.
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The files a saved state of this processor names (an impulse response,
    // say), as stored; empty for bytes that are not its state. Reads nothing
    // from disk and leaves this processor as it is.
    juce::StringArray filesNamedByState (const void* data, int sizeInBytes) const;

    juce::AudioProcessorValueTreeState params;
    const juce::String builtinId;
    const juce::String displayName;

protected:
    // The files named by a state tree of this processor's type.
    virtual juce::StringArray filesNamedBy (const juce::ValueTree& state) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltinProcessor)
};

//==============================================================================
// Parameter construction shared by all built-ins. Every id gets version hint 1.

// The value text of a float parameter: 0 decimals (general notation, six
// significant digits) from magnitude 100 up, 1 from 10 up, otherwise 2.
juce::String formatParameterValue (float value);

// The skew that puts the geometric mean of the ends at mid-travel; both ends
// must be positive.
float geometricSkew (float start, float end);

// A continuous range with that skew.
juce::NormalisableRange<float> geometricRange (float start, float end);

// A float parameter with the unit as label and the value text above.
std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id,
                                                       const juce::String& name,
                                                       juce::NormalisableRange<float> range,
                                                       float defaultValue,
                                                       const juce::String& unit);

std::unique_ptr<juce::AudioParameterChoice> choiceParam (const char* id,
                                                         const juce::String& name,
                                                         const juce::StringArray& choices,
                                                         int defaultIndex);

// Defaults to false.
std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, const juce::String& name);

// The "detector" choice of the compressor and the gate: "Principal" or
// "Sidechain (3/4)"; always their last parameter.
std::unique_ptr<juce::AudioParameterChoice> detectorParam();

//==============================================================================
// Coefficient updates on the audio thread. `juce::dsp::IIR::Coefficients::make*`
// allocate a new object each call; compute with
// `juce::dsp::IIR::ArrayCoefficients<float>::make*` instead and copy the result
// into the set the filters already share (e.g. `*duplicator.state`). A
// default-constructed set is already a biquad with room for the values, so the
// copy allocates nothing and the filters keep their state.
void assignBiquad (juce::dsp::IIR::Coefficients<float>& target, const std::array<float, 6>& values) noexcept;
