/*
 * Renders small playback graphs, mostly built by hand, and compares the master, track buffers,
 * meters and MIDI with values worked out from the inputs. A typical test adds tracks, fills in
 * clips, effects, sends or lanes, calls allocateBuffers once the structure stands, and then
 * renders through a RenderRig, in one block or as a span cut into blocks. Mute, solo, volume and
 * similar switches live in shared state objects and are changed between renders without
 * rebuilding. Several tests compare two renders sample by sample, so results may not depend on
 * block size or on shortcuts. The last one counts heap allocations.
 */
#include "AllocationCounter.h"
#include "MallocCounter.h"
#include "TestGraphs.h"
#include "TestSupport.h"
#include "model/GraphTestSupport.h"

#include <cmath>
#include <cstring>

using namespace rendertest;

namespace
{
constexpr double rate = 48000.0;

// The renderer only asks whether a track has a MIDI output; sending is the
// engine's. A stand-in address that is never dereferenced marks one.
juce::MidiOutput* stubMidiOutput()
{
    // Static, so the address stays valid after the call and is the same for each track that uses
    // it.
    alignas (std::max_align_t) static char storage[64];
    return reinterpret_cast<juce::MidiOutput*> (storage);
}

using Events = std::vector<std::tuple<juce::int64, int, int, int>>; // position, status, data1, data2

// Turns what a probe effect received into comparable tuples. With notesOnly set, controllers and
// the messages sent at a jump are left out, so a test can list notes alone.
Events eventsOf (const RenderProbe& probe, bool notesOnly = false)
{
    Events result;

    for (const auto& e : probe.events)
    {
        // Drops the channel in the low four bits, so notes on any channel pass the filter.
        const auto type = e.bytes[0] & 0xf0;

        // Messages of two bytes, such as channel pressure, get -1 for the missing byte, which no
        // real data byte can equal.
        if (! notesOnly || type == 0x80 || type == 0x90)
            result.emplace_back (e.position, e.bytes[0], e.size > 1 ? e.bytes[1] : -1, e.size > 2 ? e.bytes[2] : -1);
    }

    return result;
}

// Gives the same tuples for a MIDI buffer, so one expected list can be held against both the
// effect chain and the MIDI output.
Events eventsOf (const juce::MidiBuffer& buffer)
{
    Events result;

    for (const auto m : buffer)
        result.emplace_back (m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : -1, m.numBytes > 2 ? m.data[2] : -1);

    return result;
}

// Many results are legitimately just marked clear, so a read through this helper gives 0 for them
// without looking at the samples.
float sampleOf (const juce::AudioBuffer<float>& buffer, int channel, int index)
{
    return buffer.hasBeenCleared() ? 0.0f : buffer.getSample (channel, index);
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    return buffer.hasBeenCleared() || buffer.getMagnitude (channel, 0, numSamples) == 0.0f;
}

// Two channels of noise within +-0.5.
void fillWithNoise (std::vector<float>& left, std::vector<float>& right, int seed)
{
    // A fixed seed gives the same noise on each run, so a failing sample number can be reproduced.
    juce::Random random (seed);

    for (size_t i = 0; i < left.size(); ++i)
    {
        // nextFloat lies in 0 up to but not including 1, which puts the samples between -0.5 and
        // 0.5.
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Solo and mute

TEST (GraphRenderer, SoloAndMuteDecideWhichTracksAreHeard)
{
    // 0 A and 1 B in folder 2 F; 3 C to the master and, through a send, to 4 Bus.
    enum { A, B, F, C, Bus };

    struct Row
    {
        const char* name;
        std::vector<int> soloed, muted;
        // One entry per track, in track order. Empty means no mask, and a mask whose length
        // differs from the number of tracks is ignored.
        std::vector<char> mask;
        float master;           // left level at the master
        const char* rendered;   // leaves whose meters move
    };

    // With nothing soloed, A and B give 0.1 + 0.2 through the folder, and C gives 0.4 directly and
    // 0.4 again through Bus, together 1.1. Muting the folder leaves C's 0.8 while the meters of A
    // and B still move. A mask naming only C also gives 0.8, so Bus passes its source on without
    // being listed.
    const Row rows[] = {
        { "nothing soloed", {}, {}, {}, 1.1f, "ABC" },
        { "a child keeps its folder", { A }, {}, {}, 0.1f, "A" },
        { "a folder plays its subtree", { F }, {}, {}, 0.3f, "AB" },
        { "a source keeps its send target", { C }, {}, {}, 0.8f, "C" },
        { "a muted child", {}, { A }, {}, 1.0f, "BC" },
        { "a muted folder passes nothing", {}, { F }, {}, 0.8f, "ABC" },
        { "muted beats soloed", { A }, { A }, {}, 0.0f, "" },
        { "a mask without flags", {}, {}, { 0, 0, 0, 0, 0 }, 0.0f, "" },
        { "a mask replaces live solo", { A }, {}, { 0, 0, 0, 1, 0 }, 0.8f, "C" },
        { "a mask of the wrong size is ignored", { A }, {}, { 0, 0, 0, 1 }, 0.1f, "A" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        PlaybackGraph graph;
        addTracks (graph, 5);
        // The folder's routing is written from both ends: the children name their parent and
        // ancestors, and further down the folder and the bus name what feeds them.
        graph.tracks[A].parentIndex = F;
        graph.tracks[B].parentIndex = F;
        graph.tracks[A].ancestors = { F };
        graph.tracks[B].ancestors = { F };
        graph.tracks[F].feeders = { A, B };
        graph.tracks[Bus].feeders = { C };
        addSend (graph, C, Bus);

        // Indexed by track, so the 0.0 only holds the folder's place. Bus has no entry and must
        // stay out of the loop below.
        const float levels[] = { 0.1f, 0.2f, 0.0f, 0.4f };

        for (int t : { A, B, C })
            graph.tracks[(size_t) t].clips.push_back (makeClip (constantSource (levels[t], levels[t], 1000), 0.0, 1.0));

        for (int t : row.soloed)
            graph.tracks[(size_t) t].state->solo = true;

        for (int t : row.muted)
            graph.tracks[(size_t) t].state->mute = true;

        graph.soloMask = row.mask;
        graph.allocateBuffers();

        RenderRig rig;
        rig.render (graph, 0, 256);

        // The tolerance allows for rounding when several levels such as 0.1 and 0.4 are summed.
        EXPECT_NEAR (sampleOf (rig.master, 0, 100), row.master, 1.0e-6f);

        juce::String rendered;

        for (int t : { A, B, C })
            if (graph.tracks[(size_t) t].state->peakLeft.load() > 0.0f)
                rendered << juce::String::charToString ((juce::juce_wchar) ('A' + (t == C ? 2 : t)));

        EXPECT_EQ (rendered, juce::String (row.rendered));
    }
}

TEST (GraphRenderer, MutedTrackReachesNothingAndItsMetersFall)
{
    PlaybackGraph graph;
    addTracks (graph, 2);
    auto& track = graph.tracks[0];
    track.clips.push_back (makeClip (constantSource (0.5f, 0.5f, 48000), 0.0, 1.0));
    track.hwOut = 0;
    // One send before the fader and one after it into the sidechain channels, so mute has to stop
    // both kinds as well as the master and the hardware pair.
    addSend (graph, 0, 1, true);
    addSend (graph, 0, 1, false, true);
    graph.allocateBuffers();

    track.state->mute = true;
    // Raised by hand, so there is something for the meters to fall from.
    track.state->peakLeft = 1.0f;
    track.state->peakRight = 0.5f;

    RenderRig rig;
    juce::AudioBuffer<float> hardware (2, 8192);
    hardware.clear();
    rig.io.hardwareOut = &hardware;

    // A tenth of a second falls by 0.1 to the power 0.1.
    rig.render (graph, 0, 4800);

    // 4800 samples at 48000 Hz are 0.1 s, and 0.1 to the power 0.1 is about 0.794. The left meter
    // therefore falls from 1 to 0.794 and the right from 0.5 to 0.397: each keeps its own level
    // and neither drops straight to zero.
    EXPECT_NEAR (track.state->peakLeft.load(), std::pow (0.1f, 0.1f), 1.0e-5f);
    EXPECT_NEAR (track.state->peakRight.load(), 0.5f * std::pow (0.1f, 0.1f), 1.0e-5f);
    EXPECT_TRUE (isSilent (rig.master, 0, 4800));
    EXPECT_TRUE (isSilent (hardware, 0, 4800));
    // Still marked clear, so neither send wrote even zeros into the target.
    EXPECT_TRUE (graph.trackBuffers[1].hasBeenCleared());
}

// ---------------------------------------------------------------------------
// Sends

TEST (GraphRenderer, SendsTakeTheSignalBeforeOrAfterTheFader)
{
    // The order matters: a send can only go to a track that comes later, and Early stands before
    // Source to provide a backward one.
    enum { Early, Source, PreBus, PostBus, SideTarget };

    PlaybackGraph graph;
    addTracks (graph, 5);
    auto chain = makeProbeFx();
    chain.probe->gain->setValueNotifyingHost (0.5f);

    {
        auto& source = graph.tracks[Source];
        source.clips.push_back (makeClip (constantSource (0.5f, 0.25f, 1000), 0.0, 1.0));
        source.fx.push_back (chain.fx);
        source.state->volume = 0.5f;
    }

    // With the direct routes to the master off, the last check can demand complete silence there.
    for (auto& track : graph.tracks)
        track.masterSend = false;

    addSend (graph, Source, Early);                        // backwards: ignored
    addSend (graph, Source, PreBus, true);
    addSend (graph, Source, PreBus).state->mute = true;    // would double the pre send
    auto& post = addSend (graph, Source, PostBus);
    post.state->volume = 0.5f;
    post.state->pan = 1.0f;
    addSend (graph, Source, SideTarget, true, true);
    graph.allocateBuffers();

    RenderRig rig;
    rig.render (graph, 0, 256);

    const auto& buffers = graph.trackBuffers;

    // After the chain (gain 0.5), before the track's volume.
    EXPECT_FLOAT_EQ (sampleOf (buffers[PreBus], 0, 10), 0.25f);
    // The source's right side is 0.25, halved by the chain. The muted second send to the same bus
    // must add nothing, or this would not be 0.125.
    EXPECT_FLOAT_EQ (sampleOf (buffers[PreBus], 1, 10), 0.125f);

    // After the volume (0.5), then the send's own balance: pan right.
    EXPECT_FLOAT_EQ (sampleOf (buffers[PostBus], 0, 10), 0.0f);
    // 0.25 on the right, halved by the chain and again by the track volume, is 0.0625; the send's
    // own 0.5 makes it 0.03125. Full right pan leaves that side whole and takes the left to 0.
    EXPECT_FLOAT_EQ (sampleOf (buffers[PostBus], 1, 10), 0.0625f * 0.5f);

    // A sidechain send fills the target's channels 2/3 only.
    EXPECT_TRUE (isSilent (buffers[SideTarget], 0, 256));
    EXPECT_TRUE (isSilent (buffers[SideTarget], 1, 256));
    // This send is taken before the fader, so it carries the same 0.25 and 0.125 as the first bus,
    // two channels higher.
    EXPECT_FLOAT_EQ (sampleOf (buffers[SideTarget], 2, 10), 0.25f);
    EXPECT_FLOAT_EQ (sampleOf (buffers[SideTarget], 3, 10), 0.125f);

    EXPECT_TRUE (buffers[Early].hasBeenCleared());
    EXPECT_TRUE (isSilent (rig.master, 0, 256)) << "nothing is routed to the master";
}

TEST (GraphRenderer, SendLevelLaneAndDelayLine)
{
    PlaybackGraph graph;
    addTracks (graph, 2);
    std::vector<float> impulse (100, 0.0f);
    impulse[5] = 1.0f;
    graph.tracks[0].clips.push_back (makeClip (makeSource (impulse, impulse), 0.0, 100.0 / rate));
    graph.tracks[0].masterSend = false;
    // The live level, the first lane and the second lane carry 0.1, 0.3 and 0.5, so the level
    // heard tells which of them was used.
    addSend (graph, 0, 1).state->volume = 0.1f;

    // The last lane aimed at the send wins over the live level.
    auto lane = makeLane (PlaybackGraph::Envelope::sendVolume, { 0.0 }, { 0.3f });
    lane.sendIndex = 0;
    graph.tracks[0].envelopes.push_back (lane);
    // Changes the local lane only; the one already pushed keeps its 0.3.
    lane.values = { 0.5f };
    graph.tracks[0].envelopes.push_back (lane);

    graph.allocateBuffers();
    // No effect here has latency, so the line is put in by hand once the buffers exist. The
    // impulse at 5, held for 10 samples, must come out at 15.
    graph.delayLines.emplace_back().reset (10);
    graph.tracks[0].sends[0].delayLineIndex = 0;

    RenderRig rig;
    rig.render (graph, 0, 64);

    EXPECT_FLOAT_EQ (sampleOf (graph.trackBuffers[1], 0, 15), 0.5f);
    EXPECT_FLOAT_EQ (sampleOf (graph.trackBuffers[1], 1, 15), 0.5f);
    // Nothing at the original position, so the send is delayed and not merely doubled.
    EXPECT_FLOAT_EQ (sampleOf (graph.trackBuffers[1], 0, 5), 0.0f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 15), 0.5f) << "the bus passes it on to the master";
}

// ---------------------------------------------------------------------------
// Clips (rendered at 1000 Hz so that seconds map to round sample counts)

TEST (GraphRenderer, ClipFadesAtTheirFirstMiddleAndLastSamples)
{
    struct Row
    {
        int shape;
        // The fade-out column is for clip sample 999, one sample before the end.
        float atStart, atMiddle, atLast; // fade-in at k = 0 and 50, fade-out at the clip's last sample
    };

    // Both fades last 100 samples, so the middle is a position of 0.5 and the last sample, with 1
    // of 100 remaining, a position of 0.01. The curves then give, in order, t, 1 - (1 - t)
    // squared, t squared, half a cosine swing, and a quarter sine; for t = 0.5 the second is 1 -
    // 0.25 = 0.75.
    const Row rows[] = {
        { 0, 0.0f, 0.5f, 0.01f },
        { 1, 0.0f, 0.75f, 1.0f - 0.99f * 0.99f },
        { 2, 0.0f, 0.25f, 0.0001f },
        { 3, 0.0f, 0.5f, 0.5f - 0.5f * std::cos (0.01f * juce::MathConstants<float>::pi) },
        { 4, 0.0f, std::sqrt (0.5f), std::sin (0.005f * juce::MathConstants<float>::pi) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shape);

        PlaybackGraph graph;
        addTracks (graph, 1);
        // The source is twice as long as the clip, so the silence from sample 1000 on can only
        // come from the clip's own end.
        auto clip = makeClip (constantSource (1.0f, 1.0f, 2000, 1000.0), 0.0, 1.0);
        clip.fadeIn = 0.1;
        clip.fadeOut = 0.1;
        clip.fadeInShape = static_cast<FadeShape> (row.shape);
        clip.fadeOutShape = static_cast<FadeShape> (row.shape);
        graph.tracks[0].clips.push_back (clip);
        graph.allocateBuffers();

        RenderRig rig (1000.0);
        const auto blocks = rig.renderSpan (graph, 0, 1100, 64);
        const auto whole = rig.renderSpan (graph, 0, 1100, 1100);

        EXPECT_NEAR (blocks.getSample (0, 0), row.atStart, 1.0e-6f);
        EXPECT_NEAR (blocks.getSample (0, 50), row.atMiddle, 1.0e-6f);
        EXPECT_NEAR (blocks.getSample (0, 500), 1.0f, 1.0e-6f);
        // Sample 950 has 50 of the fade-out's 100 samples left, so it mirrors the middle of the
        // fade-in.
        EXPECT_NEAR (blocks.getSample (0, 950), row.atMiddle, 1.0e-6f);
        EXPECT_NEAR (blocks.getSample (1, 999), row.atLast, 1.0e-6f);
        EXPECT_GT (blocks.getSample (1, 999), 0.0f) << "a fade-out never reaches 0 inside the clip";
        EXPECT_EQ (blocks.getSample (0, 1000), 0.0f);

        // Compared exactly: the fade gain has to come from the position in the clip, because a
        // value carried along from sample to sample would drift with the block size.
        for (int i = 0; i < 1100; ++i)
            ASSERT_EQ (blocks.getSample (0, i), whole.getSample (0, i)) << "sample " << i;
    }
}

// Fades over real audio read from an offset, the fade-out running past the
// end of the source: every sample is the source sample times the gain and
// both fade curves, whatever the block size.
TEST (GraphRenderer, FadesOverAnOffsetSourceMatchTheirFormulaSampleForSample)
{
    std::vector<float> left (400), right (400);
    // Left and right differ, so swapped sides or a shared read position would show.
    fillWithNoise (left, right, 11);

    PlaybackGraph graph;
    addTracks (graph, 1);
    auto clip = makeClip (makeSource (left, right, 1000.0), 0.2, 0.5); // samples 200..699 of the timeline
    clip.offset = 0.05;
    clip.gain = 0.8f;
    clip.fadeIn = 0.12;
    clip.fadeOut = 0.3;  // overlaps the fade-in and outlasts the source (it ends at clip sample 350)
    clip.fadeInShape = FadeShape::sCurve;
    clip.fadeOutShape = FadeShape::equalPower;
    graph.tracks[0].clips.push_back (clip);
    graph.allocateBuffers();

    // 7 is no multiple of four and puts block edges all over the fades, while 1000 renders the
    // whole span at once.
    for (const int block : { 7, 64, 1000 })
    {
        SCOPED_TRACE ("block " + std::to_string (block));
        RenderRig rig (1000.0);
        const auto out = rig.renderSpan (graph, 0, 1000, block);

        for (int n = 0; n < 1000; ++n)
        {
            // k counts from the clip's start at 0.2 s, and the offset of 0.05 s puts the source 50
            // samples ahead of it.
            const auto k = n - 200;
            const auto source = k + 50;
            float expectedLeft = 0.0f, expectedRight = 0.0f;

            // Outside the clip, or from source sample 400 on, silence is expected. The source
            // gives out at k = 350, well before the clip does.
            if (k >= 0 && k < 500 && source < 400)
            {
                auto g = clip.gain;

                // The position is divided as a double and only then narrowed to float. The
                // comparison below is exact, so changing where the rounding happens could fail it.
                if ((double) k < 120.0)
                    g *= applyFadeShape ((float) ((double) k / 120.0), FadeShape::sCurve);

                if (500.0 - k < 300.0)
                    g *= applyFadeShape ((float) ((500.0 - k) / 300.0), FadeShape::equalPower);

                expectedLeft = left[(size_t) source] * g;
                expectedRight = right[(size_t) source] * g;
            }

            ASSERT_EQ (out.getSample (0, n), expectedLeft) << "sample " << n;
            ASSERT_EQ (out.getSample (1, n), expectedRight) << "sample " << n;
        }
    }
}

// Every pair of curves, with fades whose lengths fall between samples and
// overlap, over a clip read from whole source samples: each sample is the
// source sample times the gain and both curves, the fade-in's factor applied
// before the fade-out's, in blocks of any length.
TEST (GraphRenderer, EveryPairOfFadeCurvesMatchesItsFormulaSampleForSample)
{
    // 600 samples cover the 500 of the clip plus its offset of 20, so the source does not run out
    // here.
    std::vector<float> left (600), right (600);
    fillWithNoise (left, right, 5);

    struct Row
    {
        double fadeIn, fadeOut;  // seconds at 1000 Hz
    };

    // Apart, overlapping, and each longer than the clip.
    const Row rows[] = { { 0.0375, 0.1004 }, { 0.3101, 0.2999 }, { 0.75, 0.0 }, { 0.0, 0.6 } };
    const auto source = makeSource (left, right, 1000.0);

    // Four fade lengths, 25 pairs of curves and three block sizes make 300 renders; the trace
    // names the fades and curves, and the assertions name the block and sample.
    for (const auto& row : rows)
        for (int in = 0; in <= 4; ++in)
            for (int out = 0; out <= 4; ++out)
            {
                SCOPED_TRACE ("fades " + std::to_string (row.fadeIn) + "/" + std::to_string (row.fadeOut)
                              + ", curves " + std::to_string (in) + "/" + std::to_string (out));
                PlaybackGraph graph;
                addTracks (graph, 1);
                auto clip = makeClip (source, 0.1, 0.5); // samples 100..599 of the timeline
                // 20 samples at 1000 Hz, a whole number, so samples are read directly and no
                // interpolation blurs the exact comparison.
                clip.offset = 0.02;
                clip.gain = 0.7f;
                clip.fadeIn = row.fadeIn;
                clip.fadeOut = row.fadeOut;
                clip.fadeInShape = static_cast<FadeShape> (in);
                clip.fadeOutShape = static_cast<FadeShape> (out);
                graph.tracks[0].clips.push_back (clip);
                graph.allocateBuffers();

                for (const int block : { 5, 64, 700 })
                {
                    RenderRig rig (1000.0);
                    const auto rendered = rig.renderSpan (graph, 0, 700, block);

                    for (int n = 0; n < 700; ++n)
                    {
                        const auto k = n - 100;
                        float expectedLeft = 0.0f, expectedRight = 0.0f;

                        if (k >= 0 && k < 500)
                        {
                            // Kept as doubles and unrounded: 0.0375 s is 37.5 samples, so the
                            // fade-in still acts on k = 37 with 37 / 37.5 and no longer on k = 38.
                            const auto fadeIn = 1000.0 * row.fadeIn, fadeOut = 1000.0 * row.fadeOut;
                            auto g = clip.gain;

                            // A fade longer than the clip is not shortened: at 750 samples, the
                            // last clip sample, k = 499, only reaches the position 499 / 750,
                            // about 0.665.
                            if (fadeIn > 0.0 && (double) k < fadeIn)
                                g *= applyFadeShape ((float) ((double) k / fadeIn), clip.fadeInShape);

                            // Applied after the fade-in. Floating-point products depend on their
                            // order, so swapping the two could change the last bit and break the
                            // exact match.
                            if (fadeOut > 0.0 && 500.0 - k < fadeOut)
                                g *= applyFadeShape ((float) ((500.0 - k) / fadeOut), clip.fadeOutShape);

                            expectedLeft = left[(size_t) (k + 20)] * g;
                            expectedRight = right[(size_t) (k + 20)] * g;
                        }

                        ASSERT_EQ (rendered.getSample (0, n), expectedLeft) << "block " << block << ", sample " << n;
                        ASSERT_EQ (rendered.getSample (1, n), expectedRight) << "block " << block << ", sample " << n;
                    }
                }
            }
}

// The meters hold the largest magnitude of the block on either side,
// wherever it lies in the block and whichever its sign.
TEST (GraphRenderer, TrackMetersHoldTheLargestMagnitudeOfTheBlock)
{
    struct Row
    {
        int block;      // samples rendered
        int at;         // where the loudest sample lies
        float loudest;  // its value; every other sample is +-0.1
    };

    // The peak lies on the first and last samples and in blocks of 67, 3 and 1. A scan that works
    // in groups of four must not forget the leftovers: 67 leaves three, and the peak is the very
    // last of them.
    const Row rows[] = { { 64, 0, -0.9f }, { 64, 63, 0.8f }, { 67, 66, -0.7f }, { 3, 1, 0.6f }, { 1, 0, -0.5f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("block " + std::to_string (row.block) + ", at " + std::to_string (row.at));
        std::vector<float> left (100), right (100);

        // The floor alternates in sign, so a scan that looks only at the highest or only at the
        // lowest value is not enough.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (i % 2 == 0) ? 0.1f : -0.1f;

        left[(size_t) row.at] = row.loudest;
        // Half as loud and of opposite sign, so the two meters hold different values; for -0.9 on
        // the left the right gets 0.45.
        right[(size_t) row.at] = -0.5f * row.loudest;

        PlaybackGraph graph;
        addTracks (graph, 1);
        graph.tracks[0].clips.push_back (makeClip (makeSource (left, right, 48000.0), 0.0, 100 / 48000.0));
        graph.allocateBuffers();

        RenderRig rig;
        rig.render (graph, 0, row.block);

        // Exact equality holds because the track is at unity gain and centred pan, so no factor
        // rounds the sample.
        EXPECT_EQ (graph.tracks[0].state->peakLeft.load(), std::abs (row.loudest));
        EXPECT_EQ (graph.tracks[0].state->peakRight.load(), std::max (0.1f, std::abs (0.5f * row.loudest)));
    }
}

// A clip's first and last samples are the nearest to its start and end,
// halves rounding up, and a start just short of a half rounding down; at
// 1024 Hz these times are exact in binary.
TEST (GraphRenderer, ClipStartsAndEndsOnTheNearestSample)
{
    struct Row
    {
        double start, end;      // in samples
        // afterLast is exclusive: a row with 3 and 11 sounds on samples 3 to 10.
        int first, afterLast;   // the samples the clip sounds on
    };

    // 2.5 and 10.5 round up to 3 and 11. The third start is the largest double below 0.5: adding
    // 0.5 to it and rounding down gives 1, since the sum itself rounds to 1.0, so the rounding
    // must avoid that sum to arrive at 0. The last end does the same test just below 9.5.
    const Row rows[] = {
        { 2.5, 10.5, 3, 11 },
        { 2.25, 10.75, 2, 11 },
        { 0.49999999999999994, 4.0, 0, 4 },
        { 3.0, 9.49999999999999822, 3, 9 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("start " + std::to_string (row.start) + ", end " + std::to_string (row.end));
        constexpr double clipRate = 1024.0;
        PlaybackGraph graph;
        addTracks (graph, 1);
        // A constant that is not zero and a source longer than the span, so a zero in the output
        // can only mean that the clip is not sounding.
        graph.tracks[0].clips.push_back (makeClip (constantSource (0.5f, 0.5f, 64, clipRate), row.start / clipRate,
                                                   (row.end - row.start) / clipRate));
        graph.allocateBuffers();

        RenderRig rig (clipRate);
        const auto out = rig.renderSpan (graph, 0, 16, 16);

        for (int n = 0; n < 16; ++n)
            EXPECT_EQ (out.getSample (0, n) != 0.0f, n >= row.first && n < row.afterLast) << "sample " << n;
    }
}

TEST (GraphRenderer, ClipReadsItsSourceFromTheOffsetUntilTheSourceEnds)
{
    std::vector<float> ramp (300);

    for (int i = 0; i < 300; ++i)
        ramp[(size_t) i] = (float) (i + 1) / 1000.0f;

    PlaybackGraph graph;
    addTracks (graph, 1);
    // The empty second list makes the source mono.
    auto clip = makeClip (makeSource (ramp, {}, 1000.0), 0.5, 1.0); // mono, longer than its source
    clip.offset = 0.1;
    clip.gain = 0.5f;
    graph.tracks[0].clips.push_back (clip);
    graph.allocateBuffers();

    RenderRig rig (1000.0);
    const auto out = rig.renderSpan (graph, 0, 1600, 128);

    EXPECT_EQ (out.getSample (0, 499), 0.0f);
    // The clip starts at timeline sample 500 and its offset is 100 source samples, so it begins
    // with ramp[100]. The 200 samples that remain end at 699 with ramp[299].
    EXPECT_FLOAT_EQ (out.getSample (0, 500), 0.5f * ramp[100]);
    EXPECT_FLOAT_EQ (out.getSample (0, 699), 0.5f * ramp[299]);
    EXPECT_EQ (out.getSample (0, 700), 0.0f) << "the source ends before the clip does";
    EXPECT_EQ (out.getMagnitude (0, 700, 900), 0.0f);

    for (int i = 500; i < 700; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "a mono source plays on both sides";
}

TEST (GraphRenderer, ClipInterpolatesASourceOfAnotherRate)
{
    std::vector<float> ramp (100);

    for (int i = 0; i < 100; ++i)
        ramp[(size_t) i] = (float) i;

    struct Row
    {
        double sourceRate, playbackRate, expectedStep;
    };

    // The step is the source rate times the playback rate over the 1000 Hz of the rig: 500 times 3
    // gives 1.5. The fastest row reads up to 39 times 2 = 78, inside the ramp's 100 samples.
    for (const auto& row : { Row { 500.0, 1.0, 0.5 }, Row { 500.0, 3.0, 1.5 }, Row { 2000.0, 1.0, 2.0 } })
    {
        SCOPED_TRACE (row.sourceRate * row.playbackRate);

        PlaybackGraph graph;
        addTracks (graph, 1);
        auto clip = makeClip (makeSource (ramp, ramp, row.sourceRate), 0.0, 0.04);
        clip.playbackRate = row.playbackRate;
        graph.tracks[0].clips.push_back (clip);
        graph.allocateBuffers();

        RenderRig rig (1000.0);
        rig.render (graph, 0, 40);

        // Half positions must lie halfway between neighbours: at a step of 0.5, sample 3 reads
        // 1.5.
        for (int k = 0; k < 40; ++k)
            ASSERT_NEAR (rig.master.getSample (1, k), k * row.expectedStep, 1.0e-4) << "sample " << k;
    }
}

// ---------------------------------------------------------------------------
// Volume, pan and automation

TEST (GraphRenderer, BalanceLawOnTracksAndMaster)
{
    struct Row
    {
        float volume, pan, left, right;
    };

    // Pan lowers the opposite side and leaves its own at full volume: 0.5 to the right gives 0.5
    // and 1.0. A pan of -3 acts like -1, and a volume of 2 passes through without a ceiling.
    const Row rows[] = {
        { 1.0f, 0.0f, 1.0f, 1.0f },   { 1.0f, 0.5f, 0.5f, 1.0f }, { 1.0f, -0.5f, 1.0f, 0.5f },
        { 0.5f, 1.0f, 0.0f, 0.5f },   { 1.0f, -3.0f, 1.0f, 0.0f }, { 2.0f, 0.0f, 2.0f, 2.0f },
        { 0.0f, 0.3f, 0.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.volume) + " " + juce::String (row.pan));

        for (const auto onMaster : { false, true })
        {
            PlaybackGraph graph;
            addTracks (graph, 1);
            graph.tracks[0].clips.push_back (makeClip (constantSource (1.0f, 1.0f, 1000), 0.0, 1.0));
            graph.allocateBuffers();

            // The same row is applied to the track or to the master. The other one stays at unity,
            // so both must give the same result.
            auto& state = onMaster ? *graph.master : *graph.tracks[0].state;
            state.volume = row.volume;
            state.pan = row.pan;

            RenderRig rig;
            rig.render (graph, 0, 64);

            EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 7), row.left);
            EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 7), row.right);
            // The master's meter is taken after its volume and pan, so it follows the expected
            // output.
            EXPECT_FLOAT_EQ (graph.master->peakLeft.load(), std::abs (row.left));
        }
    }
}

// A track with nothing after its fader takes a shorter way to its
// destination; a muted post-fader send, which changes no sample, sends the
// same track the general way. Both must give the very same bits at the master
// and the same meters, whatever the gains, with the master clear or already
// holding another track, into a folder or straight to the master, in blocks
// that are and are not a multiple of four samples.
TEST (GraphRenderer, TrackWithNothingAfterItsFaderMixesAndMetersAsTheGeneralWayDoes)
{
    struct Row
    {
        float volume, pan;
        bool intoFolder;
    };

    // The rows include a fader at 0 and hard pans to either side, where a whole channel is
    // multiplied by zero.
    const Row rows[] = { { 1.0f, 0.0f, false }, { 0.8f, -0.3f, false }, { 0.0f, 0.5f, false },
                         { 1.3f, -1.0f, false }, { 0.7f, 0.25f, true }, { 1.0f, 1.0f, true } };

    std::vector<float> left (2000), right (2000);
    fillWithNoise (left, right, 23);
    const auto source = makeSource (left, right);

    for (const auto& row : rows)
    {
        // 64 divides by four; 37 leaves one sample over.
        for (const int block : { 64, 37 })
        {
            SCOPED_TRACE ("volume " + std::to_string (row.volume) + ", pan " + std::to_string (row.pan)
                          + (row.intoFolder ? ", into a folder" : "") + ", blocks of " + std::to_string (block));

            // Track 0 is the one under test, track 1 mixes into the master
            // after it, track 2 is its folder when it has one.
            const auto build = [&] (bool general)
            {
                // A fresh graph for each call, so the two versions share the source but neither
                // track states nor buffers.
                PlaybackGraph graph;
                addTracks (graph, 3);
                auto& tested = graph.tracks[0];
                tested.clips.push_back (makeClip (source, 0.0, 1500 / rate));
                tested.state->volume = row.volume;
                tested.state->pan = row.pan;
                // Starts 100 samples in and lasts 1000, so some blocks hold only the tested track
                // and others hold both.
                graph.tracks[1].clips.push_back (makeClip (source, 100 / rate, 1000 / rate));
                graph.tracks[1].state->volume = 0.6f;

                if (row.intoFolder)
                {
                    tested.parentIndex = 2;
                    graph.tracks[2].feeders = { 0 };
                    graph.tracks[2].state->volume = 0.9f;
                }

                // Adding a send is enough to choose the general way; muting it keeps its signal
                // out of track 1.
                if (general)
                    addSend (graph, 0, 1).state->mute = true;

                graph.allocateBuffers();
                return graph;
            };

            auto oneWay = build (false), otherWay = build (true);
            RenderRig rig, generalRig;

            // Runs past sample 1500, where the tested clip ends, so the change to silence is
            // compared too.
            for (juce::int64 position = 0; position < 1600; position += block)
            {
                rig.render (oneWay, position, block);
                generalRig.render (otherWay, position, block);

                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (std::memcmp (rig.master.getReadPointer (c), generalRig.master.getReadPointer (c),
                                            sizeof (float) * (size_t) block),
                               0)
                        << "channel " << c << ", block at " << position;

                // Track 2 is checked in the rows without a folder as well, where its meters must
                // simply agree.
                for (int t : { 0, 2 })
                {
                    ASSERT_EQ (oneWay.tracks[(size_t) t].state->peakLeft.load(),
                               otherWay.tracks[(size_t) t].state->peakLeft.load());
                    ASSERT_EQ (oneWay.tracks[(size_t) t].state->peakRight.load(),
                               otherWay.tracks[(size_t) t].state->peakRight.load());
                }
            }

            // A volume of 0 is meant to be silent. The two sides are added because a hard pan
            // leaves one of them at zero.
            if (row.volume > 0.0f)
            {
                EXPECT_GT (oneWay.tracks[0].state->peakLeft.load() + oneWay.tracks[0].state->peakRight.load(), 0.0f)
                    << "the track sounded";
            }
        }
    }
}

TEST (GraphRenderer, VolumeAndPanLanesRampOverThirtyTwoSampleChunks)
{
    // Renders one constant source at level 1, so each output sample is the gain that was applied
    // to it.
    const auto render = [] (std::vector<PlaybackGraph::Envelope> lanes, int latency, float volume = 1.0f)
    {
        PlaybackGraph graph;
        addTracks (graph, 1);
        auto& track = graph.tracks[0];
        track.clips.push_back (makeClip (constantSource (1.0f, 1.0f, 2000, 1000.0), 0.0, 2.0));
        track.envelopes = std::move (lanes);
        track.state->volume = volume;

        // The effect leaves the level alone and adds only latency.
        if (latency > 0)
            track.fx.push_back (makeProbeFx ({ false, 2, latency }, 1000.0).fx);

        graph.allocateBuffers();
        RenderRig rig (1000.0);
        rig.render (graph, 0, 100); // chunks of 32, 32, 32 and 4
        // Copied out, since the rig and its master buffer end with this call.
        return juce::AudioBuffer<float> (rig.master);
    };

    using Env = PlaybackGraph::Envelope;

    // A linear lane from 0 to 1 over a second gives sample k the gain k/1000.
    {
        // Sample 50 lies at 0.05 s and so gets 0.05. Ramping between chunk ends reproduces a
        // straight line, so no step may show at 32, 64 or 96.
        const auto out = render ({ makeLane (Env::trackVolume, { 0.0, 1.0 }, { 0.0f, 1.0f }) }, 0);

        for (int k = 0; k < 100; ++k)
            ASSERT_NEAR (out.getSample (0, k), k / 1000.0f, 1.0e-6f) << "sample " << k;
    }

    // A hold that jumps at 50 ms is smoothed across the chunk that holds it.
    {
        // 0.05 s is sample 50, inside the chunk from 32 to 63. That chunk ramps from the value at
        // 32, which is 1, to the value at 64, which is 0.25.
        auto hold = makeLane (Env::trackVolume, { 0.0, 0.05 }, { 1.0f, 0.25f });
        hold.shapes = { EnvelopeShape::hold, EnvelopeShape::linear };
        const auto out = render ({ hold }, 0);

        // The last sample of the first chunk: both of that chunk's ends are at 1, so the coming
        // jump must not show yet.
        EXPECT_FLOAT_EQ (out.getSample (0, 31), 1.0f);
        // Halfway through the chunk, 16 of 32 samples in, the gain is 1 - 0.375 = 0.625.
        EXPECT_NEAR (out.getSample (0, 48), 1.0f - 0.75f * 16.0f / 32.0f, 1.0e-6f);
        EXPECT_FLOAT_EQ (out.getSample (0, 64), 0.25f);
        EXPECT_FLOAT_EQ (out.getSample (0, 99), 0.25f);
    }

    // A pan lane alone takes the volume from the live record; the last lane of
    // a kind wins.
    {
        const auto out = render ({ makeLane (Env::trackPan, { 0.0 }, { -1.0f }),
                                   makeLane (Env::trackPan, { 0.0 }, { 1.0f }) },
                                 0, 0.5f);
        // The lane at +1 was added last and wins, so the left is empty and the right keeps the
        // live volume of 0.5.
        EXPECT_FLOAT_EQ (out.getSample (0, 70), 0.0f);
        EXPECT_FLOAT_EQ (out.getSample (1, 70), 0.5f);
    }

    // Lanes are read where the signal leaves the chain: with a chain latency
    // of 10 samples the gain still follows the play position.
    {
        // The chain holds the audio back by 10 samples, but sample 20 must still get a gain of
        // 0.02 and not 0.01 or 0.03. The first 10 samples are left out of the comparison.
        const auto out = render ({ makeLane (Env::trackVolume, { 0.0, 1.0 }, { 0.0f, 1.0f }) }, 10);

        for (int k = 10; k < 100; ++k)
            ASSERT_NEAR (out.getSample (0, k), k / 1000.0f, 1.0e-6f) << "sample " << k;
    }
}

TEST (GraphRenderer, ParameterLanesSetEffectParametersAtTheReadPosition)
{
    PlaybackGraph graph;
    addTracks (graph, 1);
    auto chain = makeProbeFx();
    auto& track = graph.tracks[0];
    track.fx.push_back (chain.fx);

    // Runs to 3 on purpose, beyond the normalised range of a parameter, to bring the clamp into
    // play.
    auto lane = makeLane (PlaybackGraph::Envelope::fxParameter, { 0.0, 1.0 }, { 0.0f, 3.0f });
    lane.fx = chain.fx;
    lane.paramIndex = 0;
    track.envelopes.push_back (lane);
    lane.paramIndex = 5; // no such parameter: ignored
    track.envelopes.push_back (lane);
    graph.allocateBuffers();

    RenderRig rig;
    // 12000 samples are 0.25 s, where the lane from 0 to 3 stands at 0.75. One second in it stands
    // at 3, which is held to 1.
    rig.render (graph, 12000, 64);
    EXPECT_NEAR (chain.probe->gain->get(), 0.75f, 1.0e-5f);

    rig.render (graph, 48000, 64);
    EXPECT_FLOAT_EQ (chain.probe->gain->get(), 1.0f) << "clamped to the normalised range";
}

TEST (GraphRenderer, PolarityOutputSideAndHardwareOutput)
{
    PlaybackGraph graph;
    addTracks (graph, 1);
    auto& track = graph.tracks[0];
    track.clips.push_back (makeClip (constantSource (0.5f, 0.25f, 1000), 0.0, 1.0));
    // Names the first channel of a zero-based pair, so the signal goes to hardware channels 2 and
    // 3.
    track.hwOut = 2;
    graph.allocateBuffers();

    juce::AudioBuffer<float> hardware (4, 8192);
    RenderRig rig;
    rig.io.hardwareOut = &hardware;

    // Hardware is cleared before each render, so what is read there comes from that render alone.
    const auto render = [&]
    {
        hardware.clear();
        rig.render (graph, 0, 64);
    };

    track.state->phaseInvert = true;
    track.state->volume = 0.5f;
    render();
    // 0.5 inverted and halved by the volume is -0.25, and 0.25 likewise gives -0.125.
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 3), -0.25f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 3), -0.125f);
    EXPECT_FLOAT_EQ (sampleOf (hardware, 2, 3), -0.25f) << "the hardware pair gets the post-fader signal";
    EXPECT_FLOAT_EQ (sampleOf (hardware, 3, 3), -0.125f);
    EXPECT_TRUE (isSilent (hardware, 0, 64));
    // The meter shows a magnitude, so the inverted signal reads as a positive 0.25.
    EXPECT_FLOAT_EQ (track.state->peakLeft.load(), 0.25f);

    track.state->phaseInvert = false;
    track.state->volume = 1.0f;
    track.state->outSide = OutSide::left;
    render();
    // Sending to one side averages both: (0.5 + 0.25) / 2 = 0.375, with the other side left empty.
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 3), 0.375f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 3), 0.0f);

    track.state->outSide = OutSide::right;
    render();
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 3), 0.0f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 3), 0.375f);

    // A pair whose second channel the device does not have is left out.
    track.hwOut = 3;
    // Channel 3 is the last of four, so its partner would be channel 4; the whole pair is dropped,
    // not just the missing half.
    render();
    EXPECT_TRUE (isSilent (hardware, 3, 64));
}

