#include "GraphTestSupport.h"
#include "engine/GraphRenderer.h"
#include "model/ProcessedMedia.h"

#include <map>

using namespace graphtest;

namespace
{
struct LatencySetup
{
    juce::ValueTree project;
    FakeSources sources;

    explicit LatencySetup (const std::vector<const char*>& ids) : project (projectWithTracks (ids)) {}

    // Puts an effect of the given latency on a track ("" = the master).
    void latency (const juce::String& trackId, int samples, bool bypassed = false)
    {
        const auto id = "fx-" + trackId + "-" + juce::String (sources.fx.size());
        addFxNode (trackId.isEmpty() ? getMaster (project) : track (project, trackId), id);
        auto fx = makeFx (id, samples);
        fx->bypass = bypassed;
        sources.fx[id] = fx;
    }

    std::shared_ptr<PlaybackGraph> build() { return buildPlaybackGraph (project, nullptr, sources); }
};

const PlaybackGraph::Track& trackOf (const PlaybackGraph& g, const char* id)
{
    return g.tracks.at ((size_t) positionOf (g, id));
}

int delayOf (const PlaybackGraph& g, int lineIndex)
{
    return lineIndex < 0 ? 0 : g.delayLines.at ((size_t) lineIndex).length;
}

// A plain renderer of the graph's routing and compensation, without faders or
// solo: every track reads its sources ahead by the total latency less the
// latency arriving at it, runs its chain, and passes its output and sends
// through their delay lines into their targets. Returns the master's left
// channel, one value per play position.
std::vector<float> renderImpulse (PlaybackGraph& graph, const juce::String& sourceId, int contentSample, int length)
{
    constexpr int block = 64;
    const auto n = (int) graph.tracks.size();
    const auto source = positionOf (graph, sourceId);

    juce::AudioBuffer<float> master (2, block), work (2, block), scratch (8, block);
    juce::MidiBuffer midi;
    std::vector<float> out;

    for (int pos = 0; pos < length; pos += block)
    {
        master.clear();

        for (auto& b : graph.trackBuffers)
            b.clear (0, block);

        for (int i = 0; i < n; ++i)
        {
            auto& t = graph.tracks[(size_t) i];
            auto& buffer = graph.trackBuffers[(size_t) i];
            const auto read = pos + graph.totalLatency - t.inputLatency;

            if (i == source && contentSample >= read && contentSample < read + block)
            {
                buffer.addSample (0, contentSample - read, 1.0f);
                buffer.addSample (1, contentSample - read, 1.0f);
            }

            for (auto& fx : t.fx)
                fx->process (buffer, block, scratch, midi);

            for (auto& s : t.sends)
            {
                for (int c = 0; c < 2; ++c)
                    work.copyFrom (c, 0, buffer, c, 0, block);

                if (s.delayLineIndex >= 0)
                    graph.delayLines[(size_t) s.delayLineIndex].process (work, 0, 2, block);

                for (int c = 0; c < 2; ++c)
                    graph.trackBuffers[(size_t) s.targetIndex].addFrom ((s.sidechain ? 2 : 0) + c, 0, work, c, 0, block);
            }

            for (int c = 0; c < 2; ++c)
                work.copyFrom (c, 0, buffer, c, 0, block);

            if (t.outputDelayLine >= 0)
                graph.delayLines[(size_t) t.outputDelayLine].process (work, 0, 2, block);

            if (t.parentIndex >= 0)
                for (int c = 0; c < 2; ++c)
                    graph.trackBuffers[(size_t) t.parentIndex].addFrom (c, 0, work, c, 0, block);
            else if (t.masterSend)
                for (int c = 0; c < 2; ++c)
                    master.addFrom (c, 0, work, c, 0, block);
        }

        for (auto& fx : graph.masterFx)
            fx->process (master, block, scratch, midi);

        for (int k = 0; k < block; ++k)
            out.push_back (master.getSample (0, k));
    }

    return out;
}

// Play positions where the master output is not silent, with their values.
std::map<int, float> arrivals (const std::vector<float>& out)
{
    std::map<int, float> result;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > 1e-6f)
            result[(int) i] = out[i];
    return result;
}
} // namespace

