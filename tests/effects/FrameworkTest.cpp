/*
 * Checks the common ground of the built-in processors: the list and creation by id, the state
 * bytes, the bus layouts, the parameter helpers and the absence of allocations while audio runs.
 * The factory tests compare the program's list with a local table and then create each listed
 * processor to examine it. The base-class tests drive a small test processor instead, addressing
 * its parameters by index, so they depend on the order freq, gain, mode, invert and, when built
 * with a sidechain, detector. State tests pass bytes from one instance to another and compare
 * normalised values before and after. Each test builds its own processors, so the tests can run in
 * any order.
 */
#include "HostileXml.h"
#include "TestBuilders.h"
#include "TestSupport.h"

#include "ProcessorTestSupport.h"
#include "TestBuiltinProcessor.h"
#include "effects/BuiltinFactory.h"

#include <map>

using orvantest::setParameterAt;
using processortest::utf8;

namespace
{
juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The size goes through int because setStateInformation takes one; an empty block arrives with
// size 0.
void restore (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

// Values come back as 0 to 1 in the processor's parameter order, so two lists can be compared only
// between processors with the same parameter set.
std::vector<float> normalisedValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// JUCE keeps some overrides private in the concrete parameter classes.
juce::AudioProcessorParameter& asBase (juce::AudioProcessorParameter& p) { return p; }

// UTF-8 text read as 8-bit (a name passed as a plain char pointer): "é" turns
// into "Ã©".
bool looksMisdecoded (const juce::String& text)
{
    // Looks for a UTF-8 lead byte followed by a continuation byte, each read as its own character.
    // "ç" read wrongly is 0xc3 0xa7 and is caught; read properly it is the single character 0xe7
    // and passes. Texts shorter than two characters skip the loop and give false.
    for (int i = 0; i + 1 < text.length(); ++i)
        if ((text[i] == 0xc2 || text[i] == 0xc3) && text[i + 1] >= 0x80 && text[i + 1] <= 0xbf)
            return true;
    return false;
}

// One expected row of the built-in list. The name is a plain pointer to UTF-8 text, so it has to
// go through utf8() before it is compared with a juce::String.
struct Expected
{
    const char* id;
    const char* name;
    bool isInstrument;
};

// The row order matters, because the list is compared index by index. A new built-in needs a row
// here at the same position as in the program's list.
const Expected menu[] = {
    { "eq", "Orvan EQ", false },
    { "comp", "Orvan Compressor", false },
    { "gate", "Orvan Gate", false },
    { "limiter", "Orvan Limiter", false },
    { "delay", "Orvan Delay", false },
    { "reverb", "Orvan Reverb", false },
    { "chorus", "Orvan Chorus", false },
    { "filter", "Orvan Filtro", false },
    { "distortion", "Orvan Saturação", false },
    { "utility", "Orvan Utilitário", false },
    { "convolution", "Orvan Convolução (IR)", false },
    { "multiband", "Orvan Multibanda", false },
    { "pitch", "Orvan Pitch", false },
    { "tuner", "Orvan Afinador", false },
    { "synth", "Orvan Synth", true },
};
} // namespace

//==============================================================================
TEST (BuiltinFactory, ListsTheFifteenInMenuOrder)
{
    const auto& list = listBuiltinProcessors();
    // Has to stop the test on a mismatch: the loop below indexes menu by the size of the list and
    // would read past its end if the list were longer.
    ASSERT_EQ (list.size(), std::size (menu));

    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE (menu[i].id);
        EXPECT_EQ (list[i].id, juce::String (menu[i].id));
        EXPECT_EQ (list[i].name, utf8 (menu[i].name));
        EXPECT_EQ (list[i].isInstrument, menu[i].isInstrument);
    }

    // Compares addresses, not contents: a second call has to return the same object, so a list
    // rebuilt for every call would fail even with equal entries.
    EXPECT_EQ (&listBuiltinProcessors(), &list) << "one program-wide list";
}

