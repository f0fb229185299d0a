#include "engine/GraphRenderer.h"

#include "engine/FxInstance.h"
#include "engine/MediaSource.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
constexpr int rampChunk = 32;
constexpr int pitchBendController = 128;
constexpr int channelPressureController = 129;
constexpr int controllerSlots = 130;

int midiChannel (int channel) noexcept { return juce::jlimit (1, 16, channel); }

// The slot a controller event is chased in; the same mapping as the message
// it becomes.
int controllerSlot (int controller) noexcept
{
    if (controller == pitchBendController || controller == channelPressureController)
        return controller;

    return juce::jlimit (0, 127, controller);
}

juce::MidiMessage controllerMessage (int controller, int value, int channel)
{
    const auto ch = midiChannel (channel);

    if (controller == pitchBendController)
        return juce::MidiMessage::pitchWheel (ch, juce::jlimit (0, 16383, value + 8192));

    if (controller == channelPressureController)
        return juce::MidiMessage::channelPressureChange (ch, juce::jlimit (0, 127, value));

    return juce::MidiMessage::controllerEvent (ch, juce::jlimit (0, 127, controller), juce::jlimit (0, 127, value));
}

juce::MidiMessage controllerMessage (const PlaybackGraph::CcEvent& event)
{
    return controllerMessage (event.controller, event.value, event.channel);
}

// Every note or clip that starts before this bound has ended by `time`, as
// none lasts longer than `longest`. The margin keeps rounding in the
// subtraction from skipping one that ends right at `time`.
double reachBound (double longest, double time) noexcept
{
    constexpr double marginSeconds = 1.0e-3;
    return time - longest - marginSeconds;
}

// The first note or clip that may still sound at `time`.
template <typename Item>
typename std::vector<Item>::const_iterator firstReaching (const std::vector<Item>& items, double longest,
                                                          double time) noexcept
{
    if (! (longest > 0.0))
        return items.begin();

    return std::lower_bound (items.begin(), items.end(), reachBound (longest, time),
                             [] (const Item& item, double t) { return item.start < t; });
}

// What std::llround gives, without the library call that two of every
// clip's block boundaries cost: the part after the point is exact below 2^52.
juce::int64 nearestSample (double x) noexcept
{
    if (! (std::abs (x) < 4.0e15))
        return (juce::int64) std::llround (x);

    const auto whole = (juce::int64) x;
    const auto rest = x - (double) whole;
    return whole + (rest >= 0.5 ? 1 : (rest <= -0.5 ? -1 : 0));
}

// The clip's first sample and the sample after its last on the timeline.
void clipBounds (const PlaybackGraph::Clip& clip, double sampleRate, juce::int64& begin, juce::int64& end) noexcept
{
    begin = nearestSample (sampleRate * clip.start);
    end = nearestSample (sampleRate * (clip.start + clip.length));
}

// Multiplies the gains from `begin` to `end` by the fade's curve, gain i
// lying `distance + direction * i` samples from the fade's far end (the
// distances are whole numbers, so adding them up is exact). The positions of
// a run are clamped in one loop and their curve taken in another: neither has
// a branch, so the compiler works on several samples at once for the linear,
// fast and slow curves alike.
template <FadeShape shape>
void scaleByCurve (float* gains, int begin, int end, double distance, double direction, double length) noexcept
{
    constexpr int run = 64;
    float positions[run];

    for (int from = begin; from < end; from += run)
    {
        const auto n = std::min (run, end - from);

        for (int i = 0; i < n; ++i)
            positions[i] = clampFadePosition ((float) ((distance + direction * (double) (from + i)) / length));

        for (int i = 0; i < n; ++i)
            gains[from + i] *= fadeCurveInside<shape> (positions[i]);
    }
}

// Multiplies each of the `count` gains that lie inside the fade (less than
// `length` samples from its far end) by its curve: the value the
// sample-by-sample formula gives, but only the samples inside are divided
// out, in one run. With hundreds of tracks fading at once, the blocks where
// items meet were the slowest by far.
void scaleByFade (float* gains, int count, double distance, double direction, double length,
                  FadeShape shape) noexcept
{
    const auto inside = [&] (int i) { return i >= 0 && i < count && distance + direction * (double) i < length; };

    // The samples inside are those at the start (a fade-in, direction +1) or
    // at the end (a fade-out, -1) of the run; the guess at the border is put
    // right by the test itself.
    auto begin = 0, end = count;

    if (direction > 0.0)
    {
        end = (int) juce::jlimit (0.0, (double) count, std::ceil (length - distance));

        while (end > 0 && ! inside (end - 1))
            --end;

        while (inside (end))
            ++end;
    }
    else
    {
        begin = (int) juce::jlimit (0.0, (double) count, std::floor (distance - length) + 1.0);

        while (begin < count && ! inside (begin))
            ++begin;

        while (inside (begin - 1))
            --begin;
    }

    switch (shape)
    {
        case FadeShape::fast:       scaleByCurve<FadeShape::fast> (gains, begin, end, distance, direction, length); break;
        case FadeShape::slow:       scaleByCurve<FadeShape::slow> (gains, begin, end, distance, direction, length); break;
        case FadeShape::sCurve:     scaleByCurve<FadeShape::sCurve> (gains, begin, end, distance, direction, length); break;
        case FadeShape::equalPower: scaleByCurve<FadeShape::equalPower> (gains, begin, end, distance, direction, length); break;
        case FadeShape::linear:
        default:                    scaleByCurve<FadeShape::linear> (gains, begin, end, distance, direction, length); break;
    }
}

// Adds a run of a source's two channels into the track's, each sample times
// its gain: one for the whole run, or one per sample from `gains`. The same
// sums as FloatVectorOperations::addWithMultiply gives channel by channel,
// both channels in one loop, which saves a call and a loop per channel of
// every clip in every block.
template <bool gainPerSample>
void addScaledPair (float* outLeft, float* outRight, const float* left, const float* right, const float* gains,
                    float gain, int numSamples) noexcept
{
    int i = 0;

#if defined(__SSE2__)
    const auto runGain = _mm_set1_ps (gain);

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto g = gainPerSample ? _mm_loadu_ps (gains + i) : runGain;
        _mm_storeu_ps (outLeft + i, _mm_add_ps (_mm_loadu_ps (outLeft + i), _mm_mul_ps (g, _mm_loadu_ps (left + i))));
        _mm_storeu_ps (outRight + i, _mm_add_ps (_mm_loadu_ps (outRight + i), _mm_mul_ps (g, _mm_loadu_ps (right + i))));
    }