TEST (GraphLatency, ParallelTracksAreDelayedToTheSlowest)
{
    LatencySetup s ({ "a", "b" });
    s.latency ("a", 256);
    s.latency ("", 32);
    const auto g = s.build();

    EXPECT_EQ (trackOf (*g, "a").fxLatency, 256);
    EXPECT_EQ (trackOf (*g, "a").outputDelayLine, -1);
    EXPECT_EQ (delayOf (*g, trackOf (*g, "b").outputDelayLine), 256);
    EXPECT_EQ (g->delayLines.size(), 1u);
    EXPECT_EQ (g->totalLatency, 256 + 32);
}

TEST (GraphLatency, SendsAreDelayedToTheLatestArrivalAtTheirTarget)
{
    LatencySetup s ({ "a", "b", "bus" });
    s.latency ("a", 128);
    s.latency ("b", 512);
    addSendNode (s.project, "a", "bus");
    addSendNode (s.project, "b", "bus");
    const auto g = s.build();

    const auto& bus = trackOf (*g, "bus");
    EXPECT_EQ (bus.inputLatency, 512);
    EXPECT_EQ (delayOf (*g, trackOf (*g, "a").sends.at (0).delayLineIndex), 384);
    EXPECT_EQ (trackOf (*g, "b").sends.at (0).delayLineIndex, -1);

    // Both also reach the master directly, where the bus arrives at 512 too.
    EXPECT_EQ (delayOf (*g, trackOf (*g, "a").outputDelayLine), 384);
    EXPECT_EQ (trackOf (*g, "b").outputDelayLine, -1);
    EXPECT_EQ (bus.outputDelayLine, -1);
    EXPECT_EQ (g->totalLatency, 512);
}

TEST (GraphLatency, BypassedEffectsCountAndNegativeLatencyDoesNot)
{
    LatencySetup s ({ "a", "b" });
    s.latency ("a", 1000, true);
    s.latency ("b", 10);
    s.sources.fx.at ("fx-b-1")->processor->setLatencySamples (-50);
    s.latency ("b", 20);
    const auto g = s.build();

    EXPECT_EQ (trackOf (*g, "a").fxLatency, 1000);
    EXPECT_EQ (trackOf (*g, "b").fxLatency, 20);
    EXPECT_EQ (g->totalLatency, 1000);
}

TEST (GraphLatency, NoLatencyMeansNoDelayLines)
{
    LatencySetup s ({ "f", "a", "b", "bus" });
    setParent (s.project, "a", "f");
    addSendNode (s.project, "b", "bus");
    s.latency ("a", 0);
    const auto g = s.build();

    EXPECT_TRUE (g->delayLines.empty());
    EXPECT_EQ (g->totalLatency, 0);

    for (const auto& t : g->tracks)
    {
        EXPECT_EQ (t.outputDelayLine, -1);
        EXPECT_EQ (t.inputLatency, 0);

        for (const auto& send : t.sends)
            EXPECT_EQ (send.delayLineIndex, -1);
    }
}

TEST (GraphLatency, TracksRoutedNowhereNeedNoDelay)
{
    LatencySetup s ({ "a", "b" });
    s.latency ("a", 300);
    track (s.project, "b").setProperty (IDs::masterSend, false, nullptr);
    const auto g = s.build();

    EXPECT_EQ (trackOf (*g, "b").outputDelayLine, -1);
    EXPECT_EQ (g->totalLatency, 300);
}

