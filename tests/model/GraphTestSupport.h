#pragma once

#include "TestProcessor.h"
#include "TestSupport.h"
#include "engine/FxInstance.h"
#include "engine/PlaybackGraph.h"
#include "model/GraphBuilder.h"
#include "model/Identifiers.h"
#include "model/ProjectTree.h"

#include <functional>
#include <map>

namespace graphtest
{
// A stereo processor that delays its signal by exactly the latency it reports,
// as a plug-in with look-ahead does; optionally it takes MIDI like an
// instrument.
class LatencyProcessor : public TestProcessorBase
{
public:
    explicit LatencyProcessor (int latency, bool instrument = false)
        : TestProcessorBase (BusesProperties()
                                    .withInput ("In", juce::AudioChannelSet::stereo())
                                    .withOutput ("Out", juce::AudioChannelSet::stereo())),
          midiIn (instrument)
    {
        setLatencySamples (latency);
        delay.reset (latency, 2);
    }

    const juce::String getName() const override { return "Atraso de teste"; }
    void prepareToPlay (double, int) override { delay.reset (getLatencySamples(), 2); }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        delay.process (buffer, 0, 2, buffer.getNumSamples());
    }

    bool acceptsMidi() const override { return midiIn; }

private:
    bool midiIn = false;
    PlaybackGraph::DelayLine delay;
};

inline std::shared_ptr<FxInstance> makeFx (const juce::String& id, int latency, bool instrument = false)
{
    auto fx = std::make_shared<FxInstance>();
    fx->id = id;
    fx->processor = std::make_unique<LatencyProcessor> (latency, instrument);
    fx->prepare (48000.0, 512);
    return fx;
}

// Live objects kept in maps like the session keeps them; clips come from a
// function so that tests choose what "media" means.
struct FakeSources : GraphSources
{
    std::map<juce::String, std::shared_ptr<TrackState>> trackStates;
    std::map<juce::String, std::shared_ptr<SendState>> sendStates;
    std::map<juce::String, std::shared_ptr<FxInstance>> fx;
    std::function<bool (const juce::ValueTree&, PlaybackGraph::Clip&)> clipMaker;

    std::shared_ptr<TrackState> getTrackState (const juce::String& id) override
    {
        auto& s = trackStates[id];
        if (s == nullptr)
            s = std::make_shared<TrackState>();
        return s;
    }

    std::shared_ptr<SendState> getSendState (const juce::String& id) override
    {
        auto& s = sendStates[id];
        if (s == nullptr)
            s = std::make_shared<SendState>();
        return s;
    }

    std::shared_ptr<FxInstance> getFx (const juce::String& id) override
    {
        const auto it = fx.find (id);
        return it == fx.end() ? nullptr : it->second;
    }

    // Any instance on the track's chain that takes MIDI counts.
    bool trackHasInstrument (const juce::ValueTree& track) override
    {
        for (const auto& node : track.getChildWithName (IDs::FXCHAIN))
            if (auto instance = getFx (node[IDs::id].toString()))
                if (instance->processor->acceptsMidi())
                    return true;

        return false;
    }

    // Without a clip maker, an item "plays" when its file text is not empty.
    bool makeClip (const juce::ValueTree& item, PlaybackGraph::Clip& clip) override
    {
        if (clipMaker)
            return clipMaker (item, clip);

        if (item[IDs::file].toString().isEmpty())
            return false;

        clip.start = (double) item[IDs::start];
        clip.length = (double) item[IDs::length];
        return true;
    }
};

// A project whose tracks have the given ids, in TRACKS order.
inline juce::ValueTree projectWithTracks (const std::vector<const char*>& ids)
{
    auto project = createEmptyProject();
    int n = 0;

    for (auto id : ids)
    {
        auto track = createTrack (juce::String ("Trilha ") + id, colourForTrack (n++));
        track.setProperty (IDs::id, id, nullptr);
        getTracks (project).appendChild (track, nullptr);
    }

    return project;
}

inline juce::ValueTree track (const juce::ValueTree& project, const juce::String& id)
{
    for (const auto& t : getTracks (project))
        if (t[IDs::id].toString() == id)
            return t;

    return {};
}

inline juce::ValueTree childOf (juce::ValueTree node, const juce::Identifier& type)
{
    return node.getOrCreateChildWithName (type, nullptr);
}

inline void setParent (const juce::ValueTree& project, const juce::String& child, const juce::String& parent)
{
    track (project, child).setProperty (IDs::parent, parent, nullptr);
}

// A send with the id "<from>><to>" unless one is given.
inline juce::ValueTree addSendNode (const juce::ValueTree& project, const juce::String& from, const juce::String& to,
                                    juce::String id = {})
{
    juce::ValueTree send (IDs::SEND);
    send.setProperty (IDs::id, id.isNotEmpty() ? id : from + ">" + to, nullptr);
    send.setProperty (IDs::target, to, nullptr);
    childOf (track (project, from), IDs::SENDS).appendChild (send, nullptr);
    return send;
}

inline juce::ValueTree addFxNode (juce::ValueTree owner, const juce::String& id)
{
    juce::ValueTree fx (IDs::FX);
    fx.setProperty (IDs::id, id, nullptr);
    childOf (owner, IDs::FXCHAIN).appendChild (fx, nullptr);
    return fx;
}

// The ids of the graph's tracks, in graph order, as one text ("c a b").
inline juce::String orderOf (const PlaybackGraph& graph)
{
    juce::StringArray ids;
    for (const auto& id : graph.trackIds)
        ids.add (id);
    return ids.joinIntoString (" ");
}

inline int positionOf (const PlaybackGraph& graph, const juce::String& id)
{
    for (size_t i = 0; i < graph.trackIds.size(); ++i)
        if (graph.trackIds[i] == id)
            return (int) i;

    return -1;
}
} // namespace graphtest
