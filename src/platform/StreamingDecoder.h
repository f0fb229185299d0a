#pragma once

#include "OrvanJuce.h"

// A reader that says how many frames each read really decoded, so that a file
// is read to its real end whatever its header claims: a cut file stops where its
// bytes stop, and a header claiming gigabytes sizes nothing.
class StreamingDecoder
{
public:
    virtual ~StreamingDecoder() = default;

    // Decodes the next frames, from the start of the audio after opening and
    // from where the last call ended afterwards, into dest[0 .. numDestChannels):
    // the file's first channels, a channel the file lacks cleared, a null
    // pointer skipped. Returns the frames written (at most numFrames); 0 at the
    // real end of the audio or at a damage the decoder cannot get past.
    // Not thread-safe: one thread reads one decoder.
    virtual int decodeNext (float* const* dest, int numDestChannels, int numFrames) = 0;
};

// Decodes every remaining frame of the decoder into output (numChannels
// channels, at most maxFrames frames per channel) and returns the frames
// decoded; the buffer ends exactly there. lengthHint (a header's count, or -1)
// only sizes the first allocation, and never beyond what the file's byte size
// can plausibly hold; the buffer grows as decoding proceeds. May throw
// std::bad_alloc when memory runs out.
int decodeAllFrames (StreamingDecoder& decoder, int numChannels, juce::AudioBuffer<float>& output, int maxFrames,
                     juce::int64 lengthHint = -1, juce::int64 fileBytes = -1);

// For a reader's readSamples: decodes numSamples frames into JUCE's reader
// channels (float samples behind int pointers, from startOffset on), silence
// after the real end. Returns the frames decoded.
int decodeIntoReaderChannels (StreamingDecoder& decoder, int* const* destChannels, int numDestChannels,
                              int startOffset, int numSamples);

// Splits frames of interleaved samples into dest[0 .. numDestChannels): the
// source's channel c into dest[c], silence where the source lacks the channel,
// a null pointer skipped.
void deinterleaveFrames (const float* interleaved, int sourceChannels, float* const* dest, int numDestChannels,
                         int frames);

// The absolute position that a C-style seek call (SEEK_SET, SEEK_CUR or
// SEEK_END) asks of the stream, or -1 when it lies before the start or beyond
// the 64-bit range.
juce::int64 seekTargetOf (juce::InputStream& stream, juce::int64 offset, int whence);