TEST (BuiltinFactory, UnknownOrDifferentlyWrittenIdsGiveNull)
{
    // Ids must match exactly, with no trimming, case folding or prefix matching. The display name
    // is refused too, and so is "test", the id of the test processor used further down.
    for (auto* id : { "", "EQ", "Eq", "eq ", " eq", "eq\n", "SYNTH", "Synth", "convolution ", "Tuner",
                      "builtin", "test", "Orvan EQ", "e", "eqq" })
    {
        SCOPED_TRACE (juce::String ("id '") + id + "'");
        EXPECT_EQ (createBuiltinProcessor (id), nullptr);
    }
}

// Checks every built-in against the conventions the effect chain, the
// renderer and saved projects rely on (their state round trip is checked in
// BuiltinProcessorsTest.cpp).
TEST (BuiltinFactory, RegisteredProcessorsFollowTheConventions)
{
    // Only processors with a tail are listed, in seconds; one that is missing here is expected to
    // report 0. Giving a built-in a tail therefore means adding it to this map.
    const std::map<juce::String, double> tails { { "delay", 4.0 }, { "reverb", 6.0 }, { "convolution", 6.0 }, { "synth", 2.0 } };
    const auto stereo = juce::AudioChannelSet::stereo();

    for (const auto& info : listBuiltinProcessors())
    {
        SCOPED_TRACE (info.id);
        auto processor = createBuiltinProcessor (info.id);
        // Ends the test on null, since everything below dereferences the processor.
        ASSERT_NE (processor, nullptr);

        EXPECT_EQ (processor->builtinId, info.id);
        // The convolution is the one case where the two names differ: the list says "Orvan
        // Convolução (IR)", while the processor calls itself "Orvan Convolução".
        EXPECT_EQ (processor->getName(), info.id == "convolution" ? utf8 ("Orvan Convolução") : info.name);
        EXPECT_EQ (processor->acceptsMidi(), info.id == "synth");
        EXPECT_FALSE (processor->producesMidi());
        EXPECT_EQ (processor->getTailLengthSeconds(), tails.count (info.id) ? tails.at (info.id) : 0.0);
        EXPECT_EQ (processor->getLatencySamples(), 0);

        // These two carry a second stereo input bus for the detector; the others have the main
        // input only.
        const bool sidechain = info.id == "comp" || info.id == "gate";
        ASSERT_EQ (processor->getBusCount (true), sidechain ? 2 : 1);
        ASSERT_EQ (processor->getBusCount (false), 1);
        EXPECT_EQ (processor->getChannelLayoutOfBus (true, 0), stereo);
        EXPECT_EQ (processor->getChannelLayoutOfBus (false, 0), stereo);

        for (auto* p : processor->getParameters())
        {
            EXPECT_EQ (p->getVersionHint(), 1) << p->getName (100);
            EXPECT_FALSE (looksMisdecoded (p->getName (100))) << p->getName (100);
            // Covers the texts of choices as well as the parameter names, since accented text can
            // be misread in either place.
            for (const auto& text : p->getAllValueStrings())
                EXPECT_FALSE (looksMisdecoded (text)) << text;
        }
    }
}

//==============================================================================
TEST (BuiltinProcessor, BaseDefaults)
{
    // Built without the argument, so this is the variant that has no sidechain bus.
    TestBuiltinProcessor processor;
    EXPECT_EQ (processor.getName(), "Orvan Teste");
    EXPECT_EQ (processor.builtinId, "test");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), juce::String());
    EXPECT_EQ (processor.params.state.getType().toString(), "PARAMS");

    EXPECT_TRUE (processor.hasEditor());
    // createEditor hands ownership to the caller. The editor is declared after the processor so
    // that it is destroyed first, as a JUCE editor still refers to its processor in its
    // destructor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
}

