/*
 * Carries recorded input from the audio callback to disk and turns it into finished takes. The
 * callback enters through recordDeviceBlock, which takes a one-word flag, stores MIDI in
 * preallocated slots and passes audio to one RecordingFileWriter per audio target; each of these
 * copies samples into a FIFO that the recording thread empties into the file. startRecording
 * builds the writers and swaps them in under the flag. stopRecording swaps them out under the same
 * flag, finishes each file and builds takes from the counters the callback kept. The flag is held
 * just for the swaps or for one block, so file work on the message thread does not hold up the
 * callback.
 */
#include "engine/RecordingWriters.h"

#include "engine/AudioEngine.h"
#include "engine/DiskWavWriter.h"

#include <algorithm>
#include <cmath>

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

// The FIFO and the storage get the same size, so an index handed out by the FIFO addresses the
// storage directly. A null writer gives an object that is finished from the start: write accepts
// and ignores blocks, and finish returns at once.
RecordingFileWriter::RecordingFileWriter (juce::AudioFormatWriter* writerToOwn, juce::TimeSliceThread& threadToUse,
                                          int fifoSamples, juce::FileOutputStream* fileStream)
    : writer (writerToOwn),
      stream (fileStream),
      thread (threadToUse),
      numChannels (writerToOwn != nullptr ? std::max (1, writerToOwn->getNumChannels()) : 1),
      // An AbstractFifo of capacity n holds n - 1 items.
      fifo (std::max (1, fifoSamples) + 1),
      storage (numChannels, std::max (1, fifoSamples) + 1)
{
    storage.clear();

    // The storage is never resized, so these pointers stay valid for the object's life, and
    // neither thread has to touch the AudioBuffer itself again.
    for (int c = 0; c < numChannels; ++c)
        channelData.push_back (storage.getWritePointer (c));

    readPointers.resize ((size_t) numChannels, nullptr);

    // Registration comes last because the recording thread may call useTimeSlice immediately, and
    // that needs the pointer tables above.
    if (writer != nullptr)
        thread.addTimeSliceClient (this);
    else
        finished = true;
}

// The thread must have let go of this client before the members are destroyed; finish sees to
// that, and does nothing on a second call.
RecordingFileWriter::~RecordingFileWriter()
{
    finish();
}

// Example: with 100 free slots, a block of 512 queues 100 and owes 412. If the next block of 512
// finds 300 free, they all go to silence, 112 stay owed and the block joins them, making 624. With
// 1000 free at the third block, the 624 are paid, 376 of its samples fit and 136 are owed.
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
            // Null channels make queue write silence. These samples were counted in dropped when
            // they were held back, so paying them does not count them again.
            queue (nullptr, 0, paid);
            owedSilence -= paid;
        }

        if (owedSilence > 0)
        {
            // While any silence is owed the whole block joins the debt, since queueing part of it
            // now would place it too early in the file.
            owedSilence += numSamples;
            dropped.fetch_add (numSamples);
            return false;
        }
    }

    // The free space is asked for again because paying the debt may have used some of it. With
    // none left, queue returns at once and the whole block becomes owed.
    const int fits = std::min (fifo.getFreeSpace(), numSamples);
    queue (channels, 0, fits);

    if (fits == numSamples)
        return true;

    owedSilence += numSamples - fits;
    dropped.fetch_add (numSamples - fits);
    return false;
}

// Callers pass no more than the free space. The room can wrap round the end of the storage, hence
// two regions: with 8 slots and the write position at 6, 5 samples go to slots 6 and 7 and then to
// 0, 1 and 2.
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

    // This makes the samples visible to the reading side, so it has to follow the copies for every
    // channel.
    fifo.finishedWrite (size1 + size2);
}

// The return value is the wait in milliseconds before the next call: 0 asks to be called again as
// soon as possible while samples keep arriving.
int RecordingFileWriter::useTimeSlice()
{
    return writeQueued() > 0 ? 0 : idleMilliseconds;
}

