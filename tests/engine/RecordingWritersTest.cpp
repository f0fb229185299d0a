#include "AudioEngineTestAccess.h"
#include "TestSupport.h"

#include "AllocationCounter.h"
#include "MallocCounter.h"
#include "FileSizeLimit.h"
#include "SmallFilesystem.h"
#include "engine/AudioEngine.h"
#include "engine/DiskWavWriter.h"
#include "engine/RecordingWriters.h"
#include "EngineTestRig.h"

#include <mutex>
#include <vector>

namespace
{
// A writer that keeps its floating-point samples in memory and, while held,
// blocks inside write: a disk that stops keeping up, on purpose.
class StallingWriter : public juce::AudioFormatWriter
{
public:
    StallingWriter (int channels, std::vector<std::vector<float>>& target)
        : juce::AudioFormatWriter (nullptr, "Teste", 48000.0, (unsigned) channels, 32), samples (target)
    {
        usesFloatingPointData = true;
        samples.assign ((size_t) channels, {});
        gate.signal();
    }

    bool write (const int** data, int numSamples) override
    {
        gate.wait (-1);

        const std::lock_guard<std::mutex> lock (mutex);

        for (size_t c = 0; c < samples.size(); ++c)
        {
            const auto* source = reinterpret_cast<const float*> (data[c]);
            samples[c].insert (samples[c].end(), source, source + numSamples);
        }

        return true;
    }

    void hold() { gate.reset(); }
    void release() { gate.signal(); }

    size_t received()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return samples[0].size();
    }

private:
    // Owned by the test: the writer itself goes with the file writer.
    std::vector<std::vector<float>>& samples;
    juce::WaitableEvent gate { true };
    std::mutex mutex;
};

// The test input at timeline (or input) sample k: never 0, so silence stands
// out, unique within 4096 neighbours and exact enough to survive 24 bits.
float marker (juce::int64 k) { return (float) ((k % 4096) + 1) / 8192.0f; }

// Pushes blocks of the ramp from timeline sample `from` on, as the callback
// would, and returns where it stopped.
juce::int64 pushRamp (RecordingFileWriter& writer, juce::int64 from, int numBlocks, int blockSize = 512)
{
    std::vector<float> block ((size_t) blockSize);
    const float* channels[1] = { block.data() };

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = marker (from + i);

        writer.write (channels, blockSize);
        from += blockSize;
    }

    return from;
}

bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000 && ! condition(); ++i)
        juce::Thread::sleep (5);

    return condition();
}

// A recording thread and a disk that stalls until released. The disk goes to
// the file writer it is given to.
struct StalledDisk
{
    explicit StalledDisk (int channels) : disk (new StallingWriter (channels, written))
    {
        thread.startThread();
        disk->hold();
    }

    juce::TimeSliceThread thread { "Teste de gravação" };
    std::vector<std::vector<float>> written;
    StallingWriter* disk;
};

// Every sample is the input of its own position, except those in
// [gapStart, gapEnd), which the stall turned into silence.
void expectAlignedAroundGap (const std::vector<float>& samples, size_t gapStart, size_t gapEnd)
{
    for (size_t k = 0; k < samples.size(); ++k)
    {
        const bool lost = k >= gapStart && k < gapEnd;
        ASSERT_EQ (samples[k], lost ? 0.0f : marker ((juce::int64) k)) << k;
    }
}
} // namespace

// A disk that stalls while the FIFO fills: what does not fit is counted and
// becomes silence in the file as soon as there is room, so every sample after
// the gap is still at its own timeline position and the file keeps its length.
TEST (RecordingFileWriter, StalledDiskKeepsTheFileAligned)
{
    StalledDisk stalled (1);
    auto& file = stalled.written;
    auto* disk = stalled.disk;
    RecordingFileWriter writer (disk, stalled.thread);

    // 300 blocks of 512 = 153 600 samples against a FIFO of 131 072.
    auto position = pushRamp (writer, 0, 300);
    EXPECT_EQ (writer.getDroppedSamples(), 153600 - RecordingFileWriter::fifoSamplesPerChannel);

    disk->release();
    ASSERT_TRUE (waitFor ([&] { return disk->received() == (size_t) RecordingFileWriter::fifoSamplesPerChannel; }));

    position = pushRamp (writer, position, 10);
    writer.finish();

    ASSERT_EQ ((juce::int64) file[0].size(), position);
    EXPECT_EQ (writer.getDroppedSamples(), 22528);
    EXPECT_FALSE (writer.hadWriteError());

    expectAlignedAroundGap (file[0], RecordingFileWriter::fifoSamplesPerChannel, 153600);
}