#endif

    for (; i < numSamples; ++i)
    {
        const auto g = gainPerSample ? gains[i] : gain;
        outLeft[i] += left[i] * g;
        outRight[i] += right[i] * g;
    }
}

bool isChannelMessage (const juce::uint8* data, int numBytes) noexcept
{
    return numBytes >= 1 && numBytes <= 3 && data[0] >= 0x80 && data[0] < 0xf0;
}

// Modulation, sustain and bend that a track uses only after the position it
// jumped to start from their rest value, so none left over from before the
// jump lingers.
bool isResetAfterJump (int slot) noexcept { return slot == 1 || slot == 64 || slot == pitchBendController; }

// The meters only show these values, so their stores need no ordering: a
// relaxed store spares the audio thread a full fence per track and block.
void holdPeak (std::atomic<float>& peak, float decay, float level) noexcept
{
    peak.store (std::max (peak.load (std::memory_order_relaxed) * decay, level), std::memory_order_relaxed);
}

// The largest magnitude among the samples, from their smallest and largest
// value found four at a time: with hundreds of tracks the meters were a
// sixth of the block's work while the compiler compared one sample at a time.
float peakOf (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0f;

    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    return std::max ({ 0.0f, range.getEnd(), -range.getStart() });
}

void storePeaks (TrackState& state, const juce::AudioBuffer<float>& buffer, int numSamples, float decay) noexcept
{
    const auto silent = buffer.hasBeenCleared();
    holdPeak (state.peakLeft, decay, silent ? 0.0f : peakOf (buffer.getReadPointer (0), numSamples));
    holdPeak (state.peakRight, decay, silent ? 0.0f : peakOf (buffer.getReadPointer (1), numSamples));
}

// How the last pass treats a channel's samples, as AudioBuffer::applyGain
// does: a gain of 1 leaves them, a gain of 0 makes them zero.
enum class GainKind
{
    keep,
    zero,
    scale
};

// One channel of a track on its last steps: scaled by its gain, added into
// the destination (or copied there where AudioBuffer::addFrom would copy, into
// a buffer marked clear), and the largest magnitude of the scaled samples
// returned for the meter. The same sums as applyGain, the meter's search and
// addFrom give one after another, in one pass instead of three; the source
// samples are left unscaled.
template <GainKind kind, bool copy>
float scaleIntoAndPeak (const float* samples, float gain, float* destination, int numSamples) noexcept
{
    const auto scaled = [gain] (auto x)
    {
        if constexpr (kind == GainKind::keep)
            return x;
        else if constexpr (kind == GainKind::zero)
            return decltype (x) {};
        else
            return x * gain;
    };

    auto peak = 0.0f;
    int i = 0;

#if defined(__SSE2__)
    const auto gains = _mm_set1_ps (gain);
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto peaks = _mm_setzero_ps();

    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 y;

        if constexpr (kind == GainKind::keep)
            y = _mm_loadu_ps (samples + i);
        else if constexpr (kind == GainKind::zero)
            y = _mm_setzero_ps();
        else
            y = _mm_mul_ps (_mm_loadu_ps (samples + i), gains);

        peaks = _mm_max_ps (peaks, _mm_and_ps (y, magnitude));
        _mm_storeu_ps (destination + i, copy ? y : _mm_add_ps (_mm_loadu_ps (destination + i), y));
    }

    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#endif

    for (; i < numSamples; ++i)
    {
        const float y = scaled (samples[i]);
        peak = std::max (peak, std::abs (y));
        destination[i] = copy ? y : destination[i] + y;
    }

    return peak;
}

float scaleIntoAndPeak (const float* samples, float gain, float* destination, bool copy, int numSamples) noexcept
{
    if (gain == 1.0f)
        return copy ? scaleIntoAndPeak<GainKind::keep, true> (samples, gain, destination, numSamples)
                    : scaleIntoAndPeak<GainKind::keep, false> (samples, gain, destination, numSamples);

    if (gain == 0.0f)
        return copy ? scaleIntoAndPeak<GainKind::zero, true> (samples, gain, destination, numSamples)
                    : scaleIntoAndPeak<GainKind::zero, false> (samples, gain, destination, numSamples);

    return copy ? scaleIntoAndPeak<GainKind::scale, true> (samples, gain, destination, numSamples)
                : scaleIntoAndPeak<GainKind::scale, false> (samples, gain, destination, numSamples);
}

void decayPeaks (TrackState& state, float decay) noexcept
{
    holdPeak (state.peakLeft, decay, 0.0f);
    holdPeak (state.peakRight, decay, 0.0f);
}

// Sets every channel the track's MIDI can sound on; bit c-1 for channel c.
juce::uint32 midiChannelsOf (const PlaybackGraph::Track& track) noexcept
{
    juce::uint32 mask = 0;

    for (const auto& note : track.notes)
        mask |= 1u << (midiChannel (note.channel) - 1);

    for (const auto& event : track.ccEvents)
        mask |= 1u << (midiChannel (event.channel) - 1);

    if (track.monitorMidiInput)
        mask |= track.midiInChannel > 0 ? 1u << (midiChannel (track.midiInChannel) - 1) : 0xffffu;

    return mask;
}
} // namespace

GraphRenderer::GraphRenderer()
    : midiMemory ((size_t) maxRememberedTracks), clipCursors ((size_t) maxRememberedTracks, 0)
{
    pendingReleases.reserve (maxPendingReleases);
}

