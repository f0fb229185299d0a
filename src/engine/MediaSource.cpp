#include "engine/MediaSource.h"

#include "platform/MediaFoundationReader.h"
#include "platform/StreamingDecoder.h"

void MediaSource::buildPeaks()
{
    const int numChannels = audio.getNumChannels();
    const auto numSamples = (juce::int64) audio.getNumSamples();
    // 64-bit block bounds: the last block of a file near the sample limit would overflow an int.
    const auto numBlocks = (size_t) ((numSamples + samplesPerPeak - 1) / samplesPerPeak);

    peaks.assign ((size_t) numChannels, {});

    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = audio.getReadPointer (c);
        auto& channelPeaks = peaks[(size_t) c];
        channelPeaks.resize (numBlocks);

        for (size_t j = 0; j < numBlocks; ++j)
        {
            const auto start = (juce::int64) j * samplesPerPeak;
            const auto count = (int) std::min ((juce::int64) samplesPerPeak, numSamples - start);
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples + start, count);
            channelPeaks[j] = { range.getStart(), range.getEnd() };
        }
    }

    buildCoarserPeaks();
}

void MediaSource::buildCoarserPeaks()
{
    coarserPeaks.clear();
    const PeakChannels* finer = &peaks;
    int blockLength = samplesPerPeak;

    // Each level pairs up the blocks of the one before; an odd last block stands alone.
    while (! finer->empty() && finer->front().size() > 1)
    {
        PeakLevel level;
        level.samplesPerPeak = blockLength * 2;
        for (const auto& fine : *finer)
        {
            auto& coarse = level.channels.emplace_back ((fine.size() + 1) / 2);
            for (size_t j = 0; j < coarse.size(); ++j)
            {
                auto pair = fine[2 * j];
                if (2 * j + 1 < fine.size())
                    pair = { std::min (pair.first, fine[2 * j + 1].first), std::max (pair.second, fine[2 * j + 1].second) };
                coarse[j] = pair;
            }
        }

        blockLength = level.samplesPerPeak;
        coarserPeaks.push_back (std::move (level));
        finer = &coarserPeaks.back().channels;
    }
}

const MediaSource::PeakChannels& MediaSource::peaksForScale (double samplesPerPixel, int& samplesPerPeakOut) const noexcept
{
    const PeakChannels* chosen = &peaks;
    samplesPerPeakOut = samplesPerPeak;

    for (const auto& level : coarserPeaks)
    {
        if ((double) level.samplesPerPeak > samplesPerPixel * 0.5)
            break;
        chosen = &level.channels;
        samplesPerPeakOut = level.samplesPerPeak;
    }

    return *chosen;
}

juce::int64 uncompressedFramesInFile (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    const auto format = reader.getFormatName();

    if (fileBytes < 0 || (format != juce::WavAudioFormat().getFormatName()
                          && format != juce::AiffAudioFormat().getFormatName()))
        return -1;

    // Samples under 8 bits still take at least a byte per channel and frame
    // here: counted as 0 they would turn the bound off.
    const auto bytesPerSample = std::max ((juce::int64) 1, ((juce::int64) reader.bitsPerSample + 7) / 8);
    const auto bytesPerFrame = (juce::int64) reader.numChannels * bytesPerSample;
    return bytesPerFrame > 0 ? fileBytes / bytesPerFrame : -1;
}

