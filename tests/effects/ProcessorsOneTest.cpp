/*
 * Holds the expected parameter list of ten effects and compares it with the processors that `make`
 * returns for their ids. The test walks the rows by position, so a row describes the parameter at
 * the same index, and a row put in the middle shifts the ones after it. ID, name and version hint
 * are checked for each row. After that the row's kind decides the JUCE class it must have and the
 * values compared, and the three float kinds share `checkFloat`.
 */
#include "ProcessorsOneSupport.h"

#include <vector>

using namespace fx1test;

namespace
{
// The first three kinds expect an AudioParameterFloat and differ in step and curve. The last two
// expect JUCE's choice and bool classes, which the test's switch handles separately.
enum class Kind { linear, geometric, stepped, choice, toggle };

// Filled by position in the braces below, so the field order must stay as it is. The initial
// values let a toggle row end after its kind.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // In a choice row defaultValue is the index of the preselected entry, and start and end are
    // not compared. The test reads none of the three for a toggle.
    float start = 0.0f, end = 1.0f, defaultValue = 0.0f;
    const char* unit = "";
    std::vector<const char*> choices {};
};

// `processor` is the id given to `make`. The number of rows must equal the processor's parameter
// count.
struct Table
{
    const char* processor;
    std::vector<Row> rows;
};

// Must stay above `tables`: objects at namespace scope in one file are initialised in order of
// definition, and the comp and gate rows copy this vector while `tables` is being built.
const std::vector<const char*> detectorChoices { "Principal", "Sidechain (3/4)" };

// The saved parameter lists: index, id, name, range, skew, default and unit.
const std::vector<Table> tables {
    { "eq", { { "hpf", "Passa-altas", Kind::geometric, 20, 1000, 20, "Hz" },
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
    { "comp", { { "threshold", "Limiar", Kind::linear, -60, 0, -18, "dB" },
                { "ratio", "Razão", Kind::geometric, 1, 20, 4, ":1" },
                { "attack", "Ataque", Kind::geometric, 0.1f, 200, 10, "ms" },
                { "release", "Liberação", Kind::geometric, 5, 2000, 120, "ms" },
                { "makeup", "Ganho de saída", Kind::linear, -12, 24, 0, "dB" },
                { "mix", "Mix (paralelo)", Kind::linear, 0, 100, 100, "%" },
                { "detector", "Detector", Kind::choice, 0, 1, 0, "", detectorChoices } } },
    { "gate", { { "threshold", "Limiar", Kind::linear, -80, 0, -45, "dB" },
                { "ratio", "Razão", Kind::geometric, 1, 50, 10, ":1" },
                { "attack", "Ataque", Kind::geometric, 0.1f, 100, 1, "ms" },
                { "release", "Liberação", Kind::geometric, 5, 2000, 100, "ms" },
                { "detector", "Detector", Kind::choice, 0, 1, 0, "", detectorChoices } } },
    { "limiter", { { "gain", "Ganho de entrada", Kind::linear, 0, 24, 0, "dB" },
                   { "ceiling", "Teto", Kind::linear, -12, 0, -0.3f, "dB" },
                   { "release", "Liberação", Kind::geometric, 1, 1000, 60, "ms" } } },
    { "delay", { { "time", "Tempo", Kind::geometric, 1, 2000, 350, "ms" },
                 { "feedback", "Realimentação", Kind::linear, 0, 95, 35, "%" },
                 { "tone", "Tom (corte)", Kind::geometric, 500, 20000, 8000, "Hz" },
                 { "pingpong", "Ping-pong", Kind::stepped, 0, 1, 0, "" },
                 { "mix", "Mix", Kind::linear, 0, 100, 30, "%" } } },
    { "reverb", { { "size", "Tamanho", Kind::linear, 0, 100, 55, "%" },
                  { "damping", "Amortecimento", Kind::linear, 0, 100, 45, "%" },
                  { "width", "Largura", Kind::linear, 0, 100, 100, "%" },
                  { "wet", "Molhado", Kind::linear, 0, 100, 30, "%" },
                  { "dry", "Seco", Kind::linear, 0, 100, 100, "%" } } },
    { "chorus", { { "rate", "Velocidade", Kind::geometric, 0.05f, 10, 0.8f, "Hz" },
                  { "depth", "Profundidade", Kind::linear, 0, 100, 30, "%" },
                  { "delay", "Atraso central", Kind::linear, 1, 30, 7, "ms" },
                  { "feedback", "Realimentação", Kind::linear, -95, 95, 0, "%" },
                  { "mix", "Mix", Kind::linear, 0, 100, 50, "%" } } },
    { "filter", { { "type", "Tipo", Kind::choice, 0, 2, 0, "", { "Passa-baixas", "Passa-altas", "Passa-banda" } },
                  { "cutoff", "Corte", Kind::geometric, 20, 20000, 2000, "Hz" },
                  { "resonance", "Ressonância", Kind::geometric, 0.5f, 10, 0.707f, "" } } },
    { "distortion", { { "drive", "Drive", Kind::linear, 0, 40, 12, "dB" },
                      { "tone", "Tom", Kind::geometric, 500, 20000, 9000, "Hz" },
                      { "output", "Saída", Kind::linear, -24, 6, -6, "dB" },
                      { "mix", "Mix", Kind::linear, 0, 100, 100, "%" } } },
    { "utility", { { "gain", "Ganho", Kind::linear, -48, 24, 0, "dB" },
                   { "width", "Largura estéreo", Kind::linear, 0, 200, 100, "%" },
                   { "invertL", "Inverter fase E", Kind::toggle },
                   { "invertR", "Inverter fase D", Kind::toggle },
                   { "swap", "Trocar E/D", Kind::toggle } } },
};

// Uses only EXPECT checks, so one wrong value does not hide the others of the same row. The caller
// has already asserted that the parameter is a float one.
void checkFloat (juce::AudioParameterFloat& p, const Row& row)
{
    const auto& range = p.getNormalisableRange();
    EXPECT_FLOAT_EQ (range.start, row.start);
    EXPECT_FLOAT_EQ (range.end, row.end);
    // An interval of 0 means a continuous range. Ping-pong is the one stepped row: with the range
    // 0 to 1 and a step of 1 it can only be off or on.
    EXPECT_EQ (range.interval, row.kind == Kind::stepped ? 1.0f : 0.0f);
    EXPECT_EQ (p.getLabel(), juce::String (row.unit));
    // The tolerance has a relative and a fixed part. A default of 8000 Hz may be off by about
    // 0.08, while a default of 0 still gets 1e-6 instead of no room at all.
    EXPECT_NEAR (p.get(), row.defaultValue, std::abs (row.defaultValue) * 1e-5f + 1e-6f);
    // Line above reads the current value of a new processor, this one the value a reset would go
    // to. getDefaultValue() gives a 0 to 1 position, so it is mapped back through the range, and
    // it is called on the base class, where it is public.
    EXPECT_NEAR (range.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (p).getDefaultValue()), row.defaultValue, std::abs (row.defaultValue) * 1e-5f + 1e-6f);

    // Geometric controls put the geometric mean of the ends at mid-travel.
    const auto middle = range.convertFrom0to1 (0.5f);
    // For hpf, 20 to 1000 Hz, mid-travel must be sqrt (20 * 1000), about 141.4 Hz, where a
    // straight range would give 510. This needs both ends above zero, which holds for the
    // geometric rows. The other float kinds must have a skew of 1, a straight mapping.
    if (row.kind == Kind::geometric)
        EXPECT_NEAR (middle, std::sqrt (row.start * row.end), std::sqrt (row.start * row.end) * 1e-4f);
    else
        EXPECT_EQ (range.skew, 1.0f);
}
} // namespace

