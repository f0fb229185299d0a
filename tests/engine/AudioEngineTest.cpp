#include "AllocationCounter.h"
#include "MallocCounter.h"
#include "EngineTestRig.h"

#include "effects/BuiltinFactory.h"
#include "effects/TestBuiltinProcessor.h"
#include "engine/MidiOutDispatcher.h"
#include "engine/TempoMap.h"

#include <cmath>
#include <mutex>
#include <thread>

using namespace enginerig;

namespace
{
// The timeline positions the left output played, one per sample.
std::vector<juce::int64> playedPositions (const std::vector<float>& left)
{
    std::vector<juce::int64> result;

    for (auto v : left)
        result.push_back (rampPosition (v));

    return result;
}

std::vector<juce::int64> range (juce::int64 from, int count)
{
    std::vector<juce::int64> result;

    for (int i = 0; i < count; ++i)
        result.push_back (from + i);

    return result;
}

std::vector<juce::int64> concat (std::vector<juce::int64> a, const std::vector<juce::int64>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

bool allZero (const std::vector<float>& v)
{
    return std::all_of (v.begin(), v.end(), [] (float x) { return x == 0.0f; });
}

// A ramp graph whose track also carries a MIDI probe, to see the blocks the
// renderer was asked for and where they began after a jump.
struct ProbedGraph
{
    explicit ProbedGraph (double seconds = 10.0, double rate = 48000.0)
    {
        auto p = std::make_unique<MidiProbe>();
        probe = p.get();
        auto track = makeTrack();
        track.clips.push_back (makeClip (makeRamp (rate, (int) (seconds * rate))));
        track.usesMidi = true;
        track.fx.push_back (makeFx (std::move (p), rate));
        graph = makeGraph ({ std::move (track) });
    }

    std::shared_ptr<PlaybackGraph> graph;
    MidiProbe* probe = nullptr;
};

// One MIDI track per device identifier ("" for any device), each monitoring
// its input into a probe.
std::shared_ptr<PlaybackGraph> monitoringGraph (std::initializer_list<const char*> devices,
                                                std::vector<MidiProbe*>& probes)
{
    std::vector<PlaybackGraph::Track> tracks;

    for (const auto* device : devices)
    {
        auto p = std::make_unique<MidiProbe>();
        probes.push_back (p.get());
        auto track = makeTrack();
        track.usesMidi = true;
        track.monitorMidiInput = true;
        track.midiInDevice = device;
        track.fx.push_back (makeFx (std::move (p)));
        tracks.push_back (std::move (track));
    }

    return makeGraph (std::move (tracks));
}
} // namespace

//==============================================================================
// A device block longer than the largest sub-block is rendered in pieces that
// join seamlessly, and the position advances by the whole block.
TEST (AudioEngine, RendersLargeDeviceBlocksInSubBlocks)
{
    Rig rig (48000.0, 8192);
    rig.start();
    EXPECT_EQ (rig.engine.blockSize.load(), 8192);

    ProbedGraph g;
    rig.engine.setGraph (g.graph);
    rig.engine.play();
    rig.run (10000);

    EXPECT_EQ (playedPositions (rig.outputs[0]), range (0, 10000));
    EXPECT_EQ (rig.engine.getPositionSamples(), 10000);
    ASSERT_EQ (g.probe->numBlocks, 2);
    EXPECT_EQ (g.probe->blocks[0].numSamples, 8192);
    EXPECT_EQ (g.probe->blocks[1].numSamples, 1808);

    // The right channel comes from the source's second channel.
    EXPECT_EQ (rig.outputs[1][100], -100.0f * rampScale);
}

// Effects are re-prepared for a new device block size on the message thread;
// until then a larger block must reach them in pieces no larger than before.
TEST (AudioEngine, EffectsGetNoLargerBlocksUntilTheyAreReprepared)
{
    Rig rig (48000.0, 8192);
    int preparedFor = 0;
    rig.engine.onDeviceStarted = [&] { preparedFor = rig.engine.blockSize.load(); };
    rig.startOnly();

    ProbedGraph g;
    rig.engine.setGraph (g.graph);
    rig.engine.play();
    rig.run (2048);

    ASSERT_EQ (g.probe->numBlocks, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (g.probe->blocks[(size_t) i].numSamples, 512);

    ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return preparedFor == 8192; }));
    EXPECT_EQ (internals (rig.engine).fxBlockLimit().load(), 8192);
    rig.run (8192);
    ASSERT_EQ (g.probe->numBlocks, 5);
    EXPECT_EQ (g.probe->blocks[4].numSamples, 8192);
}

TEST (AudioEngine, BlockSizeIsClampedAndBuffersFollowTheDevice)
{
    struct Case
    {
        int deviceBuffer, expected;
    };

    for (const auto c : { Case { 64, 512 }, Case { 512, 512 }, Case { 2048, 2048 }, Case { 20000, 8192 } })
    {
        SCOPED_TRACE (c.deviceBuffer);
        Rig rig (44100.0, c.deviceBuffer, 6);
        rig.start();
        EXPECT_EQ (rig.engine.blockSize.load(), c.expected);
        EXPECT_EQ (rig.engine.sampleRate.load(), 44100.0);
        EXPECT_EQ (internals (rig.engine).masterBuffer().getNumSamples(), c.expected);
        EXPECT_EQ (internals (rig.engine).hardwareOutBuffer().getNumChannels(), 6);
        EXPECT_EQ (internals (rig.engine).inputPointers().size(), 64u);
        EXPECT_GE (internals (rig.engine).silentInput().getNumSamples(), std::max (16384, c.expected));
    }
}