// Silence still owed when recording stops goes to the end of the file, and a
// null channel records silence on that channel only.
TEST (RecordingFileWriter, OwedSilenceAndMissingChannels)
{
    StalledDisk stalled (2);
    auto& file = stalled.written;
    auto* disk = stalled.disk;

    {
        RecordingFileWriter writer (disk, stalled.thread, 1000);
        std::vector<float> left (600, 0.25f);
        const float* channels[2] = { left.data(), nullptr };

        EXPECT_TRUE (writer.write (channels, 600));
        EXPECT_FALSE (writer.write (channels, 600));  // 400 fit, 200 owed
        EXPECT_FALSE (writer.write (channels, 600));  // still full: all owed
        EXPECT_EQ (writer.getDroppedSamples(), 800);

        disk->release();
    }  // the end finishes the file

    ASSERT_EQ (file[0].size(), 1800u);
    ASSERT_EQ (file[1].size(), 1800u);

    for (size_t k = 0; k < 1800; ++k)
    {
        ASSERT_EQ (file[0][k], k < 1000 ? 0.25f : 0.0f) << k;
        ASSERT_EQ (file[1][k], 0.0f) << k;
    }
}

// Capture slots take channel and system messages without allocating, and
// leave SysEx out rather than copy it to the heap on the audio thread.
TEST (RecordingFileWriter, MidiSlotsNeverAllocate)
{
    std::vector<RecordedMidiEvent> slots (4);

    const juce::uint8 noteOn[] = { 0x91, 60, 100 };
    const juce::uint8 clock[] = { 0xf8 };
    const juce::uint8 shortSysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    std::vector<juce::uint8> longSysex (200, 0x10);
    longSysex.front() = 0xf0;
    longSysex.back() = 0xf7;

    bool results[4] = {};
    const bool countMallocs = orvantest::MallocScope::isLive();

    {
        orvantest::AllocationScope allocations;
        orvantest::MallocScope mallocs;

        results[0] = fillRecordedMidiSlot (slots[0], { noteOn, 3, 10 }, 1.5, 2);
        results[1] = fillRecordedMidiSlot (slots[1], { clock, 1, 0 }, 2.0, 0);
        results[2] = fillRecordedMidiSlot (slots[2], { shortSysex, 6, 0 }, 2.0, 0);
        results[3] = fillRecordedMidiSlot (slots[3], { longSysex.data(), (int) longSysex.size(), 0 }, 2.0, 0);

        EXPECT_EQ (allocations.count(), 0);

        if (countMallocs)
        {
            EXPECT_EQ (mallocs.count(), 0);
        }
    }

    EXPECT_TRUE (results[0]);
    EXPECT_TRUE (results[1]);
    EXPECT_FALSE (results[2]);
    EXPECT_FALSE (results[3]);

    EXPECT_TRUE (slots[0].message.isNoteOn());
    EXPECT_EQ (slots[0].message.getChannel(), 2);
    EXPECT_EQ (slots[0].time, 1.5);
    EXPECT_EQ (slots[0].deviceIndex, 2);
    EXPECT_TRUE (slots[1].message.isMidiClock());
    EXPECT_EQ (slots[2].deviceIndex, -1);
    EXPECT_EQ (slots[3].deviceIndex, -1);
}

//==============================================================================
// The engine's recording, driven through its callback on a test device that
// the device manager holds as its current device.
namespace
{
using enginerig::FakeDevice;
using enginerig::TestDeviceType;

struct RecordingRig
{
    explicit RecordingRig (int inputs = 2, int inputLatency = 0, int outputLatency = 0)
    {
        engine.getDeviceManager().addAudioDeviceType (
            std::make_unique<TestDeviceType> (inputs, inputLatency, outputLatency));
        engine.getDeviceManager().setCurrentAudioDeviceType ("Teste", true);
        device = engine.getDeviceManager().getCurrentAudioDevice();
        EXPECT_NE (device, nullptr);

        if (device != nullptr)
            internals (engine).aboutToStart (device);

        engine.setGraph (std::make_shared<PlaybackGraph>());
        numInputs = inputs;
    }

    // A MIDI input as openMidiInputs would have opened it.
    juce::MidiMessageCollector& addMidiInput (const juce::String& identifier)
    {
        auto& collector = internals (engine).addMidiInput ("Teclado " + identifier, identifier, 48000.0);

        for (auto& b : internals (engine).deviceBlockMidi())
            b.ensureSize (2048);

        for (auto& b : internals (engine).deviceSubBlockMidi())
            b.ensureSize (2048);

        return collector;
    }

