/*
 * Checks the conversions between the transport's values and their text in both directions: times,
 * lengths and states into text, and typed tempo, signature and selection time back into values.
 * Nearly all checks are table rows, with the input repeated in the failure message so that a
 * failing row can be found. The time and length tests share a tempo map that changes from 4/4 to
 * 6/8 at 4 s, so the expected bars and beats depend on which side of that point a row falls.
 */
#include "TestSupport.h"
#include "arrange/TransportTexts.h"
#include "engine/EngineIdentifiers.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"

namespace
{
// 120 bpm in 4/4, then 6/8 from 4 s (the start of bar 3).
TempoMap fourFourThenSixEight()
{
    auto project = createEmptyProject();   // 120 bpm, 4/4
    juce::ValueTree tempo (IDs::TEMPO);
    // Two 4/4 bars of 2 s each end here, so the change falls exactly on a bar line. Moving it
    // would shift the bars and beats expected in the time and length tests.
    tempo.setProperty (IDs::time, 4.0, nullptr);
    tempo.setProperty (IDs::bpm, 120.0, nullptr);
    tempo.setProperty (IDs::timeSigNum, 6, nullptr);
    tempo.setProperty (IDs::timeSigDen, 8, nullptr);
    juce::ValueTree map (IDs::TEMPOMAP);
    map.appendChild (tempo, nullptr);
    project.appendChild (map, nullptr);
    return TempoMap::fromProject (project);
}
} // namespace

