#pragma once

#include "OrvanJuce.h"

#include <vector>

// Where everything of a mixer channel strip goes, computed from the strip's
// size alone so that layout and hit tests are plain functions. Every length
// is limited by what is left, so any size works (track strips are 88 pixels
// wide in the mixer, the master 128). Integer pixels, strip coordinates.
struct StripLayout
{
    juce::Rectangle<int> card, header, name, middle, column, scale, peakBox;
    juce::Rectangle<int> pan, readout, fader, meter;
    juce::Rectangle<int> mute, solo, routing, effects, allEffects, automation, outputSide;
    juce::Rectangle<int> monitor, arm;              // track strips only
    juce::Rectangle<int> masterMono, loudnessInfo;  // master only

    struct SendSlot { juce::Rectangle<int> bounds; bool visible = false; };
    std::vector<SendSlot> sends;                    // one per send, in order

    static constexpr int trackStripWidth = 88;
    static constexpr int masterStripWidth = 128;
    static constexpr int maxVisibleSends = 3;
    static constexpr int sendRowHeight = 22;
    // Send rows show as long as the fader keeps at least this height.
    static constexpr int minFaderHeight = 88;

    static StripLayout forTrack (juce::Rectangle<int> bounds, bool themed, int numSends);
    static StripLayout forMaster (juce::Rectangle<int> bounds, bool themed);

    // The master's dB marks beside its meter (which reads -60 to +6 dB): the
    // value and the 10-pixel-high box its number is drawn in, top to bottom.
    // A mark the meter cannot reach, or one that would touch the mark above
    // it, is left out.
    struct ScaleMark { int dB; juce::Rectangle<int> box; };
    static std::vector<ScaleMark> scaleMarks (juce::Rectangle<int> scale);
};

// The gain a text typed into a strip's volume readout asks for: "-inf..."
// and anything at or below -60 dB give 0; otherwise the leading number in dB
// (none reads 0 dB; a trailing unit is ignored), at most +12 dB.
double typedVolumeToGain (const juce::String& text);

// The peak-hold readout: "-inf" at or below 0.0001, else the level in dB
// with one decimal, floored at -100, without a unit.
juce::String peakHoldText (float hold);

// The first line of a multi-line text (all of it without a line break).
juce::String firstLine (const juce::String& text);