    // One device block whose every input carries the marker of the sample
    // count fed so far (input c offset by c * 1000), made once and reused.
    void run (int numSamples = 512)
    {
        if (inputs.size() != (size_t) numInputs || inputs[0].size() != (size_t) numSamples)
        {
            inputs.assign ((size_t) numInputs, std::vector<float> ((size_t) numSamples));
            outputs.assign (2, std::vector<float> ((size_t) numSamples));
            inPointers.clear();
            outPointers.clear();

            for (auto& i : inputs)
                inPointers.push_back (i.data());

            for (auto& o : outputs)
                outPointers.push_back (o.data());
        }

        for (int c = 0; c < numInputs; ++c)
            for (int i = 0; i < numSamples; ++i)
                inputs[(size_t) c][(size_t) i] = marker (fed + i + c * 1000);

        internals (engine).callback (inPointers.data(), numInputs, outPointers.data(), 2, numSamples);
        fed += numSamples;
    }

    // The test feeds far faster than a device would: before the FIFOs get
    // anywhere near full, the disk is given the time a device would give it.
    void keepPace()
    {
        for (auto& w : internals (engine).recordingWriters())
            if (w.writer != nullptr && w.writer->getNumQueued() > RecordingFileWriter::fifoSamplesPerChannel / 4)
            {
                EXPECT_TRUE (waitFor ([&w] { return w.writer->getNumQueued() < 4096; }));
            }
    }

    AudioEngine engine;
    juce::AudioIODevice* device = nullptr;
    int numInputs = 2;
    juce::int64 fed = 0;
    std::vector<std::vector<float>> inputs, outputs;
    std::vector<const float*> inPointers;
    std::vector<float*> outPointers;
};

RecordTarget audioTarget (const juce::String& trackId, const juce::File& file, int input = 0, int channels = 1)
{
    RecordTarget target;
    target.trackId = trackId;
    target.inputChannel = input;
    target.numChannels = channels;
    target.file = file;
    return target;
}

RecordTarget midiTarget (const juce::String& trackId, const juce::String& device, int channel)
{
    RecordTarget target;
    target.trackId = trackId;
    target.isMidi = true;
    target.midiInDevice = device;
    target.midiInChannel = channel;
    return target;
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file, int* bits = nullptr)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return nullptr;

    if (bits != nullptr)
        *bits = (int) reader->bitsPerSample;

    auto buffer = std::make_unique<juce::AudioBuffer<float>> ((int) reader->numChannels,
                                                               (int) reader->lengthInSamples);
    reader->read (buffer.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return buffer;
}
} // namespace

// Start at 10 s with 2 s of pre-roll: playback starts at 8 s, the count-in
// clicks from there with the metronome off and stops at 10 s, and the file
// begins with the round-trip latency at timeline sample 480 000.
TEST (RecordingWriters, PreRollAndTheFirstRecordedSample)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("novo/voz.wav");
    RecordingRig rig (2, 100, 150);

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", file) }, 10.0, error, 2.0, true)) << error;
    EXPECT_TRUE (rig.engine.isRecording());
    EXPECT_TRUE (rig.engine.isPlaying());
    EXPECT_EQ (rig.engine.getPositionSamples(), 384000);
    EXPECT_EQ (internals (rig.engine).recordStartSample().load(), 480000);
    EXPECT_EQ (internals (rig.engine).countInEndSample().load(), 480000);
    EXPECT_EQ (internals (rig.engine).roundTripLatencySamples().load(), 250);

    const auto blockAt = [] (double seconds) { return (int) ((seconds * 48000.0 - 384000.0) / 512.0); };
    bool clickAtEight = false, clickAtTenAndAHalf = false;

    for (int block = 0; block < 282; ++block)
    {
        rig.run();
        const auto loud = juce::FloatVectorOperations::findMaximum (rig.outputs[0].data(), 512) > 0.01f;

        if (block == blockAt (8.0))
            clickAtEight = loud;

        if (block == blockAt (10.5))
            clickAtTenAndAHalf = loud;
    }

    EXPECT_TRUE (clickAtEight);
    EXPECT_FALSE (clickAtTenAndAHalf);

    juce::String warning;
    const auto takes = rig.engine.stopRecording (warning);
    EXPECT_TRUE (warning.isEmpty()) << warning;
    EXPECT_FALSE (rig.engine.isRecording());
    EXPECT_FALSE (rig.engine.isPlaying());
    EXPECT_EQ (internals (rig.engine).countInEndSample().load(), -1);

    // Fed from 8 s on: 384 000 + 282 * 512 = 528 384, of which 48 384 recorded.
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_EQ (takes[0].trackId, "t1");
    EXPECT_EQ (takes[0].file, file);
    EXPECT_DOUBLE_EQ (takes[0].start, 10.0);
    EXPECT_DOUBLE_EQ (takes[0].offset, 250.0 / 48000.0);
    EXPECT_DOUBLE_EQ (takes[0].length, (48384.0 - 250.0) / 48000.0);
    EXPECT_FALSE (takes[0].isMidi);
    EXPECT_EQ (takes[0].punchLength, 0.0);

    int bits = 0;
    const auto audio = readWav (file, &bits);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (audio->getNumChannels(), 1);
    ASSERT_EQ (audio->getNumSamples(), 48384);

    // Timeline sample 480 000 was the 96 000th sample fed.
    for (int k = 0; k < audio->getNumSamples(); ++k)
        ASSERT_NEAR (audio->getSample (0, k), marker (96000 + k), 1.0e-6f) << k;
}