// ---------------------------------------------------------------------------
// Latency

TEST (GraphRenderer, LatencyCompensationAlignsTracksAtTheMaster)
{
    // Two events for two cases: the impulse at 100 checks alignment within a block, the one at
    // 1075 checks what the delay line holds between blocks.
    std::vector<float> impulse (2000, 0.0f);
    impulse[100] = 1.0f;
    impulse[1075] = 1.0f;

    const auto build = [&] (PlaybackGraph& graph)
    {
        addTracks (graph, 2);
        auto delayed = impulse;
        delayed[1075] = 0.0f; // the jump case watches the undelayed track only
        graph.tracks[0].clips.push_back (makeClip (makeSource (delayed, delayed), 0.0, 2000.0 / rate));
        graph.tracks[0].clips.back().gain = 0.25f;
        // Only this track has latency, 16 samples, so the other one needs a delay line of its own
        // to stay level with it.
        graph.tracks[0].fx.push_back (makeProbeFx ({ false, 2, 16 }).fx);
        graph.tracks[1].clips.push_back (makeClip (makeSource (impulse, impulse), 0.0, 2000.0 / rate));
        graph.tracks[1].clips.back().gain = 0.5f;
        graph.allocateBuffers();
        // These checks stop the setup early if no compensation was arranged, since later failures
        // would then be hard to read.
        ASSERT_EQ (graph.totalLatency, 16);
        ASSERT_GE (graph.tracks[1].outputDelayLine, 0);
    };

    {
        PlaybackGraph graph;
        build (graph);
        RenderRig rig;
        rig.render (graph, 0, 256, true, true);

        // 0.25 and 0.5 meet on the sample where the clips have their impulse. The total latency of
        // 16 does not show at the master, so tracks are read that far ahead of the play position.
        EXPECT_FLOAT_EQ (rig.master.getSample (0, 100), 0.75f);
        // With the one expected sample removed, anything left over would be an impulse that
        // arrived early or late.
        rig.master.setSample (0, 100, 0.0f);
        EXPECT_EQ (rig.master.getMagnitude (0, 0, 256), 0.0f) << "both arrive on the same sample";

        // Held in the delay line across a block boundary...
        rig.render (graph, 1000, 64);
        // Reading 16 ahead, the block at 1000 covers source samples 1016 to 1079 and so takes in
        // the impulse at 1075. It is due at 1075 - 1064 = 11 in the next block and has to survive
        // in the delay line until then.
        rig.render (graph, 1064, 64);
        EXPECT_FLOAT_EQ (rig.master.getSample (0, 11), 0.5f);
    }

    {
        PlaybackGraph graph;
        build (graph);
        RenderRig rig;
        // The same first block leaves the same impulse in the line, but now the next block is
        // marked as a jump. If the line were not emptied, the old impulse would sound at the new
        // place.
        rig.render (graph, 1000, 64, true, true);
        rig.render (graph, 5000, 64, true, true);
        EXPECT_TRUE (isSilent (rig.master, 0, 64)) << "...and dropped by a jump";
    }
}