namespace
{
// The time the track's MIDI is read at when the graph is rendered from
// positionSamples: its sources are read ahead by the latency after it.
double trackSeconds (const PlaybackGraph& graph, const PlaybackGraph::Track& track, double sampleRate,
                     juce::int64 positionSamples) noexcept
{
    return (double) (positionSamples + graph.totalLatency - track.inputLatency) / sampleRate;
}

// Whether the renderer, playing on from `time`, has sent the note's note-on
// and has its note-off still to send.
bool holdsNoteAt (const PlaybackGraph::Note& note, double time) noexcept
{
    return note.end > note.start && note.start < time && note.end >= time;
}

const PlaybackGraph::Track* findTrackOf (const PlaybackGraph& graph, const TrackState* state, size_t hint) noexcept
{
    if (hint < graph.tracks.size() && graph.tracks[hint].state.get() == state)
        return &graph.tracks[hint];

    for (const auto& track : graph.tracks)
        if (track.state.get() == state)
            return &track;

    return nullptr;
}
} // namespace

void GraphRenderer::releaseNotesOnHandOver (const PlaybackGraph& previous, const PlaybackGraph& next,
                                            double sampleRate, juce::int64 positionSamples) noexcept
{
    if (sampleRate <= 0.0)
        return;

    for (size_t i = 0; i < previous.tracks.size(); ++i)
    {
        const auto& old = previous.tracks[i];

        if (! old.usesMidi || old.state == nullptr || old.notes.empty())
            continue;

        const auto* kept = findTrackOf (next, old.state.get(), i);

        if (kept == nullptr || ! kept->usesMidi)
            continue;

        const auto oldTime = trackSeconds (previous, old, sampleRate, positionSamples);
        const auto newTime = trackSeconds (next, *kept, sampleRate, positionSamples);
        const auto newFirst = firstReaching (kept->notes, kept->longestNote, newTime);

        for (auto it = firstReaching (old.notes, old.longestNote, oldTime); it != old.notes.end(); ++it)
        {
            if (it->start >= oldTime)
                break;

            if (! holdsNoteAt (*it, oldTime))
                continue;

            const auto channel = midiChannel (it->channel);
            const auto pitch = juce::jlimit (0, 127, it->pitch);
            auto endsItself = false;

            for (auto n = newFirst; n != kept->notes.end() && n->start < newTime && ! endsItself; ++n)
                endsItself = holdsNoteAt (*n, newTime) && midiChannel (n->channel) == channel
                             && juce::jlimit (0, 127, n->pitch) == pitch;

            if (endsItself)
                continue;

            if (pendingReleases.size() == maxPendingReleases)
            {
                releaseAllPending = true;
                return;
            }

            pendingReleases.push_back ({ old.state.get(), channel, pitch });
        }
    }
}

void GraphRenderer::addPendingReleases (const PlaybackGraph::Track& track)
{
    if (releaseAllPending)
    {
        for (int channel = 1; channel <= 16; ++channel)
            addMidi (midiBuffer, juce::MidiMessage::allNotesOff (channel), 0);

        return;
    }

    for (const auto& release : pendingReleases)
        if (release.state == track.state.get())
            addMidi (midiBuffer, juce::MidiMessage::noteOff (release.channel, release.pitch, (juce::uint8) 0), 0);
}

void GraphRenderer::prepare (int maxBlockSize)
{
    maxBlock = std::max (1, maxBlockSize);

    const auto size = [this] (juce::AudioBuffer<float>& buffer, int channels)
    {
        if (buffer.getNumChannels() != channels || buffer.getNumSamples() != maxBlock)
            buffer.setSize (channels, maxBlock);

        buffer.clear();
    };

    size (trackBuffer, 4);
    size (sendBuffer, 2);
    size (pluginBuffer, 16);
    midiBuffer.ensureSize (trackMidiBytes);
}

bool GraphRenderer::addWithinReserve (juce::MidiBuffer& buffer, int reservedBytes, const juce::uint8* data,
                                      int numBytes, int position) noexcept
{
    if (numBytes <= 0)
        return true;

    // Each event is stored behind its sample position and its size.
    const auto needed = numBytes + (int) (sizeof (juce::int32) + sizeof (juce::uint16));

    if (buffer.data.size() + needed > reservedBytes)
        return false;

    buffer.addEvent (data, numBytes, position);
    return true;
}

void GraphRenderer::addMidi (juce::MidiBuffer& buffer, const juce::uint8* data, int numBytes, int position) noexcept
{
    if (! addWithinReserve (buffer, trackMidiBytes, data, numBytes, position))
        droppedMidiEvents.fetch_add (1, std::memory_order_relaxed);
}

void GraphRenderer::addMidi (juce::MidiBuffer& buffer, const juce::MidiMessage& message, int position) noexcept
{
    addMidi (buffer, message.getRawData(), message.getRawDataSize(), position);
}

void GraphRenderer::balanceGains (float volume, float pan, float& left, float& right) noexcept
{
    const auto p = juce::jlimit (-1.0f, 1.0f, pan);
    left = volume * std::min (1.0f, 1.0f - p);
    right = volume * std::min (1.0f, 1.0f + p);
}

juce::AudioBuffer<float>* GraphRenderer::graphBuffer (PlaybackGraph& graph, int index, int numSamples) const noexcept
{
    if (index < 0 || index >= (int) graph.trackBuffers.size())
        return nullptr;

    auto& buffer = graph.trackBuffers[(size_t) index];

    if (buffer.getNumChannels() < 4 || buffer.getNumSamples() < numSamples)
        return nullptr;

    if ((size_t) index < graph.trackBufferSilence.size())
        graph.trackBufferSilence[(size_t) index] = 0;

    return &buffer;
}

bool GraphRenderer::isSilentGraphBuffer (const PlaybackGraph& graph, int index, int numSamples) noexcept
{
    const auto i = (size_t) index;
    return i < graph.trackBufferSilence.size() && graph.trackBufferSilence[i] >= numSamples;
}