// With the loop on, recording starts at the loop start whatever the start
// given, writes the input linearly through every wrap and reports the loop
// length; a stereo target on the last input records silence beside it.
TEST (RecordingWriters, LoopPassesAndTheLastInputChannel)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("loop.wav");
    RecordingRig rig (2);
    rig.engine.setLoop (true, 4.0, 8.0);

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", file, 1, 2) }, 1.0, error, 0.0, false)) << error;
    EXPECT_EQ (rig.engine.getPositionSamples(), 192000);
    EXPECT_EQ (internals (rig.engine).countInEndSample().load(), -1);

    for (int block = 0; block < 985; ++block)
    {
        rig.run();
        rig.keepPace();
    }

    EXPECT_GE (rig.engine.getPositionSamples(), 192000);
    EXPECT_LT (rig.engine.getPositionSamples(), 384000);

    juce::String warning;
    const auto takes = rig.engine.stopRecording (warning);
    EXPECT_TRUE (warning.isEmpty()) << warning;
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_DOUBLE_EQ (takes[0].start, 4.0);
    EXPECT_DOUBLE_EQ (takes[0].punchLength, 4.0);
    EXPECT_DOUBLE_EQ (takes[0].length, 985.0 * 512.0 / 48000.0);

    const auto audio = readWav (file);
    ASSERT_NE (audio, nullptr);
    ASSERT_EQ (audio->getNumChannels(), 2);
    ASSERT_EQ (audio->getNumSamples(), 985 * 512);

    for (int k = 0; k < audio->getNumSamples(); ++k)
    {
        ASSERT_NEAR (audio->getSample (0, k), marker (k + 1000), 1.0e-6f) << k;
        ASSERT_EQ (audio->getSample (1, k), 0.0f) << k;
    }
}

// Takes of 10 ms or less after the latency leave no file; one just longer stays.
TEST (RecordingWriters, ShortTakesAreDeleted)
{
    orvantest::TempFolder folder;
    RecordingRig rig (1, 100, 200);

    for (const auto& [blocks, kept] : { std::pair { 1, false }, std::pair { 2, true } })
    {
        const auto file = folder.child ("curta" + juce::String (blocks) + ".wav");
        juce::String error;
        ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", file) }, 0.0, error, 0.0, false)) << error;

        for (int b = 0; b < blocks; ++b)
            rig.run();

        const auto takes = rig.engine.stopRecording();
        EXPECT_EQ (takes.size(), kept ? 1u : 0u) << blocks;
        EXPECT_EQ (file.existsAsFile(), kept) << blocks;
    }
}

