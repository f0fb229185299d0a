#pragma once

#include "OrvanJuce.h"

// The start-up window: logo, product line, the status of the start-up step
// and a progress bar. 560 x 300 pixels, always on top, never focused.
class OrvanSplash : public juce::Component
{
public:
    explicit OrvanSplash (const juce::String& version);

    // Puts the splash on the screen and takes its start time.
    void show();

    // Progress 0..1 (drawn clamped). Repaints at once.
    void setStatus (const juce::String& text, float progress);

    // The millisecond counter when it was shown.
    juce::uint32 getShownAt() const     { return shownAt; }

    void paint (juce::Graphics&) override;

private:
    juce::String version;
    juce::String status;
    float progress = 0.0f;
    juce::Image logo;
    juce::uint32 shownAt = 0;
};