void GraphRenderer::render (PlaybackGraph& graph, double sampleRate, juce::int64 positionSamples,
                            juce::AudioBuffer<float>& masterOut, int numSamples, const IoContext& io,
                            bool playing, bool positionJumped)
{
    jassert (numSamples <= maxBlock && numSamples <= masterOut.getNumSamples());
    numSamples = std::min ({ numSamples, maxBlock, masterOut.getNumSamples() });

    if (numSamples <= 0 || sampleRate <= 0.0 || masterOut.getNumChannels() < 2)
        return;

    trackView.setDataToReferTo (trackBuffer.getArrayOfWritePointers(), 4, numSamples);
    sendView.setDataToReferTo (sendBuffer.getArrayOfWritePointers(), 2, numSamples);

    auto& tracks = graph.tracks;
    const auto count = (int) tracks.size();

    // An offline render of single tracks brings its own solo flags.
    const auto useMask = count > 0 && graph.soloMask.size() == tracks.size();
    const auto isSoloed = [&] (int j)
    {
        if (j < 0 || j >= count)
            return false;

        if (useMask)
            return graph.soloMask[(size_t) j] != 0;

        return tracks[(size_t) j].state != nullptr && tracks[(size_t) j].state->solo.load();
    };

    auto soloActive = useMask;

    for (int j = 0; j < count && ! soloActive; ++j)
        soloActive = isSoloed (j);

    const auto decay = (float) std::pow (0.1, numSamples / sampleRate);

    for (size_t i = 0; i < graph.trackBuffers.size(); ++i)
    {
        // Known silence is read from the small list alone: the buffers' own
        // records lie far apart, one cache line each, and with hundreds of
        // tracks a loaded machine makes every one of them a wait.
        if (i < graph.trackBufferSilence.size() && graph.trackBufferSilence[i] >= numSamples)
            continue;

        auto& buffer = graph.trackBuffers[i];
        const auto part = std::min (numSamples, buffer.getNumSamples());

        if (! buffer.hasBeenCleared() && ! isSilentGraphBuffer (graph, (int) i, part))
            buffer.clear (0, part);

        if (i < graph.trackBufferSilence.size())
            graph.trackBufferSilence[i] = std::max (graph.trackBufferSilence[i], part);
    }

    if (positionJumped)
        for (auto& line : graph.delayLines)
            line.clear();

    const auto readPosition = positionSamples + graph.totalLatency;

    BlockContext block;
    block.graph = &graph;
    block.sampleRate = sampleRate;
    block.masterOut = &masterOut;
    block.numSamples = numSamples;
    block.decay = decay;

    for (int i = 0; i < count; ++i)
    {
        auto& track = tracks[(size_t) i];

        if (track.state == nullptr)
            continue;

        auto audible = ! track.state->mute.load();

        if (audible && soloActive)
        {
            audible = isSoloed (i)
                   || std::any_of (track.feeders.begin(), track.feeders.end(), isSoloed)
                   || std::any_of (track.ancestors.begin(), track.ancestors.end(), isSoloed);
        }

        auto wasRendered = false;

        if (i < maxRememberedTracks)
        {
            auto& memory = midiMemory[(size_t) i];
            wasRendered = memory.state == track.state.get() && memory.rendered;
            memory.state = track.state.get();
            memory.rendered = audible;
        }

        const auto trackPosition = readPosition - track.inputLatency;
        block.automationTime = (double) (trackPosition - track.fxLatency) / sampleRate;

        if (! audible)
        {
            decayPeaks (*track.state, decay);

            if (wasRendered && track.usesMidi)
                releaseSkippedTrack (block, i);

            continue;
        }

        renderTrack (block, i, trackPosition, io, playing, positionJumped);
    }

    // Owed note-offs go out with one block only.
    pendingReleases.clear();
    releaseAllPending = false;

    if (! graph.masterFx.empty())
    {
        midiBuffer.clear();

        // Referring through the write pointers unmarks masterOut, so a tail the
        // chain produces on a silent block is not taken for silence later.
        masterView.setDataToReferTo (masterOut.getArrayOfWritePointers(), 2, numSamples);

        for (auto& fx : graph.masterFx)
            if (fx != nullptr)
                fx->process (masterView, numSamples, pluginBuffer, midiBuffer);
    }

    if (graph.master == nullptr)
        return;

    auto& master = *graph.master;

    if (master.mono.load() && ! masterOut.hasBeenCleared())
    {
        auto* left = masterOut.getWritePointer (0);
        auto* right = masterOut.getWritePointer (1);
        juce::FloatVectorOperations::add (left, right, numSamples);
        juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
        juce::FloatVectorOperations::copy (right, left, numSamples);
    }

    float left, right;
    balanceGains (master.mute.load() ? 0.0f : master.volume.load(), master.pan.load(), left, right);
    masterOut.applyGain (0, 0, numSamples, left);
    masterOut.applyGain (1, 0, numSamples, right);

    storePeaks (master, masterOut, numSamples, decay);
}