// A long take's header keeps up while it is being recorded: a crash before
// the file is closed leaves a file that loads, with the audio written so far.
TEST (RecordingFileWriter, HeaderKeepsUpDuringALongTake)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("longa.wav");
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);

    juce::WavAudioFormat wav;
    auto* wavWriter = wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0);
    ASSERT_NE (wavWriter, nullptr);
    stream.release();

    juce::TimeSliceThread thread ("Teste de gravação");
    thread.startThread();
    RecordingFileWriter writer (wavWriter, thread);

    // About 2 s, given to the disk in pieces as a device would.
    juce::int64 position = 0;

    for (int piece = 0; piece < 8; ++piece)
    {
        position = pushRamp (writer, position, 24);
        ASSERT_TRUE (waitFor ([&writer] { return writer.getNumQueued() == 0; }));
    }

    const auto whileOpen = readWav (file);
    ASSERT_NE (whileOpen, nullptr);
    ASSERT_GE (whileOpen->getNumSamples(), 48000);
    ASSERT_LE (whileOpen->getNumSamples(), position);

    for (int k = 0; k < whileOpen->getNumSamples(); ++k)
        ASSERT_EQ (whileOpen->getSample (0, k), marker (k)) << k;

    writer.finish();
    EXPECT_EQ (readWav (file)->getNumSamples(), position);
}

// A disk that refuses what was still buffered when the take stops (here
// /dev/full, which takes every write and fails each flush) is reported.
TEST (RecordingFileWriter, FailedLastWriteIsReported)
{
    const juce::File full ("/dev/full");

    if (! full.hasWriteAccess())
        GTEST_SKIP() << "/dev/full is not writable here";

    auto stream = full.createOutputStream();
    ASSERT_NE (stream, nullptr);
    auto* fileStream = stream.get();

    juce::WavAudioFormat wav;
    auto* wavWriter = wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0);
    ASSERT_NE (wavWriter, nullptr);
    stream.release();

    // Never started: everything is written by finish.
    juce::TimeSliceThread thread ("Teste de gravação");
    RecordingFileWriter writer (wavWriter, thread, 4096, fileStream);
    pushRamp (writer, 0, 2);
    writer.finish();

    EXPECT_TRUE (writer.hadWriteError());
}

// The refusals, each with its message, and nothing started.
TEST (RecordingWriters, StartRefusals)
{
    orvantest::TempFolder folder;
    ASSERT_TRUE (folder.child ("arquivo").replaceWithText ("não é pasta"));
    const auto impossible = folder.child ("arquivo").getChildFile ("take.wav");
    const auto existing = folder.child ("anterior.wav");
    ASSERT_TRUE (existing.replaceWithText ("tomada anterior"));

    {
        AudioEngine withoutDevice;
        juce::String error;
        EXPECT_FALSE (withoutDevice.startRecording ({ audioTarget ("t1", folder.child ("a.wav")) }, 0.0, error,
                                                    0.0, false));
        EXPECT_EQ (error, juce::String::fromUTF8 ("Nenhum dispositivo de áudio aberto."));
    }

    RecordingRig rig;
    const struct
    {
        std::vector<RecordTarget> targets;
        juce::String message;
    } cases[] = {
        { {}, juce::String::fromUTF8 ("Nenhuma trilha armada para gravação.") },
        { { audioTarget ("t1", folder.child ("ok.wav")), audioTarget ("t2", impossible) },
          juce::String::fromUTF8 ("Não foi possível criar ") + impossible.getFullPathName() },
        { { audioTarget ("t1", existing) },
          juce::String::fromUTF8 ("Não foi possível criar ") + existing.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (rig.engine.startRecording (c.targets, 3.0, error, 0.0, false));
        EXPECT_EQ (error, c.message);
        EXPECT_FALSE (rig.engine.isRecording());
        EXPECT_FALSE (rig.engine.isPlaying());
        EXPECT_TRUE (internals (rig.engine).recordingWriters().empty());
        EXPECT_EQ (rig.engine.getPositionSamples(), 0);
    }

    EXPECT_EQ (existing.loadFileAsString(), "tomada anterior");
    EXPECT_TRUE (rig.engine.stopRecording().empty());
}

// MIDI takes keep the events of their device and channel (channel-less
// messages included); a device that is not open records nothing, and SysEx
// never enters the capture.
TEST (RecordingWriters, MidiCaptureByDeviceAndChannel)
{
    RecordingRig rig;
    auto& first = rig.addMidiInput ("kbd-1");
    auto& second = rig.addMidiInput ("kbd-2");

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ midiTarget ("any", {}, 0), midiTarget ("second3", "kbd-2", 3),
                                              midiTarget ("absent", "kbd-9", 0) },
                                            0.0, error, 0.0, false))
        << error;

    rig.run();

    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const juce::uint8 sysex[] = { 0xf0, 0x43, 0x10, 0x4c, 0x00, 0x00, 0x7e, 0x00, 0x01, 0x02, 0xf7 };

    first.addMessageToQueue (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 100).withTimeStamp (now));
    second.addMessageToQueue (juce::MidiMessage::noteOn (3, 61, (juce::uint8) 100).withTimeStamp (now));
    second.addMessageToQueue (juce::MidiMessage::noteOn (4, 62, (juce::uint8) 100).withTimeStamp (now));
    second.addMessageToQueue (juce::MidiMessage (sysex, (int) sizeof (sysex), now));
    second.addMessageToQueue (juce::MidiMessage::midiClock().withTimeStamp (now));

    for (int block = 0; block < 20; ++block)
        rig.run();

    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 2u);

    const auto notesOf = [] (const RecordedTake& take)
    {
        juce::StringArray result;

        for (const auto& event : take.events)
            result.add (event.message.isNoteOn() ? juce::String (event.message.getNoteNumber())
                                                 : event.message.isMidiClock() ? "clock" : "other");

        return result.joinIntoString (",");
    };

    EXPECT_EQ (takes[0].trackId, "any");
    EXPECT_EQ (notesOf (takes[0]), "60,61,62,clock");
    EXPECT_EQ (takes[1].trackId, "second3");
    EXPECT_EQ (notesOf (takes[1]), "61,clock");

    for (const auto& take : takes)
    {
        EXPECT_TRUE (take.isMidi);
        EXPECT_EQ (take.file, juce::File());
        EXPECT_EQ (take.offset, 0.0);
        EXPECT_DOUBLE_EQ (take.length, 21.0 * 512.0 / 48000.0);
        EXPECT_EQ (take.punchLength, 0.0);

        for (const auto& event : take.events)
        {
            EXPECT_GE (event.time, 0.0);
            EXPECT_LT (event.time, 21.0 * 512.0 / 48000.0);
        }
    }

    EXPECT_EQ (takes[1].events[0].deviceIndex, 1);
}

