#pragma once

#include "TestBuilders.h"
#include "TestSupport.h"
#include "engine/PlaybackGraph.h"
#include "engine/EngineLink.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

// Reaches the session's background-job bookkeeping, which only the session's
// own media code touches otherwise.
struct SessionTestAccess
{
    static juce::ThreadPool& pool (Session& s) { return s.mediaPool; }
    static std::weak_ptr<bool> token (Session& s) { return s.alive; }
    // What a finished media job does.
    static void requestRebuild (Session& s) { s.requestRebuild(); }
    // Shortens the wait for processed media, so that a test of a copy that
    // never gets ready need not wait the full half minute.
    static void setMediaWait (Session& s, int milliseconds) { s.mediaWaitMilliseconds = milliseconds; }

    static void addPending (Session& s, const juce::String& key)
    {
        const juce::ScopedLock sl (s.pendingLock);
        s.pendingMedia.insert (key);
    }

    static void removePending (Session& s, const juce::String& key)
    {
        const juce::ScopedLock sl (s.pendingLock);
        s.pendingMedia.erase (key);
    }
};

namespace sessiontest
{
// An engine that records what the session hands it.
struct FakeEngine : EngineLink
{
    std::vector<std::shared_ptr<PlaybackGraph>> graphs;
    int stops = 0;

    void setGraph (std::shared_ptr<PlaybackGraph> graph) override { graphs.push_back (std::move (graph)); }
    void stop() override { ++stops; }

    size_t graphCount() const { return graphs.size(); }
    const PlaybackGraph& lastGraph() const { return *graphs.back(); }
};

// Runs the message loop until everything posted before this call has been
// delivered (posted messages arrive in order).
inline void drainMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&reached] { return reached; }));
}

// Counts the change messages a broadcaster delivers.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

using orvantest::addTrack;

// A float parameter of a live effect, by index, set to a normalised value.
inline void setFxParameter (Session& session, const juce::ValueTree& fx, int index, float value)
{
    auto instance = session.getFx (fx[IDs::id].toString());
    ASSERT_NE (instance, nullptr);
    instance->processor->getParameters()[index]->setValueNotifyingHost (value);
}

inline float getFxParameter (Session& session, const juce::ValueTree& fx, int index)
{
    auto instance = session.getFx (fx[IDs::id].toString());
    return instance != nullptr ? instance->processor->getParameters()[index]->getValue() : -1.0f;
}
} // namespace sessiontest