void GraphRenderer::renderTrack (const BlockContext& block, int index, juce::int64 trackPosition,
                                 const IoContext& io, bool playing, bool positionJumped)
{
    auto& graph = *block.graph;
    auto& track = graph.tracks[(size_t) index];
    auto& state = *track.state;
    const auto numSamples = block.numSamples;
    const auto sampleRate = block.sampleRate;
    const auto trackTime = (double) trackPosition / sampleRate;

    // What the feeding tracks and sends left for this track.
    const auto* input = isSilentGraphBuffer (graph, index, numSamples) ? nullptr
                                                                       : graphBuffer (graph, index, numSamples);

    if (input == nullptr || input->hasBeenCleared())
    {
        trackView.clear();
    }
    else
    {
        for (int c = 0; c < 4; ++c)
            trackView.copyFrom (c, 0, *input, c, 0, numSamples);
    }

    if (playing)
    {
        const auto blockEnd = (double) (trackPosition + numSamples) / sampleRate;

        for (auto it = firstClipReaching (track, index, trackTime); it != track.clips.end(); ++it)
        {
            const auto& clip = *it;

            if (clip.start >= blockEnd)
            {
                // A clip starting in the next block: its first samples are
                // on their way before it plays. One that starts later is left
                // alone before its bounds are even worked out.
                if (clip.start < blockEnd + numSamples / sampleRate)
                    clip.prefetch (sampleRate, trackPosition + numSamples, numSamples);

                break;
            }

            if (trackTime < clip.start + clip.length)
                clip.render (sampleRate, trackPosition, *this, numSamples);
        }
    }

    if (track.inputChannel >= 0 && track.inputChannel < io.numInputs && io.inputs != nullptr)
    {
        const auto second = track.inputChannelCount < 2 ? track.inputChannel
                                                        : std::min (track.inputChannel + 1, io.numInputs - 1);

        if (const auto* in = io.inputs[track.inputChannel])
            trackView.addFrom (0, 0, in, numSamples);

        if (const auto* in = io.inputs[second])
            trackView.addFrom (1, 0, in, numSamples);
    }

    // Polarity turns before the chain; the sidechain input keeps its own.
    if (state.phaseInvert.load())
    {
        trackView.applyGain (0, 0, numSamples, -1.0f);
        trackView.applyGain (1, 0, numSamples, -1.0f);
    }

    for (const auto& lane : track.envelopes)
    {
        if (lane.kind != PlaybackGraph::Envelope::fxParameter || lane.fx == nullptr || lane.fx->processor == nullptr)
            continue;

        const auto& parameters = lane.fx->processor->getParameters();

        if (lane.paramIndex < 0 || lane.paramIndex >= parameters.size())
            continue;

        auto* parameter = parameters.getUnchecked (lane.paramIndex);
        const auto value = juce::jlimit (0.0f, 1.0f, lane.valueAt (trackTime));

        if (std::abs (parameter->getValue() - value) > 1.0e-6f)
            parameter->setValueNotifyingHost (value);
    }

    collectMidi (block, index, trackPosition, io, playing, positionJumped);

    if (! track.fx.empty())
    {
        // The chain writes through its own views of these channels, which
        // leave this buffer's silence mark alone; an instrument on a track
        // with no audio would otherwise be dropped as silence afterwards.
        if (trackView.hasBeenCleared())
            trackView.setNotClear();

        for (auto& fx : track.fx)
            if (fx != nullptr)
                fx->process (trackView, numSamples, pluginBuffer, midiBuffer);
    }

    mixSends (block, index, true);

    if (finishInOnePass (block, index))
        return;

    applyVolumeAndPan (track, block);

    const auto side = state.outSide.load();

    if ((side == OutSide::left || side == OutSide::right) && ! trackView.hasBeenCleared())
    {
        const auto keep = side == OutSide::left ? 0 : 1;
        auto* kept = trackView.getWritePointer (keep);
        juce::FloatVectorOperations::add (kept, trackView.getReadPointer (1 - keep), numSamples);
        juce::FloatVectorOperations::multiply (kept, 0.5f, numSamples);
        trackView.clear (1 - keep, 0, numSamples);
    }

    storePeaks (state, trackView, numSamples, block.decay);

    mixSends (block, index, false);

    if (auto* hardware = io.hardwareOut;
        track.hwOut >= 0 && hardware != nullptr && track.hwOut + 1 < hardware->getNumChannels()
        && hardware->getNumSamples() >= numSamples)
    {
        hardware->addFrom (track.hwOut, 0, trackView, 0, 0, numSamples);
        hardware->addFrom (track.hwOut + 1, 0, trackView, 1, 0, numSamples);
    }

    if (track.outputDelayLine >= 0 && track.outputDelayLine < (int) graph.delayLines.size())
    {
        auto& line = graph.delayLines[(size_t) track.outputDelayLine];

        if (line.length >= 1)
            line.process (trackView, 0, 2, numSamples);
    }

    if (auto* destination = destinationOf (block, index))
    {
        destination->addFrom (0, 0, trackView, 0, 0, numSamples);
        destination->addFrom (1, 0, trackView, 1, 0, numSamples);
    }
}

juce::AudioBuffer<float>* GraphRenderer::destinationOf (const BlockContext& block, int index) const noexcept
{
    auto& graph = *block.graph;
    const auto& track = graph.tracks[(size_t) index];

    if (track.parentIndex > index && track.parentIndex < (int) graph.tracks.size())
        return graphBuffer (graph, track.parentIndex, block.numSamples);

    if (track.parentIndex < 0 && track.masterSend)
        return block.masterOut;

    return nullptr;
}

bool GraphRenderer::finishInOnePass (const BlockContext& block, int index)
{
    const auto& track = block.graph->tracks[(size_t) index];
    auto& state = *track.state;

    // Only a track whose signal goes nowhere but its destination between its
    // fader and there, at a fixed volume and pan: anything else on the way
    // reads the scaled samples.
    if (trackView.hasBeenCleared() || track.hwOut >= 0 || track.outputDelayLine >= 0
        || state.outSide.load() != OutSide::both)
        return false;

    for (const auto& send : track.sends)
        if (! send.pre)
            return false;

    for (const auto& lane : track.envelopes)
        if (lane.kind == PlaybackGraph::Envelope::trackVolume || lane.kind == PlaybackGraph::Envelope::trackPan)
            return false;

    auto* destination = destinationOf (block, index);

    if (destination == nullptr)
        return false;

    float left, right;
    balanceGains (state.volume.load(), state.pan.load(), left, right);

    // addFrom copies into a buffer marked clear and unmarks it, so only the
    // left channel is copied.
    const auto copy = destination->hasBeenCleared();
    const auto numSamples = block.numSamples;
    const auto peakLeft = scaleIntoAndPeak (trackView.getReadPointer (0), left, destination->getWritePointer (0), copy,
                                            numSamples);
    const auto peakRight = scaleIntoAndPeak (trackView.getReadPointer (1), right, destination->getWritePointer (1),
                                             false, numSamples);
    holdPeak (state.peakLeft, block.decay, peakLeft);
    holdPeak (state.peakRight, block.decay, peakRight);
    return true;
}