// A disk that stalls: the file still has one sample per timeline sample, the
// lost stretch is silence, and stopping says how much was lost.
TEST (RecordingWriters, StalledWriterStaysAlignedAndIsReported)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("lenta.wav");
    RecordingRig rig (1);

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", file) }, 0.0, error, 0.0, false)) << error;

    // The writer swapped for one whose disk stalls, as a slow disk would.
    std::vector<std::vector<float>> written;
    auto* disk = new StallingWriter (1, written);
    disk->hold();
    auto access = internals (rig.engine);
    access.recordingWriters()[0].writer = std::make_unique<RecordingFileWriter> (disk, access.recordingThread());

    for (int block = 0; block < 300; ++block)
        rig.run();

    disk->release();
    ASSERT_TRUE (waitFor ([&] { return disk->received() == (size_t) RecordingFileWriter::fifoSamplesPerChannel; }));

    for (int block = 0; block < 20; ++block)
        rig.run();

    juce::String warning;
    const auto takes = rig.engine.stopRecording (warning);
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_DOUBLE_EQ (takes[0].length, 320.0 * 512.0 / 48000.0);
    EXPECT_TRUE (warning.contains ("lenta.wav")) << warning;
    EXPECT_TRUE (warning.contains ("perdeu 22528 amostras")) << warning;

    ASSERT_EQ (written[0].size(), (size_t) 320 * 512);

    expectAlignedAroundGap (written[0], RecordingFileWriter::fifoSamplesPerChannel, 153600);
}

// Starting again while recording finishes the running recording: its file is
// complete and its take comes back with the next stop, before the new one's.
TEST (RecordingWriters, StartingAgainKeepsTheRunningTakes)
{
    orvantest::TempFolder folder;
    RecordingRig rig (1);

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", folder.child ("um.wav")) }, 0.0, error, 0.0, false));

    for (int block = 0; block < 10; ++block)
        rig.run();

    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t2", folder.child ("dois.wav")) }, 5.0, error, 0.0,
                                            false));

    for (int block = 0; block < 4; ++block)
        rig.run();

    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 2u);
    EXPECT_EQ (takes[0].trackId, "t1");
    EXPECT_DOUBLE_EQ (takes[0].start, 0.0);
    EXPECT_DOUBLE_EQ (takes[0].length, 10.0 * 512.0 / 48000.0);
    EXPECT_EQ (takes[1].trackId, "t2");
    EXPECT_DOUBLE_EQ (takes[1].start, 5.0);
    EXPECT_DOUBLE_EQ (takes[1].length, 4.0 * 512.0 / 48000.0);

    ASSERT_NE (readWav (folder.child ("um.wav")), nullptr);
    EXPECT_EQ (readWav (folder.child ("um.wav"))->getNumSamples(), 10 * 512);
    EXPECT_EQ (readWav (folder.child ("dois.wav"))->getNumSamples(), 4 * 512);
    EXPECT_TRUE (rig.engine.stopRecording().empty());
}