//==============================================================================
// The loop wraps before a sub-block renders; the block is cut at the loop end
// and the rest starts from the loop start as a jump.
TEST (AudioEngine, LoopWrapCutsTheBlockAtTheLoopEnd)
{
    Rig rig;
    rig.start();
    ProbedGraph g;
    rig.engine.setGraph (g.graph);
    rig.engine.setLoop (true, 1.0, 2.0);
    rig.engine.play();
    rig.run (512);  // takes the jump of play()

    internals (rig.engine).positionSamples().store (95900);
    g.probe->clear();
    rig.run (512);

    EXPECT_EQ (playedPositions (rig.outputs[0]), concat (range (95900, 100), range (48000, 412)));
    EXPECT_EQ (rig.engine.getPositionSamples(), 48412);
    ASSERT_EQ (g.probe->numBlocks, 2);
    EXPECT_EQ (g.probe->blocks[0].numSamples, 100);
    EXPECT_EQ (g.probe->blocks[0].allNotesOff, 0);
    EXPECT_EQ (g.probe->blocks[1].numSamples, 412);
    EXPECT_EQ (g.probe->blocks[1].allNotesOff, 16);

    // Already past the loop end: the next block starts at the loop start.
    internals (rig.engine).positionSamples().store (200000);
    rig.run (512);
    EXPECT_EQ (playedPositions (rig.outputs[0]), range (48000, 512));
    EXPECT_EQ (rig.engine.getPositionSamples(), 48512);
}

