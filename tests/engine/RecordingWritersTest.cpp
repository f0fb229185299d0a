#include "TestSupport.h"

#include "AllocationCounter.h"
#include "MallocCounter.h"
#include "engine/AudioEngine.h"
#include "engine/RecordingWriters.h"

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

// Timeline sample k of the test input; never 0, so silence stands out.
float inputValue (juce::int64 k) { return (float) (k + 1) / 262144.0f; }

// Pushes blocks of the ramp from timeline sample `from` on, as the callback
// would, and returns where it stopped.
juce::int64 pushRamp (RecordingFileWriter& writer, juce::int64 from, int numBlocks, int blockSize = 512)
{
    std::vector<float> block ((size_t) blockSize);
    const float* channels[1] = { block.data() };

    for (int b = 0; b < numBlocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = inputValue (from + i);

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
} // namespace

// A disk that stalls while the FIFO fills: what does not fit is counted and
// becomes silence in the file as soon as there is room, so every sample after
// the gap is still at its own timeline position and the file keeps its length.
TEST (RecordingFileWriter, StalledDiskKeepsTheFileAligned)
{
    juce::TimeSliceThread thread ("Teste de gravação");
    thread.startThread();

    std::vector<std::vector<float>> file;
    auto* disk = new StallingWriter (1, file);
    disk->hold();

    RecordingFileWriter writer (disk, thread);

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

    for (juce::int64 k = 0; k < position; ++k)
    {
        const bool lost = k >= RecordingFileWriter::fifoSamplesPerChannel && k < 153600;
        ASSERT_EQ (file[0][(size_t) k], lost ? 0.0f : inputValue (k)) << k;
    }
}

// Silence still owed when recording stops goes to the end of the file, and a
// null channel records silence on that channel only.
TEST (RecordingFileWriter, OwedSilenceAndMissingChannels)
{
    juce::TimeSliceThread thread ("Teste de gravação");
    thread.startThread();

    std::vector<std::vector<float>> file;
    auto* disk = new StallingWriter (2, file);
    disk->hold();

    {
        RecordingFileWriter writer (disk, thread, 1000);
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
    const bool countMallocs = enginetest::MallocScope::isLive();

    {
        enginetest::AllocationScope allocations;
        enginetest::MallocScope mallocs;

        results[0] = fillRecordedMidiSlot (slots[0], { noteOn, 3, 10 }, 1.5, 2);
        results[1] = fillRecordedMidiSlot (slots[1], { clock, 1, 0 }, 2.0, 0);
        results[2] = fillRecordedMidiSlot (slots[2], { shortSysex, 6, 0 }, 2.0, 0);
        results[3] = fillRecordedMidiSlot (slots[3], { longSysex.data(), (int) longSysex.size(), 0 }, 2.0, 0);

        EXPECT_EQ (allocations.count(), 0);

        if (countMallocs)
            EXPECT_EQ (mallocs.count(), 0);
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
