#pragma once

#include <atomic>

// Where a track's output goes: both channels, or their average on one side
// with the other silent. The numbers are those the project file stores in
// outSide.
enum class OutSide : int
{
    both = 0,
    left = 1,
    right = 2
};

// The values of one track (or of the master) that change without a new graph.
// The message thread stores the mix values, the audio thread stores the
// peaks, the meters load them; every field is its own atomic and none is
// read-modify-written across threads.
struct TrackState
{
    std::atomic<float> volume { 1.0f };     // linear gain
    std::atomic<float> pan { 0.0f };        // -1..1
    std::atomic<bool> mute { false };
    std::atomic<bool> solo { false };
    std::atomic<bool> phaseInvert { false }; // a track's polarity, both channels
    std::atomic<bool> mono { false };        // the master only: both channels their average
    std::atomic<OutSide> outSide { OutSide::both };
    std::atomic<float> peakLeft { 0.0f };   // linear
    std::atomic<float> peakRight { 0.0f };
};

// The live values of one send.
struct SendState
{
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.0f };
    std::atomic<bool> mute { false };
};
