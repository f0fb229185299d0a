#include "engine/RenderJob.h"

#include "engine/FxInstance.h"
#include "engine/GraphRenderer.h"
#include "engine/LoudnessMeter.h"
#include "engine/MediaSource.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace RenderJob
{
namespace
{
constexpr int outputBufferBytes = 32768;

// Handed to a format writer, which deletes its stream when it is done: the
// file stream itself stays with the caller, so that what the writer writes
// while closing (the last frames and the header) can still be checked.
class ForwardingOutputStream final : public juce::OutputStream
{
public:
    explicit ForwardingOutputStream (juce::OutputStream& targetStream) : target (targetStream) {}

    void flush() override { target.flush(); }
    bool setPosition (juce::int64 position) override { return target.setPosition (position); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return target.write (data, numBytes); }

private:
    juce::OutputStream& target;
};

// Long buffers are measured, scaled and written in pieces of this many
// samples, with the stop flag asked between them.
constexpr int stopCheckSamples = 1 << 16;

bool keepsGoing (const std::function<bool()>& keepGoing)
{
    return keepGoing == nullptr || keepGoing();
}

// The loudness or peak pass; false when keepGoing asked to stop midway (the
// buffer is then left as it is or partly scaled, and must not be written).
bool normalise (juce::AudioBuffer<float>& output, const Options& options, const std::function<bool()>& keepGoing)
{
    const int numSamples = output.getNumSamples();

    const auto applyGain = [&] (float gain)
    {
        for (int from = 0; from < numSamples; from += stopCheckSamples)
        {
            if (! keepsGoing (keepGoing))
                return false;
            output.applyGain (from, std::min (stopCheckSamples, numSamples - from), gain);
        }
        return true;
    };

    if (options.normalizeLoudness)
    {
        bool stopped = false;
        const auto measured = measureLoudness (output, options.sampleRate, [&]
        {
            stopped = ! keepsGoing (keepGoing);
            return ! stopped;
        });

        if (stopped)
            return false;

        // Silence, or nearly: there is nothing to bring to the target.
        if (measured <= -90.0)
            return true;

        const auto difference = (double) options.loudnessTarget - measured;
        const auto gain = difference <= -100.0 ? 0.0 : std::pow (10.0, difference / 20.0);
        return applyGain ((float) gain);
    }

    if (! options.normalizePeak || output.hasBeenCleared())
        return true;

    float peak = 0.0f;

    for (int c = 0; c < output.getNumChannels(); ++c)
    {
        for (int from = 0; from < numSamples; from += stopCheckSamples)
        {
            if (! keepsGoing (keepGoing))
                return false;
            const auto range = juce::FloatVectorOperations::findMinAndMax (output.getReadPointer (c, from),
                                                                          std::min (stopCheckSamples,
                                                                                    numSamples - from));
            peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }
    }

    if (peak > 0.000001f)
        return applyGain (juce::Decibels::decibelsToGain (options.peakTargetDb) / peak);

    return true;
}
} // namespace

juce::String extensionFor (Format format)
{
    switch (format)
    {
        case Format::flac:      return ".flac";
        case Format::oggVorbis: return ".ogg";
        case Format::aiff:      return ".aiff";
        case Format::wav:
        default:                return ".wav";
    }
}

juce::String legalName (const juce::String& name)
{
    return juce::File::createLegalFileName (name.trim()).replace (".", "_").trim();
}

bool run (const std::vector<Task>& tasks, juce::StringArray& writtenFiles, juce::String& error,
          std::function<bool (double, const juce::String&)> progress, std::function<bool()> shouldStop)
{
    const auto n = (double) tasks.size();

    for (size_t i = 0; i < tasks.size(); ++i)
    {
        const auto& task = tasks[i];
        const auto taskProgress = [&] (double p)
        {
            return ! progress || progress (((double) i + p) / n, task.displayName);
        };

        // A task without a graph renders silence of its length.
        PlaybackGraph empty;
        auto& graph = task.graph != nullptr ? *task.graph : empty;

        if (! renderTask (graph, task.options, task.file, error, taskProgress, shouldStop))
            return false;

        writtenFiles.add (task.file.getFullPathName());
    }

    return true;
}

bool renderTask (PlaybackGraph& graph, const Options& options, const juce::File& output, juce::String& error,
                 const std::function<bool (double)>& progress, const std::function<bool()>& shouldStop)
{
    juce::AudioBuffer<float> buffer;

    if (! renderOffline (graph, options, buffer, progress, &error, shouldStop))
        return false;

    return writeFile (buffer, options, output, error, [&shouldStop] { return shouldStop == nullptr || ! shouldStop(); });
}

void resetGraphState (PlaybackGraph& graph)
{
    // The same reset as at the start of live playback, plus the hosted
    // plug-ins' own (the engine is suspended, this is not the audio thread).
    graph.resetEffects (true);

    for (auto& line : graph.delayLines)
        line.clear();

    for (auto& buffer : graph.trackBuffers)
        buffer.clear();
}

bool renderOffline (PlaybackGraph& graph, const Options& options, juce::AudioBuffer<float>& output,
                    const std::function<bool (double)>& progress, juce::String* error,
                    const std::function<bool()>& shouldStop)
{
    const auto fail = [&] (const juce::String& message)
    {
        output.setSize (2, 0);

        if (error != nullptr)
            *error = message;

        return false;
    };

    const auto rate = options.sampleRate;
    const auto span = (options.end + options.tailSeconds - options.start) * rate;

    // Checked in floating point first: the sample counts below would not
    // survive a range that no buffer could hold anyway.
    if (! (span <= (double) maxMediaSamples - 2.0) || ! (std::abs (options.start * rate) < 4.0e18))
        return fail (juce::String::fromUTF8 ("O trecho a renderizar é longo demais: mais de ")
                     + juce::String (maxMediaSamples) + " amostras por canal. Renderize um trecho mais curto.");

    const auto first = (juce::int64) std::llrint (options.start * rate);
    const auto last = (juce::int64) std::llrint ((options.end + options.tailSeconds) * rate);
    const auto length = (int) std::clamp<juce::int64> (last - first, 0, maxMediaSamples);

    try
    {
        output.setSize (2, length);
    }
    catch (const std::bad_alloc&)
    {
        return fail (juce::String::fromUTF8 ("Não há memória para renderizar este trecho de uma vez. "
                                             "Renderize um trecho mais curto."));
    }

    output.clear();

    if (graph.trackBuffers.size() != graph.tracks.size())
        graph.allocateBuffers();

    resetGraphState (graph);

    GraphRenderer renderer;
    renderer.prepare (blockSize);
    juce::AudioBuffer<float> block (2, blockSize);
    const GraphRenderer::IoContext io;

    // Rendering starts `latency` samples early and drops them: the renderer
    // reads its sources that far ahead, so output sample 0 is the sound at the
    // range's start.
    const juce::int64 latency = std::max (0, graph.totalLatency);
    const auto total = (juce::int64) length + latency;

    for (juce::int64 offset = 0; offset < total; offset += blockSize)
    {
        const auto count = (int) std::min<juce::int64> (blockSize, total - offset);

        block.clear();
        renderer.render (graph, rate, first + offset - latency, block, count, io, true, offset == 0);

        const auto skip = (int) std::clamp<juce::int64> (latency - offset, 0, count);

        if (skip < count)
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, (int) (offset + skip - latency), block, c, skip, count - skip);

        if ((progress && ! progress ((double) (offset + count) / (double) total))
            || (shouldStop != nullptr && shouldStop()))
            return fail ("Render cancelado.");
    }

    if (length >= 1 && ! normalise (output, options, [&shouldStop] { return shouldStop == nullptr || ! shouldStop(); }))
        return fail ("Render cancelado.");

    return true;
}

