#pragma once

#include "OrvanJuce.h"
#include "engine/LiveState.h"

#include <memory>

// A level's place on the meter scale, 0 at -60 dB (and for silence) to 1 at
// +6 dB; 0 dBFS sits at 60/66. The level is a linear amplitude.
float toMeterPosition (float level);

// The stereo peak meter of one track or of the master: it polls the peaks the
// audio thread leaves in the TrackState 30 times a second and repaints only
// when they changed; a hold mark per channel stays until the meter is
// clicked. Message thread.
class Meter : public juce::Component,
              private juce::Timer
{
public:
    // An empty state shows empty bars and never repaints by itself.
    Meter (std::shared_ptr<TrackState> state, bool horizontal);
    ~Meter() override;

    // One tick of the poll: reads the peaks, raises the holds; true when the
    // levels changed and a repaint was asked for.
    bool poll();

    float getLevelLeft() const noexcept { return levelLeft; }
    float getLevelRight() const noexcept { return levelRight; }
    float getHoldLeft() const noexcept { return holdLeft; }
    float getHoldRight() const noexcept { return holdRight; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;
    void paintBar (juce::Graphics&, juce::Rectangle<float> bar, float level, float hold) const;

    std::shared_ptr<TrackState> state;
    bool horizontal;
    float levelLeft = 0.0f, levelRight = 0.0f;
    float holdLeft = 0.0f, holdRight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (Meter)
};
