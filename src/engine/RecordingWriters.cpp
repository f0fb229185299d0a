#include "engine/RecordingWriters.h"

#include "engine/AudioEngine.h"

#include <algorithm>

namespace
{
// How long the recording thread sleeps when a FIFO is empty. The audio thread
// never wakes it (signalling takes a lock), so this bounds the delay before
// queued samples reach the disk; the FIFO holds far longer than this.
constexpr int idleMilliseconds = 5;

// Silence written to the file at the end comes from a buffer this long.
constexpr int silenceChunk = 16384;

// A juce::MidiMessage keeps this many bytes without allocating.
constexpr int inlineMidiBytes = (int) sizeof (juce::uint8*);
} // namespace

RecordingFileWriter::RecordingFileWriter (juce::AudioFormatWriter* writerToOwn, juce::TimeSliceThread& threadToUse,
                                          int fifoSamples)
    : writer (writerToOwn),
      thread (threadToUse),
      numChannels (writerToOwn != nullptr ? std::max (1, writerToOwn->getNumChannels()) : 1),
      // An AbstractFifo of capacity n holds n - 1 items.
      fifo (std::max (1, fifoSamples) + 1),
      storage (numChannels, std::max (1, fifoSamples) + 1)
{
    storage.clear();

    for (int c = 0; c < numChannels; ++c)
        channelData.push_back (storage.getWritePointer (c));

    readPointers.resize ((size_t) numChannels, nullptr);

    if (writer != nullptr)
        thread.addTimeSliceClient (this);
    else
        finished = true;
}

RecordingFileWriter::~RecordingFileWriter()
{
    finish();
}

bool RecordingFileWriter::write (const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0 || finished)
        return true;

    // Silence owed for an earlier block goes first, so that this block lands
    // where it belongs in the file.
    if (owedSilence > 0)
    {
        const auto paid = (int) std::min<juce::int64> (fifo.getFreeSpace(), owedSilence);

        if (paid > 0)
        {
            queue (nullptr, 0, paid);
            owedSilence -= paid;
        }

        if (owedSilence > 0)
        {
            owedSilence += numSamples;
            dropped.fetch_add (numSamples);
            return false;
        }
    }

    const int fits = std::min (fifo.getFreeSpace(), numSamples);
    queue (channels, 0, fits);

    if (fits == numSamples)
        return true;

    owedSilence += numSamples - fits;
    dropped.fetch_add (numSamples - fits);
    return false;
}

void RecordingFileWriter::queue (const float* const* channels, int sourceOffset, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* dest = channelData[(size_t) c];
        const float* source = channels != nullptr ? channels[c] : nullptr;

        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy (dest + start1, source + sourceOffset, size1);
            juce::FloatVectorOperations::copy (dest + start2, source + sourceOffset + size1, size2);
        }
        else
        {
            juce::FloatVectorOperations::clear (dest + start1, size1);
            juce::FloatVectorOperations::clear (dest + start2, size2);
        }
    }

    fifo.finishedWrite (size1 + size2);
}

int RecordingFileWriter::useTimeSlice()
{
    return writeQueued() > 0 ? 0 : idleMilliseconds;
}

int RecordingFileWriter::writeQueued()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

    const auto writeRegion = [this] (int start, int size)
    {
        if (size <= 0)
            return;

        for (int c = 0; c < numChannels; ++c)
            readPointers[(size_t) c] = channelData[(size_t) c] + start;

        if (! writer->writeFromFloatArrays (readPointers.data(), numChannels, size))
            writeError.store (true);
    };

    writeRegion (start1, size1);
    writeRegion (start2, size2);
    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}

void RecordingFileWriter::writeSilenceToFile (juce::int64 numSamples)
{
    if (numSamples <= 0)
        return;

    juce::AudioBuffer<float> silence (numChannels, (int) std::min<juce::int64> (silenceChunk, numSamples));
    silence.clear();

    while (numSamples > 0)
    {
        const auto n = (int) std::min<juce::int64> (silence.getNumSamples(), numSamples);

        if (! writer->writeFromFloatArrays (silence.getArrayOfReadPointers(), numChannels, n))
            writeError.store (true);

        numSamples -= n;
    }
}

void RecordingFileWriter::finish()
{
    if (finished)
        return;

    finished = true;

    // Once removed, the recording thread is out of useTimeSlice for good.
    thread.removeTimeSliceClient (this);

    while (writeQueued() > 0)
    {
    }

    writeSilenceToFile (owedSilence);
    owedSilence = 0;

    // Closing writes the header with the final length.
    writer.reset();
}

//==============================================================================
bool fillRecordedMidiSlot (RecordedMidiEvent& slot, const juce::MidiMessageMetadata& metadata, double time,
                           int deviceIndex) noexcept
{
    if (metadata.data == nullptr || metadata.numBytes <= 0 || metadata.numBytes > inlineMidiBytes
        || metadata.data[0] == 0xf0)
        return false;

    slot.time = time;
    slot.message = juce::MidiMessage (metadata.data, metadata.numBytes, time);
    slot.deviceIndex = deviceIndex;
    return true;
}

juce::String describeRecordingLoss (const juce::File& file, juce::int64 droppedSamples, bool writeError,
                                    double sampleRate)
{
    juce::String text;

    if (droppedSamples > 0)
    {
        const auto seconds = sampleRate > 0.0 ? (double) droppedSamples / sampleRate : 0.0;
        text << juce::String::fromUTF8 ("A gravação de \"") << file.getFileName()
             << juce::String::fromUTF8 ("\" perdeu ") << juce::String (droppedSamples)
             << juce::String::fromUTF8 (" amostras (") << juce::String (seconds, 3).replaceCharacter ('.', ',')
             << juce::String::fromUTF8 (" s) porque o disco não acompanhou; esses trechos ficaram em silêncio "
                                        "no arquivo, que segue alinhado com a linha do tempo.");
    }

    if (writeError)
    {
        if (text.isNotEmpty())
            text << " ";

        text << juce::String::fromUTF8 ("Houve falha ao gravar o arquivo \"") << file.getFullPathName()
             << juce::String::fromUTF8 ("\"; a tomada pode estar incompleta.");
    }

    return text;
}
