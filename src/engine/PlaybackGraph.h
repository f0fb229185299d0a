#pragma once

#include "OrvanJuce.h"
#include "engine/LiveState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class TempoMap;
class GraphRenderer;
class TrackBufferPool;
struct MediaSource;
struct FxInstance;

// The fade curve of an item's fade-in or fade-out. The numbers are those the
// project file stores in fadeInShape and fadeOutShape; a number without a
// name here plays as linear.
enum class FadeShape : int
{
    linear = 0,
    fast = 1,
    slow = 2,
    sCurve = 3,
    equalPower = 4
};

// The curve of the automation segment that starts at a point. The numbers are
// those the project file stores in a POINT's shape.
enum class EnvelopeShape : uint8_t
{
    linear = 0,
    hold = 1,
    sCurve = 2,
    fastStart = 3,
    slowStart = 4
};

// Everything the audio thread renders for one project, built whole on the
// message thread and immutable in structure once handed to the engine. Only
// the thread that renders a graph touches its buffers, delay lines and MIDI
// output buffers; the live records, effects, media and tempo map are shared.
struct PlaybackGraph
{
    // One audio item (or its active take). Times in seconds on the timeline.
    struct Clip
    {
        std::shared_ptr<const MediaSource> source;
        double start = 0.0;
        double length = 0.0;
        double offset = 0.0;        // seconds into the source where the clip begins
        float gain = 1.0f;
        double fadeIn = 0.0;
        double fadeOut = 0.0;
        double playbackRate = 1.0;  // source samples per source-rate sample
        FadeShape fadeInShape = FadeShape::linear;
        FadeShape fadeOutShape = FadeShape::linear;
        // The source's samples as allocateBuffers finds them, so that the
        // audio thread reads them without going through the source's own
        // records first (two more reads from memory per clip and block).
        // Unset, the renderer looks them up in `source`.
        const float* sourceLeft = nullptr;
        const float* sourceRight = nullptr;
        juce::int64 sourceFrames = 0;
        double sourceRate = 0.0;

        // Adds the clip's part of the block into the renderer's track buffer;
        // defined with the renderer.
        void render (double sampleRate, juce::int64 trackPosition, GraphRenderer& renderer, int numSamples) const;
        // Asks the processor to bring into its cache the source samples the
        // clip would read for the block at trackPosition (a hint only).
        void prefetch (double sampleRate, juce::int64 trackPosition, int numSamples) const noexcept;
        // The same, given the clip's bounds on the timeline in samples.
        void prefetchSamples (double sampleRate, juce::int64 clipStart, juce::int64 clipEnd,
                              juce::int64 trackPosition, int numSamples) const noexcept;
    };

    struct Send
    {
        int targetIndex = -1;       // always after the sender in `tracks`
        std::shared_ptr<SendState> state;
        bool pre = false;           // after the chain, before volume and pan
        bool sidechain = false;     // into the target's channels 2/3
        int delayLineIndex = -1;
    };

    // One automation lane.
    struct Envelope
    {
        enum Kind
        {
            trackVolume = 0,
            trackPan = 1,
            sendVolume = 2,
            fxParameter = 3
        };

        int kind = trackVolume;
        int sendIndex = -1;         // kind 2: index in the track's sends
        std::shared_ptr<FxInstance> fx; // kind 3
        int paramIndex = -1;        // kind 3: index in the processor's parameters
        std::vector<double> times;  // ascending
        std::vector<float> values;
        std::vector<EnvelopeShape> shapes; // curve of the segment starting at each point

        float valueAt (double t) const;
    };

    struct Note
    {
        double start = 0.0;
        double end = 0.0;
        int pitch = 60;
        int velocity = 100;         // 1..127
        int channel = 1;            // 1..16
    };

    struct CcEvent
    {
        double time = 0.0;
        int controller = 0;         // 0..127, 128 pitch bend, 129 channel pressure
        int value = 0;              // pitch bend signed around 0
        int channel = 1;
    };

    // A delay of `length` samples kept in `buffer` (one channel per delayed
    // channel). Shared by latency compensation and the latency-matched bypass.
    struct DelayLine
    {
        juce::AudioBuffer<float> buffer;
        int length = 0;
        int writePosition = 0;
        // Set when the memory may hold another line's samples: the next
        // `process` clears it first.
        bool stale = false;

        // Delays numChannels channels of the block, from firstChannel on, in
        // place by `length` samples. Never allocates.
        void process (juce::AudioBuffer<float>& block, int firstChannel, int numChannels, int numSamples) noexcept;

        // Sets the length, sizes the buffer to numChannels x max (1, length)
        // (kept when it already has that size), clears it and rewinds.
        void reset (int newLength, int numChannels = 2);

        // Silence in the line and back to the start, without resizing.
        void clear() noexcept;
    };