std::vector<PlaybackGraph::Clip>::const_iterator GraphRenderer::firstClipReaching (const PlaybackGraph::Track& track,
                                                                                   int index, double time) noexcept
{
    const auto& clips = track.clips;

    if (! (track.longestClip > 0.0) || index < 0 || index >= maxRememberedTracks)
        return firstReaching (clips, track.longestClip, time);

    // The scan starts at the one clip with every clip before it starting
    // earlier than the bound and itself not: where the search would land.
    const auto bound = reachBound (track.longestClip, time);
    const auto size = clips.size();
    auto& cursor = clipCursors[(size_t) index];

    for (auto c = (size_t) cursor; c <= std::min (size, (size_t) cursor + 1); ++c)
    {
        if ((c == 0 || clips[c - 1].start < bound) && (c == size || ! (clips[c].start < bound)))
        {
            cursor = (juce::uint32) c;
            return clips.begin() + (std::ptrdiff_t) c;
        }
    }

    const auto found = firstReaching (clips, track.longestClip, time);
    cursor = (juce::uint32) (found - clips.begin());
    return found;
}

void GraphRenderer::mixSends (const BlockContext& block, int index, bool pre)
{
    auto& graph = *block.graph;
    const auto& track = graph.tracks[(size_t) index];
    const auto numSamples = block.numSamples;

    for (size_t s = 0; s < track.sends.size(); ++s)
    {
        const auto& send = track.sends[s];

        if (send.pre != pre || send.targetIndex <= index || send.targetIndex >= (int) graph.tracks.size()
            || send.state == nullptr || send.state->mute.load())
            continue;

        auto* target = graphBuffer (graph, send.targetIndex, numSamples);

        if (target == nullptr)
            continue;

        auto gain = send.state->volume.load();

        for (const auto& lane : track.envelopes)
            if (lane.kind == PlaybackGraph::Envelope::sendVolume && lane.sendIndex == (int) s)
                gain = lane.valueAt (block.automationTime);

        float left, right;
        balanceGains (gain, send.state->pan.load(), left, right);

        const auto first = send.sidechain ? 2 : 0;

        if (send.delayLineIndex < 0 || send.delayLineIndex >= (int) graph.delayLines.size())
        {
            target->addFrom (first, 0, trackView, 0, 0, numSamples, left);
            target->addFrom (first + 1, 0, trackView, 1, 0, numSamples, right);
            continue;
        }

        sendView.clear();
        sendView.addFrom (0, 0, trackView, 0, 0, numSamples, left);
        sendView.addFrom (1, 0, trackView, 1, 0, numSamples, right);
        graph.delayLines[(size_t) send.delayLineIndex].process (sendView, 0, 2, numSamples);
        target->addFrom (first, 0, sendView, 0, 0, numSamples);
        target->addFrom (first + 1, 0, sendView, 1, 0, numSamples);
    }
}

void GraphRenderer::applyVolumeAndPan (const PlaybackGraph::Track& track, const BlockContext& block)
{
    const PlaybackGraph::Envelope* volumeLane = nullptr;
    const PlaybackGraph::Envelope* panLane = nullptr;

    for (const auto& lane : track.envelopes)
    {
        if (lane.kind == PlaybackGraph::Envelope::trackVolume)
            volumeLane = &lane;
        else if (lane.kind == PlaybackGraph::Envelope::trackPan)
            panLane = &lane;
    }

    const auto volume = track.state->volume.load();
    const auto pan = track.state->pan.load();
    const auto numSamples = block.numSamples;

    if (volumeLane == nullptr && panLane == nullptr)
    {
        float left, right;
        balanceGains (volume, pan, left, right);
        trackView.applyGain (0, 0, numSamples, left);
        trackView.applyGain (1, 0, numSamples, right);
        return;
    }

    if (trackView.hasBeenCleared())
        return;

    const auto gainsAt = [&] (double time, float& left, float& right)
    {
        balanceGains (volumeLane != nullptr ? volumeLane->valueAt (time) : volume,
                      panLane != nullptr ? panLane->valueAt (time) : pan, left, right);
    };

    float startLeft, startRight;
    gainsAt (block.automationTime, startLeft, startRight);

    for (int start = 0; start < numSamples; start += rampChunk)
    {
        const auto end = std::min (numSamples, start + rampChunk);
        float endLeft, endRight;
        gainsAt (block.automationTime + end / block.sampleRate, endLeft, endRight);

        trackView.applyGainRamp (0, start, end - start, startLeft, endLeft);
        trackView.applyGainRamp (1, start, end - start, startRight, endRight);

        startLeft = endLeft;
        startRight = endRight;
    }
}

