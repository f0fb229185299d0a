#pragma once

#include "OrvanJuce.h"

#include <atomic>
#include <vector>

struct RecordedMidiEvent;

// Queues one recorded file's samples on the audio thread and writes them on
// the recording thread. Unlike JUCE's ThreadedWriter it never loses time:
// what does not fit the FIFO (a disk that cannot keep up) is counted and
// written as silence as soon as there is room again, so every sample of the
// file stays at its place on the timeline and the take keeps its length.
class RecordingFileWriter : private juce::TimeSliceClient
{
public:
    // Samples per channel the FIFO holds: about 2.7 s at 48 kHz.
    static constexpr int fifoSamplesPerChannel = 131072;

    // Takes ownership of the writer and starts writing on the thread (which
    // must be running). The FIFO holds exactly fifoSamples per channel.
    // fileStream, when given, is the stream the writer owns: a failure to
    // write what it buffered shows only in its status.
    RecordingFileWriter (juce::AudioFormatWriter* writerToOwn, juce::TimeSliceThread& thread,
                         int fifoSamples = fifoSamplesPerChannel, juce::FileOutputStream* fileStream = nullptr);

    // Finishes the file when finish was not called.
    ~RecordingFileWriter() override;

    // Audio thread: queues numSamples of every channel; a null channel pointer
    // queues silence for it. Never allocates, locks or waits. False when some
    // of the block (or silence still owed for an earlier one) had to be held
    // back as silence.
    bool write (const float* const* channels, int numSamples) noexcept;

    // Message thread, once the audio thread no longer calls write: writes what
    // is still queued and the silence still owed, then closes the file.
    void finish();

    int getNumChannels() const noexcept             { return numChannels; }

    // Samples per channel waiting in the FIFO for the disk.
    int getNumQueued() const noexcept               { return fifo.getNumReady(); }

    // Samples per channel replaced by silence so far.
    juce::int64 getDroppedSamples() const noexcept  { return dropped.load(); }

    // True when the file itself refused a write (for instance a full disk).
    bool hadWriteError() const noexcept             { return writeError.load(); }

    // After finish, for a DiskWavWriter: the frames the file holds, and whether
    // the disk filled up. -1 and false for any other writer.
    juce::int64 getFramesOnDisk() const noexcept    { return framesOnDisk; }
    bool wasDiskFull() const noexcept               { return diskFull; }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::FileOutputStream* const stream;     // owned by the writer
    juce::TimeSliceThread& thread;
    const int numChannels;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> storage;
    std::vector<float*> channelData;
    std::vector<const float*> readPointers;   // writer thread, or finish
    juce::int64 owedSilence = 0;              // audio thread, then finish
    juce::int64 writtenSinceFlush = 0;        // writer thread, or finish
    std::atomic<juce::int64> dropped { 0 };
    std::atomic<bool> writeError { false };
    bool finished = false;
    juce::int64 framesOnDisk = -1;
    bool diskFull = false;

    int useTimeSlice() override;
    int writeQueued();
    void queue (const float* const* channels, int sourceOffset, int numSamples) noexcept;
    void writeSilenceToFile (juce::int64 numSamples);

    JUCE_DECLARE_NON_COPYABLE (RecordingFileWriter)
};

// Audio thread: fills a preallocated capture slot without allocating. A
// message longer than what a juce::MidiMessage keeps inline (SysEx) would
// need the heap, so it stays out of the capture: false, slot untouched.
bool fillRecordedMidiSlot (RecordedMidiEvent& slot, const juce::MidiMessageMetadata& metadata, double time,
                           int deviceIndex) noexcept;

// The Portuguese warning for samples a recorded file lost to a disk that did
// not keep up (or a write the file refused); empty when nothing was lost.
juce::String describeRecordingLoss (const juce::File& file, juce::int64 droppedSamples, bool writeError,
                                    double sampleRate);

// The Portuguese warning for a take cut short by a full disk: how much of what
// was recorded the file kept (seconds; 0 when nothing was kept).
juce::String describeFullDisk (const juce::File& file, double keptSeconds, double recordedSeconds);