// Starting again with the very targets of the recording running refuses to
// start and keeps the take just recorded, which the next stop hands back.
TEST (RecordingWriters, StartingAgainOnTheSameFileKeepsTheTake)
{
    orvantest::TempFolder folder;
    RecordingRig rig (1);
    const std::vector<RecordTarget> targets { audioTarget ("t1", folder.child ("um.wav")) };

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording (targets, 0.0, error, 0.0, false));

    for (int block = 0; block < 10; ++block)
        rig.run();

    EXPECT_FALSE (rig.engine.startRecording (targets, 5.0, error, 0.0, false));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível criar ") + folder.child ("um.wav").getFullPathName());

    const auto takes = rig.engine.stopRecording();
    ASSERT_EQ (takes.size(), 1u);
    EXPECT_EQ (takes[0].file, folder.child ("um.wav"));
    ASSERT_NE (readWav (folder.child ("um.wav")), nullptr);
    EXPECT_EQ (readWav (folder.child ("um.wav"))->getNumSamples(), 10 * 512);
}

// Recording audio and MIDI (SysEx included) allocates nothing on the audio
// thread after the first block.
TEST (RecordingWriters, RecordingNeverAllocates)
{
    ASSERT_TRUE (orvantest::AllocationScope::isLive());
    const bool countMallocs = orvantest::MallocScope::isLive();

    orvantest::TempFolder folder;
    RecordingRig rig (2);
    auto& keyboard = rig.addMidiInput ("kbd-1");

    juce::String error;
    ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", folder.child ("a.wav"), 0, 2),
                                              audioTarget ("t2", folder.child ("b.wav"), 1, 1),
                                              midiTarget ("m", {}, 0) },
                                            0.0, error, 0.0, false));

    std::vector<juce::uint8> sysex (100, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;

    rig.run();

    long allocations = 0, mallocs = 0;

    for (int block = 1; block < 2000; ++block)
    {
        if (block % 10 == 0)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
            keyboard.addMessageToQueue (juce::MidiMessage::noteOn (1, 60 + block % 12, (juce::uint8) 90)
                                            .withTimeStamp (now));
            keyboard.addMessageToQueue (juce::MidiMessage (sysex.data(), (int) sysex.size(), now));
        }

        {
            orvantest::AllocationScope scope;
            orvantest::MallocScope mallocScope;
            rig.run();
            allocations += scope.count();
            mallocs += mallocScope.count();
        }

        rig.keepPace();
    }

    EXPECT_EQ (allocations, 0);

    if (countMallocs)
    {
        EXPECT_EQ (mallocs, 0);
    }

    juce::String warning;
    const auto takes = rig.engine.stopRecording (warning);
    EXPECT_TRUE (warning.isEmpty()) << warning;
    ASSERT_EQ (takes.size(), 3u);
    EXPECT_GT (takes[2].events.size(), 100u);
}

namespace
{
// Pushes frames [from, from + numSamples) of every channel (channel c offset
// by c * 1000), as the callback would.
juce::int64 pushFrames (RecordingFileWriter& writer, juce::int64 from, juce::int64 numSamples)
{
    const int channels = writer.getNumChannels();
    std::vector<std::vector<float>> block ((size_t) channels, std::vector<float> (512));
    std::vector<const float*> pointers;
    for (auto& b : block)
        pointers.push_back (b.data());

    for (auto end = from + numSamples; from < end; from += 512)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < 512; ++i)
                block[(size_t) c][(size_t) i] = marker (from + i + c * 1000);

        writer.write (pointers.data(), 512);
    }

    return from;
}
} // namespace