// ---------------------------------------------------------------------------
// Monitoring and stopped transport

TEST (GraphRenderer, StoppedTransportSilencesClipsButMonitoredInputStillSounds)
{
    PlaybackGraph graph;
    addTracks (graph, 2);
    graph.tracks[0].clips.push_back (makeClip (constantSource (0.5f, 0.5f, 1000), 0.0, 1.0));
    graph.tracks[0].inputChannel = 1;                 // mono: input 1 on both sides
    graph.tracks[1].inputChannel = 1;
    graph.tracks[1].inputChannelCount = 2;            // stereo from the last input: clamped to it
    // Hard left, so the two tracks can be told apart: the left hears both, 0.125 twice, and the
    // right only the first.
    graph.tracks[1].state->pan = -1.0f;
    graph.allocateBuffers();

    std::vector<float> in0 (64, 0.0f), in1 (64, 0.125f);
    const float* inputs[] = { in0.data(), in1.data() };

    RenderRig rig;
    rig.io.inputs = inputs;
    rig.io.numInputs = 2;
    // The last argument stops the transport. The clip's 0.5 must be missing while the input is
    // still heard.
    rig.render (graph, 0, 64, false);

    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 9), 0.125f + 0.125f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 9), 0.125f);

    // Missing input entries are skipped.
    inputs[1] = nullptr;
    rig.render (graph, 0, 64, false);
    EXPECT_TRUE (isSilent (rig.master, 0, 64));
}

