/*
 * Tables of inputs with their exact expected texts pin down how gains and times are written out,
 * along with the helper that turns UTF-8 literals into strings.
 */
#include "TestSupport.h"
#include "ui/TextFormats.h"

TEST (TextFormats, GainAsDecibelText)
{
    // Positive gains stop at a floor of -100.0, while zero and negative gains read -inf.
    const std::pair<double, const char*> cases[] = {
        { 1.0, "0.0" },     { 2.0, "+6.0" },    { 0.5, "-6.0" },       { 1e-9, "-100.0" },
        { 0.0, "-inf" },    { -0.5, "-inf" },   { 4.0, "+12.0" },      { 1.0058, "+0.1" },
        // Just below and above unity: no "+" at or below 0.05 dB, no "-0.0".
        { 1.0057, "0.0" },  { 0.9995, "0.0" },
    };
    for (const auto& [gain, text] : cases)
        EXPECT_EQ (gainToDbText (gain), juce::String (text)) << "gain " << gain;
}

TEST (TextFormats, MinutesSecondsText)
{
    // Rounding carries into the minutes, so 59.9996 gives 1:00.000; minutes do not roll into
    // hours.
    const std::pair<double, const char*> cases[] = {
        { 0.0, "0:00.000" },        { 75.5, "1:15.500" },      { 3725.0004, "62:05.000" },
        { -1.25, "-0:01.250" },     { -0.0004, "-0:00.000" },  { 59.9996, "1:00.000" },
        { 0.001, "0:00.001" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (formatMinutesSeconds (seconds), juce::String (text)) << "seconds " << seconds;
}

TEST (TextFormats, Utf8HelperKeepsAccents)
{
    const auto text = utf8 ("Gravação");
    EXPECT_EQ (text.length(), 8);
    EXPECT_EQ (text.getLastCharacter(), (juce::juce_wchar) 'o');
    EXPECT_EQ (text[6], (juce::juce_wchar) 0xe3);
}
