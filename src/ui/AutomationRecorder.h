#pragma once

#include "OrvanJuce.h"
#include "engine/EngineLink.h"

#include <functional>
#include <map>

class Session;

// Writes the volume and pan of tracks as envelope points while the transport
// plays, each track in its own automation mode ("automode": "read", "touch",
// "latch" or "write") unless an override mode is set for all of them. Points
// go in at the recorder's 30 Hz ticks, all the points of one playback pass
// under one undo transaction "Gravar automação". Message thread.
class AutomationRecorder : private juce::Timer
{
public:
    // transport gives the engine to follow, or null when there is none (the
    // ticks then do nothing).
    AutomationRecorder (Session& session, std::function<EngineLink*()> transport);
    ~AutomationRecorder() override;

    // Starts the 30 Hz ticks.
    void start();

    // Empty: each track's own mode.
    void setOverrideMode (const juce::String& mode)  { overrideMode = mode; }
    const juce::String& getOverrideMode() const      { return overrideMode; }

    // One tick at play time t (seconds). A tick that is not playing forgets
    // the pass, so the next playback starts afresh in a new transaction.
    void process (double t, bool playing);

    // The step of one parameter ("volume" or "pan") of a track in a mode.
    void recordParameter (juce::ValueTree track, const juce::String& param, const juce::String& mode, double t);

private:
    struct ParamState
    {
        float lastValue = 0.0f;
        bool seen = false;
        bool changed = false;          // latch: changed at least once this pass
        double lastChangeTime = -1e9;  // play time of the last change
        double lastWriteTime = -1.0;   // play time of the last point written; -1 when the last tick wrote none
    };

    void timerCallback() override;

    juce::String overrideMode;
    Session& session;
    std::function<EngineLink*()> transport;
    std::map<juce::String, ParamState> states;
    bool transactionOpen = false;
};