TEST (GraphRenderer, MonitoredMidiFollowsDeviceAndChannel)
{
    juce::MidiBuffer merged, deviceOne;
    merged.addEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100), 3);
    merged.addEvent (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 100), 4);
    // An event beyond the block's end is moved to its last sample, 63, and not dropped, so a note
    // from the device is not lost.
    merged.addEvent (juce::MidiMessage::noteOn (2, 62, (juce::uint8) 100), 500); // past the block: last sample
    deviceOne.addEvent (juce::MidiMessage::noteOn (5, 70, (juce::uint8) 100), 7);
    juce::MidiBuffer devices[] = { juce::MidiBuffer(), deviceOne };

    struct Row
    {
        // -1 listens to the merged input and 0 or more to one device. -2 and an index past the
        // last device give nothing. A channel of 0 lets all channels through.
        int deviceIndex, channel;
        Events expected;
    };

    // Channels count from 1 but status bytes from 0, so channel 2 arrives as 0x91. In the second
    // row the filter removes the note on channel 3 and keeps both on channel 2.
    const Row rows[] = {
        { -1, 0, { { 3, 0x91, 60, 100 }, { 4, 0x92, 61, 100 }, { 63, 0x91, 62, 100 } } },
        { -1, 2, { { 3, 0x91, 60, 100 }, { 63, 0x91, 62, 100 } } },
        { 1, 0, { { 7, 0x94, 70, 100 } } },
        { -2, 0, {} },
        { 2, 0, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.deviceIndex) + " / " + juce::String (row.channel));

        PlaybackGraph graph;
        addTracks (graph, 1);
        auto probe = makeProbeFx ({ true });
        auto& track = graph.tracks[0];
        track.usesMidi = true;
        track.monitorMidiInput = true;
        track.midiInDeviceIndex = row.deviceIndex;
        track.midiInChannel = row.channel;
        track.fx.push_back (probe.fx);
        graph.allocateBuffers();

        RenderRig rig;
        rig.io.midiIn = &merged;
        rig.io.deviceMidiIn = devices;
        rig.io.numDeviceMidiIn = 2;
        // The transport is stopped, so a player can be heard without starting playback.
        rig.render (graph, 0, 64, false);

        EXPECT_EQ (eventsOf (*probe.probe), row.expected);
    }
}

