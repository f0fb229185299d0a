#include "engine/PlaybackGraph.h"

#include "engine/FxInstance.h"
#include "engine/GraphRenderer.h"
#include "engine/MediaSource.h"
#include "engine/TrackBufferPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The largest block the engine renders in one go; every work buffer is sized
// for it once per graph so that rendering never allocates.
constexpr int maxBlockSamples = 8192;
constexpr int trackBufferChannels = 4;  // 0/1 main input, 2/3 sidechain
// As large as the renderer's own MIDI buffer, which is copied into it.
constexpr int midiOutReserveBytes = GraphRenderer::trackMidiBytes;

// A chain delays its signal by the sum of what its processors report, bypassed
// ones included: a bypassed instance delays by its latency to keep the timing.
int chainLatency (const std::vector<std::shared_ptr<FxInstance>>& chain)
{
    juce::int64 sum = 0;

    for (const auto& fx : chain)
        if (fx != nullptr)
            sum += fx->getCompensatedLatency();

    return (int) std::min<juce::int64> (sum, std::numeric_limits<int>::max() / 2);
}

// Only the length: the memory comes from the pool or from sizeDelayLines.
int addDelayLine (std::vector<PlaybackGraph::DelayLine>& lines, int length)
{
    auto& line = lines.emplace_back();
    line.length = std::max (0, length);
    return (int) lines.size() - 1;
}

void sizeDelayLines (std::vector<PlaybackGraph::DelayLine>& lines)
{
    for (auto& line : lines)
        line.reset (line.length, 2);
}

void planLatencies (PlaybackGraph& graph);
// The longest span among the items, or 0 (scan them all) when they are not
// in start order or a span is not a finite number.
template <typename Item, typename SpanOf>
double longestSpan (const std::vector<Item>& items, SpanOf spanOf)
{
    if (! std::is_sorted (items.begin(), items.end(), [] (const Item& a, const Item& b) { return a.start < b.start; }))
        return 0.0;

    double longest = 0.0;

    for (const auto& item : items)
    {
        const auto span = spanOf (item);

        if (! std::isfinite (span) || ! std::isfinite (item.start))
            return 0.0;

        longest = std::max (longest, span);
    }

    return longest;
}
} // namespace

void PlaybackGraph::allocateBuffers (TrackBufferPool* pool)
{
    const auto n = tracks.size();

    if (pool == nullptr)
    {
        trackBuffers.resize (n);

        for (auto& buffer : trackBuffers)
        {
            if (buffer.getNumChannels() != trackBufferChannels || buffer.getNumSamples() != maxBlockSamples)
                buffer.setSize (trackBufferChannels, maxBlockSamples);

            buffer.clear();
        }
    }

    for (auto& track : tracks)
    {
        // A note with no length plays nothing, so it never needs reaching.
        track.longestNote = longestSpan (track.notes, [] (const Note& note)
                                         { return note.end > note.start ? note.end - note.start : 0.0; });
        track.longestClip = longestSpan (track.clips, [] (const Clip& clip) { return clip.length; });

        for (auto& clip : track.clips)
        {
            const auto* audio = clip.source != nullptr ? &clip.source->audio : nullptr;
            const auto usable = audio != nullptr && audio->getNumChannels() > 0 && audio->getNumSamples() > 0;
            clip.sourceLeft = usable ? audio->getReadPointer (0) : nullptr;
            clip.sourceRight = usable ? audio->getReadPointer (audio->getNumChannels() > 1 ? 1 : 0) : nullptr;
            clip.sourceFrames = usable ? audio->getNumSamples() : 0;
            clip.sourceRate = usable ? clip.source->sampleRate : 0.0;
        }
    }

    midiOutBuffers.resize (n);

    for (size_t i = 0; i < n; ++i)
        if (tracks[i].midiOutDevice.isNotEmpty())
            midiOutBuffers[i].ensureSize (midiOutReserveBytes);

    planLatencies (*this);

    if (pool != nullptr)
        pool->attach (*this, trackBufferChannels, maxBlockSamples);
    else
        sizeDelayLines (delayLines);

    trackBufferSilence.assign (n, pool != nullptr ? 0 : maxBlockSamples);
}

void PlaybackGraph::computeLatencies()
{
    planLatencies (*this);
    sizeDelayLines (delayLines);
}

namespace
{
void planLatencies (PlaybackGraph& graph)
{
    auto& tracks = graph.tracks;
    auto& delayLines = graph.delayLines;
    const auto& masterFx = graph.masterFx;
    const auto n = (int) tracks.size();
    std::vector<int> out ((size_t) n, 0);
    int latestAtMaster = 0;

    for (auto& track : tracks)
        track.inputLatency = 0;

    // Graph order puts every track after all that feed it, so a track's
    // incoming latency is final by the time its turn comes.
    for (int i = 0; i < n; ++i)
    {
        auto& track = tracks[(size_t) i];
        track.fxLatency = chainLatency (track.fx);
        out[(size_t) i] = track.inputLatency + track.fxLatency;

        for (const auto& send : track.sends)
            if (send.targetIndex > i && send.targetIndex < n)
            {
                auto& target = tracks[(size_t) send.targetIndex];
                target.inputLatency = std::max (target.inputLatency, out[(size_t) i]);
            }

        if (track.parentIndex > i && track.parentIndex < n)
        {
            auto& parent = tracks[(size_t) track.parentIndex];
            parent.inputLatency = std::max (parent.inputLatency, out[(size_t) i]);
        }
        else if (track.parentIndex < 0 && track.masterSend)
        {
            latestAtMaster = std::max (latestAtMaster, out[(size_t) i]);
        }
    }

    delayLines.clear();

    for (int i = 0; i < n; ++i)
    {
        auto& track = tracks[(size_t) i];
        const auto output = out[(size_t) i];

        for (auto& send : track.sends)
        {
            send.delayLineIndex = -1;

            if (send.targetIndex > i && send.targetIndex < n)
            {
                const auto d = tracks[(size_t) send.targetIndex].inputLatency - output;

                if (d > 0)
                    send.delayLineIndex = addDelayLine (delayLines, d);
            }
        }

        track.outputDelayLine = -1;
        int d = 0;

        if (track.parentIndex > i)
        {
            if (track.parentIndex < n)
                d = tracks[(size_t) track.parentIndex].inputLatency - output;
        }
        else if (track.parentIndex < 0 && track.masterSend)
        {
            d = latestAtMaster - output;
        }

        if (d >= 1)
            track.outputDelayLine = addDelayLine (delayLines, d);
    }

    graph.totalLatency = latestAtMaster + chainLatency (masterFx);
}
} // namespace