TEST (AudioEngine, LoopsThatCannotWrap)
{
    struct Case
    {
        const char* name;
        double start, end;
        bool enabled;
    };

    // An empty or reversed loop stays off; one that rounds to no sample at
    // all is on but must neither hang the callback nor wrap.
    const Case cases[] = { { "empty", 5.0, 5.0, false },
                           { "reversed", 2.0, 1.0, false },
                           { "shorter than a sample", 2.0, 2.0 + 1.0e-6, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.start();
        rig.engine.setGraph (makeClipGraph (makeRamp (48000.0, 48000 * 5)));
        rig.engine.setLoop (true, c.start, c.end);
        EXPECT_EQ (internals (rig.engine).loopEnabled().load(), c.enabled);

        rig.engine.setPosition (2.5);
        rig.engine.play();
        rig.run (512);
        EXPECT_EQ (playedPositions (rig.outputs[0]), range (120000, 512));
        EXPECT_EQ (rig.engine.getPositionSamples(), 120512);
    }

    // A loop of exactly one sample plays that sample over and over.
    Rig rig;
    rig.start();
    rig.engine.setGraph (makeClipGraph (makeRamp (48000.0, 48000 * 3)));
    rig.engine.setLoop (true, 1.0, 1.0 + 1.0 / 48000.0);
    rig.engine.setPosition (1.0);
    rig.engine.play();
    rig.run (64);
    EXPECT_EQ (playedPositions (rig.outputs[0]), std::vector<juce::int64> (64, 48000));
    EXPECT_EQ (rig.engine.getPositionSamples(), 48001);
}

//==============================================================================
TEST (AudioEngine, TransportPositions)
{
    Rig rig;
    rig.start();

    rig.engine.setPosition (-3.0);
    EXPECT_EQ (rig.engine.getPositionSamples(), 0);

    rig.engine.setPosition (2.0);
    EXPECT_EQ (rig.engine.getPositionSamples(), 96000);
    EXPECT_DOUBLE_EQ (rig.engine.getPositionSeconds(), 2.0);

    // A device restart at another rate keeps the time position.
    FakeDevice slower (44100.0, 512);
    internals (rig.engine).aboutToStart (&slower);
    EXPECT_EQ (rig.engine.getPositionSamples(), 88200);
    EXPECT_DOUBLE_EQ (rig.engine.getPositionSeconds(), 2.0);
    EXPECT_TRUE (internals (rig.engine).positionJumped().load());

    // play and stop leave the position alone; only playing moves it.
    rig.engine.play();
    EXPECT_EQ (rig.engine.getPositionSamples(), 88200);
    rig.engine.stop();
    EXPECT_FALSE (rig.engine.isPlaying());
    EXPECT_TRUE (internals (rig.engine).positionJumped().load());
}

// Stopped, the graph still renders (monitoring), but neither the position,
// the metronome nor the loudness move.
// A stop that lands while a block is being rendered must still release the
// notes that block started: 10 000 play/stop cycles against a callback that
// runs without pause leave nothing sounding once the transport has stopped.
TEST (AudioEngine, PlayStopStressLeavesNoNoteHanging)
{
    Rig rig (48000.0, 64);
    rig.start();

    auto tracker = std::make_unique<NoteTracker>();
    auto* notes = tracker.get();
    auto track = makeTrack();
    track.usesMidi = true;

    // A note starting every 64-sample block of a one-second loop, each held
    // half a second, so nearly every played block starts one.
    for (int n = 0; n < 750; ++n)
        track.notes.push_back ({ n * 64.0 / 48000.0, n * 64.0 / 48000.0 + 0.5, 36 + n % 60, 100, 1 });

    track.fx.push_back (makeFx (std::move (tracker), 48000.0, 64));
    rig.engine.setGraph (makeGraph ({ std::move (track) }));
    rig.engine.setLoop (true, 0.0, 1.0);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread device ([&]
    {
        std::vector<float> left (64), right (64);
        float* outs[] = { left.data(), right.data() };

        while (! done.load())
        {
            internals (rig.engine).callback (nullptr, 0, outs, 2, 64);
            blocks.fetch_add (1);
        }
    });

    juce::Random random (15);
    int hung = 0;

    for (int cycle = 0; cycle < 10000; ++cycle)
    {
        rig.engine.play();

        for (int spin = random.nextInt (200); --spin >= 0;)
            std::this_thread::yield();

        rig.engine.stop();

        // Two whole blocks after the stop: the instrument must be silent before
        // the next play would hide a hanging note.
        const auto seen = blocks.load();

        while (blocks.load() < seen + 3)
            std::this_thread::yield();

        if (notes->soundingAfterLastBlock.load() > 0)
            ++hung;
    }

    done.store (true);
    device.join();
    EXPECT_EQ (hung, 0) << "cycles that left notes hanging after the stop";
}

// A graph handed over while a note sounds knows nothing of that note: the
// engine releases what the old graph had sounding unless the new graph holds
// the same note on and so ends it itself.
TEST (AudioEngine, HandOverWhilePlayingReleasesNotesTheNewGraphWillNotEnd)
{
    struct Case
    {
        const char* what;
        PlaybackGraph::Note replacement;
        bool trackMovesDown;
        bool stillSounding;
    };

    const Case cases[] = {
        { "note shortened to before the position", { 0.0, 0.3, 60, 100, 1 }, false, false },
        { "note left as it was", { 0.0, 2.0, 60, 100, 1 }, false, true },
        { "note moved to another pitch", { 0.0, 2.0, 62, 100, 1 }, false, false },
        { "note moved to another channel", { 0.0, 2.0, 60, 100, 2 }, false, false },
        { "track moved below a new one, note shortened", { 0.0, 0.3, 60, 100, 1 }, true, false },
        { "track moved below a new one, note as it was", { 0.0, 2.0, 60, 100, 1 }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        rig.start();

        auto tracker = std::make_unique<NoteTracker>();
        auto* notes = tracker.get();
        auto track = makeTrack();
        track.usesMidi = true;
        track.notes.push_back ({ 0.0, 2.0, 60, 100, 1 });
        track.fx.push_back (makeFx (std::move (tracker)));

        auto edited = track;
        edited.notes = { c.replacement };

        rig.engine.setGraph (makeGraph ({ std::move (track) }));
        rig.engine.play();

        for (int block = 0; block < 47; ++block)
            rig.run (512);

        ASSERT_TRUE (notes->isSounding (1, 60));

        std::vector<PlaybackGraph::Track> tracks;

        if (c.trackMovesDown)
            tracks.push_back (makeTrack());

        tracks.push_back (std::move (edited));
        rig.engine.setGraph (makeGraph (std::move (tracks)));

        rig.run (512);
        EXPECT_EQ (notes->isSounding (1, 60), c.stillSounding);
        EXPECT_FALSE (notes->isSounding (1, 62)) << "the new graph starts no note begun earlier";
    }
}

TEST (AudioEngine, StoppedRendersInputsButHoldsTheTransport)
{
    Rig rig;
    rig.start();
    auto track = makeTrack();
    track.clips.push_back (makeClip (makeRamp (48000.0, 48000)));
    track.inputChannel = 0;
    rig.engine.setGraph (makeGraph ({ std::move (track) }));
    rig.engine.setMetronome (true, 1.0f);
    rig.engine.setPosition (0.0);

    rig.inputs.assign (2, std::vector<float> (512, 0.25f));
    rig.run (512);

    for (auto v : rig.outputs[0])
        ASSERT_EQ (v, 0.25f);  // the input, no clip and no click

    EXPECT_EQ (rig.engine.getPositionSamples(), 0);
    EXPECT_EQ (rig.engine.getLoudnessMomentary(), -100.0);
}

// Busy graph lock or a suspended engine: every output silent, nothing moves,
// no preview.
TEST (AudioEngine, SilentBlocksWhenBusyOrSuspended)
{
    for (const bool suspend : { false, true })
    {
        SCOPED_TRACE (suspend ? "suspended" : "graph lock taken");
        Rig rig (48000.0, 512, 3);
        rig.start();
        ProbedGraph g;
        rig.engine.setGraph (g.graph);
        rig.engine.setPosition (1.0);
        rig.engine.play();
        rig.engine.startPreview (makeRamp (48000.0, 48000), 0.0);

        {
            std::unique_ptr<juce::SpinLock::ScopedLockType> held;

            if (suspend)
                internals (rig.engine).suspended().store (true);
            else
                held = std::make_unique<juce::SpinLock::ScopedLockType> (internals (rig.engine).graphLock());

            rig.run (512);
        }

        for (const auto& out : rig.outputs)
            EXPECT_TRUE (allZero (out));

        EXPECT_EQ (rig.engine.getPositionSamples(), 48000);
        EXPECT_EQ (rig.engine.getPreviewPositionSeconds(), 0.0);
        EXPECT_EQ (g.probe->numBlocks, 0);

        // Released again, the next block plays from where it was.
        internals (rig.engine).suspended().store (false);
        rig.run (512);
        EXPECT_EQ (rig.engine.getPositionSamples(), 48512);
        EXPECT_EQ (g.probe->numBlocks, 1);
    }
}

// The master goes to outputs 0 and 1; tracks' hardware pairs add into theirs.
TEST (AudioEngine, MasterAndHardwareOutputs)
{
    Rig rig (48000.0, 512, 4);
    rig.start();

    auto toMaster = makeTrack();
    toMaster.clips.push_back (makeClip (makeRamp (48000.0, 48000)));

    auto toPair = makeTrack();
    toPair.inputChannel = 0;
    toPair.masterSend = false;
    toPair.hwOut = 2;

    rig.engine.setGraph (makeGraph ({ std::move (toMaster), std::move (toPair) }));
    rig.engine.play();
    rig.inputs.assign (2, std::vector<float> (256, 0.5f));
    rig.run (256);

    EXPECT_EQ (playedPositions (rig.outputs[0]), range (0, 256));
    EXPECT_EQ (rig.outputs[1][10], -10.0f * rampScale);
    EXPECT_EQ (rig.outputs[2], std::vector<float> (256, 0.5f));
    EXPECT_EQ (rig.outputs[3], std::vector<float> (256, 0.5f));
}

//==============================================================================
// Replaced graphs are released by a later hand-over on the message thread,
// never by whoever dropped the last other reference.
namespace
{
// A graph replaced while the audio thread's copy of it is held across the
// hand-over.
struct HeldHandOver
{
    explicit HeldHandOver (AudioEngine& engine)
    {
        auto first = std::make_shared<PlaybackGraph>();
        watchFirst = first;
        engine.setGraph (first);
        audioCopy = internals (engine).graph();
        first.reset();
        engine.setGraph (std::make_shared<PlaybackGraph>());
    }

    std::weak_ptr<PlaybackGraph> watchFirst;
    std::shared_ptr<PlaybackGraph> audioCopy;
};
} // namespace

TEST (AudioEngine, RetiredGraphsAreReleasedOnHandOver)
{
    AudioEngine engine;
    HeldHandOver held (engine);
    auto& [watchFirst, audioCopy] = held;
    EXPECT_EQ (internals (engine).graph().use_count(), 1);
    ASSERT_EQ (internals (engine).retiredGraphs().size(), 1u);
    EXPECT_EQ (internals (engine).retiredGraphs().front().get(), watchFirst.lock().get());

    // The audio thread lets go: the list still holds the graph.
    audioCopy.reset();
    EXPECT_FALSE (watchFirst.expired());

    engine.setGraph (std::make_shared<PlaybackGraph>());
    EXPECT_TRUE (watchFirst.expired());
    EXPECT_TRUE (internals (engine).retiredGraphs().empty());

    // A null hand-over still leaves the callback a graph to play.
    engine.setGraph (nullptr);
    EXPECT_NE (internals (engine).graph(), nullptr);
}

TEST (AudioEngine, RetiredGraphsAreReleasedWithoutAnotherHandOver)
{
    AudioEngine engine;
    HeldHandOver held (engine);
    auto& [watchFirst, audioCopy] = held;
    ASSERT_EQ (internals (engine).retiredGraphs().size(), 1u);

    // The audio thread lets go after the hand-over; nothing else is handed over.
    audioCopy.reset();
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return watchFirst.expired(); }));
    EXPECT_TRUE (internals (engine).retiredGraphs().empty());
}

