#pragma once

#include "OrvanJuce.h"
#include "engine/RenderJob.h"

#include <vector>

class Session;

// The engine side of one render started from the main window. While the
// object lives the engine is silenced, so the audio thread never processes
// the effect instances the render uses; when the render rate differs from the
// device's by more than 1 Hz the effects are prepared at the render rate
// first and at the device's again when it finishes.
class RenderRun
{
public:
    // What a render needs of the engine and the session; tests give their own.
    struct Engine
    {
        virtual ~Engine() = default;
        virtual double getSampleRate() const = 0;
        virtual void suspend (bool shouldSuspend) = 0;
        // Prepares every effect instance of the active project.
        virtual void prepareFx (double sampleRate, int blockSize) = 0;
        // Prepares them again at the device's rate and rebuilds the graph.
        virtual void prepareFxAndRebuild() = 0;
    };

    // The engine side of the session's engine; null when it has none.
    static std::unique_ptr<Engine> engineOf (Session& session);

    // Message thread. Suspends the engine (when given) and re-prepares the
    // effects when the rates differ by more than 1 Hz.
    RenderRun (std::vector<RenderJob::Task> tasks, Engine* engine, double renderRate);
    // Calls finish when it was not called.
    ~RenderRun();

    // The render thread: renders every task; progress gets the overall
    // fraction and the task's name, shouldStop is the thread's stop flag.
    bool run (std::function<void (double, const juce::String&)> progress, std::function<bool()> shouldStop);

    // Message thread, once run has ended: restores the engine. The text to
    // show: empty after a cancel, the written files after a success, the
    // error after a failure (failed set).
    juce::String finish (bool cancelled, bool& failed);

    bool wasReprepared() const                      { return reprepared; }
    const juce::StringArray& getWrittenFiles() const { return writtenFiles; }

private:
    std::vector<RenderJob::Task> tasks;
    Engine* engine = nullptr;
    bool reprepared = false;
    bool finished = false;
    juce::StringArray writtenFiles;
    juce::String error;
    bool ok = false;

    JUCE_DECLARE_NON_COPYABLE (RenderRun)
};
