#include "model/Session.h"

#include "engine/EngineLink.h"
#include "engine/RenderJob.h"
#include "engine/TempoMap.h"
#include "model/ProjectTree.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>

namespace
{
// A reverb, a delay or any plug-in rings for at least this long after the
// last item; any other active effect for at least 1 s, none for more than 10 s.
constexpr double ringingTail = 4.0;
constexpr double shortestTail = 1.0;
constexpr double longestTail = 10.0;

RenderJob::Options renderOptions (const EngineLink* engine, double start, double end, double tail)
{
    RenderJob::Options options;
    options.sampleRate = engine != nullptr ? engine->sampleRate.load() : 48000.0;
    options.bitDepth = 32;
    options.format = RenderJob::Format::wav;
    options.oggQuality = 6;
    options.start = start;
    options.end = end;
    options.tailSeconds = tail;
    return options;
}

// A free file named after the track in the folder below the recordings
// folder, created here.
juce::File renderFileFor (const juce::File& recordings, const char* folderName, const juce::ValueTree& track,
                          const char* suffix, juce::String& error)
{
    const auto folder = recordings.getChildFile (folderName);

    if (! folder.createDirectory())
    {
        error = utf8 ("Não foi possível criar ") + folder.getFullPathName();
        return {};
    }

    return folder.getNonexistentChildFile (
        juce::File::createLegalFileName (track.getProperty (IDs::name).toString()) + suffix, ".wav", false);
}

// Processed copies (rate or pitch) that are not ready would render the
// fallback at the wrong pitch for good. The caller's build has asked for all
// it needs; this waits for them and says so when they are still not done.
bool processedMediaReady (Session& session, const char* whatToRetry, juce::String& error)
{
    if (! session.hasPendingMedia())
        return true;

    session.waitForPendingMedia();

    if (! session.hasPendingMedia())
        return true;

    error = utf8 ("A mídia processada dos itens (velocidade e altura) ainda não está pronta. ") + utf8 (whatToRetry);
    return false;
}

// The tail of a freeze: how long the active effects of the chain may ring.
double freezeTail (const Session& session, const juce::ValueTree& track)
{
    double tail = 0.0;
    bool rings = false;

    for (const auto& fx : track.getChildWithName (IDs::FXCHAIN))
    {
        if (fx.getProperty (IDs::type).toString() == "reverb" || fx.getProperty (IDs::type).toString() == "delay"
            || fx.getProperty (IDs::kind).toString() == "plugin")
            rings = true;

        const auto instance = session.getFx (fx.getProperty (IDs::id).toString());

        if (instance == nullptr || instance->processor == nullptr || (bool) fx.getProperty (IDs::bypass, false))
            continue;

        auto t = instance->processor->getTailLengthSeconds();

        // Some processors report an infinite or undefined tail.
        t = std::isnan (t) || t < 0.0 ? 0.0 : std::min (t, longestTail);
        tail = tail < shortestTail ? std::max (t, shortestTail) : std::max (t, tail);
    }

    return rings ? std::max (tail, ringingTail) : tail;
}

// The track's record alone, before its fader, straight to a master at unity:
// what the freeze renders.
std::shared_ptr<PlaybackGraph> soloGraphOf (const PlaybackGraph& full, size_t index)
{
    auto graph = std::make_shared<PlaybackGraph>();
    auto track = full.tracks[index];

    track.state = std::make_shared<TrackState>();
    track.sends.clear();
    track.feeders.clear();
    track.ancestors.clear();
    track.parentIndex = -1;
    track.masterSend = true;
    track.inputChannel = -1;
    track.monitorMidiInput = false;
    track.midiOutput = nullptr;

    // Volume, pan and send lanes stay live on the frozen track.
    track.envelopes.erase (std::remove_if (track.envelopes.begin(), track.envelopes.end(),
                                           [] (const auto& lane)
                                           { return lane.kind != PlaybackGraph::Envelope::fxParameter; }),
                           track.envelopes.end());

    graph->tracks.push_back (std::move (track));
    graph->trackIds.push_back (full.trackIds[index]);
    graph->tempoMap = full.tempoMap;
    graph->allocateBuffers();
    return graph;
}

// Keeps the audio thread away from the instances being rendered and has them
// prepared for the render's blocks; on leaving, prepares them again for the
// device and lets the engine play.
class OfflineFxScope
{
public:
    OfflineFxScope (EngineLink* engineLink, const PlaybackGraph& graph, double renderRate, double liveRate,
                    int liveBlock)
        : engine (engineLink), rate (liveRate), block (liveBlock)
    {
        if (engine != nullptr)
            engine->suspend (true);

        for (const auto& track : graph.tracks)
            for (const auto& fx : track.fx)
                if (fx != nullptr && fx->processor != nullptr
                    && std::find (instances.begin(), instances.end(), fx) == instances.end())
                    instances.push_back (fx);

        // A live block that was under way when the engine was suspended has
        // finished by now, so none runs between the render's resets.
        for (const auto& fx : instances)
            fx->prepare (renderRate, std::max (RenderJob::blockSize, std::min (block, FxInstance::maxBlockSize)));
    }

