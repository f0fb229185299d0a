#include "model/Session.h"

#include "model/ProjectTree.h"

Session::Session (EngineLink* engineToUse, PluginHost* hostToUse)
    : engine (engineToUse),
      pluginHost (hostToUse),
      undoManager (makeUndoManager()),
      masterState (std::make_shared<TrackState>()),
      alive (std::make_shared<bool> (true))
{
    tabs.emplace_back();

    if (engine != nullptr)
        engine->onDeviceStarted = [this] { prepareFxAndRebuild(); };

    applyState (createEmptyProject(), false);
}

Session::~Session()
{
    // Jobs that still hold the token locked are handing a result over; the
    // members they touch must outlive that. A job that locks later finds the
    // token expired and touches nothing.
    std::weak_ptr<bool> token = alive;
    alive.reset();

    mediaPool.removeAllJobs (true, 10000);

    // The pool's wait can time out while a job is in its hand-over, so wait
    // for the token itself (a hand-over is a few map operations).
    while (! token.expired())
        juce::Thread::sleep (1);

    if (engine != nullptr)
    {
        engine->onDeviceStarted = nullptr;
        engine->setGraph (std::make_shared<PlaybackGraph>());
    }

    project.removeListener (this);
    cancelPendingUpdate();
}

std::unique_ptr<juce::UndoManager> Session::makeUndoManager()
{
    // At most 30000 units, but never fewer than the last 30 transactions.
    return std::make_unique<juce::UndoManager> (30000, 30);
}

bool Session::hasPendingMedia() const
{
    const juce::ScopedLock sl (pendingLock);
    return ! pendingMedia.empty();
}

std::shared_ptr<TrackState> Session::getTrackState (const juce::String& trackId)
{
    auto& state = trackStates[trackId];

    if (state == nullptr)
        state = std::make_shared<TrackState>();

    return state;
}

std::shared_ptr<SendState> Session::getSendState (const juce::String& sendId)
{
    auto& state = sendStates[sendId];

    if (state == nullptr)
        state = std::make_shared<SendState>();

    return state;
}

void Session::handOverGraph()
{
    if (engine != nullptr)
        engine->setGraph (buildGraph (&enginePool));
}

void Session::handleAsyncUpdate()
{
    handOverGraph();
}
