/*
 * Compares the synth, convolution, multiband, pitch and tuner processors from
 * `createBuiltinProcessor` with a table of expected values. For each one the test checks name,
 * tail and latency first, then takes the parameters by position against the rows: ID, name, unit,
 * ends, default and curve. A last check outside the loop covers the whole steps of the pitch
 * processor's first parameter.
 */
#include "ProcessorsTwoSupport.h"

#include "effects/BuiltinFactory.h"

#include <cmath>

namespace
{
struct ParamRow
{
    const char* id;
    const char* name; // UTF-8
    const char* unit;
    float start, end, defaultValue;
    // Selects the expected value at mid-travel: the geometric mean of the ends when true, their
    // arithmetic mean when false. It is not read for a parameter whose range has a step.
    bool geometric;
};

struct ProcessorTable
{
    const char* id;
    const char* name; // UTF-8
    // In seconds, and compared exactly with what the processor reports.
    double tail;
    std::vector<ParamRow> rows;
};

// Automation and saved projects address parameters by index: this order is
// part of the file format.
const std::vector<ProcessorTable>& tables()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // run.
    static const std::vector<ProcessorTable> t = {
        { "synth", "Orvan Synth", 2.0, {
            { "wave", "Onda", "", 0, 3, 0, false },
            { "detune", "Desafinação (2 osc)", "cents", 0, 50, 8, false },
            { "attack", "Ataque", "ms", 1, 5000, 5, true },
            { "decay", "Decaimento", "ms", 1, 5000, 300, true },
            { "sustain", "Sustentação", "%", 0, 100, 70, false },
            { "release", "Liberação", "ms", 1, 8000, 250, true },
            { "cutoff", "Corte do filtro", "Hz", 40, 18000, 4000, true },
            { "resonance", "Ressonância", "", 0.5f, 8, 0.9f, true },
            { "envAmount", "Envelope no filtro", "%", 0, 100, 30, false },
            { "volume", "Volume", "dB", -40, 6, -10, false } } },
        { "convolution", "Orvan Convolução", 6.0, {
            { "mix", "Mix", "%", 0, 100, 30, false },
            { "predelay", "Pré-atraso", "ms", 0, 200, 0, false },
            { "lowcut", "Corte de graves", "Hz", 20, 1000, 20, true },
            { "gain", "Ganho do efeito", "dB", -24, 12, 0, false } } },
        { "multiband", "Orvan Multibanda", 0.0, {
            { "xlow", "Corte graves/médios", "Hz", 40, 1000, 200, true },
            { "xhigh", "Corte médios/agudos", "Hz", 1000, 12000, 3000, true },
            { "thr_low", "Graves: limiar", "dB", -60, 0, -20, false },
            { "ratio_low", "Graves: razão", ":1", 1, 20, 3, true },
            { "gain_low", "Graves: ganho", "dB", -12, 12, 0, false },
            { "thr_mid", "Médios: limiar", "dB", -60, 0, -20, false },
            { "ratio_mid", "Médios: razão", ":1", 1, 20, 3, true },
            { "gain_mid", "Médios: ganho", "dB", -12, 12, 0, false },
            { "thr_high", "Agudos: limiar", "dB", -60, 0, -20, false },
            { "ratio_high", "Agudos: razão", ":1", 1, 20, 3, true },
            { "gain_high", "Agudos: ganho", "dB", -12, 12, 0, false },
            { "attack", "Ataque", "ms", 0.1f, 200, 10, true },
            { "release", "Liberação", "ms", 5, 2000, 150, true } } },
        { "pitch", "Orvan Pitch", 0.0, {
            { "semitones", "Semitons", "st", -12, 12, 0, false },
            { "cents", "Ajuste fino", "cents", -100, 100, 0, false },
            { "window", "Janela", "ms", 20, 120, 50, false },
            { "mix", "Mix", "%", 0, 100, 100, false } } },
        { "tuner", "Orvan Afinador", 0.0, {
            { "a4", "Referência (lá)", "Hz", 415, 466, 440, false } } },
    };
    return t;
}
} // namespace

TEST (ProcessorsTwo, ParametersKeepTheirSavedOrderNamesRangesAndDefaults)
{
    for (const auto& table : tables())
    {
        auto processor = createBuiltinProcessor (table.id);
        ASSERT_NE (processor, nullptr) << table.id;
        EXPECT_EQ (processor->getName(), juce::String::fromUTF8 (table.name));
        EXPECT_EQ (processor->getTailLengthSeconds(), table.tail) << table.id;
        // Read from a new processor, before prepareToPlay. None of the five may report latency at
        // that point, the pitch shifter included.
        EXPECT_EQ (processor->getLatencySamples(), 0) << table.id;

        const auto& parameters = processor->getParameters();
        // An ASSERT because the loop below indexes both lists with the same i. It also catches
        // extra parameters at the end, which that loop would never reach.
        ASSERT_EQ ((size_t) parameters.size(), table.rows.size()) << table.id;

        for (size_t i = 0; i < table.rows.size(); ++i)
        {
            const auto& row = table.rows[i];
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
            ASSERT_NE (p, nullptr);
            // Gives failures a position, such as "synth[3]" for the decay row.
            const juce::String where = juce::String (table.id) + "[" + juce::String ((int) i) + "]";

            EXPECT_EQ (p->getParameterID(), row.id) << where;
            EXPECT_EQ (p->getName (100), juce::String::fromUTF8 (row.name)) << where;
            EXPECT_EQ (p->getLabel(), juce::String (row.unit)) << where;

            const auto& range = p->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.start) << where;
            EXPECT_FLOAT_EQ (range.end, row.end) << where;
            // The default is stored as a 0 to 1 position, so it is mapped back to real units
            // before the comparison.
            EXPECT_NEAR (range.convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1.0e-3f) << where;

            // Geometric ranges put the geometric mean of the ends at mid-travel.
            if (range.interval > 0.0f)
                continue;
            // Only ranges without a step get here. In a stepped range the mean can fall between
            // two legal values, as 1.5 does for whole steps from 0 to 3.
            const float middle = range.convertFrom0to1 (0.5f);
            // The synth's cutoff, 40 to 18000 Hz, must sit at about 848.5 Hz in the middle, where
            // a straight range would give 9020.
            const float expectedMiddle = row.geometric ? std::sqrt (row.start * row.end) : 0.5f * (row.start + row.end);
            // The fixed part of the tolerance is for ranges centred on zero, such as -12 to 12,
            // whose relative part vanishes.
            EXPECT_NEAR (middle, expectedMiddle, std::abs (expectedMiddle) * 1.0e-3f + 1.0e-3f) << where;
        }
    }

    // Whole semitones only.
    auto pitch = createBuiltinProcessor ("pitch");
    // Index 0 is the semitones row of the pitch table. The loop's ASSERTs end the test early, so
    // that table has already matched in length here.
    auto* semitones = dynamic_cast<juce::RangedAudioParameter*> (pitch->getParameters()[0]);
    // 3.4 tells the possible steps apart: a range without a step would keep 3.4 and a step of a
    // half would give 3.5.
    EXPECT_FLOAT_EQ (semitones->getNormalisableRange().snapToLegalValue (3.4f), 3.0f);
}