// Writes all that is ready, in up to two regions, and returns the samples per channel taken. It
// runs on the recording thread, and in finish only after that thread has dropped the client, so
// readPointers and writtenSinceFlush need no lock.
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

        // A refused write is remembered but the samples still leave the FIFO, so a failing file
        // does not block the queue.
        if (! writer->writeFromFloatArrays (readPointers.data(), numChannels, size))
            writeError.store (true);
    };

    writeRegion (start1, size1);
    writeRegion (start2, size2);

    // A WAV header gets its length only on flush or close: after a crash the
    // take would say it holds nothing. Done before the FIFO moves on, so that
    // whoever sees the FIFO empty sees the header written too.
    writtenSinceFlush += size1 + size2;

    // About one second of audio passes between flushes, for example 48000 samples at 48 kHz. The
    // lower bound of 1 keeps the threshold positive if the writer reports a rate of 0.
    if (writtenSinceFlush >= (juce::int64) std::max (1.0, writer->getSampleRate()))
    {
        writer->flush();
        writtenSinceFlush = 0;
    }

    // Frees the slots for the audio thread, which may overwrite them at once, so the file write
    // has to be over by now.
    fifo.finishedRead (size1 + size2);
    return size1 + size2;
}

// Writes in chunks so that a long debt needs no equally long buffer: 40000 samples go out as
// 16384, 16384 and 7232.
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

    // Nothing is added any more, so the first pass takes everything and the next one returns 0 and
    // ends the loop.
    while (writeQueued() > 0)
    {
    }

    // Owed silence belongs after all queued samples, because write queues no new audio until the
    // debt is paid.
    writeSilenceToFile (owedSilence);
    owedSilence = 0;

    // The header with the final length, and the last buffered samples, reach
    // the disk here; the writer itself never says when they did not.
    writer->flush();

    // The stream belongs to the writer, so its status has to be read before the writer is reset
    // below.
    if (stream != nullptr && stream->getStatus().failed())
        writeError.store (true);

    // The results are copied into members here because the writer is about to go, while
    // getFramesOnDisk and wasDiskFull are asked afterwards.
    if (const auto* disk = dynamic_cast<DiskWavWriter*> (writer.get()))
    {
        framesOnDisk = disk->getFramesOnDisk();
        diskFull = disk->wasDiskFull();

        if (disk->hasFailed())
            writeError.store (true);
    }

    writer.reset();
}

//==============================================================================
bool fillRecordedMidiSlot (RecordedMidiEvent& slot, const juce::MidiMessageMetadata& metadata, double time,
                           int deviceIndex) noexcept
{
    // With 8-byte pointers the limit is 8 bytes, which leaves ample room for channel messages of
    // up to 3. The test for 0xf0 also turns away a SysEx short enough to fit.
    if (metadata.data == nullptr || metadata.numBytes <= 0 || metadata.numBytes > inlineMidiBytes
        || metadata.data[0] == 0xf0)
        return false;

    slot.time = time;
    slot.message = juce::MidiMessage (metadata.data, metadata.numBytes, time);
    slot.deviceIndex = deviceIndex;
    return true;
}

