#pragma once

#include "OrvanJuce.h"
#include "engine/PlaybackGraph.h"

#include <atomic>
#include <vector>

// Mixes one block of a PlaybackGraph into a stereo master buffer. The audio
// engine owns one and calls it for every sub-block on the audio thread; each
// offline render owns another. The renderer keeps only scratch buffers, all
// sized by prepare(): render() allocates, frees and locks nothing of its own
// (effects run under their processor's callback lock inside FxInstance).
class GraphRenderer
{
public:
    // What the device side hands over for one block; the offline render passes
    // one with no inputs.
    struct IoContext
    {
        const float* const* inputs = nullptr;           // device inputs at the block start; null entries allowed
        int numInputs = 0;
        const juce::MidiBuffer* midiIn = nullptr;       // all input devices merged, block-relative
        juce::AudioBuffer<float>* hardwareOut = nullptr; // one channel per active device output; may be null
        const juce::MidiBuffer* deviceMidiIn = nullptr; // one buffer per open MIDI input, in device order
        int numDeviceMidiIn = 0;
    };

    GraphRenderer();

    // Sizes the scratch buffers for blocks of up to maxBlockSize samples (at
    // least 1). Call on the rendering thread before rendering and whenever the
    // block size changes.
    void prepare (int maxBlockSize);

    // Renders numSamples of the timeline from positionSamples into channels 0
    // and 1 of masterOut, which the caller has cleared. numSamples never
    // exceeds the prepared size nor the graph's track buffers. Updates the
    // graph's buffers, delay lines and MIDI output buffers, the peaks of the
    // live records and automated effect parameters.
    void render (PlaybackGraph& graph, double sampleRate, juce::int64 positionSamples,
                 juce::AudioBuffer<float>& masterOut, int numSamples, const IoContext& io,
                 bool playing, bool positionJumped);

    int getMaxBlockSize() const noexcept { return maxBlock; }

    // Call before the first block of `next` when it replaces `previous` while
    // the transport plays on from positionSamples without a jump. Every note
    // that `previous` had sounding on a track that `next` keeps (the same live
    // record), and that `next` does not hold on itself, gets its note-off at
    // the start of that track's next block: the new graph would never end it.
    // Audio thread; allocates nothing.
    void releaseNotesOnHandOver (const PlaybackGraph& previous, const PlaybackGraph& next, double sampleRate,
                                 juce::int64 positionSamples) noexcept;

    // Left and right gains of volume v at pan p (clamped to -1..1): full level
    // on the side the pan moves to, the other side attenuated linearly.
    static void balanceGains (float volume, float pan, float& left, float& right) noexcept;

    // Tracks beyond this index get no all-notes-off when they fall silent
    // (see midiMemory).
    static constexpr int maxRememberedTracks = 4096;

    // Bytes of MIDI reserved for one block: per device input (and for all
    // inputs merged), and per track, which adds its own notes, controllers
    // and releases to a monitored input. Nothing grows past these on the audio
    // thread; an event that does not fit is dropped and counted.
    static constexpr int midiInputBytes = 16384;
    static constexpr int trackMidiBytes = 2 * midiInputBytes;

    // Adds the event when the storage reserved for the buffer (reservedBytes,
    // given to its ensureSize) holds it; false, and the buffer unchanged, when
    // it would have to grow. Any thread.
    static bool addWithinReserve (juce::MidiBuffer& buffer, int reservedBytes, const juce::uint8* data,
                                  int numBytes, int position) noexcept;

    // MIDI events this renderer dropped for want of room. Any thread.
    juce::int64 getDroppedMidiEvents() const noexcept { return droppedMidiEvents.load(); }

private:
    friend struct PlaybackGraph::Clip;

    // Storage, sized once by prepare().
    juce::AudioBuffer<float> trackBuffer;  // 4 channels: 0/1 main signal, 2/3 sidechain input
    juce::AudioBuffer<float> sendBuffer;   // 2 channels: a send on its way through a delay line
    juce::AudioBuffer<float> pluginBuffer; // 16 channels: processor I/O scratch for FxInstance
    juce::MidiBuffer midiBuffer;           // the MIDI of the track being rendered

