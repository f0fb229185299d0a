#include "ui/PanelTexts.h"

#include "ui/TextFormats.h"

#include <cmath>

juce::String dbSliderText (double dB)
{
    const auto gain = dB <= -60.0 ? 0.0 : std::pow (10.0, dB / 20.0);
    return gainToDbText (gain) + " dB";
}

juce::String panText (double pan)
{
    if (std::abs (pan) < 0.005)
        return "Centro";
    return juce::String ((int) std::lround (std::abs (pan) * 100.0)) + (pan < 0.0 ? "% E" : "% D");
}

juce::Colour readableTextColour (juce::Colour background, juce::Colour preferred)
{
    const auto bg = background.getPerceivedBrightness();
    if (std::abs (bg - preferred.getPerceivedBrightness()) >= 0.35f)
        return preferred;
    return bg > 0.5f ? juce::Colour (0xff1e1e1e) : juce::Colour (0xffe6e6e6);
}
