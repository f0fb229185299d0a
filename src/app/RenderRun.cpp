/*
 * Brackets one offline render between taking the engine away from the audio device and giving it
 * back. The constructor suspends the engine and, if the rates differ, prepares the effects anew;
 * run renders and keeps its result; finish undoes the constructor's steps once and turns the
 * result into text. The destructor calls finish as well, so the engine is resumed on every path.
 */
#include "app/RenderRun.h"

#include "engine/EngineLink.h"
#include "model/Session.h"
#include "ui/TextFormats.h"

namespace
{
class SessionEngine final : public RenderRun::Engine
{
public:
    // Holds references only, so the session and its engine must outlive this adapter.
    SessionEngine (Session& s, EngineLink& e) : session (s), engine (e) {}

    double getSampleRate() const override         { return engine.sampleRate.load(); }
    void suspend (bool shouldSuspend) override    { engine.suspend (shouldSuspend); }
    void prepareFx (double rate, int block) override { session.prepareFx (rate, block); }
    void prepareFxAndRebuild() override           { session.prepareFxAndRebuild(); }

private:
    Session& session;
    EngineLink& engine;
};
} // namespace

std::unique_ptr<RenderRun::Engine> RenderRun::engineOf (Session& session)
{
    if (auto* engine = session.getEngine())
        return std::make_unique<SessionEngine> (session, *engine);
    return nullptr;
}

RenderRun::RenderRun (std::vector<RenderJob::Task> renderTasks, Engine* e, double renderRate)
    : tasks (std::move (renderTasks)), engine (e)
{
    if (engine == nullptr)
        return;

    // Suspended before prepareFx, so the effects are not prepared anew while the audio thread is
    // using them.
    engine->suspend (true);
    // From 48000 to 44100 the difference is 3900, so the effects are prepared again; from 48000 to
    // 48000.5 they are left alone.
    reprepared = std::abs (engine->getSampleRate() - renderRate) > 1.0;

    if (reprepared)
    {
        engine->prepareFx (renderRate, RenderJob::blockSize);
        // Plug-ins may report another latency at another rate.
        for (auto& task : tasks)
            if (task.graph != nullptr)
                task.graph->computeLatencies();
    }
}

RenderRun::~RenderRun()
{
    bool failed = false;
    finish (true, failed);
}

bool RenderRun::run (std::function<void (double, const juce::String&)> progress, std::function<bool()> shouldStop)
{
    // The lambda holds progress by reference, which is valid because the render runs within this
    // call. Stopping goes through shouldStop alone.
    ok = RenderJob::run (tasks, writtenFiles, error,
                         [&progress] (double fraction, const juce::String& name)
                         {
                             if (progress)
                                 progress (fraction, name);
                             return true;
                         },
                         std::move (shouldStop));
    return ok;
}

juce::String RenderRun::finish (bool cancelled, bool& failed)
{
    failed = false;
    // A second call, such as the destructor's, restores nothing again and returns an empty text.
    if (finished)
        return {};
    finished = true;

    if (engine != nullptr)
    {
        // The reverse of the constructor's order: the effects are back at the device's rate before
        // the audio thread may run them.
        if (reprepared)
            engine->prepareFxAndRebuild();
        engine->suspend (false);
    }

    if (cancelled)
        return {};

    if (! ok)
    {
        failed = true;
        return error;
    }

    return utf8 ("Render concluído (") + juce::String (writtenFiles.size()) + " arquivo(s)):\n"
           + writtenFiles.joinIntoString ("\n");
}
