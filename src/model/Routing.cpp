#include "model/Routing.h"

#include <functional>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Depth-first reachability over the accepted edges. The visited marks are
// stamped per search, so one object serves every search of a build without
// clearing.
class Reachability
{
public:
    explicit Reachability (const std::vector<std::vector<int>>& edgeLists)
        : edges (edgeLists), visited (edgeLists.size(), 0)
    {
    }

    bool reaches (int from, int to)
    {
        bool found = false;
        visit (from, [&found, to] (int node) { found = found || node == to; return ! found; });
        return found;
    }

    // Calls the function for every track reachable from `from`, `from` itself
    // first; a false result ends the search.
    void visit (int from, const std::function<bool (int)>& onNode)
    {
        ++stamp;
        stack.clear();
        stack.push_back (from);
        visited[(size_t) from] = stamp;

        while (! stack.empty())
        {
            const auto node = stack.back();
            stack.pop_back();

            if (! onNode (node))
                return;

            for (auto next : edges[(size_t) node])
                if (visited[(size_t) next] != stamp)
                {
                    visited[(size_t) next] = stamp;
                    stack.push_back (next);
                }
        }
    }

private:
    const std::vector<std::vector<int>>& edges;
    std::vector<unsigned> visited;
    std::vector<int> stack;
    unsigned stamp = 0;
};
} // namespace

juce::ValueTree findTrackIn (const juce::ValueTree& tracks, const juce::String& id)
{
    if (id.isEmpty())
        return {};

    for (const auto& track : tracks)
        if (track.hasType (IDs::TRACK) && track.getProperty (IDs::id).toString() == id)
            return track;

    return {};
}

bool routeWouldCreateCycle (const juce::ValueTree& tracks, const juce::ValueTree& source,
                            const juce::ValueTree& destination)
{
    const auto sourceId = source.getProperty (IDs::id).toString();

    std::unordered_map<juce::String, juce::ValueTree> byId;

    for (const auto& track : tracks)
        if (track.hasType (IDs::TRACK))
            byId.emplace (track.getProperty (IDs::id).toString(), track); // the first of equal ids

    std::vector<juce::String> stack { destination.getProperty (IDs::id).toString() };
    std::unordered_set<juce::String> visited;

    while (! stack.empty())
    {
        const auto id = stack.back();
        stack.pop_back();

        if (id == sourceId)
            return true;

        if (! visited.insert (id).second || id.isEmpty())
            continue;

        const auto it = byId.find (id);

        if (it == byId.end())
            continue;

        const auto& track = it->second;
        const auto parent = track.getProperty (IDs::parent).toString();

        if (parent.isNotEmpty())
            stack.push_back (parent);

        for (const auto& send : track.getChildWithName (IDs::SENDS))
            stack.push_back (send.getProperty (IDs::target).toString());
    }

    return false;
}

TrackRouting routeTracks (const juce::ValueTree& tracks)
{
    TrackRouting routing;
    routing.tracks = tracks;

    const auto n = tracks.getNumChildren();
    routing.edges.resize ((size_t) n);
    routing.parent.assign ((size_t) n, -1);
    routing.sends.resize ((size_t) n);
    routing.order.reserve ((size_t) n);
    routing.position.assign ((size_t) n, -1);

    std::unordered_map<juce::String, int> indexOfId;
    indexOfId.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
        indexOfId[tracks.getChild (i).getProperty (IDs::id).toString()] = i; // the later of equal ids

    auto lookUp = [&indexOfId] (const juce::String& id)
    {
        const auto it = indexOfId.find (id);
        return it == indexOfId.end() ? -1 : it->second;
    };

    Reachability reach (routing.edges);

    // The first edges win: of two tracks routed into each other, the one
    // earlier in TRACKS keeps its route.
    auto tryEdge = [&] (int from, int to)
    {
        if (from == to || reach.reaches (to, from))
            return false;

        routing.edges[(size_t) from].push_back (to);
        return true;
    };

    for (int i = 0; i < n; ++i)
    {
        const auto track = tracks.getChild (i);
        const auto parent = lookUp (track.getProperty (IDs::parent).toString());

        if (parent >= 0 && tryEdge (i, parent))
            routing.parent[(size_t) i] = parent;

        for (const auto& send : track.getChildWithName (IDs::SENDS))
        {
            const auto target = lookUp (send.getProperty (IDs::target).toString());

            if (target >= 0 && tryEdge (i, target))
                routing.sends[(size_t) i].push_back ({ target, send });
        }
    }

    // Placing the ready track that comes first in TRACKS is what a scan from
    // index 0 after every placement does; a min-heap does it without the
    // quadratic scan.
    std::vector<int> incoming ((size_t) n, 0);

    for (const auto& list : routing.edges)
        for (auto to : list)
            ++incoming[(size_t) to];

    std::priority_queue<int, std::vector<int>, std::greater<>> ready;

    for (int i = 0; i < n; ++i)
        if (incoming[(size_t) i] == 0)
            ready.push (i);

    while (! ready.empty())
    {
        const auto i = ready.top();
        ready.pop();
        routing.position[(size_t) i] = (int) routing.order.size();
        routing.order.push_back (i);

        for (auto to : routing.edges[(size_t) i])
            if (--incoming[(size_t) to] == 0)
                ready.push (to);
    }

    jassert ((int) routing.order.size() == n); // refused loops leave nothing unplaced
    return routing;
}

std::vector<std::vector<int>> TrackRouting::findFeeders() const
{
    const auto n = edges.size();
    std::vector<std::vector<int>> feeders (n);
    Reachability reach (edges);

    for (size_t i = 0; i < n; ++i)
        reach.visit ((int) i, [&] (int node)
        {
            if ((size_t) node != i)
                feeders[(size_t) node].push_back (position[i]);

            return true;
        });

    return feeders;
}

std::vector<int> TrackRouting::findAncestors (int tracksIndex) const
{
    std::vector<int> ancestors;
    std::vector<char> seen (parent.size(), 0);

    // Accepted folder links never loop, but the walk still refuses to visit a
    // track twice so that it ends whatever it is given.
    for (auto p = parent[(size_t) tracksIndex]; p >= 0 && ! seen[(size_t) p]; p = parent[(size_t) p])
    {
        seen[(size_t) p] = 1;
        ancestors.push_back (position[(size_t) p]);
    }

    return ancestors;
}