TEST (AudioEngine, DeviceStartIsPostedToTheMessageThread)
{
    int calls = 0;
    {
        Rig rig;
        rig.engine.onDeviceStarted = [&] { ++calls; };
        rig.start();
        EXPECT_EQ (calls, 0);
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return calls == 1; }));

        // A start whose message arrives after the engine is gone does nothing.
        rig.start();
    }
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_EQ (calls, 1);
}

//==============================================================================
// MIDI from the collectors reaches the tracks that listen to that device.
TEST (AudioEngine, MidiInputReachesTheTracksOfItsDevice)
{
    Rig rig;
    auto& keyboard = rig.addMidiInput ("Teclado", "kbd-1");
    rig.start();

    std::vector<MidiProbe*> probes;
    auto graph = monitoringGraph ({ "kbd-1", "", "outro" }, probes);
    rig.engine.setGraph (graph);
    EXPECT_EQ (graph->tracks[0].midiInDeviceIndex, 0);
    EXPECT_EQ (graph->tracks[1].midiInDeviceIndex, -1);
    EXPECT_EQ (graph->tracks[2].midiInDeviceIndex, -2);

    rig.run (512);  // the jump after the device start
    for (auto* p : probes)
        p->clear();

    keyboard.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                    .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    rig.run (512);

    EXPECT_EQ (probes[0]->blocks[0].noteOns, 1);
    EXPECT_EQ (probes[1]->blocks[0].noteOns, 1);
    EXPECT_EQ (probes[2]->blocks[0].noteOns, 0);
}

// A SysEx burst on monitored inputs is passed on without growing a buffer on
// the audio thread; what cannot fit in the room reserved for it is dropped
// and counted instead.
TEST (AudioEngine, SysExBurstsNeverGrowBuffersAndWhatDoesNotFitIsCounted)
{
    // JUCE's MIDI buffers grow through realloc, which only the C allocator's
    // counter sees (absent under sanitizers).
    if (! orvantest::MallocScope::isLive())
        GTEST_SKIP() << "no C allocator counter in this build";

    Rig rig;
    auto& first = rig.addMidiInput ("Teclado", "kbd-1");
    auto& second = rig.addMidiInput ("Controlador", "kbd-2");
    rig.start();

    std::vector<MidiProbe*> probes;
    rig.engine.setGraph (monitoringGraph ({ "kbd-1", "" }, probes));
    rig.run (512);

    const auto sysEx = [] (juce::uint8 fill)
    {
        std::vector<juce::uint8> body (9998, fill);
        return juce::MidiMessage::createSysExMessage (body.data(), (int) body.size())
            .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    };

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        for (auto* p : probes)
            p->clear();

        first.addMessageToQueue (sysEx (0x11));
        second.addMessageToQueue (sysEx (0x22));

        // The same 512-sample block as the rig runs, with buffers made here.
        std::vector<std::vector<float>> outs (2, std::vector<float> (512)), ins (2, std::vector<float> (512));
        std::vector<float*> outPointers { outs[0].data(), outs[1].data() };
        std::vector<const float*> inPointers { ins[0].data(), ins[1].data() };
        const auto droppedBefore = rig.engine.getDroppedMidiEvents();

        long allocations = 0;
        {
            orvantest::MallocScope mallocs;
            orvantest::AllocationScope news;
            internals (rig.engine).callback (inPointers.data(), 2, outPointers.data(), 2, 512);
            allocations = mallocs.count() + news.count();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (probes[0]->blocks[0].largestEvent, 10000) << "one input's burst fits its track";
        EXPECT_EQ (probes[1]->blocks[0].largestEvent, 10000) << "of two merged, one still arrives";
        EXPECT_EQ (rig.engine.getDroppedMidiEvents() - droppedBefore, 1);
    }
}

