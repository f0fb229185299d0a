/*
 * Puts 24-bit PCM audio into a WAV file straight through a file descriptor, interleaved frames
 * following a 44-byte header. create() opens the file and writes a header for zero frames; write()
 * converts a block and appends it at the offset that dataBytes gives, and the header's sizes and
 * the final cut come from the same count. A failed write makes later write() and flush() calls
 * return false, and the destructor then settles header and length.
 */
#include "engine/DiskWavWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr int headerBytes = 44;
constexpr int bytesPerSample = 3;

void putInt (char* p, juce::uint32 v) { v = juce::ByteOrder::swapIfBigEndian (v); std::memcpy (p, &v, 4); }
void putShort (char* p, juce::uint16 v) { v = juce::ByteOrder::swapIfBigEndian (v); std::memcpy (p, &v, 2); }

bool isFullDisk (int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }
} // namespace

std::unique_ptr<DiskWavWriter> DiskWavWriter::create (const juce::File& file, double rate, int channels)
{
    if (file == juce::File() || rate <= 0.0 || channels < 1)
        return nullptr;

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return nullptr;

    std::unique_ptr<DiskWavWriter> writer (new DiskWavWriter (fd, rate, channels));

    if (! writer->writeHeader())
    {
        // The destructor closes the descriptor before the file is deleted. O_EXCL made the open
        // fail on an existing file, so only one created here is removed.
        writer.reset();
        file.deleteFile();
    }

    return writer;
}

DiskWavWriter::DiskWavWriter (int fileDescriptor, double rate, int channels)
    : juce::AudioFormatWriter (nullptr, "WAV", rate, (unsigned int) channels, 24), fd (fileDescriptor)
{
}

DiskWavWriter::~DiskWavWriter()
{
    // The last header covers exactly the whole frames on disk; a frame cut
    // off by the disk filling up is removed. Rewriting the first bytes needs
    // no new space on the disk.
    const auto keep = (off_t) (headerBytes + getFramesOnDisk() * (juce::int64) numChannels * bytesPerSample);
    writeHeader();
    [[maybe_unused]] const auto cut = ::ftruncate (fd, keep);
    ::fsync (fd);
    ::close (fd);
}

juce::int64 DiskWavWriter::getFramesOnDisk() const noexcept
{
    // Integer division drops a partial frame: 3075 bytes in stereo, at 6 per frame, give 512.
    return dataBytes / ((juce::int64) numChannels * bytesPerSample);
}

bool DiskWavWriter::writeHeader()
{
    const auto frameBytes = (juce::uint32) (numChannels * bytesPerSample);
    // Capped so that the RIFF size below, data + 36, still fits in 32 bits.
    const auto data = (juce::uint32) std::min<juce::int64> (getFramesOnDisk() * frameBytes, 0xffffffffLL - headerBytes);
    char h[headerBytes];
    std::memcpy (h, "RIFF", 4);
    putInt (h + 4, data + headerBytes - 8);
    std::memcpy (h + 8, "WAVEfmt ", 8);
    putInt (h + 16, 16);
    putShort (h + 20, 1);
    putShort (h + 22, (juce::uint16) numChannels);
    putInt (h + 24, (juce::uint32) juce::roundToInt (sampleRate));
    putInt (h + 28, (juce::uint32) juce::roundToInt (sampleRate) * frameBytes);
    putShort (h + 32, (juce::uint16) frameBytes);
    putShort (h + 34, 24);
    std::memcpy (h + 36, "data", 4);
    putInt (h + 40, data);
    return ::pwrite (fd, h, headerBytes, 0) == headerBytes;
}

bool DiskWavWriter::write (const int** samples, int numSamples)
{
    if (failed)
        return false;

    if (numSamples <= 0)
        return true;

    if (numSamples > blockFrames)
    {
        block.realloc ((size_t) numSamples * (size_t) numChannels * bytesPerSample);
        blockFrames = numSamples;
    }

    // The samples come as 32-bit integers over the whole range; the file keeps
    // their top 24 bits, interleaved.
    auto* out = block.get();

    for (int i = 0; i < numSamples; ++i)
    {
        for (int c = 0; c < (int) numChannels; ++c)
        {
            // A null channel becomes silence. 0x12345678 is cut to 0x123456 and stored low byte
            // first: 56 34 12.
            const auto v = samples[c] != nullptr ? (juce::uint32) (samples[c][i] >> 8) : 0u;
            *out++ = (char) (v & 0xff);
            *out++ = (char) ((v >> 8) & 0xff);
            *out++ = (char) ((v >> 16) & 0xff);
        }
    }

    const char* p = block.get();
    auto left = (size_t) (out - block.get());

    while (left > 0)
    {
        // The explicit offset keeps header rewrites from moving the place of the audio. A short
        // write only advances the counters, and the loop tries the rest.
        const auto done = ::pwrite (fd, p, left, (off_t) (headerBytes + dataBytes));

        if (done < 0 && errno == EINTR)
            continue;

        if (done <= 0)
        {
            failed = true;
            // errno is read only after a negative result; a write that takes nothing counts as a
            // full disk.
            diskFull = done == 0 || isFullDisk (errno);
            return false;
        }

        dataBytes += done;
        p += done;
        left -= (size_t) done;
    }

    return true;
}

bool DiskWavWriter::flush()
{
    return ! failed && writeHeader();
}