TEST (ProcessorsOne, ParameterTablesAreTheSavedOnes)
{
    for (const auto& table : tables)
    {
        // Names the processor in each failure below, including those raised inside `checkFloat`,
        // which knows only the row.
        SCOPED_TRACE (table.processor);
        auto processor = make (table.processor);
        ASSERT_NE (processor, nullptr);

        const auto& parameters = processor->getParameters();
        // The loop runs over the rows alone, so without this check an extra parameter at the end
        // would go unnoticed.
        ASSERT_EQ (parameters.size(), (int) table.rows.size());

        for (size_t index = 0; index < table.rows.size(); ++index)
        {
            const auto& row = table.rows[index];
            SCOPED_TRACE (juce::String ("index ") + juce::String ((int) index) + " " + row.id);

            // getParameters() hands out base class pointers, while the ID and the range belong to
            // RangedAudioParameter.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) index]);
            ASSERT_NE (ranged, nullptr);
            EXPECT_EQ (ranged->getParameterID(), juce::String (row.id));
            EXPECT_EQ (ranged->getName (100), utf8 (row.name));
            EXPECT_EQ (ranged->getVersionHint(), 1);

            switch (row.kind)
            {
                case Kind::choice:
                {
                    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged);
                    ASSERT_NE (choice, nullptr);
                    juce::StringArray expected;
                    for (auto* c : row.choices)
                        expected.add (utf8 (c));
                    // Compares the texts in order as well as their number, since the parameter's
                    // value is an index into this list.
                    EXPECT_EQ (choice->choices, expected);
                    EXPECT_EQ (choice->getIndex(), (int) row.defaultValue);
                    break;
                }
                case Kind::toggle:
                {
                    auto* toggle = dynamic_cast<juce::AudioParameterBool*> (ranged);
                    ASSERT_NE (toggle, nullptr);
                    EXPECT_FALSE (toggle->get());
                    break;
                }
                // Linear, geometric and stepped rows all end here. `checkFloat` tells them apart
                // by the row's kind.
                default:
                {
                    auto* real = dynamic_cast<juce::AudioParameterFloat*> (ranged);
                    ASSERT_NE (real, nullptr);
                    checkFloat (*real, row);
                }
            }
        }
    }
}
