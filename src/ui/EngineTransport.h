/*
 * Adapts an EngineLink to the TransportControl interface by handing every call straight on to the
 * engine. It keeps no transport state of its own, so what it reports is the engine's answer at
 * that moment.
 */
#pragma once

#include "engine/EngineLink.h"
#include "ui/TransportControl.h"

// The session's engine behind TransportControl.
class EngineTransport : public TransportControl
{
public:
    explicit EngineTransport (EngineLink& e) : engine (e) {}

    bool isPlaying() const override                  { return engine.isPlaying(); }
    bool isRecording() const override                { return engine.isRecording(); }
    double getPosition() const override              { return engine.getPositionSeconds(); }
    void play() override                             { engine.play(); }
    void stop() override                             { engine.stop(); }
    void setPosition (double seconds) override       { engine.setPosition (seconds); }
    void setLoop (bool on, double a, double b) override { engine.setLoop (on, a, b); }
    void setMetronome (bool on, float gain) override { engine.setMetronome (on, gain); }

    bool startRecording (const std::vector<RecordTarget>& targets, double startSeconds, juce::String& error,
                         double preRollSeconds, bool clickDuringPreRoll) override
    {
        // The caller's error string and the engine's result pass through unchanged; targets and
        // times are not checked here.
        return engine.startRecording (targets, startSeconds, error, preRollSeconds, clickDuringPreRoll);
    }

    std::vector<RecordedTake> stopRecording() override { return engine.stopRecording(); }

private:
    // Not owned: the engine has to outlive this object.
    EngineLink& engine;
};
