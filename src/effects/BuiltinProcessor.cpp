/*
 * Supplies what the built-in processors have in common: stereo buses, a parameter tree, saving and
 * restoring that tree, and helpers that build parameters and update filter coefficients. A
 * subclass passes its layout to the constructor, which creates params; the state methods then
 * write the tree out as XML and accept it back only under the same root tag. The virtual defaults
 * describe an effect with no tail, no MIDI and a generic editor, and subclasses override what
 * differs.
 */
#include "effects/BuiltinProcessor.h"

#include "platform/SafeXml.h"

#include <cmath>

// makeBuses has to be static, because it runs before the base object exists. "PARAMS" becomes the
// type of the state tree, the tag that both state readers compare with; changing it would make
// them ignore states already saved.
BuiltinProcessor::BuiltinProcessor (const juce::String& id,
                                    const juce::String& name,
                                    juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                    bool sidechain)
    : juce::AudioProcessor (makeBuses (sidechain)),
      params (*this, nullptr, "PARAMS", std::move (layout)),
      builtinId (id),
      displayName (name)
{
}

BuiltinProcessor::~BuiltinProcessor() = default;

juce::AudioProcessor::BusesProperties BuiltinProcessor::makeBuses (bool sidechain)
{
    auto buses = BusesProperties()
                     .withInput ("Entrada", juce::AudioChannelSet::stereo(), true)
                     .withOutput (juce::String::fromUTF8 ("Saída"), juce::AudioChannelSet::stereo(), true);

    // withInput returns a changed copy, hence the assignment. The sidechain becomes input bus 1,
    // the index isBusesLayoutSupported looks at.
    if (sidechain)
        buses = buses.withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);

    return buses;
}

const juce::String BuiltinProcessor::getName() const { return displayName; }

void BuiltinProcessor::releaseResources() {}

double BuiltinProcessor::getTailLengthSeconds() const { return 0.0; }
bool BuiltinProcessor::acceptsMidi() const { return false; }
bool BuiltinProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* BuiltinProcessor::createEditor()
{
    // The caller takes ownership of the returned editor.
    return new juce::GenericAudioProcessorEditor (*this);
}

bool BuiltinProcessor::hasEditor() const { return true; }

int BuiltinProcessor::getNumPrograms() { return 1; }
int BuiltinProcessor::getCurrentProgram() { return 0; }
void BuiltinProcessor::setCurrentProgram (int) {}
const juce::String BuiltinProcessor::getProgramName (int) { return {}; }
void BuiltinProcessor::changeProgramName (int, const juce::String&) {}

void BuiltinProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first brings the tree up to date with the current parameter values, so the copy
    // holds what the processor is using now.
    if (auto xml = params.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void BuiltinProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto xml = xmlFromBinarySafely (data, (size_t) sizeInBytes);

    if (xml != nullptr && xml->hasTagName (params.state.getType()))
        params.replaceState (juce::ValueTree::fromXml (*xml));
}

juce::StringArray BuiltinProcessor::filesNamedByState (const void* data, int sizeInBytes) const
{
    if (data == nullptr || sizeInBytes <= 0)
        return {};

    auto xml = xmlFromBinarySafely (data, (size_t) sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (params.state.getType()))
        return {};

    // Works on a temporary tree, so params is untouched. The virtual call lets a subclass such as
    // ConvolutionProcessor name its file; the base names none.
    return filesNamedBy (juce::ValueTree::fromXml (*xml));
}

juce::StringArray BuiltinProcessor::filesNamedBy (const juce::ValueTree&) const
{
    return {};
}

bool BuiltinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();

    if (layouts.inputBuses.size() > 1)
    {
        const auto& sidechain = layouts.inputBuses.getReference (1);

        // A host may switch the sidechain off, but when it is on it must be stereo; mono is
        // refused.
        if (! sidechain.isDisabled() && sidechain != stereo)
            return false;
    }

    return layouts.getMainOutputChannelSet() == stereo
        && layouts.getMainInputChannelSet() == stereo;
}

//==============================================================================
juce::String formatParameterValue (float value)
{
    const auto magnitude = std::abs (value);
    // The decimals are chosen before rounding, so 99.96 still gets one and reads "100.0", while
    // 9.999 reads "10.00".
    const int decimals = magnitude >= 100.0f ? 0 : (magnitude >= 10.0f ? 1 : 2);
    return juce::String (value, decimals);
}

float geometricSkew (float start, float end)
{
    jassert (start > 0.0f && end > start);
    const auto s = (double) start;
    const auto e = (double) end;
    // The range maps a value to ((v - start) / (end - start)) ^ skew; this solves for the skew
    // that gives 0.5 at the geometric mean. For 20 ... 1000 the mean is about 141.4, its linear
    // position 0.124, and the skew about 0.33.
    return (float) (std::log (0.5) / std::log ((std::sqrt (s * e) - s) / (e - s)));
}

juce::NormalisableRange<float> geometricRange (float start, float end)
{
    // The interval 0 means no snapping to steps.
    return { start, end, 0.0f, geometricSkew (start, end) };
}

std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* id,
                                                       const juce::String& name,
                                                       juce::NormalisableRange<float> range,
                                                       float defaultValue,
                                                       const juce::String& unit)
{
    // The unit goes in the label only, so the value text is the bare number; the maximum length
    // the host passes is ignored.
    auto attributes = juce::AudioParameterFloatAttributes()
                          .withLabel (unit)
                          .withStringFromValueFunction ([] (float value, int) { return formatParameterValue (value); });

    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterChoice> choiceParam (const char* id,
                                                         const juce::String& name,
                                                         const juce::StringArray& choices,
                                                         int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::AudioParameterBool> boolParam (const char* id, const juce::String& name)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, false);
}

std::unique_ptr<juce::AudioParameterChoice> detectorParam()
{
    return choiceParam ("detector", "Detector", { "Principal", "Sidechain (3/4)" }, 0);
}

void assignBiquad (juce::dsp::IIR::Coefficients<float>& target, const std::array<float, 6>& values) noexcept
{
    // A set that is not yet a biquad would grow (and its filters reallocate
    // their state) here; prepare filters with a default set so it never is.
    jassert (target.getFilterOrder() == 2);
    // The six values are b0, b1, b2, a0, a1, a2. The assignment divides by a0 and stores the other
    // five, which is the size the order check above expects: (5 - 1) / 2 = 2.
    target = values;
}