// Builds up to two sentences, joined by a space when both apply. For example, 24000 samples at
// 48000 Hz are reported as 0,500 s, with a decimal comma.
juce::String describeRecordingLoss (const juce::File& file, juce::int64 droppedSamples, bool writeError,
                                    double sampleRate)
{
    juce::String text;

    if (droppedSamples > 0)
    {
        // An unknown rate gives 0 seconds instead of a division by zero; the sample count is still
        // reported.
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

// Zero or less for keptSeconds selects the sentence saying nothing was kept. Otherwise both
// durations are shown with one decimal and a comma, and a negative one is shown as 0,0.
juce::String describeFullDisk (const juce::File& file, double keptSeconds, double recordedSeconds)
{
    const auto seconds = [] (double s) { return juce::String (std::max (0.0, s), 1).replaceCharacter ('.', ','); };

    if (keptSeconds <= 0.0)
        return juce::String::fromUTF8 ("O disco ficou cheio: nada da gravação de \"") + file.getFileName()
             + juce::String::fromUTF8 ("\" pôde ser mantido.");

    return juce::String::fromUTF8 ("O disco ficou cheio durante a gravação de \"") + file.getFileName()
         + juce::String::fromUTF8 ("\": foram mantidos ") + seconds (keptSeconds)
         + juce::String::fromUTF8 (" s dos ") + seconds (recordedSeconds) + juce::String::fromUTF8 (" s gravados.");
}

//==============================================================================
// The engine's recording: the writers of one recording, fed by the callback.
namespace
{
// The capture is shared by all MIDI targets of a recording and is allocated in full before it
// starts, so the callback never has to grow it.
constexpr int recordedMidiSlots = 100000;
constexpr double leastFreeSeconds = 5.0;        // of audio the disk must take to start

// At 48000 Hz with 2 channels this gives 240000 * 2 * 3 + 44 = 1440044 bytes.
juce::int64 bytesForSeconds (double rate, int channels)
{
    return (juce::int64) (rate * leastFreeSeconds) * channels * 3 + 44;
}
constexpr double shortestTake = 0.01;          // seconds after the latency
constexpr double midiTimeTolerance = 0.001;   // seconds before the take's start

void appendSentence (juce::String& text, const juce::String& sentence)
{
    if (sentence.isEmpty())
        return;

    if (text.isNotEmpty())
        text << "\n";

    text << sentence;
}

// A device of -2 matches nothing, while any other negative value accepts every device. A channel
// of 0 or less keeps all channels, and messages without a channel (getChannel gives 0) pass any
// channel filter. With from at 10.0, an event at 9.9995 is kept and one at 9.998 is not.
bool keepsMidiEvent (const RecordedMidiEvent& event, int device, int channel, double from)
{
    if (event.time < from - midiTimeTolerance || device == -2)
        return false;

    if (device >= 0 && event.deviceIndex != device)
        return false;

    return channel <= 0 || event.message.getChannel() == 0 || event.message.getChannel() == channel;
}
} // namespace

// The new writers are built in a local list, so a refused target returns false before the writer
// list, the counters or the play position are touched. A recording already running has been
// stopped by then all the same, and its takes stay held.
bool AudioEngine::startRecording (const std::vector<RecordTarget>& targets, double startSeconds, juce::String& error,
                                  double preRollSeconds, bool clickDuringPreRoll)
{
    // At most one recording runs. The one running is finished properly and
    // its takes wait for the next stopRecording, so nothing recorded is lost.
    if (recording.load())
    {
        juce::String warning;
        auto earlier = stopRecording (warning);
        // stopRecording hands back the takes already held along with the new ones, and likewise
        // the warning, so storing its results here loses nothing from an earlier restart.
        heldTakes = std::move (earlier);
        heldWarning = warning;
    }

    if (targets.empty())
    {
        error = juce::String::fromUTF8 ("Nenhuma trilha armada para gravação.");
        return false;
    }

    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
    {
        error = juce::String::fromUTF8 ("Nenhum dispositivo de áudio aberto.");
        return false;
    }

    const auto rate = device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : sampleRate.load();
    std::vector<RecordingWriter> writers;

    for (const auto& target : targets)
    {
        RecordingWriter w;
        w.trackId = target.trackId;
        w.inputChannel = target.inputChannel;
        // writeRecordedAudio fills an array of two channel pointers, so no writer may have more
        // than two channels.
        w.numChannels = juce::jlimit (1, 2, target.numChannels);
        w.file = target.file;
        w.isMidi = target.isMidi;
        w.midiInDevice = target.midiInDevice;
        w.midiInChannel = target.midiInChannel;

        if (! target.isMidi)
        {
            // A failure leaves the files made so far on disk, closed.
            // A file already there may be a take just recorded (the same
            // targets handed in twice): it is never replaced.
            const auto folder = target.file.getParentDirectory();
            folder.createDirectory();

            if (target.file == juce::File() || target.file.exists())
            {
                error = juce::String::fromUTF8 ("Não foi possível criar ") + target.file.getFullPathName();
                return false;
            }

            // A disk that cannot take even a few seconds would give an empty
            // file and nothing else.
            if (folder.isDirectory() && folder.getBytesFreeOnVolume() < bytesForSeconds (rate, w.numChannels))
            {
                error = juce::String::fromUTF8 ("Não há espaço livre no disco para gravar em ")
                      + folder.getFullPathName() + juce::String::fromUTF8 (": libere espaço e tente de novo.");
                return false;
            }

            auto wavWriter = DiskWavWriter::create (target.file, rate, w.numChannels);

            if (wavWriter == nullptr)
            {
                error = juce::String::fromUTF8 ("Não foi possível criar ") + target.file.getFullPathName();
                return false;
            }

            // The writer joins the recording thread straight away but finds an empty FIFO until
            // the list is swapped in below. A MIDI target keeps a null writer, which the audio
            // path skips.
            w.writer = std::make_unique<RecordingFileWriter> (wavWriter.release(), recordingThread);
        }

        writers.push_back (std::move (w));
    }

    roundTripLatencySamples.store (device->getOutputLatencyInSamples() + device->getInputLatencyInSamples());

    auto start = startSeconds;
    recordStartSeconds = startSeconds;
    punchLengthSeconds = 0.0;

    const auto loopStart = loopStartSeconds.load();
    const auto loopEnd = loopEndSeconds.load();

    // A valid loop overrides startSeconds: with a loop from 8 to 12 s, recording starts at 8 and
    // the punch length is 4, wherever the caller asked to start.
    if (loopEnabled.load() && loopStart < loopEnd)
    {
        recordStartSeconds = loopStart;
        punchLengthSeconds = loopEnd - loopStart;
        start = loopStart;
    }

    recordedSamples.store (0);
    // Done while recording is off, as the callback fills these slots in place and must not see the
    // vector reallocate.
    recordedMidi.assign ((size_t) recordedMidiSlots, RecordedMidiEvent {});
    recordedMidiCount.store (0);

    lockWriterList();
    // Only the swap happens under the flag. Whatever the old list held is destroyed with the local
    // vector, after the flag is free again.
    std::swap (recordingWriters, writers);
    writerListLock.store (0, std::memory_order_release);

    recordStartSample.store (std::llround (rate * start));
    countInEndSample.store (clickDuringPreRoll ? recordStartSample.load() : -1);

    // Playback begins the pre-roll earlier but not before zero: a start at 10 s with 2 s of
    // pre-roll begins at 8 s, and a start at 2 s with 3 s begins at 0. writeRecordedAudio leaves
    // out the input that comes before recordStartSample.
    positionSamples.store (std::llround (sampleRate.load() * std::max (start - std::max (preRollSeconds, 0.0), 0.0)));
    positionJumped.store (true);
    // The switch goes on after the writers, counters and start sample are in place, because
    // recordDeviceBlock uses them as soon as it sees it. The transport is set playing last, so it
    // does not roll before recording is armed.
    recording.store (true);
    playStarted.store (true);
    playing.store (true);
    return true;
}

std::vector<RecordedTake> AudioEngine::stopRecording()
{
    juce::String warning;
    return stopRecording (warning);
}

// Returns the held takes first, then those of the recording running now. When none is running, the
// held takes and their warning are still handed over and cleared.
std::vector<RecordedTake> AudioEngine::stopRecording (juce::String& warning)
{
    auto takes = std::move (heldTakes);
    heldTakes.clear();
    warning = heldWarning;
    heldWarning.clear();

    if (! recording.load())
        return takes;

    recording.store (false);
    playing.store (false);
    countInEndSample.store (-1);

    // Once the flag is ours, no callback is inside the recording any more, and
    // none will enter it: each checks the switch again under the flag.
    std::vector<RecordingWriter> writers;
    lockWriterList();
    std::swap (writers, recordingWriters);
    writerListLock.store (0, std::memory_order_release);

    const auto rate = sampleRate.load();
    const auto latency = roundTripLatencySamples.load() / rate;
    const auto recorded = (double) recordedSamples.load() / rate;
    const auto midiCount = std::min (recordedMidiCount.load(), (int) recordedMidi.size());

    for (auto& w : writers)
    {
        if (! w.isMidi)
        {
            if (w.writer == nullptr)
                continue;

            w.writer->finish();

            // The take is as long as what reached the disk, never longer.
            const auto onDisk = w.writer->getFramesOnDisk();
            // A frame count of -1 means the writer could not tell, so the recorded time is used.
            // Otherwise the shorter one counts: 10 s recorded with 384000 frames on disk at 48000
            // Hz keeps 8 s.
            const auto kept = onDisk >= 0 ? std::min (recorded, (double) onDisk / rate) : recorded;
            const auto diskFull = w.writer->wasDiskFull();

            // A take too short to survive the test below is reported as 0 kept, since its file is
            // about to be deleted.
            if (diskFull)
                appendSentence (warning, describeFullDisk (w.file, kept - latency > shortestTake ? kept - latency : 0.0,
                                                           recorded - latency));

            // The first latency seconds of the file do not count as take. With a latency of 0.02
            // s, a file of 0.025 s leaves 0.005 s, so it is deleted and no take is returned.
            if (kept - latency <= shortestTake)
            {
                w.writer.reset();
                w.file.deleteFile();
                continue;
            }

            // A full disk already has its own sentence, so the write error it causes is not
            // reported a second time. The counters must be read before the writer is reset.
            appendSentence (warning, describeRecordingLoss (w.file, w.writer->getDroppedSamples(),
                                                            w.writer->hadWriteError() && ! diskFull, rate));
            w.writer.reset();

            RecordedTake take;
            take.trackId = w.trackId;
            take.file = w.file;
            take.start = recordStartSeconds;
            // Offset and length together span what was kept: with 8 s kept and 0.02 s of latency,
            // the take is 7.98 s long from offset 0.02.
            take.offset = latency;
            take.length = kept - latency;
            take.punchLength = punchLengthSeconds;
            takes.push_back (std::move (take));
            continue;
        }

        const auto device = findMidiInputIndex (w.midiInDevice);
        RecordedTake take;

        // Each MIDI target filters the whole shared capture, so one event can end up in the takes
        // of several tracks.
        for (int i = 0; i < midiCount; ++i)
            if (keepsMidiEvent (recordedMidi[(size_t) i], device, w.midiInChannel, recordStartSeconds))
                take.events.push_back (recordedMidi[(size_t) i]);

        if (take.events.empty())
            continue;

        take.trackId = w.trackId;
        take.start = recordStartSeconds;
        // With a punch length of 4 s, a recording of 10 s gives a length of 4 and one of 3 s gives
        // 3.
        take.length = punchLengthSeconds > 0.0 ? std::min (punchLengthSeconds, recorded) : recorded;
        take.isMidi = true;
        takes.push_back (std::move (take));
    }

    return takes;
}

// Waits for the flag by yielding, so it is for the message thread; the callback makes a single
// attempt instead. The acquire pairs with the release store that frees the flag, which makes list
// changes visible to the next holder.
void AudioEngine::lockWriterList() noexcept
{
    for (;;)
    {
        // A failed exchange overwrites expected with the value found, so it has to be set back to
        // 0 for each attempt.
        int expected = 0;

        if (writerListLock.compare_exchange_weak (expected, 1, std::memory_order_acquire))
            return;

        juce::Thread::yield();
    }
}

void AudioEngine::recordDeviceBlock (const float* const* inputs, int numInputs, int numSamples,
                                     juce::int64 blockPosition) noexcept
{
    int expected = 0;

    // Busy only while a recording starts or stops: this block is not recorded.
    if (! writerListLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return;

    if (recording.load())
    {
        captureRecordedMidi (blockPosition);
        writeRecordedAudio (inputs, numInputs, numSamples, blockPosition);
    }

    writerListLock.store (0, std::memory_order_release);
}

// Goes through the per-device buffers, not the merged one, because each slot must record the
// device index that keepsMidiEvent later compares. Events from the pre-roll are stored too and are
// filtered out when recording stops.
void AudioEngine::captureRecordedMidi (juce::int64 blockPosition) noexcept
{
    if (mergedBlockMidi.isEmpty())
        return;

    const auto rate = sampleRate.load();
    const auto capacity = (int) recordedMidi.size();

    for (size_t j = 0; j < deviceBlockMidi.size(); ++j)
    {
        for (const auto metadata : deviceBlockMidi[j])
        {
            // Only the callback advances the count during a recording, and it holds the flag, so a
            // plain load and store are enough. An event 240 samples into a block at 480000 gets
            // the time 10.005 s at 48000 Hz.
            const auto slot = recordedMidiCount.load();

            // Once the capture is full, later messages are dropped; the same test ends the loop
            // for each remaining device.
            if (slot >= capacity)
                break;

            // The count publishes the slot, so it moves only once the slot is written.
            if (fillRecordedMidiSlot (recordedMidi[(size_t) slot], metadata,
                                      (double) (blockPosition + metadata.samplePosition) / rate, (int) j))
                recordedMidiCount.store (slot + 1);
        }
    }
}

void AudioEngine::writeRecordedAudio (const float* const* inputs, int numInputs, int numSamples,
                                      juce::int64 blockPosition) noexcept
{
    const auto already = recordedSamples.load();
    // The samples of this block that lie before the recording start: for a start at 480000 and a
    // block of 512 at 479744, 256 are skipped and 256 recorded. A block past the start gives a
    // negative difference, clamped to 0.
    const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples,
                                          recordStartSample.load() - blockPosition);

    if (already <= 0 && skip >= numSamples)
        return;

    // Once anything has been recorded, blocks are taken whole, so a position that jumps back
    // before the start sample leaves no gap in the file.
    const int first = already > 0 ? 0 : skip;
    const int n = numSamples - first;

    for (auto& w : recordingWriters)
    {
        if (w.isMidi || w.writer == nullptr)
            continue;

        // A channel the device does not have records silence.
        const float* channels[2] = { nullptr, nullptr };

        for (int c = 0; c < std::min (w.writer->getNumChannels(), 2); ++c)
        {
            const int input = w.inputChannel + c;

            if (input >= 0 && input < numInputs && inputs[input] != nullptr)
                channels[c] = inputs[input] + first;
        }

        // The result needs no check here: the writer counts what it held back, and stopRecording
        // reports it.
        w.writer->write (channels, n);
    }

    // Counts the samples offered, including any a writer held back, so the recorded time follows
    // the timeline and not the speed of the disk.
    recordedSamples.store (already + n);
}