// Every path from every source reaches the master at the sample its content
// belongs to, whatever latencies lie on the way.
TEST (GraphLatency, EveryPathArrivesAtTheMasterAligned)
{
    // g > f > (a, b); c sends pre to the bus and to its own folder f; b sends
    // into the bus's sidechain; d goes nowhere but sends to the bus; e plain.
    const auto makeSetup = []
    {
        auto s = std::make_unique<LatencySetup> (std::vector<const char*> { "g", "f", "a", "b", "c", "bus", "d", "e" });
        setParent (s->project, "f", "g");
        setParent (s->project, "a", "f");
        setParent (s->project, "b", "f");
        setParent (s->project, "c", "f");
        addSendNode (s->project, "c", "bus").setProperty (IDs::pre, true, nullptr);
        addSendNode (s->project, "c", "f");
        addSendNode (s->project, "b", "bus").setProperty (IDs::sidechain, true, nullptr);
        addSendNode (s->project, "d", "bus");
        track (s->project, "d").setProperty (IDs::masterSend, false, nullptr);
        s->latency ("g", 40);
        s->latency ("f", 100);
        s->latency ("a", 300);
        s->latency ("a", 7, true);
        s->latency ("c", 50);
        s->latency ("bus", 20);
        s->latency ("d", 700);
        s->latency ("", 10);
        return s;
    };

    // How many paths lead from each source to the master.
    const std::map<juce::String, float> paths { { "g", 1 }, { "f", 1 }, { "a", 1 }, { "b", 1 }, { "c", 3 },
                                                { "bus", 1 }, { "d", 1 }, { "e", 1 } };

    const int content = 3000;

    for (const auto& [id, count] : paths)
    {
        SCOPED_TRACE (id);
        auto setup = makeSetup();
        auto graph = setup->build();
        ASSERT_GT (graph->totalLatency, 0);

        const auto got = arrivals (renderImpulse (*graph, id, content, content + graph->totalLatency + 512));

        // The bus's sidechain input is not part of its main signal.
        const auto expected = id == "b" ? std::map<int, float> { { content, 1.0f } }
                                        : std::map<int, float> { { content, count } };
        EXPECT_EQ (got, expected);
    }
}

// The same project through the program's own renderer, with the impulse as a
// clip of real media on one track at a time.
TEST (GraphLatency, TheRendererPlaysEveryPathAligned)
{
    constexpr double rate = 48000.0;
    constexpr int clipStart = 4800;
    MediaCache cache;
    auto impulse = std::make_shared<MediaSource>();
    impulse->sampleRate = rate;
    impulse->audio.setSize (1, 64);
    impulse->audio.clear();
    impulse->audio.setSample (0, 0, 1.0f);
    cache.put ("/orvan-teste/impulso.wav", impulse);

    const std::map<juce::String, float> paths { { "f", 1 }, { "a", 2 }, { "b", 2 }, { "bus", 1 }, { "d", 1 } };

    for (const auto& [id, count] : paths)
    {
        SCOPED_TRACE (id);
        // f > (a, b); b also sends to its folder; a and d send to the bus; d
        // goes nowhere else.
        LatencySetup s ({ "bus", "f", "a", "b", "d" });
        setParent (s.project, "a", "f");
        setParent (s.project, "b", "f");
        addSendNode (s.project, "a", "bus").setProperty (IDs::pre, true, nullptr);
        addSendNode (s.project, "b", "f");
        addSendNode (s.project, "d", "bus");
        track (s.project, "d").setProperty (IDs::masterSend, false, nullptr);
        s.latency ("f", 90);
        s.latency ("a", 333);
        s.latency ("b", 12, true);
        s.latency ("bus", 25);
        s.latency ("d", 600);
        s.latency ("", 5);

        track (s.project, id).appendChild (createItem ("/orvan-teste/impulso.wav", clipStart / rate, 0.01), nullptr);
        s.sources.clipMaker = [&cache] (const juce::ValueTree& item, PlaybackGraph::Clip& clip)
        { return fillClipFromItem (item, clip, cache, nullptr); };

        auto graph = s.build();
        ASSERT_EQ (graph->totalLatency, 625 + 5);

        GraphRenderer renderer;
        renderer.prepare (256);
        juce::AudioBuffer<float> master (2, 256);
        std::vector<float> out;

        for (juce::int64 pos = 0; pos < clipStart + 2048; pos += 256)
        {
            master.clear();
            renderer.render (*graph, rate, pos, master, 256, {}, true, pos == 0);
            for (int k = 0; k < 256; ++k)
                out.push_back (master.getSample (0, k));
        }

        const auto got = arrivals (out);
        ASSERT_EQ (got.size(), 1u);
        EXPECT_EQ (got.begin()->first, clipStart);
        EXPECT_NEAR (got.begin()->second, count, 1e-5f);
    }
}