// ---------------------------------------------------------------------------
// MIDI

TEST (GraphRenderer, JumpSendsAllNotesOffOnSixteenChannelsThenChasesControllers)
{
    PlaybackGraph graph;
    addTracks (graph, 1);
    auto probe = makeProbeFx ({ true });
    auto& track = graph.tracks[0];
    track.usesMidi = true;
    track.fx.push_back (probe.fx);
    track.midiOutput = stubMidiOutput();
    track.midiOutChannel = 5;

    const auto cc = [] (double time, int controller, int value, int channel)
    {
        PlaybackGraph::CcEvent e;
        e.time = time;
        e.controller = controller;
        e.value = value;
        e.channel = channel;
        return e;
    };

    // The jump goes to 24000 samples, 0.5 s, so the first four events lie before it and the last
    // three after it. Controller numbers 128 and 129 stand for pitch bend and channel pressure,
    // which have MIDI messages of their own.
    track.ccEvents = { cc (0.05, 128, -100, 2), cc (0.1, 7, 100, 1), cc (0.2, 7, 50, 1), cc (0.3, 129, 200, 1),
                       cc (0.6, 10, 64, 1), cc (2.0, 1, 30, 3), cc (3.0, 64, 127, 4) };
    graph.allocateBuffers();

    RenderRig rig;
    rig.render (graph, 24000, 512, true, true);

    Events expected;

    // Controller 123 is all notes off. It goes to each of the 16 channels before any controller is
    // restored, so notes from the old position are ended first.
    for (int channel = 1; channel <= 16; ++channel)
        expected.emplace_back (0, 0xb0 + channel - 1, 123, 0);

    expected.emplace_back (0, 0xb2, 1, 0);              // modulation used later: reset on its channel
    // Both volume events lie before the jump, but only the later one, 50, is sent: the value in
    // force at the new place. All of these land on sample 0, in order of controller number.
    expected.emplace_back (0, 0xb0, 7, 50);             // the last volume before the jump
    expected.emplace_back (0, 0xb3, 64, 0);             // sustain used later: released
    // The bend of -100 is shifted by the centre, 8192, to 8092, and sent as its low 7 bits, 28,
    // and its high 7 bits, 63.
    expected.emplace_back (0, 0xe1, (8092) & 0x7f, 8092 >> 7); // the bend before the jump
    expected.emplace_back (0, 0xd0, 127, -1);           // pressure, clamped
    EXPECT_EQ (eventsOf (*probe.probe), expected);

    // The device gets the same messages on the forced channel, taken before the chain.
    ASSERT_EQ (graph.midiOutBuffers[0].getNumEvents(), (int) expected.size());

    for (const auto m : graph.midiOutBuffers[0])
        EXPECT_EQ (m.data[0] & 0x0f, 4);

    // The next block only plays what lies inside it.
    probe.probe->events.clear();
    rig.render (graph, 24512, 4800);
    // The probe's positions run on across blocks, so the first block's 512 samples are added. The
    // event at 0.6 s is sample 28800, 4288 into this block; the ones at 2 and 3 s lie beyond it.
    EXPECT_EQ (eventsOf (*probe.probe), (Events { { 512 + (28800 - 24512), 0xb0, 10, 64 } }));
}

