#include "model/Session.h"

#include "model/GraphBuilder.h"
#include "model/ProcessedMedia.h"

// The session's side of the processed-media books, as the jobs share it.
struct Session::MediaAccess
{
    static ProcessedMediaQueue queueOf (Session& session)
    {
        return { session.mediaCache, session.mediaPool,   session.pendingLock, session.pendingMedia,
                 session.mediaStops, session.refusedMedia, session,            session.alive };
    }
};

// The session's live objects as the graph builder asks for them.
class Session::Sources : public GraphSources
{
public:
    explicit Sources (Session& s) : session (s) {}

    std::shared_ptr<TrackState> getTrackState (const juce::String& id) override { return session.getTrackState (id); }
    std::shared_ptr<SendState> getSendState (const juce::String& id) override { return session.getSendState (id); }
    std::shared_ptr<FxInstance> getFx (const juce::String& id) override { return session.getFx (id); }
    bool trackHasInstrument (const juce::ValueTree& track) override { return session.trackHasInstrument (track); }

    bool makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip) override
    {
        return session.makeClip (item, clip);
    }

private:
    Session& session;
};

bool Session::makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip)
{
    return clipCache.makeClip (item, clip, mediaCache,
                               [this] (const juce::File& file, double rate, double semitones, bool keep)
                               { return getProcessedSource (file, rate, semitones, keep); });
}

std::shared_ptr<const MediaSource> Session::getProcessedSource (const juce::File& file, double rate,
                                                                double semitones, bool preservePitch)
{
    if (requestsOfBuild != nullptr)
        requestsOfBuild->insert (processedMediaRequest (file, rate, semitones, preservePitch));

    auto queue = MediaAccess::queueOf (*this);
    return requestProcessedSource (queue, file, rate, semitones, preservePitch);
}

void Session::waitForPendingMedia()
{
    waitForProcessedMedia (pendingLock, pendingMedia, mediaWaitMilliseconds);
}

std::shared_ptr<PlaybackGraph> Session::buildGraph()
{
    return buildGraph (nullptr);
}

std::shared_ptr<PlaybackGraph> Session::buildGraph (TrackBufferPool* pool)
{
    std::set<juce::String> requests;
    requestsOfBuild = &requests;

    // Files not decoded yet are decoded together first, each on a core of
    // its own, instead of one after another as the build meets them.
    mediaCache.preload (clipCache.findUnloadedFiles (project));

    clipCache.beginBuild();
    Sources sources (*this);
    auto graph = buildPlaybackGraph (project, masterState, sources, pool);
    clipCache.endBuild();

    requestsOfBuild = nullptr;

    // A copy that no item of the project asks for any more (its rate changed
    // again, the item went, another project became active) is not worth
    // finishing.
    auto queue = MediaAccess::queueOf (*this);
    supersedeProcessedMedia (queue, requests);
    return graph;
}