void GraphRenderer::collectMidi (const BlockContext& block, int index, juce::int64 trackPosition,
                                 const IoContext& io, bool playing, bool positionJumped)
{
    midiBuffer.clear();

    auto& graph = *block.graph;
    const auto& track = graph.tracks[(size_t) index];

    if (! track.usesMidi)
        return;

    const auto numSamples = block.numSamples;
    const auto sampleRate = block.sampleRate;

    if (positionJumped)
        for (int channel = 1; channel <= 16; ++channel)
            addMidi (midiBuffer, juce::MidiMessage::allNotesOff (channel), 0);
    else if (releaseAllPending || ! pendingReleases.empty())
        addPendingReleases (track);

    if (playing)
    {
        const auto blockStart = (double) trackPosition / sampleRate;
        const auto blockEnd = (double) (trackPosition + numSamples) / sampleRate;

        // Membership is decided on times so that an event falls in exactly one
        // of two adjacent blocks; the sample is then only placed inside it.
        const auto sampleAt = [&] (double time)
        {
            return juce::jlimit (0, numSamples - 1, (int) (time * sampleRate - (double) trackPosition));
        };

        const auto& events = track.ccEvents;
        const auto byTime = [] (const PlaybackGraph::CcEvent& e, double t) { return e.time < t; };
        const auto firstInBlock = std::lower_bound (events.begin(), events.end(), blockStart, byTime);

        if (positionJumped)
        {
            // Controller chase: the last value of every controller before the
            // block, so the instrument is in the state it would have had.
            int last[controllerSlots];
            std::fill (std::begin (last), std::end (last), -1);

            for (auto it = firstInBlock; it != events.begin();)
            {
                --it;
                auto& slot = last[controllerSlot (it->controller)];

                if (slot < 0)
                    slot = (int) (it - events.begin());
            }

            for (int slot = 0; slot < controllerSlots; ++slot)
            {
                if (last[slot] >= 0)
                {
                    addMidi (midiBuffer, controllerMessage (events[(size_t) last[slot]]), 0);
                }
                else if (isResetAfterJump (slot))
                {
                    const auto later = std::find_if (firstInBlock, events.end(), [slot] (const auto& e)
                                                     { return controllerSlot (e.controller) == slot; });

                    if (later != events.end())
                        addMidi (midiBuffer, controllerMessage (slot, 0, later->channel), 0);
                }
            }
        }

        for (auto it = firstReaching (track.notes, track.longestNote, blockStart); it != track.notes.end(); ++it)
        {
            const auto& note = *it;

            if (note.start >= blockEnd)
                break;

            // A note with no length would get its note-off before its note-on
            // and hang; one shorter than a sample gets both on one sample, the
            // note-on first for the same reason.
            if (note.end <= note.start)
                continue;

            const auto channel = midiChannel (note.channel);
            const auto pitch = juce::jlimit (0, 127, note.pitch);

            if (note.start >= blockStart)
                addMidi (midiBuffer,
                         juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) juce::jlimit (1, 127, note.velocity)),
                         sampleAt (note.start));

            if (note.end >= blockStart && note.end < blockEnd)
                addMidi (midiBuffer, juce::MidiMessage::noteOff (channel, pitch, (juce::uint8) 0), sampleAt (note.end));
        }

        for (auto it = firstInBlock; it != events.end() && it->time < blockEnd; ++it)
            addMidi (midiBuffer, controllerMessage (*it), sampleAt (it->time));
    }

    if (track.monitorMidiInput)
    {
        const juce::MidiBuffer* source = nullptr;

        if (track.midiInDeviceIndex == -1)
            source = io.midiIn;
        else if (track.midiInDeviceIndex >= 0 && track.midiInDeviceIndex < io.numDeviceMidiIn
                 && io.deviceMidiIn != nullptr)
            source = io.deviceMidiIn + track.midiInDeviceIndex;

        if (source != nullptr)
        {
            for (const auto metadata : *source)
            {
                if (track.midiInChannel > 0 && isChannelMessage (metadata.data, metadata.numBytes)
                    && (metadata.data[0] & 0x0f) + 1 != track.midiInChannel)
                    continue;

                addMidi (midiBuffer, metadata.data, metadata.numBytes,
                         juce::jlimit (0, numSamples - 1, metadata.samplePosition));
            }
        }
    }

    copyToMidiOutput (graph, index);
}

void GraphRenderer::copyToMidiOutput (PlaybackGraph& graph, int index)
{
    const auto& track = graph.tracks[(size_t) index];

    if (track.midiOutput == nullptr || index >= (int) graph.midiOutBuffers.size())
        return;

    auto& out = graph.midiOutBuffers[(size_t) index];
    out.clear();

    // The device gets the track's own MIDI, taken before the chain.
    for (const auto metadata : midiBuffer)
    {
        if (track.midiOutChannel > 0 && isChannelMessage (metadata.data, metadata.numBytes))
        {
            juce::uint8 bytes[3];
            std::copy (metadata.data, metadata.data + metadata.numBytes, bytes);
            bytes[0] = (juce::uint8) ((bytes[0] & 0xf0) | (midiChannel (track.midiOutChannel) - 1));
            addMidi (out, bytes, metadata.numBytes, metadata.samplePosition);
        }
        else
        {
            addMidi (out, metadata.data, metadata.numBytes, metadata.samplePosition);
        }
    }
}

void GraphRenderer::releaseSkippedTrack (const BlockContext& block, int index)
{
    auto& graph = *block.graph;
    const auto& track = graph.tracks[(size_t) index];
    const auto channels = midiChannelsOf (track);

    if (channels == 0)
        return;

    midiBuffer.clear();

    for (int channel = 1; channel <= 16; ++channel)
        if ((channels & (1u << (channel - 1))) != 0)
            addMidi (midiBuffer, juce::MidiMessage::allNotesOff (channel), 0);

    if (track.midiOutput != nullptr && index < (int) graph.midiOutBuffers.size() && track.midiOutChannel > 0)
    {
        // Every channel lands on the forced one: one message says it all.
        auto& out = graph.midiOutBuffers[(size_t) index];
        out.clear();
        addMidi (out, juce::MidiMessage::allNotesOff (midiChannel (track.midiOutChannel)), 0);
    }
    else
    {
        copyToMidiOutput (graph, index);
    }

    // The chain hears the release on silence; its audio goes nowhere, as the
    // track is skipped.
    if (! track.fx.empty())
    {
        trackView.clear();

        for (auto& fx : track.fx)
            if (fx != nullptr)
                fx->process (trackView, block.numSamples, pluginBuffer, midiBuffer);
    }
}