TEST (BuiltinProcessor, StateRoundTripRestoresEveryParameter)
{
    // The sidechain variant is needed here because index 4, the detector, exists only with it.
    TestBuiltinProcessor original (true);
    setParameterAt (original, 0, 440.0f);
    setParameterAt (original, 1, -6.5f);
    setParameterAt (original, 2, 2.0f);
    setParameterAt (original, 3, 1.0f);
    setParameterAt (original, 4, 1.0f);

    const auto saved = stateOf (original);

    // The stored form: "PARAMS" with one "PARAM" per parameter holding its real value.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    std::map<juce::String, double> stored;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        stored[child->getStringAttribute ("id")] = child->getDoubleAttribute ("value");
    // Keyed by id, so a parameter written twice would count once and a missing one would leave
    // fewer than five.
    EXPECT_EQ (stored.size(), 5u);
    // Continuous values get a tolerance for float rounding; the choice index and the switches are
    // whole numbers and must match exactly.
    EXPECT_NEAR (stored["freq"], 440.0, 0.01);
    EXPECT_NEAR (stored["gain"], -6.5, 1e-4);
    EXPECT_EQ (stored["mode"], 2.0);
    EXPECT_EQ (stored["invert"], 1.0);
    EXPECT_EQ (stored["detector"], 1.0);

    // Built with the same argument as the original, otherwise the value lists would differ in
    // length.
    TestBuiltinProcessor fresh (true);
    restore (fresh, saved);
    EXPECT_EQ (normalisedValues (fresh), normalisedValues (original));
    EXPECT_NEAR (fresh.params.getRawParameterValue ("freq")->load(), 440.0f, 0.01f);
    EXPECT_EQ (fresh.params.getRawParameterValue ("mode")->load(), 2.0f);
}

TEST (BuiltinProcessor, ForeignStateBytesChangeNothing)
{
    TestBuiltinProcessor source;
    const auto valid = stateOf (source);

    // This block has a valid binary wrapper, so it is decoded to XML and has to be refused for its
    // root tag. Its gain of -20 would show up if it were applied.
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (
        juce::XmlElement (*juce::parseXML ("<OTHER><PARAM id=\"gain\" value=\"-20\"/></OTHER>")), otherRoot);

    const juce::String plainXml = "<PARAMS><PARAM id=\"gain\" value=\"-20\"/></PARAMS>";
    const juce::MemoryBlock plainText (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8());
    // Half of a real state: the wrapper's start is intact, but the XML text breaks off in the
    // middle.
    const juce::MemoryBlock truncated (valid.getData(), valid.getSize() / 2);
    const unsigned char noise[] = { 0x21, 0x43, 0x4d, 0x56, 0xff, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04 };

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases {
        { "empty", {} },
        { "noise", juce::MemoryBlock (noise, sizeof (noise)) },
        { "XML with another root", otherRoot },
        { "XML text outside the binary wrapper", plainText },
        { "truncated state", truncated },
    };

    // A copy, because cases is const and the wrapped texts are appended to it.
    auto all = cases;
    for (const auto& hostile : orvantest::hostileXmlTexts ("PARAMS"))
    {
        // Wrapped as the processor writes its state, the stored length counting the whole text.
        juce::MemoryOutputStream wrapped;
        wrapped.writeInt (0x21324356);
        // The extra 1 counts the zero byte written after the text.
        wrapped.writeInt ((int) hostile.bytes.size() + 1);
        wrapped.write (hostile.bytes.data(), hostile.bytes.size());
        wrapped.writeByte (0);
        // Only the pointer to the description is stored, so the text it points to must stay valid
        // until the loop below has finished.
        all.emplace_back (hostile.what, wrapped.getMemoryBlock());
    }

    for (const auto& [what, bytes] : all)
    {
        SCOPED_TRACE (what);
        TestBuiltinProcessor processor;
        // Gain is moved away from its default of 0, so a restore that falls back to defaults fails
        // the comparison just as one that applies the foreign value does.
        setParameterAt (processor, 1, 3.0f);
        setParameterAt (processor, 2, 1.0f);
        const auto before = normalisedValues (processor);

        restore (processor, bytes);
        EXPECT_EQ (normalisedValues (processor), before);
    }

    TestBuiltinProcessor processor;
    // The null pointer comes with a size of 64, so a check of the size alone does not cover this
    // case.
    processor.setStateInformation (nullptr, 64);
    EXPECT_FLOAT_EQ (processor.params.getRawParameterValue ("gain")->load(), 0.0f);
}