    // Views of exactly the block's length over the storage above. Their
    // silence mark then means "the whole block is silent", so clearing is
    // exact and cheap; the storage's own mark is never consulted.
    juce::AudioBuffer<float> trackView;
    juce::AudioBuffer<float> sendView;
    juce::AudioBuffer<float> masterView;

    // Whether each track index was rendered in the previous block, and for
    // which live record, so that a MIDI track that becomes muted or
    // solo-silenced gets its sounding notes released once. Sized in the
    // constructor; keyed by the record so a new graph that moves tracks does
    // not inherit another track's memory.
    struct TrackMemory
    {
        const TrackState* state = nullptr;
        bool rendered = false;
    };
    std::vector<TrackMemory> midiMemory;

    // Per track index, where the previous block's clip scan started: the next
    // block's scan almost always starts there or one further, which two
    // neighbouring clips confirm without a search through the track's clips.
    // Only a hint, checked every time, so another graph or a jump cannot
    // mislead it. Sized in the constructor.
    std::vector<juce::uint32> clipCursors;

    int maxBlock = 0;
    std::atomic<juce::int64> droppedMidiEvents { 0 };

    // Note-offs owed after a hand-over, sent with the next block. Reserved in
    // the constructor; beyond it, every MIDI track gets all-notes-off instead.
    struct PendingRelease
    {
        const TrackState* state = nullptr;
        int channel = 1;
        int pitch = 0;
    };
    static constexpr size_t maxPendingReleases = 2048;
    std::vector<PendingRelease> pendingReleases;
    bool releaseAllPending = false;

    void addPendingReleases (const PlaybackGraph::Track& track);

    // Adds to a buffer reserved with trackMidiBytes, counting what is dropped.
    void addMidi (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position) noexcept;
    void addMidi (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int position) noexcept;

    // Per-block values shared by the steps of one track.
    struct BlockContext
    {
        PlaybackGraph* graph = nullptr;
        double sampleRate = 48000.0;
        juce::AudioBuffer<float>* masterOut = nullptr;
        int numSamples = 0;
        float decay = 1.0f;             // peak fall over the block
        double automationTime = 0.0;    // where the signal leaves the chain
    };

    void renderTrack (const BlockContext& block, int index, juce::int64 trackPosition, const IoContext& io,
                      bool playing, bool positionJumped);
    // The first of the track's clips that may still sound at `time`.
    std::vector<PlaybackGraph::Clip>::const_iterator firstClipReaching (const PlaybackGraph::Track& track, int index,
                                                                       double time) noexcept;
    void mixSends (const BlockContext& block, int index, bool pre);
    void applyVolumeAndPan (const PlaybackGraph::Track& track, const BlockContext& block);
    // Volume and pan, the meters and the mix into the destination in one
    // pass, for a track with nothing else after its fader; false, and nothing
    // done, for any other.
    bool finishInOnePass (const BlockContext& block, int index);
    // Where the track's output goes: its folder's buffer, the master, or null.
    juce::AudioBuffer<float>* destinationOf (const BlockContext& block, int index) const noexcept;
    void collectMidi (const BlockContext& block, int index, juce::int64 trackPosition, const IoContext& io,
                      bool playing, bool positionJumped);
    void releaseSkippedTrack (const BlockContext& block, int index);
    void copyToMidiOutput (PlaybackGraph& graph, int index);

    // A track's buffer to add into (then no longer known silent), or null.
    juce::AudioBuffer<float>* graphBuffer (PlaybackGraph& graph, int index, int numSamples) const noexcept;
    // Whether the track's buffer holds only silence in the block's part.
    static bool isSilentGraphBuffer (const PlaybackGraph& graph, int index, int numSamples) noexcept;
};