    struct Track
    {
        std::shared_ptr<TrackState> state;
        std::vector<Clip> clips;                    // ascending by start
        std::vector<std::shared_ptr<FxInstance>> fx;
        std::vector<Send> sends;
        int parentIndex = -1;                       // folder parent, after this track; -1 none
        bool masterSend = true;
        std::vector<int> feeders;                   // every track whose audio reaches this one
        std::vector<int> ancestors;                 // folder parents, nearest first
        int inputChannel = -1;                      // first monitored device input; -1 none
        int inputChannelCount = 1;
        bool monitorMidiInput = false;
        std::vector<Envelope> envelopes;
        std::vector<Note> notes;                    // ascending by start
        std::vector<CcEvent> ccEvents;              // stable-sorted by time
        // Longest note and clip in seconds, so a block's scan can start near
        // its position; 0 when unknown, and every scan starts at the first.
        double longestNote = 0.0;
        double longestClip = 0.0;
        bool usesMidi = false;
        int inputLatency = 0;                       // samples
        int fxLatency = 0;                          // samples
        int outputDelayLine = -1;
        int hwOut = -1;                             // first channel of a device output pair
        juce::String midiInDevice;                  // identifier; empty = any device
        juce::String midiOutDevice;                 // identifier; empty = none
        int midiInChannel = 0;                      // 1..16, 0 all
        int midiOutChannel = 0;                     // 1..16, 0 keep
        int midiInDeviceIndex = -1;                 // engine: -1 any, -2 not open, else open input
        juce::MidiOutput* midiOutput = nullptr;     // engine: owned by its output map
    };

    // No tracks, a fresh master record, 120 BPM in 4/4, no buffers.
    PlaybackGraph();

    // Sizes the work buffers to the tracks, measures their longest notes and
    // clips, then computes the latencies; both are defined with graph building.
    // With a pool, the work buffers and delay lines are the memory the pool
    // keeps for the tracks' ids (see TrackBufferPool), so only tracks new to
    // the pool cost an allocation. A graph with pooled memory must not be
    // rendered at the same time as another graph of the same pool.
    void allocateBuffers (TrackBufferPool* pool = nullptr);
    // Latencies and delay lines, each line sized and cleared.
    void computeLatencies();

    // Resets every effect instance of the chains (FxInstance::resetState), so
    // that what follows sounds as it would from freshly prepared effects.
    // Hosted plug-ins are reset too only when asked, which the audio thread
    // must not do. Allocates nothing.
    void resetEffects (bool includingHostedPlugins);

    std::vector<Track> tracks;                      // processing order
    std::vector<juce::String> trackIds;
    std::vector<char> soloMask;                     // empty for live playback
    std::shared_ptr<TrackState> master;
    std::vector<std::shared_ptr<FxInstance>> masterFx;
    std::shared_ptr<const TempoMap> tempoMap;
    std::vector<juce::AudioBuffer<float>> trackBuffers; // 4 channels: 0/1 main, 2/3 sidechain
    // Per track buffer, how many samples from its start are known to be
    // silent (0: nothing known, as for pooled memory another graph may have
    // used). The renderer clears a block's part only of buffers that may hold
    // sound there and does not read silent ones, so a track that no other
    // feeds costs neither a clear nor a copy per block.
    std::vector<int> trackBufferSilence;
    int totalLatency = 0;
    std::vector<DelayLine> delayLines;
    std::vector<juce::MidiBuffer> midiOutBuffers;
    // The pool memory that `trackBuffers` and `delayLines` refer to, held for
    // as long as this graph lives.
    std::vector<std::shared_ptr<juce::AudioBuffer<float>>> pooledMemory;
};

// The fade curve of clip rendering; x is clamped to 0..1. The equal-power
// curve is a quarter sine. (The envelope curves are numbered differently.)
// The clamp is a maximum and a minimum, which give what juce::jlimit gives for
// every input, NaN included, but without a branch; the curve is fixed at
// compile time. A loop that clamps a run of positions first and then takes
// their curve has no branch either, so the compiler works on several samples
// at once.
inline float clampFadePosition (float x) noexcept
{
    return std::min (std::max (x, 0.0f), 1.0f);
}

// The curve at a position already clamped.
template <FadeShape shape>
inline float fadeCurveInside (float x) noexcept
{
    if constexpr (shape == FadeShape::fast)
        return 1.0f - (1.0f - x) * (1.0f - x);
    else if constexpr (shape == FadeShape::slow)
        return x * x;
    else if constexpr (shape == FadeShape::sCurve)
        return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x);
    else if constexpr (shape == FadeShape::equalPower)
        return std::sin (juce::MathConstants<float>::halfPi * x);
    else
        return x;
}

// Inline, because the renderer asks for it once per sample of the fades it
// cannot work out in runs. A number without a name plays as linear.
inline float applyFadeShape (float x, FadeShape shape) noexcept
{
    x = clampFadePosition (x);

    switch (shape)
    {
        case FadeShape::fast:       return fadeCurveInside<FadeShape::fast> (x);
        case FadeShape::slow:       return fadeCurveInside<FadeShape::slow> (x);
        case FadeShape::sCurve:     return fadeCurveInside<FadeShape::sCurve> (x);
        case FadeShape::equalPower: return fadeCurveInside<FadeShape::equalPower> (x);
        case FadeShape::linear:
        default:                    return fadeCurveInside<FadeShape::linear> (x);
    }
}