//==============================================================================
TEST (BuiltinProcessor, BusesAreNamedStereoAndActive)
{
    for (bool sidechain : { false, true })
    {
        SCOPED_TRACE (sidechain ? "with sidechain" : "without sidechain");
        TestBuiltinProcessor processor (sidechain);

        ASSERT_EQ (processor.getBusCount (true), sidechain ? 2 : 1);
        ASSERT_EQ (processor.getBusCount (false), 1);
        EXPECT_EQ (processor.getBus (true, 0)->getName(), "Entrada");
        EXPECT_EQ (processor.getBus (false, 0)->getName(), utf8 ("Saída"));
        // The second input bus exists only with a sidechain, so its name can be read only then.
        if (sidechain)
        {
            EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
        }

        for (bool input : { true, false })
            for (int i = 0; i < processor.getBusCount (input); ++i)
            {
                EXPECT_TRUE (processor.getBus (input, i)->isEnabledByDefault());
                EXPECT_EQ (processor.getChannelLayoutOfBus (input, i), juce::AudioChannelSet::stereo());
            }

        EXPECT_EQ (processor.getTotalNumInputChannels(), sidechain ? 4 : 2);
        EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    }
}

TEST (BuiltinProcessor, BusLayoutTable)
{
    using Set = juce::AudioChannelSet;
    // Inputs are listed in bus order, main first and sidechain second; an empty array means no bus
    // at all.
    struct Case
    {
        const char* what;
        juce::Array<Set> inputs, outputs;
        bool supported;
    };

    // The rule behind the rows: main input and output must both be stereo, and a sidechain, if
    // there is one, must be stereo or disabled.
    const Case cases[] = {
        { "stereo in and out", { Set::stereo() }, { Set::stereo() }, true },
        { "stereo sidechain", { Set::stereo(), Set::stereo() }, { Set::stereo() }, true },
        { "disabled sidechain", { Set::stereo(), Set::disabled() }, { Set::stereo() }, true },
        { "mono sidechain", { Set::stereo(), Set::mono() }, { Set::stereo() }, false },
        { "surround sidechain", { Set::stereo(), Set::create5point1() }, { Set::stereo() }, false },
        { "mono main input", { Set::mono() }, { Set::stereo() }, false },
        { "mono main output", { Set::stereo() }, { Set::mono() }, false },
        { "mono input, stereo sidechain", { Set::mono(), Set::stereo() }, { Set::stereo() }, false },
        { "disabled main input", { Set::disabled() }, { Set::stereo() }, false },
        { "no input bus", {}, { Set::stereo() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };

    TestBuiltinProcessor processor (true);

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        // Only asks whether the layout would be accepted; the processor keeps its current layout,
        // so the rows do not affect each other.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported) << c.what;
    }

    // The effect chain falls back to a disabled sidechain when a stereo one is refused.
    juce::AudioProcessor::BusesLayout withoutSidechain;
    withoutSidechain.inputBuses = { Set::stereo(), Set::disabled() };
    withoutSidechain.outputBuses = { Set::stereo() };
    ASSERT_TRUE (processor.setBusesLayout (withoutSidechain));
    // The total falls from 4 to 2 channels, yet the sidechain bus still exists and is merely
    // disabled, which is why getBus can be called on it below.
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
}

//==============================================================================
TEST (BuiltinParameters, FloatTextUsesMagnitudeDecimalsAndUnitAsLabel)
{
    // The range is wide enough to hold each value in the table, so none is clamped on its way
    // through 0 to 1.
    auto param = floatParam ("x", "X", { -10000.0f, 10000.0f }, 0.0f, "Hz");
    EXPECT_EQ (param->getLabel(), "Hz");
    EXPECT_EQ (param->getParameterID(), "x");
    EXPECT_EQ (param->getVersionHint(), 1);

    // Magnitudes below 10 get two decimals and those from 10 get one; from 100 on, a whole number
    // has none, while 123.4 keeps its one. The choice is made before rounding, so 9.999 counts as
    // below 10 and reads "10.00".
    const std::pair<float, const char*> cases[] = {
        { 2500.0f, "2500" },  { 8000.0f, "8000" },  { 123.4f, "123.4" }, { 100.0f, "100" },
        { -150.0f, "-150" },  { 99.5f, "99.5" },    { 12.34f, "12.3" },  { 10.0f, "10.0" },
        { 9.999f, "10.00" },  { -1.234f, "-1.23" }, { 0.5f, "0.50" },    { 0.0f, "0.00" },
        { -12.0f, "-12.0" },
    };

    for (const auto& [value, text] : cases)
    {
        EXPECT_EQ (formatParameterValue (value), text) << value;
        // Here the value has been to 0 to 1 and back, so the text must also survive that float
        // rounding. The unit is not part of it.
        EXPECT_EQ (asBase (*param).getText (param->convertTo0to1 (value), 16), text) << value;
    }

    param->setValueNotifyingHost (param->convertTo0to1 (440.0f));
    EXPECT_EQ (param->getCurrentValueAsText(), "440");
}

TEST (BuiltinParameters, GeometricSkewCentresTheGeometricMean)
{
    const std::pair<float, float> ranges[] = {
        { 20.0f, 1000.0f }, { 2000.0f, 18000.0f }, { 40.0f, 1000.0f }, { 1000.0f, 12000.0f },
        { 0.2f, 10.0f },    { 1.0f, 20.0f },       { 0.1f, 200.0f },   { 20.0f, 20000.0f },
    };

    for (const auto& [start, end] : ranges)
    {
        SCOPED_TRACE (juce::String (start) + " to " + juce::String (end));
        const auto range = geometricRange (start, end);
        // The geometric mean belongs at the middle of the control. For 2000 to 18000 it is
        // sqrt(36000000) = 6000, a quarter of the way up the span, which a skew of 0.5 reaches
        // because 0.5 squared is 0.25.
        const auto centre = std::sqrt (start * end);

        // Interval 0 means that values are not snapped to steps.
        EXPECT_EQ (range.interval, 0.0f);
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), centre, centre * 1e-4f);
        EXPECT_NEAR (range.convertFrom0to1 (0.0f), start, start * 1e-6f);
        EXPECT_NEAR (range.convertFrom0to1 (1.0f), end, end * 1e-6f);
        EXPECT_LT (range.convertFrom0to1 (0.25f), centre);

        auto param = floatParam ("p", "P", range, centre, "");
        EXPECT_NEAR (asBase (*param).getValue(), 0.5f, 1e-4f) << "the parameter keeps the skew";
    }

    // For 20 to 1000 the mean is 141.4, which lies at 121.4 / 980 = 0.1239 of the span; log(0.5) /
    // log(0.1239) gives 0.3319.
    EXPECT_NEAR (geometricSkew (20.0f, 1000.0f), 0.3319f, 1e-4f);
    EXPECT_NEAR (geometricRange (2000.0f, 18000.0f).convertFrom0to1 (0.5f), 6000.0f, 0.5f);
}

