/*
 * Turns three draws, made in a fixed order so that seeds repeat, into opaque colours.
 */
#include "ui/commands/RandomColours.h"

juce::Colour RandomColours::next (juce::Random& random)
{
    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    const auto r3 = random.nextFloat();
    return juce::Colour::fromHSV (r3, 0.45f + 0.3f * r2, 0.7f + 0.2f * r1, 1.0f);
}
