/*
 * Turns slider values into display text and picks colours that stay legible on a given background.
 * The contrast functions work on relative luminance, while readableTextColour uses JUCE's
 * perceived brightness, so their thresholds can't be exchanged.
 */
#include "ui/PanelTexts.h"

#include "ui/TextFormats.h"

#include <cmath>

juce::String dbSliderText (double dB)
{
    // -60 dB would be a gain of 0.001; it is taken as silence instead. -20 dB gives 0.1.
    const auto gain = dB <= -60.0 ? 0.0 : std::pow (10.0, dB / 20.0);
    return gainToDbText (gain) + " dB";
}

juce::String panText (double pan)
{
    // From 0.005 on, the rounded figure is at least 1, so "0% D" can't appear; -0.25 gives "25%
    // E".
    if (std::abs (pan) < 0.005)
        return "Centro";
    return juce::String ((int) std::lround (std::abs (pan) * 100.0)) + (pan < 0.0 ? "% E" : "% D");
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const double la = luminance (a), lb = luminance (b);
    // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour withContrast (juce::Colour colour, juce::Colour background, double ratio)
{
    const auto end = contrastRatio (background, juce::Colours::white) >= contrastRatio (background, juce::Colours::black)
                         ? juce::Colours::white : juce::Colours::black;
    // Each step covers a tenth of the remaining distance, so 21 steps still leave about 11% of it;
    // a ratio not reached by then gets the pure end colour.
    for (int step = 0; step <= 20 && contrastRatio (colour, background) < ratio; ++step)
        colour = colour.interpolatedWith (end, 0.1f);
    return contrastRatio (colour, background) >= ratio ? colour : end;
}

juce::Colour readableTextColour (juce::Colour background, juce::Colour preferred)
{
    const auto bg = background.getPerceivedBrightness();
    if (std::abs (bg - preferred.getPerceivedBrightness()) >= 0.35f)
        return preferred;
    return bg > 0.5f ? juce::Colour (0xff1e1e1e) : juce::Colour (0xffe6e6e6);
}