TEST (BuiltinParameters, ChoiceSwitchAndDetector)
{
    auto detector = detectorParam();
    EXPECT_EQ (detector->getParameterID(), "detector");
    EXPECT_EQ (detector->getName (100), "Detector");
    EXPECT_EQ (detector->choices, juce::StringArray ({ "Principal", "Sidechain (3/4)" }));
    EXPECT_EQ (detector->getIndex(), 0);
    EXPECT_EQ (detector->getVersionHint(), 1);

    auto choice = choiceParam ("type", "Tipo", { "A", "B", "C" }, 2);
    EXPECT_EQ (choice->getIndex(), 2);
    EXPECT_EQ (choice->getVersionHint(), 1);

    auto flag = boolParam ("on", "Ligado");
    EXPECT_FALSE (flag->get());
    EXPECT_EQ (flag->getVersionHint(), 1);

    // Raw values are real values: the choice index and 0/1.
    TestBuiltinProcessor processor;
    setParameterAt (processor, 2, 1.0f);
    setParameterAt (processor, 3, 1.0f);
    EXPECT_EQ (processor.params.getRawParameterValue ("mode")->load(), 1.0f);
    EXPECT_EQ (processor.params.getRawParameterValue ("invert")->load(), 1.0f);
}

//==============================================================================
TEST (BuiltinRealtime, ReadingParametersInProcessBlockAllocatesNothing)
{
    // Without a working counter, a count of 0 would prove nothing.
    ASSERT_TRUE (orvantest::AllocationScope::isLive());

    TestBuiltinProcessor processor (true);
    processor.prepareToPlay (48000.0, 256);
    setParameterAt (processor, 1, -6.0f);
    setParameterAt (processor, 3, 1.0f);

    // Channels 0 and 1 are the main input and output, 2 and 3 the sidechain.
    juce::AudioBuffer<float> buffer (4, 256);
    for (int ch = 0; ch < 4; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 256);
    juce::MidiBuffer midi;

    {
        // Opened only now, so that allocations made by construction, prepareToPlay and the buffer
        // stay out of the count.
        orvantest::AllocationScope counter;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0);
    }

    // -6 dB is a factor of 10^(-6/20) = 0.501, and the invert switch turns the sign of the input
    // of 1.
    EXPECT_NEAR (buffer.getSample (0, 10), -0.501f, 1e-3f);
    EXPECT_EQ (buffer.getSample (2, 10), 1.0f) << "sidechain channels are left alone";
}