TEST (GraphRenderer, NotesLandOnTheSameSamplesForAnyBlockSize)
{
    const auto note = [] (double start, double end, int pitch)
    {
        PlaybackGraph::Note n;
        n.start = start;
        n.end = end;
        n.pitch = pitch;
        n.velocity = 90;
        return n;
    };

    const auto play = [&] (int blockSize)
    {
        PlaybackGraph graph;
        addTracks (graph, 1);
        auto probe = makeProbeFx ({ true });
        auto& track = graph.tracks[0];
        track.usesMidi = true;
        track.fx.push_back (probe.fx);
        // Notes that touch on one pitch, one that overlaps another pitch, one with no length, one
        // that ends before it starts, and one of about 0.05 samples.
        track.notes = { note (0.0, 0.01, 60), note (0.01, 0.02, 60), note (0.015, 0.5, 62),
                        note (0.03, 0.03, 64), note (0.035, 0.034, 66), note (0.04, 0.04 + 1.0e-6, 65) };
        graph.allocateBuffers();

        RenderRig rig;
        // 28800 samples are 0.6 s, past the end of the last note at 0.5 s, so each note that
        // starts also ends inside the span.
        rig.renderSpan (graph, 0, 28800, blockSize);
        return eventsOf (*probe.probe, true);
    };

    // Times are seconds times 48000: 0.015 s is 720 and 0.04 s is 1920. At sample 480 the order
    // matters, because a note off after the new note on would cut the new note short.
    const Events expected = {
        { 0, 0x90, 60, 90 },
        { 480, 0x80, 60, 0 },   // one note ends where the next of the same pitch begins: off first
        { 480, 0x90, 60, 90 },
        { 720, 0x90, 62, 90 },
        { 960, 0x80, 60, 0 },
        { 1920, 0x90, 65, 90 }, // shorter than a sample: on, then off, on one sample
        { 1920, 0x80, 65, 0 },
        { 24000, 0x80, 62, 0 }, // notes without length never sound
    };

    // With blocks of 64, samples 1920 and 24000 are each the first of a block, where an event
    // could be lost or sent twice. Blocks of 1000 and 8192 put those events in the middle instead.
    EXPECT_EQ (play (64), expected);
    EXPECT_EQ (play (1000), expected);
    EXPECT_EQ (play (8192), expected);
}

TEST (GraphRenderer, LateBlocksStartTheirScanNearThePositionAndMissNothing)
{
    // Thousands of short notes and clips long over, then blocks far into the
    // song: a long note and a long clip that began early still end inside the
    // span, the note exactly where a block begins. Skipping ahead must render
    // exactly what a scan from the first note and clip renders.
    constexpr juce::int64 from = 240000;
    // 4800 samples from the fifth second on, which makes 75 blocks of 64.
    constexpr int total = 4800;
    constexpr int blockSize = 64;
    const auto longNoteEnd = (double) (from + 10 * blockSize) / rate;
    const auto longClipEnd = (double) (from + 1300) / rate;

    // Covers more than the clip will read, so the clip ends because of its length and not because
    // the source runs out.
    std::vector<float> noise ((size_t) (longClipEnd * rate) + 10);
    juce::Random random (3);

    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;

    const auto longSource = makeSource (noise, noise);
    const auto shortSource = constantSource (0.25f, 0.25f, 200);

    const auto play = [&] (bool fromFirst, Events& events)
    {
        PlaybackGraph graph;
        addTracks (graph, 1);
        auto probe = makeProbeFx ({ true });
        auto& track = graph.tracks[0];
        track.usesMidi = true;
        track.fx.push_back (probe.fx);

        // These notes are over by 3 s and the short clips below by 4 s, both before the span
        // begins at 5 s, so they are exactly what the skipping should pass over.
        for (int i = 0; i < 3000; ++i)
        {
            PlaybackGraph::Note n;
            n.start = i * 0.001;
            n.end = n.start + 0.0005;
            n.pitch = 40 + i % 20;
            track.notes.push_back (n);
        }

        PlaybackGraph::Note held;
        // Begins early and ends at sample 240640, the first of the eleventh block. A scan that
        // skipped every note starting long ago would miss this note's end.
        held.start = 0.5;
        held.end = longNoteEnd;
        held.pitch = 90;
        track.notes.push_back (held);

        PlaybackGraph::Note late;
        late.start = (double) (from + 100) / rate;
        late.end = late.start + 0.01;
        late.pitch = 91;
        track.notes.push_back (late);

        for (int i = 0; i < 1000; ++i)
            track.clips.push_back (makeClip (shortSource, i * 0.004, 0.002));

        track.clips.push_back (makeClip (longSource, 1.0, longClipEnd - 1.0));
        track.clips.push_back (makeClip (shortSource, (double) (from + 2000) / rate, 0.002));

        // The held note was added after notes that start later, so both lists are put in order of
        // start time, which the skipping scan works from, before allocateBuffers measures the
        // longest note and clip.
        const auto byStart = [] (const auto& a, const auto& b) { return a.start < b.start; };
        std::stable_sort (track.notes.begin(), track.notes.end(), byStart);
        std::stable_sort (track.clips.begin(), track.clips.end(), byStart);
        graph.allocateBuffers();

        if (fromFirst)
        {
            // Overwritten after allocateBuffers has set them. With the lengths gone the scan
            // cannot skip ahead, which makes this run the reference.
            track.longestNote = 0.0;
            track.longestClip = 0.0;
        }
        else
        {
            // The longest length is how far back a scan must look: the held note lasts from 0.5 s
            // to about 5.013 s, so some 4.513 s.
            EXPECT_DOUBLE_EQ (track.longestNote, longNoteEnd - 0.5);
            EXPECT_DOUBLE_EQ (track.longestClip, longClipEnd - 1.0);
        }

        RenderRig rig;
        auto out = rig.renderSpan (graph, from, total, blockSize);
        events = eventsOf (*probe.probe, true);
        return out;
    };

    Events skipping, scanning;
    const auto fast = play (false, skipping);
    const auto full = play (true, scanning);

    EXPECT_EQ (skipping, scanning);
    // Guards the test itself: if the long note did not end inside the span, two equally incomplete
    // lists would still be equal.
    EXPECT_NE (std::find_if (scanning.begin(), scanning.end(),
                             [] (const auto& e) { return std::get<1> (e) == 0x80 && std::get<2> (e) == 90; }),
               scanning.end())
        << "the long note ends inside the span";
    EXPECT_GT (full.getMagnitude (0, 0, 1300), 0.0f) << "the long clip sounds inside the span";

    // Differences are counted rather than stopped at, so a failure tells one stray sample from a
    // whole missing clip.
    int differing = 0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < total; ++i)
            if (fast.getSample (c, i) != full.getSample (c, i))
                ++differing;

    EXPECT_EQ (differing, 0);
}

