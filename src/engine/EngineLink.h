#pragma once

#include "OrvanJuce.h"

#include <atomic>
#include <functional>
#include <memory>

struct PlaybackGraph;

// The part of the audio engine that the session drives. The engine derives
// from it and takes these members as its own, so the session (and its tests,
// with a stand-in engine) needs nothing else of the engine.
class EngineLink
{
public:
    virtual ~EngineLink() = default;

    // Message thread: hands over a new graph; the replaced one is released
    // later on the message thread, never on the audio thread.
    virtual void setGraph (std::shared_ptr<PlaybackGraph> graph) = 0;

    // Message thread: stops the transport; the position stays where it was.
    virtual void stop() = 0;

    // Called on the message thread after every device start; set by the session.
    std::function<void()> onDeviceStarted;

    // The device's current rate, and its block size clamped to 512..8192.
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };
};
