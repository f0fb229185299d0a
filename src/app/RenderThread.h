#pragma once

#include "OrvanJuce.h"
#include "app/RenderRun.h"

// Renders behind a progress window with a cancel button, then restores the
// engine, reports the written files or the error (nothing after a cancel),
// calls onFinished and deletes itself. A cancel waits for the render to stop
// at its next check, never kills the thread: a killed render could leave an
// effect's callback lock held and hang the audio thread.
class RenderThread final : public juce::ThreadWithProgressWindow
{
public:
    // Message thread; launch with launchThread().
    RenderThread (std::vector<RenderJob::Task> tasks, Session& session, double renderRate,
                  std::function<void()> onFinished);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    std::unique_ptr<RenderRun::Engine> engine;
    RenderRun render;
    std::function<void()> onFinished;
};