bool readWholeReader (juce::AudioFormatReader& reader, int maxChannels, juce::AudioBuffer<float>& output,
                      double& sampleRate, juce::int64 fileBytes, int maxFrames)
{
    const int readerChannels = (int) reader.numChannels;
    const int channels = readerChannels <= 0 ? 1 : std::min (readerChannels, std::max (1, maxChannels));
    maxFrames = std::clamp (maxFrames, 0, maxMediaSamples);

    if (auto* decoder = dynamic_cast<StreamingDecoder*> (&reader))
    {
        // Only what really decodes counts, whatever the header claims.
        if (decodeAllFrames (*decoder, channels, output, maxFrames, reader.lengthInSamples, fileBytes) <= 0)
            return false;

        sampleRate = reader.sampleRate;
        return true;
    }

    auto available = reader.lengthInSamples;

    // The header bytes count as data here, so a complete file is never cut.
    if (const auto inFile = uncompressedFramesInFile (reader, fileBytes); inFile >= 0)
        available = std::min (available, inFile);

    if (available <= 0)
        return false;

    const int length = (int) std::min (available, (juce::int64) maxFrames);

    output.setSize (channels, length);
    reader.read (&output, 0, length, 0, true, channels >= 2);
    sampleRate = reader.sampleRate;
    return true;
}

juce::String unsupportedFormatMessage (const juce::File& file)
{
    return juce::String::fromUTF8 ("Formato não suportado ou arquivo danificado: ") + file.getFileName() + "\n\n"
         + "Formatos aceitos: WAV, AIFF, FLAC, OGG, MP3"
         + ", M4A/AAC, MP4, WMA"
         + ". Para outros formatos (WebM, Opus...), instale o ffmpeg.";
}

bool decodeWithFallbacks (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                          int maxChannels, juce::String& message, int ffmpegTimeout)
{
    if (decodeWithMediaFoundation (file, output, sampleRate, maxChannels)
        || decodeWithFfmpeg (file, output, sampleRate, maxChannels, ffmpegTimeout))
        return true;

    message = unsupportedFormatMessage (file);
    return false;
}

bool decodeWithMediaFoundation (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                                int maxChannels)
{
    std::vector<float> interleaved;
    int sourceChannels = 0, samplesPerSecond = 0;

    if (! MediaFoundationSourceReader::readFirstAudioStream (file, interleaved, sourceChannels, samplesPerSecond))
        return false;

    if (sourceChannels <= 0 || samplesPerSecond <= 0 || interleaved.size() < (size_t) sourceChannels)
        return false;

    deinterleaveToBuffer (interleaved, sourceChannels, maxChannels, output);
    sampleRate = samplesPerSecond;
    return output.getNumSamples() > 0;
}

bool decodeWithFfmpeg (const juce::File& file, juce::AudioBuffer<float>& output, double& sampleRate,
                       int maxChannels, int timeoutMs)
{
    const auto ffmpeg = findFfmpeg();

    if (! ffmpeg.existsAsFile())
        return false;

    // Declared before the reader so that the reader closes the file before it is deleted.
    juce::TemporaryFile temporary (".wav");

    if (! runFfmpegToFloatWav (ffmpeg, file, temporary.getFile(), timeoutMs))
        return false;

    // A program that exits cleanly without writing anything leaves no file to open,
    // and WavAudioFormat does not accept a null stream.
    auto stream = temporary.getFile().createInputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return false;

    // ffmpeg fills in the sizes in the header only when it finishes. A program
    // killed on the way (which a signal exit cannot be told from a clean one
    // through juce::ChildProcess) leaves placeholder sizes far beyond the file.
    const auto fileBytes = temporary.getFile().getSize();

    if (reader->lengthInSamples > uncompressedFramesInFile (*reader, fileBytes))
        return false;

    return readWholeReader (*reader, maxChannels, output, sampleRate);
}

void deinterleaveToBuffer (const std::vector<float>& interleaved, int sourceChannels, int maxChannels,
                           juce::AudioBuffer<float>& output)
{
    if (sourceChannels < 1)
    {
        output.setSize (1, 0);
        return;
    }

    const auto stride = (size_t) sourceChannels;
    const int frames = (int) std::min (interleaved.size() / stride, (size_t) maxMediaSamples);
    const int channels = std::min (sourceChannels, std::max (1, maxChannels));

    output.setSize (channels, frames);

    for (int c = 0; c < channels; ++c)
    {
        float* dest = output.getWritePointer (c);

        for (int f = 0; f < frames; ++f)
            dest[f] = interleaved[(size_t) f * stride + (size_t) c];
    }
}
