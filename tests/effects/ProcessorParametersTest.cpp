/*
 * Pins the public parameter layout of the built-in processors against one hand-written table. The
 * test creates each processor by its id, compares name, tail and latency, then walks parameters
 * and rows side by side by index. Properties common to all parameters are compared first; the
 * row's kind then picks the concrete JUCE class to expect and the checks that only that class
 * allows. A deliberate change to a processor's parameters therefore needs the matching change in
 * the table.
 */
#include "ProcessorTestSupport.h"

#include <vector>

using namespace processortest;

// The parameter lists of all fifteen built-ins, one table.
namespace
{
// The kind decides both the expected class and the expected travel. linear, geometric and stepped
// are all AudioParameterFloat and differ in skew and interval; choice is AudioParameterChoice and
// toggle is AudioParameterBool. An on/off control declared as stepped, such as the delay's
// "pingpong", must thus stay a float parameter from 0 to 1.
enum class Kind { linear, geometric, stepped, choice, toggle };

// Rows are filled by position, so the order of these fields is the order of the values in the
// table, and a new field belongs at the end.
struct Row
{
    const char* id;
    const char* name; // UTF-8
    Kind kind;
    // Toggle rows stop after the kind and rely on these values: a range of 0 to 1, off by default.
    // For a choice, end is the last index, so the filter's three types run from 0 to 2 and a
    // fourth would need 3. All three are in real units, not in the normalised 0 to 1 of the host.
    float start = 0.0f, end = 1.0f, defaultValue = 0.0f;
    // Compared with the parameter's label exactly, so an empty unit means that the label must be
    // empty.
    const char* unit = "";
    // Read for choice rows only. The order counts, since the value of a choice is its index in
    // this list.
    std::vector<const char*> choices {};
};

struct Table
{
    // The id handed to the factory, also used to label failures.
    const char* processor;
    const char* name; // UTF-8, the processor's own name
    // Seconds, compared without tolerance. Non-zero for the delay, both reverbs and the synth,
    // whose sound goes on after their input ends.
    double tail;
    // The position of a row is the parameter index. A row put before the delay's "mix" would move
    // it from 4 to 5, while one added at the end leaves the existing indices as they are.
    std::vector<Row> rows;
};

// Shared by the compressor and the gate, which must offer the same two detectors. The table copies
// it while being built, and objects at namespace scope in one file are initialised from top to
// bottom, so it has to stay above the table.
const std::vector<const char*> detectorChoices { "Principal", "Sidechain (3/4)" };

// Automation and saved projects address parameters by index: this order, the
// ids, ranges and defaults are part of the file format.
const std::vector<Table> tables {
    { "eq", "Orvan EQ", 0.0, { { "hpf", "Passa-altas", Kind::geometric, 20, 1000, 20, "Hz" },
                               { "lowFreq", "Graves freq", Kind::geometric, 30, 500, 100, "Hz" },
                               { "lowGain", "Graves ganho", Kind::linear, -18, 18, 0, "dB" },
                               { "mid1Freq", "Médio 1 freq", Kind::geometric, 100, 5000, 500, "Hz" },
                               { "mid1Gain", "Médio 1 ganho", Kind::linear, -18, 18, 0, "dB" },
                               { "mid1Q", "Médio 1 Q", Kind::geometric, 0.2f, 10, 1, "" },
                               { "mid2Freq", "Médio 2 freq", Kind::geometric, 500, 15000, 2500, "Hz" },
                               { "mid2Gain", "Médio 2 ganho", Kind::linear, -18, 18, 0, "dB" },
                               { "mid2Q", "Médio 2 Q", Kind::geometric, 0.2f, 10, 1, "" },
                               { "highFreq", "Agudos freq", Kind::geometric, 2000, 18000, 8000, "Hz" },
                               { "highGain", "Agudos ganho", Kind::linear, -18, 18, 0, "dB" },
                               { "output", "Saída", Kind::linear, -24, 24, 0, "dB" } } },
    { "comp", "Orvan Compressor", 0.0, { { "threshold", "Limiar", Kind::linear, -60, 0, -18, "dB" },
                                         { "ratio", "Razão", Kind::geometric, 1, 20, 4, ":1" },
                                         { "attack", "Ataque", Kind::geometric, 0.1f, 200, 10, "ms" },
                                         { "release", "Liberação", Kind::geometric, 5, 2000, 120, "ms" },
                                         { "makeup", "Ganho de saída", Kind::linear, -12, 24, 0, "dB" },
                                         { "mix", "Mix (paralelo)", Kind::linear, 0, 100, 100, "%" },
                                         { "detector", "Detector", Kind::choice, 0, 1, 0, "", detectorChoices } } },
    { "gate", "Orvan Gate", 0.0, { { "threshold", "Limiar", Kind::linear, -80, 0, -45, "dB" },
                                   { "ratio", "Razão", Kind::geometric, 1, 50, 10, ":1" },
                                   { "attack", "Ataque", Kind::geometric, 0.1f, 100, 1, "ms" },
                                   { "release", "Liberação", Kind::geometric, 5, 2000, 100, "ms" },
                                   { "detector", "Detector", Kind::choice, 0, 1, 0, "", detectorChoices } } },
    { "limiter", "Orvan Limiter", 0.0, { { "gain", "Ganho de entrada", Kind::linear, 0, 24, 0, "dB" },
                                         { "ceiling", "Teto", Kind::linear, -12, 0, -0.3f, "dB" },
                                         { "release", "Liberação", Kind::geometric, 1, 1000, 60, "ms" } } },
    { "delay", "Orvan Delay", 4.0, { { "time", "Tempo", Kind::geometric, 1, 2000, 350, "ms" },
                                     { "feedback", "Realimentação", Kind::linear, 0, 95, 35, "%" },
                                     { "tone", "Tom (corte)", Kind::geometric, 500, 20000, 8000, "Hz" },
                                     { "pingpong", "Ping-pong", Kind::stepped, 0, 1, 0, "" },
                                     { "mix", "Mix", Kind::linear, 0, 100, 30, "%" } } },
    { "reverb", "Orvan Reverb", 6.0, { { "size", "Tamanho", Kind::linear, 0, 100, 55, "%" },
                                       { "damping", "Amortecimento", Kind::linear, 0, 100, 45, "%" },
                                       { "width", "Largura", Kind::linear, 0, 100, 100, "%" },
                                       { "wet", "Molhado", Kind::linear, 0, 100, 30, "%" },
                                       { "dry", "Seco", Kind::linear, 0, 100, 100, "%" } } },
    { "chorus", "Orvan Chorus", 0.0, { { "rate", "Velocidade", Kind::geometric, 0.05f, 10, 0.8f, "Hz" },
                                       { "depth", "Profundidade", Kind::linear, 0, 100, 30, "%" },
                                       { "delay", "Atraso central", Kind::linear, 1, 30, 7, "ms" },
                                       { "feedback", "Realimentação", Kind::linear, -95, 95, 0, "%" },
                                       { "mix", "Mix", Kind::linear, 0, 100, 50, "%" } } },
    { "filter", "Orvan Filtro", 0.0, { { "type", "Tipo", Kind::choice, 0, 2, 0, "", { "Passa-baixas", "Passa-altas", "Passa-banda" } },
                                       { "cutoff", "Corte", Kind::geometric, 20, 20000, 2000, "Hz" },
                                       { "resonance", "Ressonância", Kind::geometric, 0.5f, 10, 0.707f, "" } } },
    { "distortion", "Orvan Saturação", 0.0, { { "drive", "Drive", Kind::linear, 0, 40, 12, "dB" },
                                              { "tone", "Tom", Kind::geometric, 500, 20000, 9000, "Hz" },
                                              { "output", "Saída", Kind::linear, -24, 6, -6, "dB" },
                                              { "mix", "Mix", Kind::linear, 0, 100, 100, "%" } } },
    { "utility", "Orvan Utilitário", 0.0, { { "gain", "Ganho", Kind::linear, -48, 24, 0, "dB" },
                                            { "width", "Largura estéreo", Kind::linear, 0, 200, 100, "%" },
                                            { "invertL", "Inverter fase E", Kind::toggle },
                                            { "invertR", "Inverter fase D", Kind::toggle },
                                            { "swap", "Trocar E/D", Kind::toggle } } },
    { "synth", "Orvan Synth", 2.0, { { "wave", "Onda", Kind::choice, 0, 3, 0, "", { "Serra", "Quadrada", "Senoide", "Triangular" } },
                                     { "detune", "Desafinação (2 osc)", Kind::linear, 0, 50, 8, "cents" },
                                     { "attack", "Ataque", Kind::geometric, 1, 5000, 5, "ms" },
                                     { "decay", "Decaimento", Kind::geometric, 1, 5000, 300, "ms" },
                                     { "sustain", "Sustentação", Kind::linear, 0, 100, 70, "%" },
                                     { "release", "Liberação", Kind::geometric, 1, 8000, 250, "ms" },
                                     { "cutoff", "Corte do filtro", Kind::geometric, 40, 18000, 4000, "Hz" },
                                     { "resonance", "Ressonância", Kind::geometric, 0.5f, 8, 0.9f, "" },
                                     { "envAmount", "Envelope no filtro", Kind::linear, 0, 100, 30, "%" },
                                     { "volume", "Volume", Kind::linear, -40, 6, -10, "dB" } } },
    // The convolution reverb's own name leaves out the "(IR)" of its menu entry.
    { "convolution", "Orvan Convolução", 6.0, { { "mix", "Mix", Kind::linear, 0, 100, 30, "%" },
                                                { "predelay", "Pré-atraso", Kind::linear, 0, 200, 0, "ms" },
                                                { "lowcut", "Corte de graves", Kind::geometric, 20, 1000, 20, "Hz" },
                                                { "gain", "Ganho do efeito", Kind::linear, -24, 12, 0, "dB" } } },
    { "multiband", "Orvan Multibanda", 0.0, { { "xlow", "Corte graves/médios", Kind::geometric, 40, 1000, 200, "Hz" },
                                              { "xhigh", "Corte médios/agudos", Kind::geometric, 1000, 12000, 3000, "Hz" },
                                              { "thr_low", "Graves: limiar", Kind::linear, -60, 0, -20, "dB" },
                                              { "ratio_low", "Graves: razão", Kind::geometric, 1, 20, 3, ":1" },
                                              { "gain_low", "Graves: ganho", Kind::linear, -12, 12, 0, "dB" },
                                              { "thr_mid", "Médios: limiar", Kind::linear, -60, 0, -20, "dB" },
                                              { "ratio_mid", "Médios: razão", Kind::geometric, 1, 20, 3, ":1" },
                                              { "gain_mid", "Médios: ganho", Kind::linear, -12, 12, 0, "dB" },
                                              { "thr_high", "Agudos: limiar", Kind::linear, -60, 0, -20, "dB" },
                                              { "ratio_high", "Agudos: razão", Kind::geometric, 1, 20, 3, ":1" },
                                              { "gain_high", "Agudos: ganho", Kind::linear, -12, 12, 0, "dB" },
                                              { "attack", "Ataque", Kind::geometric, 0.1f, 200, 10, "ms" },
                                              { "release", "Liberação", Kind::geometric, 5, 2000, 150, "ms" } } },
    { "pitch", "Orvan Pitch", 0.0, { { "semitones", "Semitons", Kind::stepped, -12, 12, 0, "st" },
                                     { "cents", "Ajuste fino", Kind::linear, -100, 100, 0, "cents" },
                                     { "window", "Janela", Kind::linear, 20, 120, 50, "ms" },
                                     { "mix", "Mix", Kind::linear, 0, 100, 100, "%" } } },
    { "tuner", "Orvan Afinador", 0.0, { { "a4", "Referência (lá)", Kind::linear, 415, 466, 440, "Hz" } } },
};


// Values pass through the normalised form in single precision and need not come back bit for bit.
// The relative part gives 9000 Hz a margin of about 0.09; the fixed part keeps a default of 0 from
// demanding exact equality.
float defaultTolerance (float value) { return std::abs (value) * 1e-5f + 1e-6f; }

// The checks that need a float parameter: step size, current value and shape of the travel. They
// are all non-fatal, so one call can report several mismatches, each under the traces set by the
// caller.
void checkFloat (juce::AudioParameterFloat& p, const Row& row)
{
    const auto& range = p.getNormalisableRange();
    // An interval of 0 is a continuous range; stepped controls snap to whole numbers.
    EXPECT_EQ (range.interval, row.kind == Kind::stepped ? 1.0f : 0.0f);
    // The live value of a fresh processor, as opposed to the declared default that the caller
    // compares.
    EXPECT_NEAR (p.get(), row.defaultValue, defaultTolerance (row.defaultValue));

    // Geometric controls put the geometric mean of the ends at mid-travel,
    // linear ones the middle of the range.
    const auto middle = range.convertFrom0to1 (0.5f);
    if (row.kind == Kind::geometric)
    {
        // For 20 to 20000 Hz this is about 632 Hz, where a linear range would give 10010. Both
        // ends must be above zero for the mean to make sense. Only the mid-travel value is pinned,
        // not whether a skew factor or conversion functions produce it.
        EXPECT_NEAR (middle, std::sqrt (row.start * row.end), std::sqrt (row.start * row.end) * 1e-4f);
    }
    else
    {
        // A skew of 1 is JUCE's straight mapping, required of stepped controls as well.
        EXPECT_EQ (range.skew, 1.0f);
        // Stepped rows leave out the midpoint, which need not be a legal value: for 0 to 1 it
        // would be 0.5.
        if (row.kind == Kind::linear)
        {
            const float mean = 0.5f * (row.start + row.end);
            // The fixed part of the tolerance is for symmetric ranges such as −18 to 18, whose
            // mean is 0.
            EXPECT_NEAR (middle, mean, std::abs (mean) * 1.0e-3f + 1.0e-3f);
        }
    }
}
} // namespace

