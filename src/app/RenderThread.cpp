/*
 * Drives a RenderRun from a progress window: the worker thread runs the tasks and passes on their
 * progress, and threadComplete then restores the engine, reports and ends the object's life.
 */
#include "app/RenderThread.h"

#include "ui/Questions.h"

// engine is declared before render, so it exists when render takes its pointer and outlives
// render's destructor.
RenderThread::RenderThread (std::vector<RenderJob::Task> tasks, Session& session, double renderRate,
                            std::function<void()> finished)
    : juce::ThreadWithProgressWindow ("Renderizando...", true, true, -1),
      engine (RenderRun::engineOf (session)),
      render (std::move (tasks), engine.get(), renderRate),
      onFinished (std::move (finished))
{
}

void RenderThread::run()
{
    render.run ([this] (double fraction, const juce::String& name)
                {
                    setProgress (fraction);
                    setStatusMessage (name);
                },
                [this] { return threadShouldExit(); });
}

void RenderThread::threadComplete (bool userPressedCancel)
{
    bool failed = false;
    const auto text = render.finish (userPressedCancel, failed);

    if (text.isNotEmpty())
        Questions::current().showMessage ("Orvan", text, failed ? Questions::Icon::warning : Questions::Icon::info);

    if (onFinished)
        onFinished();

    // No member may be touched after this.
    delete this;
}