// The renderer remembers where each track's clip scan started, so blocks
// that run on, jump back, jump ahead, land on a clip's first or last sample,
// or come from another graph with fewer clips on the same tracks must still
// find every clip a scan from the first one finds.
TEST (GraphRenderer, BlocksInAnyOrderFindEveryClipAScanFromTheFirstFinds)
{
    std::vector<float> noise (600);
    juce::Random random (17);

    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;

    const auto source = makeSource (noise, noise);

    // Clips every 200 samples, some longer than the gap so they overlap.
    const auto build = [&] (int clips, bool fromFirst)
    {
        PlaybackGraph graph;
        addTracks (graph, 2);

        // The second track's clips start 37 samples later, so the two tracks need different
        // starting points for their scans. Lengths cycle through 150, 250, 350 and 450 samples,
        // and all but the first reach into the next clip.
        for (auto& track : graph.tracks)
            for (int i = 0; i < clips; ++i)
                track.clips.push_back (makeClip (source, (200.0 * i + (&track == &graph.tracks[1] ? 37 : 0)) / rate,
                                                 (150.0 + 100.0 * (i % 4)) / rate));

        graph.allocateBuffers();

        // Done after allocateBuffers, which would otherwise measure the clips again and undo it.
        if (fromFirst)
            for (auto& track : graph.tracks)
                track.longestClip = 0.0;

        return graph;
    };

    struct Block
    {
        juce::int64 position;
        int length;
    };

    std::vector<Block> blocks;

    for (juce::int64 p = 0; p < 3000; p += 64)
        blocks.push_back ({ p, 64 });                        // running on

    // Chosen around clip edges on the first track: a clip begins at 7000, and the one from 6800
    // lasts 350 samples, so 7149 is its last sample and 7150 the first after it. The other jumps
    // go back to the start and on into the middle.
    blocks.insert (blocks.end(), { { 100, 64 }, { 7000, 64 }, { 6999, 1 }, { 7150, 1 }, { 7149, 1 },
                                   { 8000, 300 }, { 0, 1 }, { 3400, 64 }, { 3600, 64 }, { 3800, 512 } });

    // Positions up to 8999 reach just past the last clip, which starts at 8800 on the first track.
    // The generator has a fixed seed, so the order is the same on each run.
    for (int i = 0; i < 200; ++i)
        blocks.push_back ({ random.nextInt (9000), 1 + random.nextInt (300) });

    // Two pairs with the same clips; in each pair the second graph has skipping turned off.
    auto graph = build (45, false), reference = build (45, true);
    auto fewer = build (3, false), fewerReference = build (3, true);
    // One rig renders both the full and the small graph, so whatever its renderer remembers from
    // one is carried into the other.
    RenderRig rig, referenceRig;
    int sounding = 0;

    const auto compare = [&] (PlaybackGraph& g, PlaybackGraph& r, const Block& block)
    {
        rig.render (g, block.position, block.length);
        referenceRig.render (r, block.position, block.length);
        // Counted on the reference, so a clip missed by the skipping side cannot lower the number
        // of blocks that ought to sound.
        sounding += isSilent (referenceRig.master, 0, block.length) ? 0 : 1;

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < block.length; ++n)
                ASSERT_EQ (sampleOf (rig.master, c, n), sampleOf (referenceRig.master, c, n))
                    << "block at " << block.position << ", sample " << n;
    };

    for (const auto& block : blocks)
    {
        SCOPED_TRACE ("block at " + std::to_string (block.position));
        compare (graph, reference, block);
    }

    EXPECT_GT (sounding, (int) blocks.size() / 2) << "most blocks play some clip";

    // The small graph has 3 clips on each track, all over before sample 800. The first block lies
    // far beyond them, and a starting place remembered from 45 clips would be outside this list.
    for (const Block block : { Block { 8800, 64 }, Block { 300, 64 }, Block { 0, 64 }, Block { 450, 200 } })
    {
        SCOPED_TRACE ("fewer clips, block at " + std::to_string (block.position));
        compare (fewer, fewerReference, block);
    }

    // Returning to the full graph must work as well: a place learned from 3 clips may not hide any
    // of the later ones.
    for (const Block block : { Block { 8800, 64 }, Block { 400, 64 } })
    {
        SCOPED_TRACE ("back, block at " + std::to_string (block.position));
        compare (graph, reference, block);
    }
}

TEST (GraphRenderer, MidiTrackFallingSilentReleasesItsNotesOnce)
{
    enum { Midi, Other };

    PlaybackGraph graph;
    addTracks (graph, 2);
    auto probe = makeProbeFx ({ true });

    {
        auto& track = graph.tracks[Midi];
        track.usesMidi = true;
        track.fx.push_back (probe.fx);
        track.midiOutput = stubMidiOutput();
        track.midiOutDevice = "saida";

        // One note of ten seconds on channel 3, far longer than all the blocks rendered here, so
        // only the muting can end it.
        PlaybackGraph::Note n;
        n.start = 0.0;
        n.end = 10.0;
        n.channel = 3;
        track.notes = { n };
    }

    graph.allocateBuffers();
    auto& midiState = *graph.tracks[Midi].state;
    auto& out = graph.midiOutBuffers[Midi];

    RenderRig rig;
    juce::int64 position = 0;
    // Each call renders the next 256 samples, so the transport runs on without a jump and no
    // release can come from one.
    const auto next = [&]
    {
        out.clear(); // the engine empties it after sending
        rig.render (graph, position, 256);
        position += 256;
    };

    next();
    // The note must be sounding first, or the releases below would have nothing to end.
    ASSERT_EQ (probe.probe->held, 1);
    EXPECT_GT (midiState.peakLeft.load(), 0.0f);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        Events released;
    };

    // Only the channel the track plays on is released, here channel 3 as 0xb2, and not all 16 as
    // after a jump.
    const Events releaseOnThree { { 0, 0xb2, 123, 0 } };

    // A release is due only on the step where the track falls silent. Staying muted sends nothing
    // more, and coming back sends nothing either, because the note began long before the block.
    const Step steps[] = {
        { "muted", [&] { midiState.mute = true; }, releaseOnThree },
        { "still muted", [] {}, {} },
        { "back", [&] { midiState.mute = false; }, {} },
        { "another track soloed", [&] { graph.tracks[Other].state->solo = true; }, releaseOnThree },
        { "solo gone", [&] { graph.tracks[Other].state->solo = false; }, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change();
        // Emptied with the position counter before each step, so the events compared belong to
        // that step alone and count from its first sample.
        probe.probe->events.clear();
        probe.probe->processed = 0; // positions inside the block
        next();

        EXPECT_EQ (eventsOf (*probe.probe), step.released) << "the chain hears the release";
        EXPECT_EQ (eventsOf (out), step.released) << "and so does the MIDI output";
        // Silent even in the steps where the track is back, since the released note is not started
        // again midway.
        EXPECT_TRUE (isSilent (rig.master, 0, 256));
    }

    EXPECT_EQ (probe.probe->held, 0);

    // On a forced output channel a single message covers every channel.
    graph.tracks[Midi].midiOutChannel = 9;
    // The last step left the track audible, so this mute is a new fall into silence and gets a
    // release of its own, on channel 9 as 0xb8.
    midiState.mute = true;
    next();
    EXPECT_EQ (eventsOf (out), (Events { { 0, 0xb8, 123, 0 } }));
}

// ---------------------------------------------------------------------------
// Instruments, tails and the master

TEST (GraphRenderer, InstrumentOnATrackWithoutAudioIsHeard)
{
    // In place on the track's channels, and through the plug-in buffer when
    // the instrument has more outputs than two.
    for (const auto outputs : { 2, 4 })
    {
        // Two outputs fit the track's own channels, while four need the separate plug-in buffer,
        // so both paths are covered.
        SCOPED_TRACE (outputs);

        PlaybackGraph graph;
        addTracks (graph, 2);
        // The last value is the level the instrument puts out, 0.25, which has to arrive
        // unchanged.
        graph.tracks[0].fx.push_back (makeProbeFx ({ true, outputs, 0, 0.0f, 0.25f }).fx);
        // The folder has neither clips nor effects, so it must not be taken for silent when only
        // its child sounds.
        graph.tracks[0].parentIndex = 1; // through a folder that has nothing of its own
        graph.tracks[1].feeders = { 0 };
        graph.allocateBuffers();

        RenderRig rig;

        // An instrument has to keep running with the transport stopped, or its releases would be
        // cut off.
        for (const auto playing : { true, false })
        {
            rig.render (graph, 0, 128, playing);
            EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 50), 0.25f);
            EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 127), 0.25f);
            // The track's own meter has to move too, although it holds no clip.
            EXPECT_FLOAT_EQ (graph.tracks[0].state->peakLeft.load(), 0.25f);
            EXPECT_FLOAT_EQ (graph.master->peakRight.load(), 0.25f);
        }
    }
}

TEST (GraphRenderer, MasterChainRunsOnSilenceAndWhenMuted)
{
    PlaybackGraph graph; // no tracks: the master's input is silent
    // A generator on the master, so any output proves that the chain ran on an empty input.
    auto tail = makeProbeFx ({ true, 2, 0, 0.0f, 0.125f });
    graph.masterFx.push_back (tail.fx);

    RenderRig rig;
    rig.render (graph, 0, 64);
    EXPECT_FALSE (rig.master.hasBeenCleared()) << "a tail on a silent block is not taken for silence";
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 10), 0.125f);
    EXPECT_FLOAT_EQ (graph.master->peakLeft.load(), 0.125f);

    graph.master->mute = true;
    rig.render (graph, 64, 64);
    // Two calls for two blocks: mute silences what comes out but does not stop the chain, so its
    // effects keep time.
    EXPECT_EQ (tail.probe->calls, 2);
    EXPECT_TRUE (isSilent (rig.master, 0, 64));
    EXPECT_TRUE (isSilent (rig.master, 1, 64));
}

TEST (GraphRenderer, MasterMonoSumsBothSides)
{
    PlaybackGraph graph;
    addTracks (graph, 1);
    graph.tracks[0].clips.push_back (makeClip (constantSource (0.5f, 0.1f, 1000), 0.0, 1.0));
    graph.allocateBuffers();
    graph.master->mono = true;

    RenderRig rig;
    rig.render (graph, 0, 64);
    // The average of both sides, (0.5 + 0.1) / 2, and not their sum, so turning mono on cannot
    // double a centred signal.
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 0, 5), 0.3f);
    EXPECT_FLOAT_EQ (sampleOf (rig.master, 1, 5), 0.3f);
}

// ---------------------------------------------------------------------------
// From a project tree

