#pragma once

#include "engine/EngineLink.h"

// The engine's transport as plain values a test or a benchmark sets; the
// commands it receives do nothing.
struct FakeTransport : EngineLink
{
    bool playing = false, recordingNow = false;
    double position = 0.0;

    void setGraph (std::shared_ptr<PlaybackGraph>) override {}
    bool isPlaying() const noexcept override { return playing; }
    bool isRecording() const noexcept override { return recordingNow; }
    double getPositionSeconds() const override { return position; }
    void play() override {}
    void stop() override {}
    void setPosition (double) override {}
    void setLoop (bool, double, double) override {}
    void setMetronome (bool, float) override {}
    bool startRecording (const std::vector<RecordTarget>&, double, juce::String&, double, bool) override { return false; }
    std::vector<RecordedTake> stopRecording (juce::String& warning) override
    {
        warning.clear();
        return {};
    }
};
