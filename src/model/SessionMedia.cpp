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
        const auto made = session.makeClip (item, clip);
        trackMissesMedia = trackMissesMedia || ! made;
        return made;
    }

    bool reuseTrackClips (const juce::ValueTree& track, PlaybackGraph::Track& out) override
    {
        std::vector<juce::String> requests;

        if (! session.trackClips.reuse (track, session.mediaCache.getGeneration(), out, requests))
        {
            // The processed copies this track's items ask for, kept with them.
            trackRequests.clear();
            trackMissesMedia = false;
            session.requestsOfTrack = &trackRequests;
            return false;
        }

        if (session.requestsOfBuild != nullptr)
            session.requestsOfBuild->insert (requests.begin(), requests.end());

        return true;
    }

    void keepTrackClips (const juce::ValueTree& track, const PlaybackGraph::Track& out) override
    {
        session.requestsOfTrack = nullptr;

        // Media that could not be loaded is looked for again by every build.
        if (trackMissesMedia)
            session.trackClips.forgetTrackOf (track);
        else
            session.trackClips.keep (track, session.mediaCache.getGeneration(), out, std::move (trackRequests));
    }

private:
    Session& session;
    std::vector<juce::String> trackRequests;
    bool trackMissesMedia = false;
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
    if (requestsOfBuild != nullptr || requestsOfTrack != nullptr)
    {
        const auto request = processedMediaRequest (file, rate, semitones, preservePitch);

        if (requestsOfBuild != nullptr)
            requestsOfBuild->insert (request);

        if (requestsOfTrack != nullptr)
            requestsOfTrack->push_back (request);
    }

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
    trackClips.beginBuild();
    Sources sources (*this);
    auto graph = buildPlaybackGraph (project, masterState, sources, pool);
    requestsOfTrack = nullptr;
    // Items of tracks whose clips were kept were not asked for, so only a
    // build that read every track tells which entries no item uses.
    clipCache.endBuild (trackClips.reusedInBuild() == 0);
    trackClips.endBuild();

    requestsOfBuild = nullptr;

    // A copy that no item of the project asks for any more (its rate changed
    // again, the item went, another project became active) is not worth
    // finishing.
    auto queue = MediaAccess::queueOf (*this);
    supersedeProcessedMedia (queue, requests);
    return graph;
}