TEST (ProcessorParameters, KeepTheirSavedOrderIdsNamesRangesAndDefaults)
{
    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.processor);
        auto processor = make (table.processor);
        // Fatal, because everything below dereferences the pointer. It ends the whole test, so
        // later tables are not compared in that run.
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->getName(), utf8 (table.name));
        EXPECT_EQ (processor->getTailLengthSeconds(), table.tail);
        // Holds for every built-in. The processor has not been prepared here, so this is the
        // latency of a fresh instance.
        EXPECT_EQ (processor->getLatencySamples(), 0);

        const auto& parameters = processor->getParameters();
        // Has to come before the loop, which indexes both lists with one counter. It also makes a
        // parameter without a row fail, even one added at the end.
        ASSERT_EQ (parameters.size(), (int) table.rows.size());

        for (size_t index = 0; index < table.rows.size(); ++index)
        {
            const auto& row = table.rows[index];
            SCOPED_TRACE (juce::String ("index ") + juce::String ((int) index) + " " + row.id);

            // The list holds base-class pointers without range access, hence the cast. The
            // processor owns the parameters, so these pointers are valid only as long as it lives.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) index]);
            ASSERT_NE (ranged, nullptr);
            EXPECT_EQ (ranged->getParameterID(), juce::String (row.id));
            // 100 is the maximum length, well above the longest name in the table, so nothing is
            // cut off.
            EXPECT_EQ (ranged->getName (100), utf8 (row.name));
            // The same for all parameters, therefore not a column of the table.
            EXPECT_EQ (ranged->getVersionHint(), 1);
            EXPECT_EQ (ranged->getLabel(), juce::String (row.unit));

            const auto& range = ranged->getNormalisableRange();
            EXPECT_FLOAT_EQ (range.start, row.start);
            EXPECT_FLOAT_EQ (range.end, row.end);
            // getDefaultValue is normalised and must go through the range first: the compressor's
            // threshold of −18 dB in −60 to 0 is stored as 0.7.
            EXPECT_NEAR (range.convertFrom0to1 (ranged->getDefaultValue()), row.defaultValue, defaultTolerance (row.defaultValue));

            switch (row.kind)
            {
                case Kind::choice:
                {
                    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                    ASSERT_NE (choice, nullptr);
                    juce::StringArray expected;
                    for (auto* c : row.choices)
                        expected.add (utf8 (c));
                    // Compares texts and order together, so swapping two options fails although
                    // the set is the same.
                    EXPECT_EQ (choice->choices, expected);
                    EXPECT_EQ (choice->getIndex(), (int) row.defaultValue);
                    break;
                }
                case Kind::toggle:
                {
                    auto* toggle = dynamic_cast<juce::AudioParameterBool*> (ranged);
                    ASSERT_NE (toggle, nullptr);
                    // No column is consulted: every toggle has to start switched off.
                    EXPECT_FALSE (toggle->get());
                    break;
                }
                // Takes linear, geometric and stepped. Whole-number controls land here too, so an
                // AudioParameterInt would fail the cast.
                default:
                {
                    auto* real = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                    ASSERT_NE (real, nullptr);
                    checkFloat (*real, row);
                }
            }
        }
    }

    // Whole semitones only.
    auto pitch = make ("pitch");
    auto* semitones = dynamic_cast<juce::RangedAudioParameter*> (pitch->getParameters()[0]);
    // Snapping counts steps of 1 from the start of −12: 3.4 is 15.4 steps up, rounded to 15, which
    // is 3. Index 0 is the semitones row of the table.
    EXPECT_FLOAT_EQ (semitones->getNormalisableRange().snapToLegalValue (3.4f), 3.0f);
}