    ~OfflineFxScope()
    {
        for (const auto& fx : instances)
            fx->prepare (rate, std::min (block, FxInstance::maxBlockSize));

        if (engine != nullptr)
            engine->suspend (false);
    }

private:
    EngineLink* engine;
    double rate;
    int block;
    std::vector<std::shared_ptr<FxInstance>> instances;

    JUCE_DECLARE_NON_COPYABLE (OfflineFxScope)
};
} // namespace

bool Session::trackHasInstrument (const juce::ValueTree& track) const
{
    for (const auto& fx : track.getChildWithName (IDs::FXCHAIN))
        if (const auto instance = getFx (fx.getProperty (IDs::id).toString()))
            if (instance->processor != nullptr && instance->processor->acceptsMidi())
                return true;

    return false;
}

bool Session::freezeTrack (juce::ValueTree track, juce::String& error)
{
    if (! track.hasType (IDs::TRACK) || track.getChildWithName (IDs::FROZEN).isValid())
        return false;

    double first = 1.0e12, last = 0.0;

    for (const auto& item : track)
    {
        if (! item.hasType (IDs::ITEM) || (bool) item.getProperty (IDs::itemMute, false))
            continue;

        const auto start = (double) item.getProperty (IDs::start, 0.0);
        first = std::min (first, start);
        last = std::max (last, start + (double) item.getProperty (IDs::length, 0.0));
    }

    if (last <= 0.0)
    {
        error = utf8 ("A trilha não tem itens para congelar.");
        return false;
    }

    const auto tail = freezeTail (*this, track);

    // A first build asks for every processed copy the track's items need.
    buildGraph();

    if (! processedMediaReady (*this, "Tente congelar a trilha novamente em instantes.", error))
        return false;

    flushFxStates();

    const auto full = buildGraph();
    const auto id = track.getProperty (IDs::id).toString();
    const auto found = std::find (full->trackIds.begin(), full->trackIds.end(), id);

    if (found == full->trackIds.end() || (size_t) (found - full->trackIds.begin()) >= full->tracks.size())
        return false;

    const auto graph = soloGraphOf (*full, (size_t) (found - full->trackIds.begin()));
    const auto file = renderFileFor (getRecordingsFolder(), "Congelados", track, "-congelada", error);

    if (file == juce::File())
        return false;

    const auto options = renderOptions (engine, first, last, tail);

    {
        const OfflineFxScope offline (engine, *graph, options.sampleRate, preparationRate(),
                                      preparationBlockSize());

        if (! RenderJob::renderTask (*graph, options, file, error, {}))
            return false;
    }

    if (mediaCache.get (file) == nullptr)
    {
        error = utf8 ("Não foi possível ler o arquivo congelado ") + file.getFullPathName();
        return false;
    }

    auto* undo = undoManager.get();
    juce::ValueTree frozen (IDs::FROZEN);

    for (int i = 0; i < track.getNumChildren();)
    {
        const auto child = track.getChild (i);

        if (child.hasType (IDs::ITEM) || child.hasType (IDs::FXCHAIN))
        {
            frozen.appendChild (child.createCopy(), nullptr);
            track.removeChild (i, undo);
        }
        else
        {
            ++i;
        }
    }

    auto item = createItem (file.getFullPathName(), first, tail + last - first);
    item.setProperty (IDs::name, track.getProperty (IDs::name).toString() + " (congelada)", nullptr);
    track.appendChild (item, undo);
    track.appendChild (frozen, undo);
    track.setProperty (IDs::frozen, true, undo);
    return true;
}

