#pragma once

#include "OrvanJuce.h"

// The content of "Sobre o Orvan": the logo beside the name, the version and
// one line on the program. 440 x 220 pixels.
class About : public juce::Component
{
public:
    About();
    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 background = 0xff1f2226;

private:
    juce::Image logo;
};
