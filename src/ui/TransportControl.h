#pragma once

#include "OrvanJuce.h"
#include "engine/RecordedTake.h"

#include <vector>

// The part of the audio engine that the commands and the automation recorder
// drive: transport, loop, metronome and recording. EngineTransport passes
// each call to the real engine; tests put a fake in its place. Message thread.
class TransportControl
{
public:
    virtual ~TransportControl() = default;

    virtual bool isPlaying() const = 0;
    virtual bool isRecording() const = 0;
    // The play position, seconds on the timeline.
    virtual double getPosition() const = 0;

    virtual void play() = 0;
    // The position stays where it was.
    virtual void stop() = 0;
    virtual void setPosition (double seconds) = 0;
    virtual void setLoop (bool on, double startSeconds, double endSeconds) = 0;
    // gain is linear, 0 mutes the click.
    virtual void setMetronome (bool on, float gain) = 0;

    // False with a sentence for the user in error when recording cannot start.
    virtual bool startRecording (const std::vector<RecordTarget>& targets, double startSeconds, juce::String& error,
                                 double preRollSeconds, bool clickDuringPreRoll) = 0;
    // Stops the transport and hands back the finished takes.
    virtual std::vector<RecordedTake> stopRecording() = 0;
};
