/*
 * Drives any StreamingDecoder to its end and holds the sample-layout and seek helpers that readers
 * share. Both decoding loops call decodeNext until they have enough frames or get 0, so a decoder
 * may return short counts at will. decodeAllFrames fills a buffer that grows as frames arrive,
 * while decodeIntoReaderChannels fills a fixed span and clears the rest.
 */
#include "platform/StreamingDecoder.h"

#include <cstdio>
#include <limits>
#include <vector>

namespace
{
constexpr int framesPerCall = 1 << 16;
constexpr juce::int64 smallestAllocation = 1 << 14;
// More decoded frames per byte of file than any honest compressed file gives
// (low-rate MP3 is near 10, FLAC of music near 1); silence can give more, and
// then the buffer simply grows.
constexpr juce::int64 plausibleFramesPerByte = 16;
} // namespace

int decodeAllFrames (StreamingDecoder& decoder, int numChannels, juce::AudioBuffer<float>& output, int maxFrames,
                     juce::int64 lengthHint, juce::int64 fileBytes)
{
    numChannels = std::max (1, numChannels);
    maxFrames = std::max (0, maxFrames);

    auto first = lengthHint > 0 ? lengthHint : smallestAllocation;

    // A hint of 1,000,000 frames for a 10,000-byte file is cut to 160,000, so the first buffer
    // holds 160,001.
    if (fileBytes >= 0)
        first = std::min (first, std::max (smallestAllocation, fileBytes * plausibleFramesPerByte));

    // One frame more than the hint, so that an honest header ends decoding
    // without a reallocation (the end shows as a call that decodes nothing).
    int capacity = (int) std::min ((juce::int64) maxFrames, std::max (smallestAllocation, first + 1));
    output.setSize (numChannels, capacity, false, false, true);

    std::vector<float*> dest ((size_t) numChannels);
    int length = 0;

    while (length < maxFrames)
    {
        // Doubling keeps the number of copies low; as length is below maxFrames here, the capacity
        // is sure to grow.
        if (length == capacity)
        {
            capacity = (int) std::min ((juce::int64) maxFrames, (juce::int64) capacity * 2);
            // The first true keeps the frames decoded so far.
            output.setSize (numChannels, capacity, true, false, true);
        }

        // Fetched anew each round, because length has moved on and setSize may have moved the
        // memory.
        for (int c = 0; c < numChannels; ++c)
            dest[(size_t) c] = output.getWritePointer (c, length);

        const int got = decoder.decodeNext (dest.data(), numChannels, std::min (capacity - length, framesPerCall));

        if (got <= 0)
            break;

        // Clamped so that a decoder reporting more than it was asked for cannot push length past
        // the buffer.
        length += std::min (got, capacity - length);
    }

    // A header that claimed far more than decoded leaves memory nobody uses: give it back.
    const bool wasteful = (juce::int64) capacity - length > (juce::int64) length / 8 + smallestAllocation;
    // With 80,000 frames decoded, more than 10,000 + 16,384 spare frames force a reallocation;
    // otherwise the buffer shrinks in place.
    output.setSize (numChannels, length, true, false, ! wasteful);
    return length;
}

int decodeIntoReaderChannels (StreamingDecoder& decoder, int* const* destChannels, int numDestChannels,
                              int startOffset, int numSamples)
{
    std::vector<float*> dest ((size_t) numDestChannels);
    int done = 0;

    while (done < numSamples)
    {
        // JUCE passes float channels as int pointers, hence the cast; null channels stay null for
        // decodeNext to skip.
        for (int c = 0; c < numDestChannels; ++c)
            dest[(size_t) c] = destChannels[c] != nullptr
                                   ? reinterpret_cast<float*> (destChannels[c]) + startOffset + done
                                   : nullptr;

        const int got = decoder.decodeNext (dest.data(), numDestChannels, numSamples - done);

        if (got <= 0)
            break;

        done += got;
    }

    // Starts at done, so after a full read it clears nothing.
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[c]) + startOffset + done,
                                                numSamples - done);

    return done;
}

void deinterleaveFrames (const float* interleaved, int sourceChannels, float* const* dest, int numDestChannels,
                         int frames)
{
    // At least 1, though with no source channels each destination is cleared and the stride goes
    // unused.
    const auto stride = (size_t) std::max (1, sourceChannels);

    for (int c = 0; c < numDestChannels; ++c)
    {
        if (dest[c] == nullptr)
            continue;

        if (c >= sourceChannels)
        {
            juce::FloatVectorOperations::clear (dest[c], frames);
            continue;
        }

        // Channel c of frame f sits at f * stride + c: in stereo, the right channel takes samples
        // 1, 3, 5.
        const float* from = interleaved + c;

        for (int f = 0; f < frames; ++f)
            dest[c][f] = from[(size_t) f * stride];
    }
}

juce::int64 seekTargetOf (juce::InputStream& stream, juce::int64 offset, int whence)
{
    // A whence other than SEEK_CUR and SEEK_END counts from the start.
    const auto base = whence == SEEK_CUR ? stream.getPosition()
                    : whence == SEEK_END ? stream.getTotalLength()
                                         : (juce::int64) 0;

    // A negative base is an unknown position or length. Overflow is tested by subtraction, before
    // the sum is formed; a negative offset on a non-negative base cannot overflow.
    if (base < 0 || (offset > 0 && base > std::numeric_limits<juce::int64>::max() - offset) || base + offset < 0)
        return -1;

    return base + offset;
}
