#pragma once

#include "TestProcessor.h"
#include "OrvanJuce.h"
#include "engine/FxInstance.h"
#include "engine/GraphRenderer.h"
#include "engine/MediaSource.h"
#include "engine/PlaybackGraph.h"

#include <memory>
#include <vector>

// Hand-built playback graphs and a probe processor for renderer and engine
// tests. Everything the probe records during processing lives in storage
// reserved up front, so it can run inside allocation-counting tests.
namespace rendertest
{
// An effect or instrument that shows what a chain hands it. As an effect it
// multiplies its input by its one parameter and delays it by its latency; as
// an instrument (no input bus) it writes `noteLevel` while a note is held and
// `constantLevel` always. Every MIDI message is recorded with its sample
// position counted from the first processed block.
class RenderProbe : public TestProcessorBase
{
public:
    struct Options
    {
        bool instrument = false;
        int outputs = 2;
        int latency = 0;
        float noteLevel = 0.5f;
        float constantLevel = 0.0f;
    };

    struct Event
    {
        juce::int64 position = 0;
        juce::uint8 bytes[3] {};
        int size = 0;

        bool isController (int channel, int number, int value) const
        {
            return size == 3 && bytes[0] == 0xb0 + channel - 1 && bytes[1] == number && bytes[2] == value;
        }
    };

    explicit RenderProbe (Options o)
        : TestProcessorBase (makeBuses (o)), options (o)
    {
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Ganho", 0.0f, 1.0f, 1.0f));
        events.reserve (8192);
        setLatencySamples (o.latency);
    }

    static BusesProperties makeBuses (const Options& o)
    {
        BusesProperties buses;
        const auto outputs = o.outputs == 2 ? juce::AudioChannelSet::stereo()
                                            : juce::AudioChannelSet::discreteChannels (o.outputs);

        if (! o.instrument)
            buses = buses.withInput ("Entrada", juce::AudioChannelSet::stereo());

        return buses.withOutput (juce::String::fromUTF8 ("Saída"), outputs);
    }

    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }

    void prepareToPlay (double, int) override
    {
        delay.setSize (2, std::max (1, options.latency));
        delay.clear();
        delayPosition = 0;
    }


    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++calls;
        const auto n = buffer.getNumSamples();

        for (const auto metadata : midi)
        {
            if (events.size() < events.capacity())
            {
                Event e;
                e.position = processed + metadata.samplePosition;
                e.size = std::min (3, metadata.numBytes);
                std::copy (metadata.data, metadata.data + e.size, e.bytes);
                events.push_back (e);
            }

            const auto m = metadata.getMessage();

            if (m.isNoteOn())
                ++held;
            else if (m.isNoteOff())
                held = std::max (0, held - 1);
            else if (m.isAllNotesOff())
                held = 0;
        }

        if (options.instrument)
        {
            buffer.clear();

            for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c),
                                                   (held > 0 ? options.noteLevel : 0.0f) + options.constantLevel, n);
        }
        else if (options.latency > 0)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto* audio = buffer.getWritePointer (c);
                auto* line = delay.getWritePointer (c);
                auto position = delayPosition;

                for (int s = 0; s < n; ++s)
                {
                    std::swap (audio[s], line[position]);
                    position = (position + 1) % options.latency;
                }

                if (c == 1)
                    delayPosition = position;
            }
        }

        for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
            buffer.applyGain (c, 0, n, gain->get());

        processed += n;
    }

    // Messages received, in order.
    std::vector<Event> events;
    int calls = 0;
    int held = 0;
    juce::int64 processed = 0;
    juce::AudioParameterFloat* gain = nullptr;

    const juce::String getName() const override { return "Sonda"; }
    bool acceptsMidi() const override { return true; }

private:
    Options options;
    juce::AudioBuffer<float> delay;
    int delayPosition = 0;
};