// Opening the inputs again while the device runs adds only the new ones and
// leaves those already open, with their indices and collectors, in place.
TEST (AudioEngine, OpeningMidiInputsAgainAddsOnlyNewOnes)
{
    Rig rig;
    auto& keyboard = rig.addMidiInput ("Teclado", "kbd-1");
    rig.start();

    const juce::MidiDeviceInfo kbd ("Teclado", "kbd-1"), pads ("Pads", "pads-7"), drums ("Bateria", "drums-2");
    const auto identifiers = [&]
    {
        juce::StringArray result;

        for (const auto& device : internals (rig.engine).midiInputDevices())
            result.add (device.identifier);

        return result;
    };

    struct Step
    {
        juce::Array<juce::MidiDeviceInfo> available;
        juce::StringArray open;
    };

    const Step steps[] = {
        { { kbd, pads }, { "kbd-1", "pads-7" } },
        { { kbd, pads }, { "kbd-1", "pads-7" } },
        { { pads, pads, drums }, { "kbd-1", "pads-7", "drums-2" } },
        { {}, { "kbd-1", "pads-7", "drums-2" } },
    };

    for (const auto& step : steps)
    {
        rig.engine.openMidiInputs (step.available);
        EXPECT_EQ (identifiers(), step.open);
        EXPECT_EQ (internals (rig.engine).midiCollectors().size(), (size_t) step.open.size());
        EXPECT_EQ (internals (rig.engine).deviceBlockMidi().size(), (size_t) step.open.size());
        EXPECT_EQ (internals (rig.engine).deviceSubBlockMidi().size(), (size_t) step.open.size());
        EXPECT_EQ (internals (rig.engine).midiCollectors().front().get(), &keyboard);
    }

    // The input open from the start still reaches its track.
    auto p = std::make_unique<MidiProbe>();
    auto* probe = p.get();
    auto track = makeTrack();
    track.usesMidi = true;
    track.monitorMidiInput = true;
    track.midiInDevice = "kbd-1";
    track.fx.push_back (makeFx (std::move (p)));
    rig.engine.setGraph (makeGraph ({ std::move (track) }));

    rig.run (512);
    probe->clear();
    keyboard.addMessageToQueue (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)
                                    .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
    rig.run (512);
    EXPECT_EQ (probe->blocks[0].noteOns, 1);
}

TEST (AudioEngine, MidiInputIndexLookup)
{
    Rig rig;
    rig.addMidiInput ("Teclado", "kbd-1");
    rig.addMidiInput ("Pads", "pads-7");
    EXPECT_EQ (rig.engine.findMidiInputIndex (""), -1);
    EXPECT_EQ (rig.engine.findMidiInputIndex ("pads-7"), 1);
    EXPECT_EQ (rig.engine.findMidiInputIndex ("kbd-1"), 0);
    EXPECT_EQ (rig.engine.findMidiInputIndex ("Teclado"), -2);
}

//==============================================================================
// Track MIDI leaves the audio thread through the dispatcher's queue: every
// block arrives whole and in order, with its output, start time and rate,
// also when the ring wraps; a full queue refuses a block instead of waiting.
TEST (MidiOutDispatcher, BlocksArriveWholeAndInOrder)
{
    struct Received
    {
        juce::MidiOutput* output;
        double startMs, rate;
        std::vector<std::pair<int, juce::MidiMessage>> events;
    };

    std::mutex mutex;
    std::vector<Received> received;

    MidiOutDispatcher dispatcher (300);  // room for a few blocks only
    dispatcher.sink = [&] (juce::MidiOutput* output, const juce::MidiBuffer& block, double startMs, double rate)
    {
        Received r { output, startMs, rate, {} };

        for (const auto metadata : block)
            r.events.emplace_back (metadata.samplePosition, metadata.getMessage());

        const std::lock_guard<std::mutex> lock (mutex);
        received.push_back (std::move (r));
    };

    // The queue full before the thread runs: a block is refused, not waited for.
    juce::MidiBuffer big;
    big.ensureSize (1024);
    for (int i = 0; i < 40; ++i)
        big.addEvent (juce::MidiMessage::noteOn (1, i, (juce::uint8) 1), i);
    EXPECT_FALSE (dispatcher.push (reinterpret_cast<juce::MidiOutput*> (&mutex), 1.0, 48000.0, big));

    dispatcher.startThread();

    const int blocks = 200;
    juce::MidiBuffer block;
    block.ensureSize (256);
    long allocations = 0;

    for (int b = 0; b < blocks; ++b)
    {
        block.clear();
        for (int e = 0; e <= b % 4; ++e)
            block.addEvent (juce::MidiMessage::controllerEvent (1 + b % 16, e, b % 128), b + e);

        auto* output = reinterpret_cast<juce::MidiOutput*> (reinterpret_cast<char*> (&mutex) + b % 3);

        for (;;)
        {
            orvantest::AllocationScope scope;
            const bool queued = dispatcher.push (output, 1000.0 + b, 44100.0 + b, block);
            allocations += scope.count();

            if (queued)
                break;

            juce::Thread::sleep (1);
        }
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_TRUE (orvantest::runMessageLoopUntil ([&]
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) received.size() == blocks;
    }, 10000));

    dispatcher.stopThread (2000);
    ASSERT_EQ ((int) received.size(), blocks);

    for (int b = 0; b < blocks; ++b)
    {
        SCOPED_TRACE (b);
        const auto& r = received[(size_t) b];
        EXPECT_EQ (r.output, reinterpret_cast<juce::MidiOutput*> (reinterpret_cast<char*> (&mutex) + b % 3));
        EXPECT_EQ (r.startMs, 1000.0 + b);
        EXPECT_EQ (r.rate, 44100.0 + b);
        ASSERT_EQ ((int) r.events.size(), b % 4 + 1);

        for (int e = 0; e <= b % 4; ++e)
        {
            EXPECT_EQ (r.events[(size_t) e].first, b + e);
            EXPECT_TRUE (r.events[(size_t) e].second.isControllerOfType (e));
            EXPECT_EQ (r.events[(size_t) e].second.getChannel(), 1 + b % 16);
            EXPECT_EQ (r.events[(size_t) e].second.getControllerValue(), b % 128);
        }
    }
}