double measureLoudness (const juce::AudioBuffer<float>& buffer, double sampleRate,
                        const std::function<bool()>& keepGoing)
{
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare (sampleRate);

    const int numSamples = buffer.getNumChannels() > 0 ? buffer.getNumSamples() : 0;

    for (int from = 0; from < numSamples; from += stopCheckSamples)
    {
        if (! keepsGoing (keepGoing))
            break;
        meter->process (buffer.getReadPointer (0, from),
                        buffer.getNumChannels() > 1 ? buffer.getReadPointer (1, from) : nullptr,
                        std::min (stopCheckSamples, numSamples - from));
    }

    return meter->getIntegrated();
}

bool writeFile (const juce::AudioBuffer<float>& buffer, const Options& options, const juce::File& output,
                juce::String& error, const std::function<bool()>& keepGoing)
{
    std::unique_ptr<juce::AudioFormat> format;
    auto bits = std::min (options.bitDepth, 24);
    auto quality = 0;

    switch (options.format)
    {
        case Format::flac:
            format = std::make_unique<juce::FlacAudioFormat>();
            break;
        case Format::oggVorbis:
            format = std::make_unique<juce::OggVorbisAudioFormat>();
            bits = 16;
            quality = options.oggQuality;
            break;
        case Format::aiff:
            format = std::make_unique<juce::AiffAudioFormat>();
            break;
        case Format::wav:
        default:
            // 32 bits are floating point.
            format = std::make_unique<juce::WavAudioFormat>();
            bits = options.bitDepth;
            break;
    }

    const auto cannotCreate = utf8 ("Não foi possível criar ") + output.getFullPathName();

    if (output == juce::File() || ! output.getParentDirectory().createDirectory())
    {
        error = cannotCreate;
        return false;
    }

    // Written under another name beside the target, which is replaced only by
    // a complete file: a refused format or a failed write keeps the previous
    // render. The temporary file goes with this object when it is left over.
    juce::TemporaryFile temporary (output, juce::TemporaryFile::useHiddenFile);
    auto fileStream = temporary.getFile().createOutputStream (outputBufferBytes);

    if (fileStream == nullptr)
    {
        error = cannotCreate;
        return false;
    }

    auto forwarding = std::make_unique<ForwardingOutputStream> (*fileStream);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (forwarding.get(), options.sampleRate, 2, bits, {}, quality));

    if (writer == nullptr)
    {
        error = utf8 ("Formato não suportado com essas opções (taxa/bits).");
        return false;
    }

    forwarding.release(); // the writer owns it now

    auto written = true;

    for (int from = 0; written && from < buffer.getNumSamples(); from += stopCheckSamples)
    {
        if (! keepsGoing (keepGoing))
        {
            // The temporary file goes; an earlier render of that name stays.
            writer.reset();
            fileStream.reset();
            error = "Render cancelado.";
            return false;
        }
        written = writer->writeFromAudioSampleBuffer (buffer, from,
                                                      std::min (stopCheckSamples, buffer.getNumSamples() - from));
    }

    // FLAC, Ogg Vorbis and AIFF write their last frames and header only when
    // the writer closes, so the check comes after that.
    writer.reset();
    fileStream->flush();
    written = written && fileStream->getStatus().wasOk();
    fileStream.reset();

    if (! written)
    {
        error = utf8 ("Falha ao gravar o arquivo.");
        return false;
    }

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = cannotCreate;
        return false;
    }

    return true;
}
} // namespace RenderJob
