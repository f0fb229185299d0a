#pragma once

#include "OrvanJuce.h"

// A 24-bit PCM WAV writer that knows what reached the disk. JUCE's writer
// drops audio once its stream has failed yet keeps writing padding, and its
// header rewrite after the failure zeroes the start of the file; a short write
// never shows in its status at all. This one counts the bytes each write()
// took, stops writing (and stops rewriting the header) at the first failure,
// and on closing writes a header for exactly the whole frames on the disk and
// cuts off a partial one, so the file opens with everything that was kept.
//
// Written from one thread at a time (the recording thread, then the message
// thread that finishes the take).
class DiskWavWriter : public juce::AudioFormatWriter
{
public:
    // A new file (never an existing one: the take may be a previous one); null
    // when it cannot be created or its header written.
    static std::unique_ptr<DiskWavWriter> create (const juce::File& file, double sampleRate, int numChannels);

    // Writes the final header and closes the file.
    ~DiskWavWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

    // Rewrites the header for the frames on disk so far, unless a write failed.
    bool flush() override;

    // Whole frames that reached the disk.
    juce::int64 getFramesOnDisk() const noexcept;

    // True once a write was refused or cut short.
    bool hasFailed() const noexcept { return failed; }

    // True when the failure was the disk (or the file-size limit) being full.
    bool wasDiskFull() const noexcept { return diskFull; }

private:
    DiskWavWriter (int fd, double sampleRate, int numChannels);
    bool writeHeader();

    int fd;
    juce::int64 dataBytes = 0;   // bytes after the header that reached the disk
    bool failed = false, diskFull = false;
    juce::HeapBlock<char> block;
    int blockFrames = 0;

    JUCE_DECLARE_NON_COPYABLE (DiskWavWriter)
};