void PlaybackGraph::Clip::render (double sampleRate, juce::int64 trackPosition, GraphRenderer& renderer,
                                  int numSamples) const
{
    if (source == nullptr || length <= 0.0)
        return;

    const auto* left = sourceLeft;
    const auto* right = sourceRight;
    auto sourceLength = sourceFrames;
    auto rate = sourceRate;

    if (left == nullptr)
    {
        const auto& audio = source->audio;

        if (audio.getNumSamples() <= 0 || audio.getNumChannels() <= 0)
            return;

        left = audio.getReadPointer (0);
        right = audio.getReadPointer (audio.getNumChannels() > 1 ? 1 : 0);
        sourceLength = audio.getNumSamples();
        rate = source->sampleRate;
    }

    if (sourceLength <= 0)
        return;

    juce::int64 clipStart, clipEnd;
    clipBounds (*this, sampleRate, clipStart, clipEnd);
    const auto from = std::max (trackPosition, clipStart);
    const auto to = std::min (clipEnd, trackPosition + numSamples);

    if (from >= to)
        return;

    const auto step = rate / sampleRate * playbackRate;
    const auto origin = offset * rate;
    const auto fadeInSamples = sampleRate * fadeIn;
    const auto fadeOutSamples = sampleRate * fadeOut;
    const auto clipSamples = (double) (clipEnd - clipStart);

    auto& view = renderer.trackView;
    auto* outLeft = view.getWritePointer (0);
    auto* outRight = view.getWritePointer (1);

    const auto renderSample = [&] (juce::int64 n)
    {
        const auto k = (double) (n - clipStart);
        const auto position = k * step + origin;
        const auto idx = (juce::int64) position;

        if (idx < 0 || idx >= sourceLength)
            return;

        const auto next = std::min (idx + 1, sourceLength - 1);
        const auto frac = (float) (position - (double) idx);

        auto g = gain;

        if (fadeInSamples > 0.0 && k < fadeInSamples)
            g *= applyFadeShape ((float) (k / fadeInSamples), fadeInShape);

        if (fadeOutSamples > 0.0 && clipSamples - k < fadeOutSamples)
            g *= applyFadeShape ((float) ((clipSamples - k) / fadeOutSamples), fadeOutShape);

        const auto out = (int) (n - trackPosition);
        outLeft[out] += (left[idx] + (left[next] - left[idx]) * frac) * g;
        outRight[out] += (right[idx] + (right[next] - right[idx]) * frac) * g;
    };

    // A source read at its own rate from a whole sample needs no
    // interpolation; outside the fades it is a plain scaled add, the same
    // values the per-sample path gives. Which path a sample takes depends only
    // on its place in the clip, never on the block.
    auto plainBegin = to, plainEnd = to;

    if (step == 1.0 && origin == std::floor (origin))
    {
        const auto first = (juce::int64) origin;
        auto kBegin = fadeInSamples > 0.0 ? (juce::int64) std::ceil (fadeInSamples) : (juce::int64) 0;
        auto kEnd = fadeOutSamples > 0.0 ? (juce::int64) std::floor (clipSamples - fadeOutSamples) + 1
                                         : (juce::int64) clipSamples;
        kBegin = std::max (kBegin, -first);
        kEnd = std::min (kEnd, sourceLength - first);
        plainBegin = juce::jlimit (from, to, clipStart + kBegin);
        plainEnd = juce::jlimit (plainBegin, to, clipStart + kEnd);
    }

    // In the fades of such a source the gains of a run of samples are worked
    // out first and then applied with one multiply-add per channel: the same
    // values as sample by sample, at a cost close to that of the plain part,
    // so the blocks where many clips fade are not the slow ones.
    const auto renderFadeRun = [&] (juce::int64 begin, juce::int64 end)
    {
        const auto first = (juce::int64) origin;
        begin = std::max (begin, clipStart - first);
        end = std::min (end, clipStart - first + sourceLength);
        constexpr int chunk = 256;
        float gains[chunk];

        while (begin < end)
        {
            const auto count = (int) std::min<juce::int64> (chunk, end - begin);
            const auto k = (double) (begin - clipStart);
            std::fill (gains, gains + count, gain);

            if (fadeInSamples > 0.0)
                scaleByFade (gains, count, k, 1.0, fadeInSamples, fadeInShape);

            if (fadeOutSamples > 0.0)
                scaleByFade (gains, count, clipSamples - k, -1.0, fadeOutSamples, fadeOutShape);

            const auto out = (int) (begin - trackPosition);
            const auto idx = begin - clipStart + first;
            addScaledPair<true> (outLeft + out, outRight + out, left + idx, right + idx, gains, 0.0f, count);
            begin += count;
        }
    };

    const auto wholeSamples = step == 1.0 && origin == std::floor (origin);

    if (wholeSamples)
        renderFadeRun (from, plainBegin);
    else
        for (auto n = from; n < plainBegin; ++n)
            renderSample (n);

    if (plainEnd > plainBegin)
    {
        const auto out = (int) (plainBegin - trackPosition);
        const auto idx = plainBegin - clipStart + (juce::int64) origin;
        const auto count = (int) (plainEnd - plainBegin);
        addScaledPair<false> (outLeft + out, outRight + out, left + idx, right + idx, nullptr, gain, count);
    }

    if (wholeSamples)
        renderFadeRun (plainEnd, to);
    else
        for (auto n = plainEnd; n < to; ++n)
            renderSample (n);

    // Each block reads only a few cache lines of each of hundreds of sources,
    // too few for the processor to see a stream, so every track would wait
    // for memory at the start of its clip. Asking now for what the next block
    // of the same length reads lets those reads arrive while other tracks
    // render; it changes no sample.
    prefetchSamples (sampleRate, clipStart, clipEnd, trackPosition + numSamples, numSamples);
}

void PlaybackGraph::Clip::prefetch (double sampleRate, juce::int64 trackPosition, int numSamples) const noexcept
{
    if (sourceLeft == nullptr || sampleRate <= 0.0 || numSamples <= 0)
        return;

    juce::int64 clipStart, clipEnd;
    clipBounds (*this, sampleRate, clipStart, clipEnd);
    prefetchSamples (sampleRate, clipStart, clipEnd, trackPosition, numSamples);
}

void PlaybackGraph::Clip::prefetchSamples (double sampleRate, juce::int64 clipStart, juce::int64 clipEnd,
                                           juce::int64 trackPosition, int numSamples) const noexcept
{
    if (sourceLeft == nullptr || sampleRate <= 0.0 || numSamples <= 0)
        return;

    const auto from = std::max (trackPosition, clipStart);

    if (from >= std::min (clipEnd, trackPosition + numSamples))
        return;

    const auto step = sourceRate / sampleRate * playbackRate;
    const auto first = std::max<juce::int64> (0, (juce::int64) ((double) (from - clipStart) * step + offset * sourceRate));
    const auto last = std::min (sourceFrames,
                                first + (juce::int64) std::ceil ((double) (trackPosition + numSamples - from) * step) + 2);
    constexpr juce::int64 floatsPerLine = 64 / (juce::int64) sizeof (float);

    for (auto i = first; i < last; i += floatsPerLine)
    {
        __builtin_prefetch (sourceLeft + i);
        __builtin_prefetch (sourceRight + i);
    }

    if (last > first)
    {
        __builtin_prefetch (sourceLeft + last - 1);
        __builtin_prefetch (sourceRight + last - 1);
    }
}
