#include "SessionTestSupport.h"

#include "engine/RatePitch.h"

#include <thread>

using namespace sessiontest;

namespace
{
// What a processed-media job does: work on data it holds, then hand the result
// over through the session only while its alive token can be locked.
struct JobProbe
{
    std::atomic<bool> started { false };
    std::atomic<bool> inHandOver { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> handedOver { false };
};

enum class Hold
{
    nothing,
    processingUntilDestroyed,
    handOverUntilDestroyed
};

void queueMediaJob (Session& session, const std::shared_ptr<JobProbe>& probe, Hold hold)
{
    const juce::String request ("/media/a.wav|r=2.0000|p=0.000|keep");
    const juce::String key ("/media/a.wav_r_2.0000_p_0.000_keep");
    SessionTestAccess::addPending (session, request);

    auto source = std::make_shared<MediaSource>();
    source->sampleRate = 48000.0;
    source->audio.setSize (2, 48000 * 4);
    source->audio.clear();

    std::weak_ptr<bool> token = SessionTestAccess::token (session);
    auto* target = &session;

    SessionTestAccess::pool (session).addJob ([=]
    {
        probe->started = true;

        // Still processing when the session starts to go.
        if (hold == Hold::processingUntilDestroyed)
            while (! token.expired())
                juce::Thread::sleep (1);

        auto copy = std::make_shared<MediaSource>();
        copy->sampleRate = source->sampleRate;
        copy->audio = applyRateAndPitch (source->audio, source->sampleRate, 2.0, 0.0, true);
        copy->buildPeaks();

        if (auto locked = token.lock())
        {
            probe->inHandOver = true;

            // Hold the hand-over until the session has dropped its own token,
            // i.e. its destruction is under way.
            if (hold == Hold::handOverUntilDestroyed)
                while (locked.use_count() > 1)
                    juce::Thread::sleep (1);

            target->getMediaCache().put (key, copy);
            SessionTestAccess::removePending (*target, request);
            SessionTestAccess::requestRebuild (*target);
            probe->handedOver = true;
        }

        probe->finished = true;
    });
}

void waitFor (const std::atomic<bool>& flag)
{
    while (! flag.load())
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

TEST (SessionLifetime, DestroyWhileMediaJobRuns)
{
    struct Case
    {
        const char* label;
        Hold hold;
    };

    for (const auto& c : { Case { "while processing", Hold::processingUntilDestroyed },
                           Case { "during the hand-over", Hold::handOverUntilDestroyed } })
    {
        SCOPED_TRACE (c.label);
        FakeEngine engine;
        auto probe = std::make_shared<JobProbe>();
        auto session = std::make_unique<Session> (&engine, nullptr);
        auto track = addTrack (*session, "A");
        session->addBuiltinEffect (track, "utility", -1);

        queueMediaJob (*session, probe, c.hold);
        EXPECT_TRUE (session->hasPendingMedia());

        waitFor (c.hold == Hold::handOverUntilDestroyed ? probe->inHandOver : probe->started);
        session.reset();

        // A job that was still processing finds the token gone and drops its
        // result; one in its hand-over finishes it before the session goes.
        waitFor (probe->finished);
        EXPECT_EQ (probe->handedOver.load(), c.hold == Hold::handOverUntilDestroyed);

        // The engine was left an empty graph and no device callback into the
        // destroyed session.
        EXPECT_EQ (engine.onDeviceStarted, nullptr);
        EXPECT_TRUE (engine.lastGraph().tracks.empty());
        EXPECT_TRUE (engine.lastGraph().masterFx.empty());

        // Messages the job posted find nobody to call.
        drainMessages();
    }
}

TEST (SessionLifetime, FinishedJobClearsPendingAndRebuilds)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto probe = std::make_shared<JobProbe>();

    queueMediaJob (session, probe, Hold::nothing);
    waitFor (probe->finished);

    EXPECT_TRUE (probe->handedOver.load());
    EXPECT_FALSE (session.hasPendingMedia());
    EXPECT_NE (session.getMediaCache().find ("/media/a.wav_r_2.0000_p_0.000_keep"), nullptr);

    const auto graphs = engine.graphCount();
    drainMessages();
    EXPECT_EQ (engine.graphCount(), graphs + 1);
}