//==============================================================================
// While playing, the metronome adds its clicks to every output channel,
// following the playing graph's tempo map; with the switch off it still
// counts in before a recording's start.
TEST (AudioEngine, MetronomeAndCountIn)
{
    Rig rig (48000.0, 512, 3);
    rig.start();
    auto graph = makeGraph ({});
    graph->tempoMap = std::make_shared<const TempoMap> (60.0, 4, 4);  // a click every second
    rig.engine.setGraph (graph);

    // Play from 0.99 s: the click of 1 s lands 480 samples in.
    auto clickAt = [&] (int offset)
    {
        for (const auto& out : rig.outputs)
        {
            for (int i = 0; i < offset; ++i)
                if (out[(size_t) i] != 0.0f)
                    return false;

            if (out[(size_t) offset] != 0.0f || out[(size_t) offset + 1] == 0.0f)
                return false;
        }

        return true;
    };

    rig.engine.setMetronome (true, 0.5f);
    rig.engine.setPosition (0.99);
    rig.engine.play();
    rig.run (1024);
    EXPECT_TRUE (clickAt (480));
    EXPECT_EQ (rig.outputs[0], rig.outputs[2]);

    // The level applies: 1100 Hz click, sample 10 after its start.
    const double d = 10.0 / 48000.0;
    EXPECT_NEAR (rig.outputs[0][490], std::sin (juce::MathConstants<double>::twoPi * 1100.0 * d) * std::exp (-150.0 * d) * 0.5,
                 1.0e-6);

    // Off: silent, unless before the count-in end.
    rig.engine.setMetronome (false, 0.5f);
    rig.engine.setPosition (1.99);
    rig.run (1024);
    EXPECT_TRUE (allZero (rig.outputs[0]));

    internals (rig.engine).countInEndSample().store (48000 * 3);
    rig.engine.setPosition (1.99);
    rig.run (1024);
    EXPECT_TRUE (clickAt (480));

    // The click at the count-in end is the take's first beat: silent, even
    // though the block began before it.
    rig.engine.setPosition (2.99);
    rig.run (1024);
    EXPECT_TRUE (allZero (rig.outputs[0]));

    // The last count-in click rings on whole into the take.
    rig.engine.setPosition (2.0 + 100.0 / 48000.0);
    internals (rig.engine).countInEndSample().store (96000 + 200);
    rig.run (1024);
    EXPECT_NE (rig.outputs[0][1000], 0.0f);  // 22.9 ms after the click of 2 s
}

//==============================================================================
// The master loudness is measured while playing, restarts with every play and
// keeps its values on show when stopped.
TEST (AudioEngine, MasterLoudnessWhilePlaying)
{
    Rig rig;
    rig.start();
    rig.engine.setGraph (makeClipGraph (makeSine (48000.0, 48000 * 10, 997.0, 1.0f, 0.0f)));

    rig.engine.play();
    for (int i = 0; i < 36; ++i)  // 384 ms
        rig.run (512);

    EXPECT_EQ (rig.engine.getLoudnessMomentary(), -100.0);

    for (int i = 0; i < 60; ++i)
        rig.run (512);

    EXPECT_NEAR (rig.engine.getLoudnessMomentary(), -3.01, 0.05);
    EXPECT_NEAR (rig.engine.getLoudnessShortTerm(), -3.01, 0.05);
    EXPECT_NEAR (rig.engine.getLoudnessIntegrated(), -3.01, 0.05);

    rig.engine.stop();
    rig.run (512);
    EXPECT_NEAR (rig.engine.getLoudnessMomentary(), -3.01, 0.05);

    // A new play starts a new measurement.
    rig.engine.play();
    rig.run (512);
    EXPECT_EQ (rig.engine.getLoudnessMomentary(), -100.0);
}

//==============================================================================
// The preview plays a source at its own rate straight to the outputs, whether
// or not the transport runs, and stops at the source's last sample.
TEST (AudioEngine, PreviewAtAnotherSourceRate)
{
    Rig rig;
    rig.start();

    const int length = 1000;
    auto source = makeRamp (44100.0, length);
    rig.engine.setPreviewGain (1.0f);
    rig.engine.startPreview (source, 0.0);
    EXPECT_TRUE (rig.engine.isPreviewing());
    EXPECT_EQ (rig.engine.getPreviewSource(), source);

    rig.run (512);
    const double step = 44100.0 / 48000.0;
    EXPECT_NEAR (step, 0.91875, 1.0e-12);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_NEAR (rig.outputs[0][(size_t) i], (float) (i * step) * rampScale, 1.0e-6f) << i;
        ASSERT_NEAR (rig.outputs[1][(size_t) i], -(float) (i * step) * rampScale, 1.0e-6f) << i;
    }

    EXPECT_NEAR (rig.engine.getPreviewPositionSeconds(), 512 * step / 44100.0, 1.0e-9);

    // The last sample that can be interpolated is 998; idx 999 ends the preview.
    rig.run (1024);
    const int lastPlayed = (int) std::floor ((length - 1) / step - 1.0e-9) - 512;
    EXPECT_NE (rig.outputs[0][(size_t) lastPlayed], 0.0f);
    EXPECT_EQ (rig.outputs[0][(size_t) lastPlayed + 1], 0.0f);
    EXPECT_FALSE (rig.engine.isPreviewing());
    EXPECT_EQ (rig.engine.getPreviewSource(), source);  // finished, still set

    // A start from a time, with half the gain; stop empties it.
    rig.engine.setPreviewGain (0.5f);
    rig.engine.startPreview (source, 500.0 / 44100.0);
    rig.run (16);
    EXPECT_NEAR (rig.outputs[0][0], 500.0f * rampScale * 0.5f, 1.0e-6f);
    rig.engine.stopPreview();
    EXPECT_FALSE (rig.engine.isPreviewing());
    EXPECT_EQ (rig.engine.getPreviewSource(), nullptr);

    // An empty source changes nothing.
    rig.engine.startPreview (std::make_shared<MediaSource>(), 0.0);
    EXPECT_FALSE (rig.engine.isPreviewing());
}

TEST (AudioEngine, MonoPreviewPlaysOnBothChannels)
{
    Rig rig;
    rig.start();
    auto mono = std::make_shared<MediaSource>();
    mono->sampleRate = 48000.0;
    mono->audio.setSize (1, 100);
    mono->audio.clear();
    mono->audio.setSample (0, 3, 0.75f);
    rig.engine.setPreviewGain (1.0f);
    rig.engine.startPreview (mono, 0.0);
    rig.run (64);
    EXPECT_EQ (rig.outputs[0][3], 0.75f);
    EXPECT_EQ (rig.outputs[1][3], 0.75f);
}

