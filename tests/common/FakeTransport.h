#pragma once

#include "ui/TransportControl.h"

// The engine's transport as plain values a test or a benchmark sets; the
// commands it receives do nothing.
struct FakeTransport : TransportControl
{
    bool playing = false, recordingNow = false;
    double position = 0.0;

    bool isPlaying() const override { return playing; }
    bool isRecording() const override { return recordingNow; }
    double getPosition() const override { return position; }
    void play() override {}
    void stop() override {}
    void setPosition (double) override {}
    void setLoop (bool, double, double) override {}
    void setMetronome (bool, float) override {}
    bool startRecording (const std::vector<RecordTarget>&, double, juce::String&, double, bool) override { return false; }
    std::vector<RecordedTake> stopRecording() override { return {}; }
};