TEST (GraphRenderer, ProjectWithFoldersSendsAndLatencyPlaysAligned)
{
    // f holds a (256 samples of plug-in latency) and b; c sends to bus; the
    // master chain adds 32 more. Each leaf has one impulse at the same time.
    auto project = graphtest::projectWithTracks ({ "f", "a", "b", "c", "bus" });
    // Tree nodes and ids are used here in place of indices, so the builder has to work out
    // parents, feeders and delays itself.
    graphtest::setParent (project, "a", "f");
    graphtest::setParent (project, "b", "f");
    graphtest::addSendNode (project, "c", "bus");

    graphtest::FakeSources sources;
    graphtest::addFxNode (graphtest::track (project, "a"), "lat-a");
    // Stored under the id given to the effect node above, which is how the builder's request finds
    // it.
    sources.fx["lat-a"] = graphtest::makeFx ("lat-a", 256);
    graphtest::addFxNode (getMaster (project), "lat-master");
    sources.fx["lat-master"] = graphtest::makeFx ("lat-master", 32);

    const std::map<juce::String, float> levels { { "a", 0.1f }, { "b", 0.2f }, { "c", 0.4f } };

    // The file name carries the track id, which the clip maker below reads back to choose that
    // track's level.
    for (const auto& [id, level] : levels)
        graphtest::track (project, id).appendChild (createItem ("/m/" + id + ".wav", 0.0, 1.0), nullptr);

    // Holds levels by reference, which is fine while both live in this test. An id without a level
    // would throw from at().
    sources.clipMaker = [&levels] (const juce::ValueTree& item, PlaybackGraph::Clip& clip)
    {
        const auto id = juce::File (item[IDs::file].toString()).getFileNameWithoutExtension();
        std::vector<float> impulse (4000, 0.0f);
        impulse[1000] = levels.at (id);
        clip = makeClip (makeSource (impulse, impulse), (double) item[IDs::start], (double) item[IDs::length]);
        return true;
    };

    auto graph = buildPlaybackGraph (project, nullptr, sources);
    // The longest way through the tracks, 256, plus the 32 of the master chain, which comes after
    // all of them.
    ASSERT_EQ (graph->totalLatency, 256 + 32);

    const auto impulseAt = [&] (float expected)
    {
        RenderRig rig;
        // A new rig for each pass, so the second one starts without samples left over from the
        // first.
        const auto out = rig.renderSpan (*graph, 0, 2048, 64);
        // The impulse stays at sample 1000 and not at 1288: the latency is made up by reading
        // ahead, and b, c and bus are held back to match a.
        EXPECT_NEAR (out.getSample (0, 1000), expected, 1.0e-6f);
        EXPECT_NEAR (out.getSample (1, 1000), expected, 1.0e-6f);
        auto rest = juce::AudioBuffer<float> (out);
        rest.setSample (0, 1000, 0.0f);
        EXPECT_EQ (rest.getMagnitude (0, 0, 2048), 0.0f) << "every path arrives on the same sample";
    };

    // c counts twice, once directly and once through bus.
    impulseAt (0.1f + 0.2f + 0.4f + 0.4f);

    // The graph shares this state object, so the solo takes effect without building the graph
    // again. The delays stay as they were, and a alone still arrives at 1000.
    sources.trackStates["a"]->solo = true;
    impulseAt (0.1f);
}

// ---------------------------------------------------------------------------
// Real time

TEST (GraphRenderer, RenderingAllocatesNothingAfterTheFirstBlock)
{
    // A counter that is not linked in would report 0 and let the test pass for nothing.
    ASSERT_TRUE (orvantest::AllocationScope::isLive());
    // Malloc can be counted only in some builds, so this part is optional and its absence is
    // reported at the end.
    const auto countMalloc = orvantest::MallocScope::isLive();

    enum { Drums, Keys, Folder, Voice, Bus };

    // One graph that brings together what the tests above use one at a time: folders, sends,
    // sidechain, lanes, notes, monitoring, hardware output and latency.
    PlaybackGraph graph;
    addTracks (graph, 5);
    std::vector<float> noise (48000);
    juce::Random random (7);

    for (auto& s : noise)
        s = random.nextFloat() - 0.5f;

    auto keys = makeProbeFx ({ true, 4 }); // runs through the plug-in buffer
    auto insert = makeProbeFx ({ false, 2, 32 });
    auto wide = makeProbeFx();
    auto masterInsert = makeProbeFx();

    {
        auto& t = graph.tracks[Drums];
        auto clip = makeClip (makeSource (noise, noise), 0.0, 1.0);
        clip.fadeIn = 0.01;
        clip.fadeOut = 0.2;
        clip.fadeOutShape = FadeShape::sCurve;
        // The second clip is mono and at 44100 Hz, so reading with interpolation is counted as
        // well.
        t.clips = { clip, makeClip (makeSource (noise, {}, 44100.0), 0.5, 2.0) };
        t.parentIndex = Folder;
        t.fx = { insert.fx };
        t.envelopes = { makeLane (PlaybackGraph::Envelope::trackVolume, { 0.0, 0.7, 1.4 }, { 0.0f, 1.0f, 0.3f }) };
        t.hwOut = 0;
    }
    {
        auto& t = graph.tracks[Keys];
        t.usesMidi = true;
        t.monitorMidiInput = true;
        t.fx = { keys.fx, wide.fx };
        t.parentIndex = Folder;
        t.midiOutput = stubMidiOutput();
        t.midiOutDevice = "saida";

        // Notes of 0.08 s start every 0.05 s, so neighbours overlap and most blocks find some MIDI
        // to place.
        for (int i = 0; i < 40; ++i)
        {
            PlaybackGraph::Note n;
            n.start = i * 0.05;
            n.end = n.start + 0.08;
            n.pitch = 48 + i % 24;
            t.notes.push_back (n);
            PlaybackGraph::CcEvent e;
            e.time = i * 0.05;
            // Alternates between modulation and pitch bend, so a jump has both kinds to restore.
            e.controller = i % 2 == 0 ? 1 : 128;
            e.value = i * 3;
            t.ccEvents.push_back (e);
        }

        auto lane = makeLane (PlaybackGraph::Envelope::fxParameter, { 0.0, 2.0 }, { 0.2f, 0.9f });
        lane.fx = wide.fx;
        lane.paramIndex = 0;
        t.envelopes = { lane, makeLane (PlaybackGraph::Envelope::trackPan, { 0.0, 2.0 }, { -1.0f, 1.0f }) };
    }
    {
        auto& t = graph.tracks[Voice];
        t.clips = { makeClip (makeSource (noise, {}), 0.25, 1.0) };
        t.inputChannel = 0;
        t.inputChannelCount = 2;
    }

    graph.tracks[Folder].feeders = { Drums, Keys };
    graph.tracks[Drums].ancestors = graph.tracks[Keys].ancestors = { Folder };
    graph.tracks[Bus].feeders = { Voice, Folder, Drums, Keys };
    addSend (graph, Voice, Bus, false);
    addSend (graph, Folder, Bus, true);
    addSend (graph, Voice, Bus, true, true);
    auto sendLane = makeLane (PlaybackGraph::Envelope::sendVolume, { 0.0, 1.0 }, { 1.0f, 0.0f });
    // Aims at the first send added to this track, the one after the fader.
    sendLane.sendIndex = 0;
    graph.tracks[Voice].envelopes = { sendLane };
    graph.masterFx = { masterInsert.fx };
    graph.allocateBuffers();
    // Without delay lines the test would not cover the memory that latency compensation uses.
    ASSERT_GT (graph.delayLines.size(), 0u) << "the insert's latency gives the graph delay lines to run";

    // As long as the largest block, 512 samples, which is the most that is read from the inputs.
    std::vector<float> in (512, 0.01f);
    const float* inputs[] = { in.data(), in.data() };
    juce::MidiBuffer midiIn;
    juce::AudioBuffer<float> hardware (2, 512);
    RenderRig rig (rate, 512);
    rig.io.inputs = inputs;
    rig.io.numInputs = 2;
    rig.io.midiIn = &midiIn;
    rig.io.hardwareOut = &hardware;

    const auto block = [&] (int i)
    {
        // Everything the message thread might change between blocks: mute,
        // solo, bypass, live levels, jumps and the transport.
        graph.tracks[Keys].state->mute = (i / 50) % 3 == 1;
        // The switches change at different intervals, 30 to 110 blocks, so over the run they meet
        // in many combinations.
        graph.tracks[Voice].state->solo = (i / 70) % 4 == 2;
        insert.fx->bypass = (i / 90) % 2 == 1;
        graph.tracks[Voice].state->outSide = static_cast<OutSide> ((i / 30) % 3);
        graph.master->mono = (i / 110) % 2 == 1;
        const auto jumped = i % 200 == 0;
        // The transport stands still for 300 blocks out of each 1200, first from block 900 to
        // 1199.
        const auto playing = (i / 300) % 4 != 3;
        // Every seventh block is short. Buffers must cope with changing lengths without being
        // allocated again.
        const auto n = i % 7 == 0 ? 100 : 512;

        midiIn.clear();
        // The position stays below 100, so the event falls inside even the short blocks.
        midiIn.addEvent (juce::MidiMessage::noteOn (1, 60 + i % 12, (juce::uint8) 64), i % 100);
        hardware.clear();
        rig.master.clear();
        // The position wraps to 0 every 300 blocks, after 3.2 s. Jumps are flagged every 200
        // blocks, so some wraps, such as the one at block 300, come without a flag.
        rig.renderer.render (graph, rate, (juce::int64) (i % 300) * 512, rig.master, n, rig.io, playing, jumped);
        // Emptied after each block, as the engine does after sending; otherwise the events would
        // pile up until the buffer had to grow.
        graph.midiOutBuffers[Keys].clear();
    };

    // The first block may still allocate, so it runs before the counters start.
    block (0);

    {
        // Both counters cover the same 2999 blocks. The second catches memory taken straight from
        // the C allocator, which operator new would not show.
        orvantest::AllocationScope news;
        orvantest::MallocScope mallocs;

        for (int i = 1; i < 3000; ++i)
            block (i);

        EXPECT_EQ (news.count(), 0);

        if (countMalloc)
        {
            EXPECT_EQ (mallocs.count(), 0);
        }
    }

    // Shows that the run was not idle: notes did reach the instrument, and sound reached the bus
    // or the master.
    EXPECT_GT (keys.probe->events.size(), 100u);
    EXPECT_GT (graph.tracks[Bus].state->peakLeft.load() + graph.master->peakLeft.load(), 0.0f);

    // Comes last, so the checks on operator new have run by the time the test is marked as
    // skipped.
    if (! countMalloc)
        GTEST_SKIP() << "the C allocator cannot be counted in this build; operator new was";
}
