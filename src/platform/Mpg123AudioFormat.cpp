#include "platform/Mpg123AudioFormat.h"

#include "platform/StreamingDecoder.h"

#include <mpg123.h>

#include <limits>
#include <vector>

namespace
{
// libmpg123 before 1.27 needs one call before the first handle; later ones ignore it.
void initialiseOnce()
{
    static const int result = mpg123_init();
    juce::ignoreUnused (result);
}

ssize_t streamRead (void* user, void* buffer, size_t bytes)
{
    return (ssize_t) static_cast<juce::InputStream*> (user)->read (
        buffer, (int) std::min (bytes, (size_t) std::numeric_limits<int>::max()));
}

off_t streamSeek (void* user, off_t offset, int whence)
{
    auto* stream = static_cast<juce::InputStream*> (user);
    const auto target = seekTargetOf (*stream, (juce::int64) offset, whence);

    if (target < 0 || ! stream->setPosition (target))
        return -1;

    return (off_t) stream->getPosition();
}

struct HandleDeleter
{
    void operator() (mpg123_handle* handle) const { mpg123_delete (handle); }
};

using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

class Mpg123Reader final : public juce::AudioFormatReader, public StreamingDecoder
{
public:
    Mpg123Reader (juce::InputStream* stream, Handle openHandle, long rate, int channels, juce::int64 length)
        : juce::AudioFormatReader (stream, "MP3 file"), handle (std::move (openHandle)), frameRate (rate),
          frameChannels (channels)
    {
        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = std::max ((juce::int64) 0, length);
        scratch.resize ((size_t) scratchFrames * (size_t) channels);
    }

    ~Mpg123Reader() override { mpg123_close (handle.get()); }

    int decodeNext (float* const* dest, int numDestChannels, int numFrames) override
    {
        const int frames = std::min (numFrames, scratchFrames);

        if (frames <= 0 || ended)
            return 0;

        size_t bytes = 0;
        int emptyTurns = 0;

        while (bytes == 0)
        {
            const int result = mpg123_read (handle.get(), scratch.data(),
                                            (size_t) frames * (size_t) frameChannels * sizeof (float), &bytes);

            if (result == MPG123_NEW_FORMAT)
            {
                // A stream glued from parts of another rate or channel count ends
                // where the part it started with ends.
                long rate = 0;
                int channels = 0, encoding = 0;

                if (mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate != frameRate
                    || channels != frameChannels || encoding != MPG123_ENC_FLOAT_32)
                    return finish();
            }
            else if (result != MPG123_OK)
            {
                // MPG123_DONE, or damage the decoder could not resynchronise past;
                // what came before counts as the whole stream.
                if (bytes == 0)
                    return finish();
            }

            if (bytes == 0 && ++emptyTurns > 64)
                return finish();
        }

        const int got = (int) (bytes / (sizeof (float) * (size_t) frameChannels));

        deinterleaveFrames (scratch.data(), frameChannels, dest, numDestChannels, got);
        position += got;
        return got;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (startSampleInFile != position && startSampleInFile < restartBelow)
        {
            restart();
        }
        else if (startSampleInFile != position)
        {
            const auto at = mpg123_seek (handle.get(), (off_t) startSampleInFile, SEEK_SET);
            ended = at < 0;
            position = at < 0 ? position : (juce::int64) at;
        }

        // A seek may land before the asked sample; frames up to it are skipped.
        std::vector<float*> none ((size_t) numDestChannels, nullptr);

        while (! ended && position < startSampleInFile)
            if (decodeNext (none.data(), numDestChannels,
                            (int) std::min ((juce::int64) scratchFrames, startSampleInFile - position)) <= 0)
                break;

        if (position != startSampleInFile)
        {
            // Past the real end, or the seek went wrong: silence, never other samples.
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    juce::FloatVectorOperations::clear (
                        reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer, numSamples);

            return true;
        }

        decodeIntoReaderChannels (*this, destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
        return true;
    }

private:
    // A seek into the first frames leaves the decoder in another state than a
    // fresh start (there is nothing before them to prime it with), and the
    // first samples would differ from a read from the top: it starts over.
    void restart()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_close (handle.get());
        ended = ! input->setPosition (0) || mpg123_open_handle (handle.get(), input) != MPG123_OK
             || mpg123_getformat (handle.get(), &rate, &channels, &encoding) != MPG123_OK || rate != frameRate
             || channels != frameChannels;
        position = 0;
    }

    static constexpr juce::int64 restartBelow = 4 * 1152;

    int finish()
    {
        ended = true;
        return 0;
    }

    static constexpr int scratchFrames = 1 << 14;

    Handle handle;
    const long frameRate;
    const int frameChannels;
    std::vector<float> scratch;
    juce::int64 position = 0;
    bool ended = false;
};
} // namespace

Mpg123AudioFormat::Mpg123AudioFormat() : ReadOnlyAudioFormat ("MP3 file", juce::StringArray { ".mp3" }) {}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    const long* list = nullptr;
    size_t count = 0;
    mpg123_rates (&list, &count);

    juce::Array<int> rates;

    for (size_t i = 0; i < count; ++i)
        rates.add ((int) list[i]);

    return rates;
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                            bool deleteStreamIfOpeningFails)
{
    auto refuse = [&]() -> juce::AudioFormatReader*
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;

        return nullptr;
    };

    if (sourceStream == nullptr)
        return nullptr;

    initialiseOnce();
    int error = MPG123_OK;
    Handle handle (mpg123_new (nullptr, &error));

    if (handle == nullptr)
        return refuse();

    auto* mh = handle.get();
    mpg123_param (mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    mpg123_param (mh, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
    mpg123_format_none (mh);

    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);

    for (size_t i = 0; i < numRates; ++i)
        mpg123_format (mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

    if (mpg123_replace_reader_handle (mh, streamRead, streamSeek, nullptr) != MPG123_OK
        || mpg123_open_handle (mh, sourceStream) != MPG123_OK)
        return refuse();

    long rate = 0;
    int channels = 0, encoding = 0;

    if (mpg123_getformat (mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1
        || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
    {
        mpg123_close (mh);
        return refuse();
    }

    // Only the format is fixed from here on, so later parts of another format end the stream.
    mpg123_format_none (mh);
    mpg123_format (mh, rate, channels, MPG123_ENC_FLOAT_32);

    // The count of the LAME/Xing header when there is one, else an estimate from the byte size.
    const auto length = (juce::int64) mpg123_length (mh);
    return new Mpg123Reader (sourceStream, std::move (handle), rate, channels, length);
}