TEST (TransportTexts, TimeInEachFormat)
{
    const auto map = fourFourThenSixEight();
    // The format codes are 0 for bars and beats, 1 for minutes, 2 for seconds, 3 for samples and 4
    // for frames.
    struct Case { double t; int format; double rate; const char* text; };
    // At 3.75 s, 7.5 quarter notes have passed: one bar of four, then 3.5 beats, shown as 2.4.50
    // because bars and beats count from one. After the change a beat is an eighth of 0.25 s, so
    // 5.5 s is six eighths later, one whole bar. A negative time is held at 1.1.00 in bars, while
    // the other formats keep its sign.
    const Case cases[] = {
        // Bars and beats, the beat in units of the signature across the 6/8 change.
        { 0.0, 0, 48000, "1.1.00" },
        { 3.75, 0, 48000, "2.4.50" },
        { 4.0, 0, 48000, "3.1.00" },
        { 4.5, 0, 48000, "3.3.00" },
        { 5.5, 0, 48000, "4.1.00" },
        { -2.0, 0, 48000, "1.1.00" },
        // Minutes and seconds, seconds.
        { 75.5, 1, 48000, "1:15.500" },
        { -1.25, 1, 48000, "-0:01.250" },
        { 12.3456, 2, 48000, "12.346" },
        { -0.5, 2, 48000, "-0.500" },
        // Samples at the engine's rate.
        { 1.5, 3, 48000, "72000" },
        { 1.0, 3, 44100, "44100" },
        { -0.5, 3, 48000, "-24000" },
        // Hours, minutes, seconds and frames at 30 fps; hours do not wrap.
        { 3661.5, 4, 48000, "1:01:01:15" },
        { 360000.0, 4, 48000, "100:00:00:00" },
        { 0.0333334, 4, 48000, "0:00:00:01" },
        { -1.5, 4, 48000, "-0:00:01:15" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportTexts::formatTime (map, c.rate, c.t, c.format), c.text) << c.t << " in " << c.format;
}

TEST (TransportTexts, LengthInEachFormat)
{
    const auto map = fourFourThenSixEight();
    struct Case { double from, to; int format; const char* text; };
    // Lengths count from zero, so 1.1.00 here means a bar plus a beat, not the start of the song.
    // An end before the start gives a zero length rather than a negative one.
    const Case cases[] = {
        { 0.0, 2.5, 0, "1.1.00" },    // five beats in 4/4: one bar and one beat
        { 0.0, 0.25, 0, "0.0.50" },
        { 1.0, 1.0, 0, "0.0.00" },
        { 4.0, 5.5, 0, "1.0.00" },    // 6/8: a bar is three quarter notes
        { 3.0, 5.0, 0, "1.0.00" },    // four beats: bars of the segment at the start (4/4, not 6/8)
        { 2.0, 1.0, 0, "0.0.00" },
        { 1.0, 3.5, 1, "0:02.500" },
        { 2.0, 1.0, 1, "0:00.000" },
        { 1.0, 2.0, 3, "48000" },
        { 0.0, 3661.5, 4, "1:01:01:15" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportTexts::formatLength (map, 48000.0, c.from, c.to, c.format), c.text)
            << c.from << ".." << c.to << " in " << c.format;
}

TEST (TransportTexts, CellTexts)
{
    // Trailing zeros go only after the decimal point: 92.5 carries no padding, yet 100 must keep
    // both of its zeros.
    EXPECT_EQ (TransportTexts::bpmText (120.0), "120");
    EXPECT_EQ (TransportTexts::bpmText (100.0), "100");
    EXPECT_EQ (TransportTexts::bpmText (92.5), "92.5");
    EXPECT_EQ (TransportTexts::bpmText (92.25), "92.25");

    // The first true flag decides, so recording wins over playing, and playing over the third
    // flag.
    EXPECT_EQ (TransportTexts::statusText (true, true, true), "Gravando");
    EXPECT_EQ (TransportTexts::statusText (false, true, true), "Tocando");
    EXPECT_EQ (TransportTexts::statusText (false, false, true), "Pausado");
    EXPECT_EQ (TransportTexts::statusText (false, false, false), "Parado");

    struct Case { const char* mode; const char* text; };
    // Modes match by exact case: "Read" gets the same text as an empty or unknown mode.
    const Case modes[] = { { "", "Desligada" }, { "read", "Read" }, { "touch", "Touch" }, { "latch", "Latch" },
                           { "write", "Write" }, { "Read", "Desligada" }, { "trim", "Desligada" } };
    for (const auto& c : modes)
        EXPECT_EQ (TransportTexts::automationText (c.mode), c.text) << c.mode;
}

TEST (TransportTexts, TypedTempo)
{
    struct Case { const char* text; std::optional<double> bpm; };
    // A readable number is held within 20 to 400, so "12,5" is read as 12.5 and becomes 20.
    // Infinity is refused rather than held at 400, and text after the number refuses the whole
    // entry.
    const Case cases[] = {
        { "120", 120.0 }, { " 92.5 ", 92.5 }, { "92,5", 92.5 }, { "12,5", 20.0 }, { "999", 400.0 },
        { "20", 20.0 }, { "400", 400.0 },
        // Unreadable: the project stays as it is.
        { "", std::nullopt }, { "   ", std::nullopt }, { "abc", std::nullopt }, { "1 20", std::nullopt },
        { "120bpm", std::nullopt }, { "nan", std::nullopt }, { "inf", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportTexts::parseTempo (c.text), c.bpm) << "\"" << c.text << "\"";
}

TEST (TransportTexts, TypedSignature)
{
    using Sig = std::optional<std::pair<int, int>>;
    struct Case { const char* text; Sig sig; };
    // The two halves are treated differently: the numerator is held within 1 to 32, so 40/4
    // becomes 32/4, while a denominator such as 12, 1 or 32 refuses the entry.
    const Case cases[] = {
        { "6/8", std::make_pair (6, 8) }, { "3/4", std::make_pair (3, 4) }, { " 5 / 16 ", std::make_pair (5, 16) },
        { "40/4", std::make_pair (32, 4) }, { "0/4", std::make_pair (1, 4) }, { "7/2", std::make_pair (7, 2) },
        { "7/12", std::nullopt }, { "4", std::nullopt }, { "4/1", std::nullopt }, { "4/32", std::nullopt },
        { "3/4/4", std::nullopt }, { "", std::nullopt }, { "/", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportTexts::parseSignature (c.text), c.sig) << "\"" << c.text << "\"";
}

TEST (TransportTexts, TypedSelectionTime)
{
    const TempoMap fourFour (120.0, 4, 4);
    const TempoMap sixEight (120.0, 6, 8);
    // Rows point at the two maps above, which must therefore outlive the table.
    struct Case { const TempoMap* map; const char* text; double seconds; };
    // Three parts are a position and a single number is seconds, with a comma accepted in both.
    // 5.2.50 is four bars of 2 s, one beat of 0.5 s and half a beat of 0.25 s, so 8.75 s.
    // Unreadable or negative input gives 0, unlike the typed tempo, which returns no value.
    const Case cases[] = {
        { &fourFour, "5.1.00", 8.0 },
        { &fourFour, "5.2.50", 8.75 },
        { &fourFour, " 5,2,50 ", 8.75 },
        { &fourFour, "12.5", 12.5 },
        { &fourFour, "12,5", 12.5 },
        { &fourFour, "-3", 0.0 },
        { &fourFour, "abc", 0.0 },
        { &fourFour, "", 0.0 },
        // Quarter notes in 6/8: bar 2 starts at 1.5 s, plus one quarter note.
        { &sixEight, "2.2.00", 2.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (TransportTexts::parseSelectionTime (*c.map, c.text), c.seconds, 1e-9) << c.text;
}