TEST (BuiltinRealtime, BiquadUpdateFromArrayCoefficientsAllocatesNothing)
{
    ASSERT_TRUE (orvantest::AllocationScope::isLive());

    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Array = juce::dsp::IIR::ArrayCoefficients<float>;

    // Both channels share one coefficient set, band.state, while each has a filter with its own
    // memory. Writing into that set in place therefore changes both channels at once.
    juce::dsp::ProcessorDuplicator<Filter, Coefficients> band;
    // Done before counting starts, as preparing creates the filters for the two channels.
    band.prepare ({ 48000.0, 512, 2 });

    juce::AudioBuffer<float> buffer (2, 512);
    // Refers to the buffer's memory without copying it, so the filtered samples can be read from
    // buffer at the end.
    juce::dsp::AudioBlock<float> block (buffer);

    {
        // The counter sees the allocating route...
        orvantest::AllocationScope counter;
        auto made = Coefficients::makeHighPass (48000.0, 1000.0);
        EXPECT_GT (counter.count(), 0);
    }

    {
        orvantest::AllocationScope counter;
        // The first high-pass moves from 200 Hz to 1150 Hz in steps of 50, so each round writes
        // new values. One counter spans all rounds and would catch an allocation in the first as
        // well as in a later one.
        for (int round = 0; round < 20; ++round)
        {
            assignBiquad (*band.state, Array::makeHighPass (48000.0, 200.0 + 50.0 * round));
            assignBiquad (*band.state, Array::makePeakFilter (48000.0, 1000.0, 0.7, 2.0f));
            assignBiquad (*band.state, Array::makeLowShelf (48000.0, 100.0, 0.707, 0.5f));
            // Of the four sets written in a round, this last one is in force when the block is
            // processed, and it is the one that the DC check at the end relies on.
            assignBiquad (*band.state, Array::makeHighPass (48000.0, 1000.0));
            buffer.clear();
            // Filtering replaces the samples in place, so the constant input of 1 has to be
            // written again in each round.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
            band.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        EXPECT_EQ (counter.count(), 0);
    }

    // The new set took effect in both channel filters: a high-pass removes DC.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_NEAR (buffer.getSample (ch, 511), 0.0f, 1e-3f);
}