// A disk that fills up in the middle of a take (here a file-size limit a few
// bytes into a frame): JUCE's writer left padding, a header rewritten after the
// failure with its first bytes zeroed, and a length that was never on disk, so
// the file did not open. The file must open, hold exactly the whole frames
// that reached the disk, each at its place, and say the disk was full.
TEST (RecordingFileWriter, FullDiskKeepsAndOpensWhatReachedIt)
{
    orvantest::TempFolder folder;

    const struct
    {
        int channels;
        juce::int64 frames;   // that fit before the limit
        int extraBytes;       // of a frame cut off by the limit
    } cases[] = { { 1, 60000, 2 }, { 2, 70001, 4 }, { 1, 30000, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const auto file = folder.child ("cheio" + juce::String (c.channels) + "-" + juce::String (c.frames) + ".wav");
        juce::TimeSliceThread thread ("Teste de disco cheio");
        thread.startThread();

        {
            orvantest::FileSizeLimit disk ((rlim_t) (44 + c.frames * 3 * c.channels + c.extraBytes));
            auto wav = DiskWavWriter::create (file, 48000.0, c.channels);
            ASSERT_NE (wav, nullptr);
            RecordingFileWriter writer (wav.release(), thread);

            // 3 s at device pace: headers are rewritten every second before
            // and after the disk fills up.
            for (juce::int64 position = 0; position < 144000;)
            {
                position = pushFrames (writer, position, 12288);
                ASSERT_TRUE (waitFor ([&writer] { return writer.getNumQueued() == 0; }));
            }

            writer.finish();
            EXPECT_TRUE (writer.hadWriteError());
            EXPECT_TRUE (writer.wasDiskFull());
            EXPECT_EQ (writer.getFramesOnDisk(), c.frames);
        }

        EXPECT_EQ (file.getSize(), 44 + c.frames * 3 * c.channels);
        const auto audio = readWav (file);
        ASSERT_NE (audio, nullptr);
        ASSERT_EQ (audio->getNumChannels(), c.channels);
        ASSERT_EQ (audio->getNumSamples(), c.frames);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int k = 0; k < audio->getNumSamples(); ++k)
                ASSERT_EQ (audio->getSample (ch, k), marker (k + ch * 1000)) << ch << " " << k;
    }
}

// The engine's take of a full disk: the item is as long as the file, and the
// warning says the disk filled up and how much of the take was kept.
TEST (RecordingWriters, FullDiskTakeIsAsLongAsItsFileAndSaysSo)
{
    orvantest::TempFolder folder;
    const auto file = folder.child ("cheia.wav");
    RecordingRig rig (1);
    juce::String error;
    std::vector<RecordedTake> takes;
    juce::String warning;

    {
        orvantest::FileSizeLimit disk (44 + 2 * 48000 * 3);
        ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", file) }, 0.0, error, 0.0, false)) << error;

        for (int block = 0; block < 400; ++block)
        {
            rig.run();
            rig.keepPace();
        }

        takes = rig.engine.stopRecording (warning);
    }

    ASSERT_EQ (takes.size(), 1u);
    EXPECT_DOUBLE_EQ (takes[0].length, 2.0);
    EXPECT_EQ (warning, juce::String::fromUTF8 ("O disco ficou cheio durante a gravação de \"cheia.wav\": "
                                                "foram mantidos 2,0 s dos 4,3 s gravados."));
    const auto audio = readWav (file);
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumSamples(), 96000);

    // Full almost at once: no take, no file, and a message saying so.
    const auto empty = folder.child ("vazia.wav");
    {
        orvantest::FileSizeLimit disk (44 + 300);
        ASSERT_TRUE (rig.engine.startRecording ({ audioTarget ("t1", empty) }, 0.0, error, 0.0, false)) << error;

        for (int block = 0; block < 100; ++block)
            rig.run();

        takes = rig.engine.stopRecording (warning);
    }

    EXPECT_TRUE (takes.empty());
    EXPECT_FALSE (empty.exists());
    EXPECT_EQ (warning, juce::String::fromUTF8 ("O disco ficou cheio: nada da gravação de \"vazia.wav\" pôde ser mantido."));
}

// A disk without room for a few seconds of audio refuses the recording before
// any file is made (it used to start and leave an empty file).
TEST (RecordingWriters, FullDiskRefusesToStart)
{
    orvantest::SmallFilesystem disk ("256k");

    if (! disk.isMounted())
        GTEST_SKIP() << "no small filesystem can be mounted here";

    const auto takesFolder = disk.get().getChildFile ("Gravacoes");
    const auto file = takesFolder.getChildFile ("take.wav");

    {
        RecordingRig rig (1);
        juce::String error;
        EXPECT_FALSE (rig.engine.startRecording ({ audioTarget ("t1", file) }, 0.0, error, 0.0, false));
        EXPECT_EQ (error, juce::String::fromUTF8 ("Não há espaço livre no disco para gravar em ")
                              + takesFolder.getFullPathName() + juce::String::fromUTF8 (": libere espaço e tente de novo."));
        EXPECT_FALSE (rig.engine.isRecording());
        EXPECT_FALSE (file.exists());
    }
}