// The probe inside a prepared effect instance; `probe` stays valid as long as
// the instance does.
struct ProbeFx
{
    std::shared_ptr<FxInstance> fx;
    RenderProbe* probe = nullptr;
};

inline ProbeFx makeProbeFx (RenderProbe::Options options = {}, double sampleRate = 48000.0, int blockSize = 8192)
{
    ProbeFx result;
    result.fx = std::make_shared<FxInstance>();
    auto processor = std::make_unique<RenderProbe> (options);
    result.probe = processor.get();
    result.fx->processor = std::move (processor);
    result.fx->prepare (sampleRate, blockSize);
    return result;
}

// A source holding the given samples; a mono source when `right` is empty.
inline std::shared_ptr<const MediaSource> makeSource (const std::vector<float>& left,
                                                      const std::vector<float>& right = {},
                                                      double sampleRate = 48000.0)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = sampleRate;
    source->audio.setSize (right.empty() ? 1 : 2, (int) left.size());

    for (int i = 0; i < (int) left.size(); ++i)
    {
        source->audio.setSample (0, i, left[(size_t) i]);

        if (! right.empty())
            source->audio.setSample (1, i, right[(size_t) i]);
    }

    return source;
}

inline std::shared_ptr<const MediaSource> constantSource (float left, float right, int length,
                                                          double sampleRate = 48000.0)
{
    return makeSource (std::vector<float> ((size_t) length, left), std::vector<float> ((size_t) length, right),
                       sampleRate);
}

inline PlaybackGraph::Clip makeClip (std::shared_ptr<const MediaSource> source, double start, double length)
{
    PlaybackGraph::Clip clip;
    clip.source = std::move (source);
    clip.start = start;
    clip.length = length;
    return clip;
}

// Appends `count` tracks, each with a fresh live record, routed to the master.
inline void addTracks (PlaybackGraph& graph, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto& track = graph.tracks.emplace_back();
        track.state = std::make_shared<TrackState>();
        graph.trackIds.push_back ("t" + juce::String (graph.tracks.size()));
    }
}

inline PlaybackGraph::Send& addSend (PlaybackGraph& graph, int from, int to, bool pre = false, bool sidechain = false)
{
    auto& send = graph.tracks[(size_t) from].sends.emplace_back();
    send.targetIndex = to;
    send.state = std::make_shared<SendState>();
    send.pre = pre;
    send.sidechain = sidechain;
    return send;
}

inline PlaybackGraph::Envelope makeLane (int kind, std::vector<double> times, std::vector<float> values)
{
    PlaybackGraph::Envelope lane;
    lane.kind = kind;
    lane.times = std::move (times);
    lane.values = std::move (values);
    return lane;
}

// A renderer, a master buffer and a device context, rendering one block or a
// span in blocks of a chosen size.
struct RenderRig
{
    explicit RenderRig (double rate = 48000.0, int maxBlock = 8192)
        : sampleRate (rate), master (2, maxBlock)
    {
        renderer.prepare (maxBlock);
    }

    void render (PlaybackGraph& graph, juce::int64 position, int numSamples, bool playing = true, bool jumped = false)
    {
        master.clear();
        renderer.render (graph, sampleRate, position, master, numSamples, io, playing, jumped);
    }

    // Renders [from, from + total) in blocks of blockSize, the first one after
    // a jump, and returns the master output of the whole span.
    juce::AudioBuffer<float> renderSpan (PlaybackGraph& graph, juce::int64 from, int total, int blockSize,
                                         bool playing = true)
    {
        juce::AudioBuffer<float> out (2, total);

        for (int done = 0; done < total; done += blockSize)
        {
            const auto n = std::min (blockSize, total - done);
            render (graph, from + done, n, playing, done == 0);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, done, master, c, 0, n);
        }

        return out;
    }

    double sampleRate;
    GraphRenderer renderer;
    juce::AudioBuffer<float> master;
    GraphRenderer::IoContext io;
};
} // namespace rendertest
