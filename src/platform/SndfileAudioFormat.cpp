/*
 * Opens a juce::InputStream through libsndfile's virtual I/O and hands the result to JUCE as a
 * reader. The callbacks turn libsndfile's length, seek, read and tell requests into calls on the
 * stream, which travels as the user pointer. In the reader, readSamples seeks when needed and then
 * lets decodeIntoReaderChannels pull frames through decodeNext, which decodes interleaved floats
 * into scratch and splits them per channel. Both ways of reading share position and scratch, so
 * they must not run at the same time.
 */
#include "platform/SndfileAudioFormat.h"

#include "platform/StreamingDecoder.h"

#include <sndfile.h>

#include <limits>
#include <vector>

namespace
{
// libsndfile's virtual I/O over the reader's juce::InputStream.
sf_count_t streamLength (void* user)
{
    return (sf_count_t) static_cast<juce::InputStream*> (user)->getTotalLength();
}

sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
{
    auto* stream = static_cast<juce::InputStream*> (user);
    const auto target = seekTargetOf (*stream, (juce::int64) offset, whence);

    // The stream has not moved at this point, so a refused seek leaves it where it was.
    if (target < 0)
        return -1;

    stream->setPosition (target);
    // Reports where the stream really landed, which need not be the target.
    return (sf_count_t) stream->getPosition();
}

sf_count_t streamRead (void* ptr, sf_count_t count, void* user)
{
    if (count <= 0)
        return 0;

    // InputStream::read takes an int, so a larger request is cut and the smaller count returned.
    return (sf_count_t) static_cast<juce::InputStream*> (user)->read (
        ptr, (int) std::min (count, (sf_count_t) std::numeric_limits<int>::max()));
}

// Fills the write slot of the callback table; files are opened with SFM_READ alone.
sf_count_t streamWrite (const void*, sf_count_t, void*) { return 0; }

sf_count_t streamTell (void* user) { return (sf_count_t) static_cast<juce::InputStream*> (user)->getPosition(); }

juce::String formatNameOf (int format)
{
    switch (format & SF_FORMAT_TYPEMASK)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
        case SF_FORMAT_RF64: return "WAV file";
        case SF_FORMAT_AIFF: return "AIFF file";
        case SF_FORMAT_FLAC: return "FLAC file";
        case SF_FORMAT_OGG: return "Ogg file";
        default: return "Audio file";
    }
}

unsigned int bitsOf (int format)
{
    // 16-bit PCM and the encodings not listed, compressed ones among them, report 16.
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8: return 8;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default: return 16;
    }
}

class SndfileReader final : public juce::AudioFormatReader, public StreamingDecoder
{
public:
    // Stereo gives 131072 / 2 = 65536 frames of two 4-byte floats; beyond 8192 channels the floor
    // of 16 frames takes over.
    SndfileReader (juce::InputStream* stream, SNDFILE* openFile, const SF_INFO& info)
        : juce::AudioFormatReader (stream, formatNameOf (info.format)), file (openFile),
          // Enough frames for a read call of about half a megabyte whatever the channel count.
          scratchFrames (std::max (16, (1 << 17) / std::max (1, info.channels)))
    {
        sampleRate = info.samplerate;
        numChannels = (unsigned int) info.channels;
        bitsPerSample = bitsOf (info.format);
        usesFloatingPointData = true;
        // libsndfile already cuts an uncompressed file's data at its bytes; for a
        // compressed one this is the header's claim, which only decodeNext checks.
        lengthInSamples = std::max ((sf_count_t) 0, info.frames);
        scratch.resize ((size_t) scratchFrames * numChannels);
    }

    // Runs before the base class deletes the stream, so the callbacks still have it while the file
    // closes.
    ~SndfileReader() override { sf_close (file); }

    int decodeNext (float* const* dest, int numDestChannels, int numFrames) override
    {
        // One call gives at most scratchFrames, so a caller that wants more must loop until it
        // gets 0.
        const int frames = std::min (numFrames, scratchFrames);

        if (frames <= 0 || failed)
            return 0;

        const auto got = (int) sf_readf_float (file, scratch.data(), frames);

        if (got <= 0)
            return 0;

        deinterleaveFrames (scratch.data(), (int) numChannels, dest, numDestChannels, got);
        position += got;
        return got;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Consecutive reads go on without a seek, because decodeNext has already moved position to
        // the next frame.
        if (startSampleInFile != position && ! failed)
        {
            if (sf_seek (file, (sf_count_t) startSampleInFile, SEEK_SET) < 0)
                failed = true;
            else
                position = startSampleInFile;
        }

        decodeIntoReaderChannels (*this, destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        // True even after a failed seek: the frames not decoded have been cleared.
        return true;
    }

private:
    SNDFILE* file;
    const int scratchFrames;
    std::vector<float> scratch;
    juce::int64 position = 0;
    // A failed seek leaves libsndfile's position unknown: such a reader reads silence from then on.
    bool failed = false;
};
} // namespace

SndfileAudioFormat::SndfileAudioFormat()
    : ReadOnlyAudioFormat ("Sndfile", juce::StringArray { ".wav", ".bwf", ".aiff", ".aif", ".flac", ".ogg", ".opus" })
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    SF_VIRTUAL_IO io { streamLength, streamSeek, streamRead, streamWrite, streamTell };
    SF_INFO info {};

    // A negative length means the stream does not know its size, which a seek from the end depends
    // on.
    if (sourceStream->getTotalLength() >= 0)
    {
        if (auto* file = sf_open_virtual (&io, SFM_READ, &info, sourceStream))
        {
            // From here on the reader owns both the stream and the open file.
            if (info.channels > 0 && info.samplerate > 0)
                return new SndfileReader (sourceStream, file, info);

            // Closed before the stream may be deleted below, since the callbacks use it.
            sf_close (file);
        }
    }

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