//==============================================================================
// While recording, device input goes linearly to the writers from the take's
// first sample on; a missing second input channel records silence, and the
// MIDI of the block is captured with its project time and device.
TEST (AudioEngine, RecordingFeedsTheWriters)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("take.wav");

    {
        Rig rig;
        auto& keyboard = rig.addMidiInput ("Teclado", "kbd-1");
        rig.start();
        rig.engine.setGraph (makeGraph ({}));

        AudioEngineTestAccess::RecordingWriter writer;
        writer.inputChannel = 1;  // the last input: the second channel is missing
        writer.numChannels = 2;
        writer.file = file;

        juce::WavAudioFormat wav;
        auto* stream = new juce::FileOutputStream (file);
        std::unique_ptr<juce::AudioFormatWriter> wavWriter (wav.createWriterFor (stream, 48000.0, 2, 24, {}, 0));
        ASSERT_NE (wavWriter, nullptr);
        writer.writer = std::make_unique<RecordingFileWriter> (wavWriter.release(),
                                                               internals (rig.engine).recordingThread(), 0x20000);
        internals (rig.engine).recordingWriters().push_back (std::move (writer));
        internals (rig.engine).recordedMidi().resize (100);
        internals (rig.engine).recordStartSample().store (1000);
        internals (rig.engine).recording().store (true);
        rig.engine.play();

        keyboard.addMessageToQueue (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90)
                                        .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));

        for (int block = 0; block < 4; ++block)
        {
            rig.inputs.assign (2, std::vector<float> (512, 0.0f));

            for (int i = 0; i < 512; ++i)
                rig.inputs[1][(size_t) i] = (float) (block * 512 + i) / 4096.0f;

            rig.run (512);
        }

        EXPECT_EQ (internals (rig.engine).recordedSamples().load(), 2048 - 1000);
        ASSERT_EQ (internals (rig.engine).recordedMidiCount().load(), 1);
        const auto& event = internals (rig.engine).recordedMidi()[0];
        EXPECT_TRUE (event.message.isNoteOn());
        EXPECT_EQ (event.deviceIndex, 0);
        EXPECT_GE (event.time, 0.0);
        EXPECT_LT (event.time, 512.0 / 48000.0);

        // A busy writer list skips the block without counting it.
        internals (rig.engine).writerListLock().store (1);
        rig.run (512);
        internals (rig.engine).writerListLock().store (0);
        EXPECT_EQ (internals (rig.engine).recordedSamples().load(), 2048 - 1000);
    }  // the engine's end finishes the file

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 1048);
    juce::AudioBuffer<float> recorded (2, 1048);
    reader->read (&recorded, 0, 1048, 0, true, true);

    for (int i = 0; i < 1048; ++i)
    {
        ASSERT_NEAR (recorded.getSample (0, i), (float) (1000 + i) / 4096.0f, 1.0e-6f) << i;
        ASSERT_EQ (recorded.getSample (1, i), 0.0f) << i;
    }
}

//==============================================================================
// The real-time path allocates nothing: many callbacks of a graph with clips,
// MIDI, sends, a folder, envelopes, effects, the loop, metronome, preview,
// MIDI input and recording, counted on the calling thread after the first.
TEST (AudioEngine, CallbackNeverAllocates)
{
    ASSERT_TRUE (orvantest::AllocationScope::isLive()) << "the counting operator new is not linked in";

    Rig rig (48000.0, 256, 4);
    auto& keyboard = rig.addMidiInput ("Teclado", "kbd-1");
    rig.start();

    const double rate = 48000.0;
    auto ramp = makeRamp (rate, (int) rate * 3);

    auto audio = makeTrack();
    audio.clips.push_back (makeClip (ramp, 0.25));
    audio.clips.back().fadeIn = 0.1;
    audio.clips.back().fadeOut = 0.2;
    audio.clips.back().fadeOutShape = FadeShape::sCurve;
    audio.parentIndex = 1;
    audio.ancestors = { 1 };
    PlaybackGraph::Envelope volume;
    volume.kind = PlaybackGraph::Envelope::trackVolume;
    volume.times = { 0.0, 1.0, 2.0 };
    volume.values = { 0.2f, 1.0f, 0.5f };
    volume.shapes = { EnvelopeShape::sCurve, EnvelopeShape::linear, EnvelopeShape::linear };
    audio.envelopes.push_back (volume);
    PlaybackGraph::Send send;
    send.targetIndex = 2;
    send.state = std::make_shared<SendState>();
    audio.sends.push_back (send);
    send.pre = true;
    send.sidechain = true;
    audio.sends.push_back (send);

    auto folderFx = makeFx (std::make_unique<TestBuiltinProcessor>(), rate);
    auto folder = makeTrack();
    folder.feeders = { 0 };
    folder.fx.push_back (folderFx);
    PlaybackGraph::Envelope fxGain;
    fxGain.kind = PlaybackGraph::Envelope::fxParameter;
    fxGain.fx = folderFx;
    fxGain.paramIndex = 1;
    fxGain.times = { 0.0, 2.0 };
    fxGain.values = { 0.3f, 0.9f };
    folder.envelopes.push_back (fxGain);

    auto instrument = makeTrack();
    instrument.feeders = { 0 };
    instrument.usesMidi = true;
    instrument.monitorMidiInput = true;
    instrument.inputChannel = 0;
    instrument.inputChannelCount = 2;
    instrument.hwOut = 2;

    for (int n = 0; n < 16; ++n)
        instrument.notes.push_back ({ n * 0.125, n * 0.125 + 0.1, 48 + n, 100, 1 });

    for (int n = 0; n < 8; ++n)
        instrument.ccEvents.push_back ({ n * 0.25, n % 2 == 0 ? 1 : 128, n * 10, 1 });

    if (auto synth = createBuiltinProcessor ("synth"))
        instrument.fx.push_back (makeFx (std::move (synth), rate));

    instrument.fx.push_back (makeFx (std::make_unique<MidiProbe>(), rate));

    auto graph = makeGraph ({ std::move (audio), std::move (folder), std::move (instrument) });

    if (auto eq = createBuiltinProcessor ("eq"))
        graph->masterFx.push_back (makeFx (std::move (eq), rate));

    rig.engine.setGraph (graph);
    rig.engine.setLoop (true, 0.1, 1.9);
    rig.engine.setMetronome (true, 0.3f);
    rig.engine.setPreviewGain (0.2f);

    auto previewSource = makeRamp (44100.0, 44100 * 600);
    rig.engine.startPreview (previewSource, 0.0);

    orvantest::TempFolder temp;
    AudioEngineTestAccess::RecordingWriter writer;
    writer.numChannels = 1;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> wavWriter (
        wav.createWriterFor (new juce::FileOutputStream (temp.child ("rec.wav")), rate, 1, 24, {}, 0));
    ASSERT_NE (wavWriter, nullptr);
    writer.writer = std::make_unique<RecordingFileWriter> (wavWriter.release(),
                                                           internals (rig.engine).recordingThread(), 0x20000);
    internals (rig.engine).recordingWriters().push_back (std::move (writer));
    internals (rig.engine).recordedMidi().resize (100000);
    internals (rig.engine).recording().store (true);

    rig.engine.play();

    // The buffers the rig hands over, made once.
    std::vector<std::vector<float>> outs (4, std::vector<float> (256)), ins (2, std::vector<float> (256, 0.1f));
    std::vector<float*> outPointers;
    std::vector<const float*> inPointers;
    for (auto& o : outs)
        outPointers.push_back (o.data());
    for (auto& i : ins)
        inPointers.push_back (i.data());

    auto callback = [&]
    {
        internals (rig.engine).callback (inPointers.data(), 2, outPointers.data(), 4, 256);
    };

    callback();

    long allocations = 0;
    int blocksWithAllocations = 0;

    for (int block = 1; block < 10000; ++block)
    {
        if (block % 50 == 0)
            keyboard.addMessageToQueue (juce::MidiMessage::noteOn (1, 70, (juce::uint8) 80)
                                            .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));

        if (block == 5000)
            rig.engine.setPosition (0.5);

        orvantest::AllocationScope scope;
        callback();
        allocations += scope.count();
        blocksWithAllocations += scope.count() > 0 ? 1 : 0;
    }

    EXPECT_EQ (allocations, 0) << "in " << blocksWithAllocations << " blocks";
    EXPECT_GT (internals (rig.engine).recordedSamples().load(), 0);
    EXPECT_GT (internals (rig.engine).recordedMidiCount().load(), 0);
    EXPECT_TRUE (rig.engine.isPreviewing());
}

