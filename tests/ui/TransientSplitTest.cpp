/*
 * Checks how typed text becomes a minimum gap and how a menu choice becomes a sensitivity, using
 * tables of inputs and expected results.
 */
#include "TestSupport.h"
#include "ui/TransientSplit.h"

TEST (TransientSplit, GapIsAtLeastFiveMillisecondsAndSensitivityOneOfFour)
{
    struct GapCase { const char* text; double seconds; };
    // Text is in milliseconds, results in seconds: "12.5" gives 0.0125, while 4.9, negatives and
    // non-numbers end at the 0.005 floor.
    const GapCase gaps[] = {
        { "60", 0.060 }, { " 80 ", 0.080 }, { "0", 0.005 }, { "abc", 0.005 }, { "-3", 0.005 },
        { "4.9", 0.005 }, { "12.5", 0.0125 }, { "", 0.005 }, { "nan", 0.005 },
    };
    for (const auto& c : gaps)
        EXPECT_DOUBLE_EQ (TransientSplit::minimumGapFor (c.text), c.seconds) << c.text;

    struct SensitivityCase { int choice; float value; };
    const SensitivityCase choices[] = { { -1, 0.2f }, { 0, 0.2f }, { 1, 0.5f }, { 2, 0.75f }, { 3, 0.95f }, { 9, 0.95f } };
    for (const auto& c : choices)
        EXPECT_FLOAT_EQ (TransientSplit::sensitivityFor (c.choice), c.value) << c.choice;

    EXPECT_EQ (TransientSplit::sensitivityNames()[TransientSplit::defaultSensitivity], juce::String::fromUTF8 ("Média"));
}
