#include "model/Session.h"

#include "engine/TempoMap.h"
#include "model/ProjectTree.h"

// The graph of what the project holds so far: every track in TRACKS order with
// its live state and effect chain, the master with its chain, and the tempo
// map. Routing, clips, MIDI, monitoring and automation join it with the full
// graph builder, which replaces this file.
std::shared_ptr<PlaybackGraph> Session::buildGraph()
{
    auto graph = std::make_shared<PlaybackGraph>();
    graph->master = masterState;
    graph->tempoMap = std::make_shared<const TempoMap> (TempoMap::fromProject (project));

    const auto chainOf = [this] (const juce::ValueTree& node)
    {
        std::vector<std::shared_ptr<FxInstance>> chain;

        for (const auto& fx : getFxChain (node, false, nullptr))
            if (auto instance = getFx (fx.getProperty (IDs::id).toString()))
                chain.push_back (std::move (instance));

        return chain;
    };

    for (const auto& node : getTracks (project))
    {
        if (! node.hasType (IDs::TRACK))
            continue;

        const auto id = node.getProperty (IDs::id).toString();

        PlaybackGraph::Track track;
        track.state = getTrackState (id);
        track.fx = chainOf (node);
        track.masterSend = (bool) node.getProperty (IDs::masterSend, true);

        graph->tracks.push_back (std::move (track));
        graph->trackIds.push_back (id);
    }

    graph->masterFx = chainOf (getMaster (project));
    return graph;
}