//==============================================================================
namespace
{
// A device type of the test's own, installed before the manager creates the
// system's: it lists the given devices and opens fake ones.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (juce::StringArray devices) : juce::AudioIODeviceType ("Teste"), names (devices) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return names.isEmpty() ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf (device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;

        if (! names.contains (name))
            return nullptr;

        auto* device = new NamedDevice (name);
        return device;
    }

private:
    struct NamedDevice : public FakeDevice
    {
        explicit NamedDevice (const juce::String& deviceName) : FakeDevice (44100.0, 1024, 2, 2)
        {
            name = deviceName;
        }
    };

    juce::StringArray names;
};

std::unique_ptr<juce::XmlElement> savedState (const char* deviceType, const char* deviceName)
{
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", deviceType);
    xml->setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 (deviceName));
    xml->setAttribute ("audioInputDeviceName", juce::String::fromUTF8 (deviceName));
    xml->setAttribute ("audioDeviceRate", 96000.0);
    xml->setAttribute ("audioDeviceBufferSize", 480);
    return xml;
}
} // namespace

// With no sound card the manager reports success and opens nothing; the
// engine says so in Portuguese and stays usable.
TEST (AudioEngine, OpenDeviceWithoutAnyDevice)
{
    AudioEngine engine;
    engine.getDeviceManager().addAudioDeviceType (std::make_unique<FakeDeviceType> (juce::StringArray()));

    const auto error = engine.openDevice (nullptr);
    EXPECT_EQ (error, juce::String::fromUTF8 ("Nenhum dispositivo de áudio foi encontrado neste computador."));
    EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (engine.getInputChannelNames().isEmpty());
    EXPECT_TRUE (engine.getOutputChannelNames().isEmpty());

    engine.setGraph (std::make_shared<PlaybackGraph>());
    engine.setPosition (1.0);
    engine.play();
    EXPECT_DOUBLE_EQ (engine.getPositionSeconds(), 1.0);
}

// A state saved on another machine, or with no device at the time, falls
// back to this machine's default device.
TEST (AudioEngine, SavedStateThatDoesNotFitFallsBackToTheDefault)
{
    struct Case
    {
        const char* name;
        const char* deviceType;
        const char* device;
    };

    const Case cases[] = { { "another machine", "Windows Audio", "Alto-falantes (Realtek High Definition Audio)" },
                           { "missing device of this type", "Teste", "Placa antiga" },
                           { "saved without a device", "Teste", "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioEngine engine;
        engine.getDeviceManager().addAudioDeviceType (
            std::make_unique<FakeDeviceType> (juce::StringArray { "Placa de teste", "Outra placa" }));

        const auto state = savedState (c.deviceType, c.device);
        EXPECT_EQ (engine.openDevice (state.get()), juce::String());

        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getName(), "Placa de teste");

        // The engine was started on it.
        EXPECT_EQ (engine.sampleRate.load(), 44100.0);
        EXPECT_EQ (engine.blockSize.load(), 1024);
        EXPECT_EQ (engine.getOutputChannelNames(),
                   (juce::StringArray { juce::String::fromUTF8 ("Saída 1"), juce::String::fromUTF8 ("Saída 2") }));
        EXPECT_EQ (engine.getInputChannelNames(), (juce::StringArray { "Entrada 1", "Entrada 2" }));
    }

    // A state that fits opens what it names.
    AudioEngine engine;
    engine.getDeviceManager().addAudioDeviceType (
        std::make_unique<FakeDeviceType> (juce::StringArray { "Placa de teste", "Outra placa" }));
    const auto state = savedState ("Teste", "Outra placa");
    EXPECT_EQ (engine.openDevice (state.get()), juce::String());
    ASSERT_NE (engine.getDeviceManager().getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (engine.getDeviceManager().getCurrentAudioDevice()->getName(), "Outra placa");
}
