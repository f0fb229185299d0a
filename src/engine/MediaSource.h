#pragma once

#include "OrvanJuce.h"
#include "platform/Ffmpeg.h"

#include <utility>
#include <vector>

// One audio file decoded whole into memory. Once shared (through the
// MediaCache) it is held as std::shared_ptr<const MediaSource> and never changed.
struct MediaSource
{
    // Full path of the decoded file, or the cache key of a processed copy.
    juce::String file;
    double sampleRate = 44100.0;
    // One channel for a mono file, two for any file with two or more channels
    // (its first two, nothing mixed down).
    juce::AudioBuffer<float> audio;
    // Per channel of audio, one (minimum, maximum) pair per block of 256 samples.
    std::vector<std::vector<std::pair<float, float>>> peaks;

    static constexpr int samplesPerPeak = 256;

    // Per channel, (minimum, maximum) pairs over blocks of samplesPerPeak
    // samples: peaks itself, or one of the coarser levels.
    using PeakChannels = std::vector<std::vector<std::pair<float, float>>>;

    struct PeakLevel
    {
        int samplesPerPeak = 0;
        PeakChannels channels;
    };

    // Coarser copies of peaks, each with blocks twice as long as the one
    // before (512, 1024, ... samples), down to a single pair per channel, so
    // a view far zoomed out reads a few pairs per pixel instead of hundreds.
    std::vector<PeakLevel> coarserPeaks;

    // Builds peaks, then coarserPeaks from them.
    void buildPeaks();

    // Builds coarserPeaks from peaks as they are (for a source whose peaks were set directly).
    void buildCoarserPeaks();

    // The level to draw at samplesPerPixel source samples per pixel: the
    // coarsest whose blocks are at most half a pixel long, so a pixel's range
    // reaches at most half a pixel into its neighbours; peaks itself when the
    // view is closer than that. samplesPerPeakOut receives that level's block length.
    const PeakChannels& peaksForScale (double samplesPerPixel, int& samplesPerPeakOut) const noexcept;
};

// The most samples per channel that are decoded; longer files are cut there.
constexpr int maxMediaSamples = 0x7FFFFFFE;

// Reads every sample of the reader, up to maxFrames (at most maxMediaSamples),
// into output: its first channel and, with maxChannels of 2 or more, its second.
// False when the reader holds no samples. A reader of the program's own formats
// is read to the real end of its audio, the buffer growing as it decodes, so a
// cut or lying file gives exactly the frames it holds. Any other reader is read
// as far as its header says, and, with the byte size of the file behind it, an
// uncompressed file whose header claims more samples than the file can hold (an
// unfinished or cut-off WAV file) only as far as its bytes go. May throw
// std::bad_alloc.
bool readWholeReader (juce::AudioFormatReader& reader, int maxChannels, juce::AudioBuffer<float>& output,
                      double& sampleRate, juce::int64 fileBytes = -1, int maxFrames = maxMediaSamples);

// The most sample frames that the file's bytes can hold when the reader reads
// uncompressed WAV or AIFF data, or -1 when that is not known.
juce::int64 uncompressedFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes);

// The text shown when no reader and no fallback decodes the file.
juce::String unsupportedFormatMessage (const juce::File& file);

// The system's source reader, then ffmpeg; true as soon as one of them decoded
// the file. Otherwise false with the unsupported-format message.
bool decodeWithFallbacks (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                          int maxChannels, juce::String& message, int ffmpegTimeout = ffmpegTimeoutMs);

bool decodeWithMediaFoundation (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                                int maxChannels);

// Converts the file with the ffmpeg program into a temporary 32-bit float WAV
// file and reads that; the temporary file is gone when the call returns.
bool decodeWithFfmpeg (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                       int maxChannels, int timeoutMs = ffmpegTimeoutMs);

// Splits interleaved frames into channels, keeping at most maxChannels (at
// least 1) of the sourceChannels.
void deinterleaveToBuffer (const std::vector<float>& interleaved, int sourceChannels, int maxChannels,
                           juce::AudioBuffer<float>& output);