void Session::unfreezeTrack (juce::ValueTree track)
{
    const auto frozen = track.getChildWithName (IDs::FROZEN);

    if (! frozen.isValid())
        return;

    auto* undo = undoManager.get();

    // Effects added to the frozen track move with their current settings.
    flushFxStates();

    for (int i = track.getNumChildren(); --i >= 0;)
        if (track.getChild (i).hasType (IDs::ITEM))
            track.removeChild (i, undo);

    track.removeChild (frozen, undo);

    // Exactly one chain comes back: the frozen one, followed by any effects
    // added while frozen (they played after the frozen sound, so they keep
    // their place in the signal). A second chain would never play.
    juce::ValueTree chain;
    std::vector<juce::ValueTree> restored;

    const auto mergeInto = [] (juce::ValueTree target, const juce::ValueTree& source)
    {
        for (const auto& fx : source)
            target.appendChild (fx.createCopy(), nullptr);
    };

    for (const auto& child : frozen)
    {
        auto copy = child.createCopy();

        if (copy.hasType (IDs::FXCHAIN))
        {
            if (chain.isValid())
            {
                mergeInto (chain, copy);
                continue;
            }

            chain = copy;
        }

        restored.push_back (copy);
    }

    if (chain.isValid())
    {
        for (auto current = track.getChildWithName (IDs::FXCHAIN); current.isValid();
             current = track.getChildWithName (IDs::FXCHAIN))
        {
            mergeInto (chain, current);
            track.removeChild (current, undo);
        }
    }

    for (const auto& child : restored)
        track.appendChild (child, undo);

    track.setProperty (IDs::frozen, false, undo);
}

juce::ValueTree Session::glueItems (const juce::Array<juce::ValueTree>& items, juce::String& error)
{
    if (items.isEmpty())
        return {};

    auto track = items.getReference (0).getParent();

    for (const auto& item : items)
    {
        if (! track.hasType (IDs::TRACK) || item.getParent() != track || item.getProperty (IDs::kind).toString() == "midi")
        {
            error = utf8 ("Só dá para colar itens de áudio da mesma trilha.");
            return {};
        }
    }

    double first = 1.0e12, last = 0.0;

    for (const auto& item : items)
    {
        const auto start = (double) item.getProperty (IDs::start, 0.0);
        first = std::min (first, start);
        last = std::max (last, start + (double) item.getProperty (IDs::length, 0.0));
    }

    const auto makeClips = [this, &items]
    {
        std::vector<PlaybackGraph::Clip> clips;

        for (const auto& item : items)
        {
            if ((bool) item.getProperty (IDs::itemMute, false))
                continue;

            PlaybackGraph::Clip clip;
            clip.gain = 1.0f;
            clip.playbackRate = 1.0;

            if (makeClip (item, clip))
                clips.push_back (std::move (clip));
        }

        std::sort (clips.begin(), clips.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
        return clips;
    };

    // The glued items go away, so they must be rendered with their processed
    // copies, never with the fallback.
    auto clips = makeClips();

    if (hasPendingMedia())
    {
        if (! processedMediaReady (*this, "Tente colar os itens novamente em instantes.", error))
            return {};

        clips = makeClips();
    }

    PlaybackGraph graph;
    PlaybackGraph::Track glued;
    glued.state = std::make_shared<TrackState>();
    glued.clips = std::move (clips);
    graph.tracks.push_back (std::move (glued));
    graph.trackIds.push_back (track.getProperty (IDs::id).toString());
    graph.allocateBuffers();

    const auto file = renderFileFor (getRecordingsFolder(), "Colados", track, "-colado", error);

    if (file == juce::File())
        return {};

    if (! RenderJob::renderTask (graph, renderOptions (engine, first, last, 0.0), file, error, {}))
        return {};

    if (mediaCache.get (file) == nullptr)
    {
        error = utf8 ("Não foi possível ler o arquivo colado ") + file.getFullPathName();
        return {};
    }

    auto* undo = undoManager.get();

    for (const auto& item : items)
        track.removeChild (item, undo);

    auto item = createItem (file.getFullPathName(), first, last - first);
    item.setProperty (IDs::name, track.getProperty (IDs::name).toString() + " (colado)", nullptr);
    track.appendChild (item, undo);
    return item;
}
