#include "engine/AudioEngine.h"

#include "engine/MediaSource.h"
#include "engine/MidiOutDispatcher.h"
#include "engine/Metronome.h"
#include "engine/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int minBlockSize = 512;
constexpr int maxBlockSize = 8192;
constexpr int maxMonitoredInputs = 64;
// Room for a SysEx burst from an input without growing on the audio thread.
constexpr int deviceMidiBytes = GraphRenderer::midiInputBytes;
constexpr int mergedMidiBytes = GraphRenderer::midiInputBytes;
constexpr int minSilentInputSamples = 16384;

juce::int64 roundToSamples (double value) noexcept { return (juce::int64) std::llround (value); }

juce::int64 clickLengthSamples (double rate) noexcept
{
    return (juce::int64) std::ceil (Metronome::clickSeconds * rate) + 1;
}
} // namespace

//==============================================================================
AudioEngine::AudioEngine()
    : graph (std::make_shared<PlaybackGraph>()),
      alive (std::make_shared<bool> (true)),
      midiOutDispatcher (std::make_unique<MidiOutDispatcher>())
{
    recordingThread.startThread();

    // Sized for the default block before any device runs, so that a callback
    // can never find the buffers smaller than its sub-blocks.
    prepareBuffers (blockSize.load(), 2);
}

AudioEngine::~AudioEngine()
{
    retiredGraphTimer.stopTimer();
    alive.reset();
    stopRecording();

    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();

    for (size_t i = 0; i < midiCollectors.size() && i < (size_t) midiInputDevices.size(); ++i)
        deviceManager.removeMidiInputDeviceCallback (midiInputDevices.getReference ((int) i).identifier,
                                                     midiCollectors[i].get());

    midiOutDispatcher->stopThread (2000);
    recordingThread.stopThread (2000);
}

void AudioEngine::prepareBuffers (int newBlockSize, int numOutputChannels)
{
    renderer.prepare (newBlockSize);
    masterBuffer.setSize (2, newBlockSize, false, false, true);
    hardwareOutBuffer.setSize (std::max (2, numOutputChannels), newBlockSize, false, false, true);
    silentInput.setSize (1, std::max (newBlockSize, minSilentInputSamples), false, false, true);
    silentInput.clear();

    mergedBlockMidi.ensureSize (mergedMidiBytes);
    subBlockMidi.ensureSize (mergedMidiBytes);

    for (auto& b : deviceBlockMidi)
        b.ensureSize (deviceMidiBytes);

    for (auto& b : deviceSubBlockMidi)
        b.ensureSize (deviceMidiBytes);

    inputPointers.assign ((size_t) maxMonitoredInputs, nullptr);
}

//==============================================================================
juce::String AudioEngine::openDevice (const juce::XmlElement* savedState)
{
    auto error = deviceManager.initialise (2, 2, savedState, true, {}, nullptr);

    // A saved state can name nothing openable here without the manager
    // calling that an error (a state saved with no device, or from another
    // machine's device types): the default device is the better choice.
    if (deviceManager.getCurrentAudioDevice() == nullptr && savedState != nullptr)
        error = deviceManager.initialise (2, 2, nullptr, true, {}, nullptr);

    openMidiInputs();
    deviceManager.addAudioCallback (this);

    // With no sound card at all the manager reports success and opens nothing.
    if (error.isEmpty() && deviceManager.getCurrentAudioDevice() == nullptr)
        error = juce::String::fromUTF8 ("Nenhum dispositivo de áudio foi encontrado neste computador.");

    return error;
}

void AudioEngine::openMidiInputs()
{
    openMidiInputs (juce::MidiInput::getAvailableDevices());
}

void AudioEngine::openMidiInputs (const juce::Array<juce::MidiDeviceInfo>& available)
{
    // Inputs already open keep their place, so the graph's input indices stay
    // valid; only new ones are appended.
    auto devices = midiInputDevices;
    std::vector<std::unique_ptr<juce::MidiMessageCollector>> added;

    for (const auto& device : available)
    {
        if (std::any_of (devices.begin(), devices.end(),
                         [&] (const auto& open) { return open.identifier == device.identifier; }))
            continue;

        if (! deviceManager.isMidiInputDeviceEnabled (device.identifier))
            deviceManager.setMidiInputDeviceEnabled (device.identifier, true);

        auto collector = std::make_unique<juce::MidiMessageCollector>();
        collector->reset (sampleRate.load());
        added.push_back (std::move (collector));
        devices.add (device);
    }

    if (added.empty())
        return;

    const auto count = (size_t) devices.size();
    std::vector<std::unique_ptr<juce::MidiMessageCollector>> collectors;
    collectors.reserve (count);
    std::vector<juce::MidiBuffer> blocks (count), subBlocks (count);

    for (auto& b : blocks)
        b.ensureSize (deviceMidiBytes);

    for (auto& b : subBlocks)
        b.ensureSize (deviceMidiBytes);

    {
        // The callback walks these vectors; the device manager holds this
        // lock around it, so they change only between two callbacks.
        const juce::ScopedLock lock (deviceManager.getAudioCallbackLock());

        for (auto& collector : midiCollectors)
            collectors.push_back (std::move (collector));

        for (auto& collector : added)
            collectors.push_back (std::move (collector));

        std::swap (midiCollectors, collectors);
        std::swap (deviceBlockMidi, blocks);
        std::swap (deviceSubBlockMidi, subBlocks);
        midiInputDevices.swapWith (devices);
    }

    for (auto i = count - added.size(); i < count; ++i)
        deviceManager.addMidiInputDeviceCallback (midiInputDevices.getReference ((int) i).identifier,
                                                  midiCollectors[i].get());
}

int AudioEngine::findMidiInputIndex (const juce::String& identifier) const
{
    if (identifier.isEmpty())
        return -1;

    for (int i = 0; i < midiInputDevices.size(); ++i)
        if (midiInputDevices.getReference (i).identifier == identifier)
            return i;

    return -2;
}

namespace
{
juce::StringArray activeChannelNames (juce::AudioIODevice* device, bool inputs)
{
    juce::StringArray result;

    if (device == nullptr)
        return result;

    const auto names = inputs ? device->getInputChannelNames() : device->getOutputChannelNames();
    const auto active = inputs ? device->getActiveInputChannels() : device->getActiveOutputChannels();

    for (int i = 0; i < names.size(); ++i)
        if (active[i])
            result.add (names[i]);

    return result;
}
} // namespace

juce::StringArray AudioEngine::getInputChannelNames() const
{
    return activeChannelNames (deviceManager.getCurrentAudioDevice(), true);
}

juce::StringArray AudioEngine::getOutputChannelNames() const
{
    return activeChannelNames (deviceManager.getCurrentAudioDevice(), false);
}

//==============================================================================
void AudioEngine::setGraph (std::shared_ptr<PlaybackGraph> newGraph)
{
    if (newGraph == nullptr)
        newGraph = std::make_shared<PlaybackGraph>();

    for (auto& track : newGraph->tracks)
    {
        track.midiInDeviceIndex = findMidiInputIndex (track.midiInDevice);
        track.midiOutput = nullptr;

        if (track.midiOutDevice.isEmpty())
            continue;

        auto& output = midiOutputs[track.midiOutDevice];

        if (output == nullptr)
        {
            output = juce::MidiOutput::openDevice (track.midiOutDevice);

            if (output != nullptr)
                output->startBackgroundThread();
        }

        track.midiOutput = output.get();

        if (output != nullptr && ! midiOutDispatcher->isThreadRunning())
            midiOutDispatcher->startThread();
    }

    {
        const juce::SpinLock::ScopedLockType lock (graphLock);
        std::swap (graph, newGraph);
    }

    retiredGraphs.push_back (std::move (newGraph));
    releaseRetiredGraphs();
}

void AudioEngine::releaseRetiredGraphs()
{
    // Only graphs that nothing else holds go, and they go here, on the
    // message thread; one the callback still holds waits for the timer.
    retiredGraphs.erase (std::remove_if (retiredGraphs.begin(), retiredGraphs.end(),
                                         [] (const auto& g) { return g == nullptr || g.use_count() <= 1; }),
                         retiredGraphs.end());

    if (retiredGraphs.empty())
        retiredGraphTimer.stopTimer();
    else if (! retiredGraphTimer.isTimerRunning())
        retiredGraphTimer.startTimer (1000);
}

//==============================================================================
void AudioEngine::play()
{
    positionJumped.store (true);
    resetMeters.store (true);
    playStarted.store (true);
    playing.store (true);
}

void AudioEngine::stop()
{
    playing.store (false);
    positionJumped.store (true);
}

void AudioEngine::setPosition (double seconds)
{
    positionSamples.store (roundToSamples (sampleRate.load() * std::max (seconds, 0.0)));
    positionJumped.store (true);
}

void AudioEngine::setLoop (bool on, double startSeconds, double endSeconds)
{
    // A sequence count around the three stores lets the callback take them as
    // one set: odd while they change.
    const auto sequence = loopSequence.load (std::memory_order_relaxed);
    loopSequence.store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    loopStartSeconds.store (startSeconds, std::memory_order_relaxed);
    loopEndSeconds.store (endSeconds, std::memory_order_relaxed);
    loopEnabled.store (on && startSeconds < endSeconds, std::memory_order_relaxed);

    loopSequence.store (sequence + 2, std::memory_order_release);
}

AudioEngine::LoopBounds AudioEngine::readLoopBounds() noexcept
{
    const auto before = loopSequence.load (std::memory_order_acquire);

    if ((before & 1u) == 0)
    {
        LoopBounds read;
        read.on = loopEnabled.load (std::memory_order_relaxed);
        read.startSeconds = loopStartSeconds.load (std::memory_order_relaxed);
        read.endSeconds = loopEndSeconds.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);

        // Changed meanwhile: the previous consistent set serves this sub-block.
        if (loopSequence.load (std::memory_order_relaxed) == before)
            audioLoop = read;
    }

    return audioLoop;
}

double AudioEngine::getPositionSeconds() const
{
    return (double) positionSamples.load() / sampleRate.load();
}

void AudioEngine::setMetronome (bool on, float volume)
{
    metronomeVolume.store (volume);
    metronomeOn.store (on);
}

void AudioEngine::renderMetronome (const TempoMap& tempoMap, juce::int64 position, int numSamples,
                                   int outputOffset, float* const* outputs, int numOutputs) noexcept
{
    const double rate = sampleRate.load();
    const auto countInEnd = countInEndSample.load();
    const double clicksBefore = metronomeOn.load() || countInEnd < 0 ? std::numeric_limits<double>::infinity()
                                                                      : (double) countInEnd / rate;

    Metronome::addClicks (tempoMap, rate, position, numSamples, outputOffset, outputs, numOutputs,
                          metronomeVolume.load(), clicksBefore);
}

//==============================================================================
void AudioEngine::startPreview (std::shared_ptr<const MediaSource> source, double startSeconds)
{
    if (source == nullptr || source->audio.getNumSamples() <= 0 || source->audio.getNumChannels() <= 0)
        return;

    std::shared_ptr<const MediaSource> replaced;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        replaced = std::move (previewSource);
        previewReadPosition = std::max (startSeconds, 0.0) * source->sampleRate;
        previewPositionSeconds.store (startSeconds);
        previewSource = std::move (source);
        previewActive.store (true);
    }
}

void AudioEngine::stopPreview()
{
    std::shared_ptr<const MediaSource> replaced;

    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        previewActive.store (false);
        replaced = std::move (previewSource);
    }
}

std::shared_ptr<const MediaSource> AudioEngine::getPreviewSource() const
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    return previewSource;
}

void AudioEngine::renderPreview (float* const* outputs, int numOutputs, int numSamples) noexcept
{
    const juce::SpinLock::ScopedTryLockType lock (previewLock);

    if (! lock.isLocked())
        return;

    const auto* source = previewSource.get();

    if (source == nullptr || ! previewActive.load())
        return;

    const int length = source->audio.getNumSamples();
    const float* left = source->audio.getReadPointer (0);
    const float* right = source->audio.getReadPointer (source->audio.getNumChannels() > 1 ? 1 : 0);
    float* out0 = numOutputs > 0 ? outputs[0] : nullptr;
    float* out1 = numOutputs > 1 ? outputs[1] : nullptr;
    const auto gain = previewGain.load();
    const double step = source->sampleRate / sampleRate.load();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto idx = (juce::int64) previewReadPosition;

        if (idx + 1 >= length)
        {
            previewActive.store (false);
            break;
        }

        const auto frac = (float) (previewReadPosition - (double) idx);

        if (out0 != nullptr)
            out0[i] += (left[idx] + (left[idx + 1] - left[idx]) * frac) * gain;

        if (out1 != nullptr)
            out1[i] += (right[idx] + (right[idx + 1] - right[idx]) * frac) * gain;

        previewReadPosition += step;
    }

    previewPositionSeconds.store (previewReadPosition / source->sampleRate);
}

//==============================================================================
void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    const double oldRate = sampleRate.load();
    const double deviceRate = device->getCurrentSampleRate();
    const double newRate = deviceRate > 0.0 ? deviceRate : oldRate;

    positionSamples.store (roundToSamples ((double) positionSamples.load() / oldRate * newRate));
    sampleRate.store (newRate);

    const int newBlockSize = juce::jlimit (minBlockSize, maxBlockSize, device->getCurrentBufferSizeSamples());
    fxBlockLimit.store (std::min (fxBlockLimit.load(), newBlockSize));
    blockSize.store (newBlockSize);

    prepareBuffers (newBlockSize, device->getActiveOutputChannels().countNumberOfSetBits());
    loudnessMeter.prepare (newRate);

    for (auto& collector : midiCollectors)
        collector->reset (newRate);

    positionJumped.store (true);

    juce::MessageManager::callAsync ([this, weak = std::weak_ptr<bool> (alive)]
    {
        if (weak.lock() == nullptr)
            return;

        if (onDeviceStarted)
            onDeviceStarted();

        // The effects are now prepared for the block size that stands.
        fxBlockLimit.store (blockSize.load());
    });
}

void AudioEngine::suspend (bool shouldSuspend)
{
    {
        // Suspensions nest: a render and a freeze may overlap, and the first
        // to finish must not let the callback touch what the other renders.
        const juce::ScopedLock sl (suspensionLock);

        if (shouldSuspend)
            ++suspensions;
        else if (suspensions > 0)
            --suspensions;

        suspended.store (suspensions > 0);
    }

    // The device manager holds this lock around every callback.
    if (shouldSuspend)
        const juce::ScopedLock waitForRunningCallback (deviceManager.getAudioCallbackLock());
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                                    float* const* outputs, int numOutputs, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    // Feedback paths in effects and hosted plug-ins decay into denormals.
    const juce::ScopedNoDenormals noDenormals;

    for (int k = 0; k < numOutputs; ++k)
        if (outputs[k] != nullptr)
            juce::FloatVectorOperations::clear (outputs[k], numSamples);

    if (suspended.load() || numSamples <= 0)
        return;

    std::shared_ptr<PlaybackGraph> current;

    {
        const juce::SpinLock::ScopedTryLockType lock (graphLock);

        if (! lock.isLocked())
            return;

        current = graph;
    }

    auto& g = *current;
    const bool isPlaying = playing.load();
    const double rate = sampleRate.load();
    const int count = std::min ((int) inputPointers.size(), std::max (numInputs, 0));
    const int maxSubBlock = std::max (1, std::min ({ masterBuffer.getNumSamples(), renderer.getMaxBlockSize(),
                                                     fxBlockLimit.load() }));

    // MIDI of the device block, per input and merged.
    mergedBlockMidi.clear();

    for (size_t j = 0; j < midiCollectors.size() && j < deviceBlockMidi.size(); ++j)
    {
        auto& block = deviceBlockMidi[j];
        block.clear();
        midiCollectors[j]->removeNextBlockOfMessages (block, numSamples);

        for (const auto metadata : block)
            if (! GraphRenderer::addWithinReserve (mergedBlockMidi, mergedMidiBytes, metadata.data,
                                                   metadata.numBytes, metadata.samplePosition))
                droppedMidiEvents.fetch_add (1, std::memory_order_relaxed);
    }

    const auto blockPosition = positionSamples.load();

    if (recording.load() && isPlaying)
        recordDeviceBlock (inputs, numInputs, numSamples, blockPosition);

    // A start or a stop is a discontinuity whichever block consumes its flag:
    // a stop landing between the read of `playing` above and this exchange
    // leaves its flag to a block that still plays and may start notes, so the
    // first block that no longer plays must release them itself.
    bool jumped = positionJumped.exchange (false) || isPlaying != lastBlockPlayed;
    lastBlockPlayed = isPlaying;

    // What an earlier play, a render or the time stopped left in the built-ins
    // (tails, voices, filter memories, the phase of a modulation) must not
    // colour this play: it starts them as a render does. Hosted plug-ins keep
    // their state; their reset is not safe on this thread.
    if (isPlaying && playStarted.exchange (false))
        g.resetEffects (false);

    // A graph handed over while playing on has not sent the notes the old one
    // left sounding. The old graph stays held here until the next hand-over,
    // and the list of retired graphs holds it as long as this does, so letting
    // it go never frees it on this thread.
    if (current != lastRenderedGraph)
    {
        if (isPlaying && ! jumped && lastRenderedGraph != nullptr)
            renderer.releaseNotesOnHandOver (*lastRenderedGraph, g, rate, positionSamples.load());

        lastRenderedGraph = current;
    }

    for (int t = 0; t < numSamples;)
    {
        const auto storedPosition = positionSamples.load();
        auto pos = storedPosition;
        int w = std::min (maxSubBlock, numSamples - t);

        if (isPlaying)
        {
            const auto loop = readLoopBounds();

            if (loop.on)
            {
                const auto loopStart = roundToSamples (loop.startSeconds * rate);
                const auto loopEnd = roundToSamples (loop.endSeconds * rate);

                // A loop that rounds to less than one sample would cut
                // sub-blocks of no length forever; it plays as if off.
                if (loopEnd - loopStart >= 1)
                {
                    if (pos >= loopEnd)
                    {
                        pos = loopStart;
                        jumped = true;
                    }

                    w = (int) std::min ((juce::int64) w, loopEnd - pos);
                }
            }
        }

        if (w < 1)
            w = std::min (maxSubBlock, numSamples - t);

        subBlockMidi.clear();
        subBlockMidi.addEvents (mergedBlockMidi, t, w, -t);

        for (size_t j = 0; j < deviceSubBlockMidi.size() && j < deviceBlockMidi.size(); ++j)
        {
            deviceSubBlockMidi[j].clear();
            deviceSubBlockMidi[j].addEvents (deviceBlockMidi[j], t, w, -t);
        }

        for (int i = 0; i < count; ++i)
            inputPointers[(size_t) i] = inputs[i] != nullptr ? inputs[i] + t : nullptr;

        // Cleared through the write pointers: the renderer may have written
        // through views that leave these buffers' own silence marks stale.
        for (int ch = 0; ch < masterBuffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (masterBuffer.getWritePointer (ch), w);

        for (int ch = 0; ch < hardwareOutBuffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (hardwareOutBuffer.getWritePointer (ch), w);

        GraphRenderer::IoContext io;
        io.inputs = inputPointers.data();
        io.numInputs = count;
        io.midiIn = &subBlockMidi;
        io.hardwareOut = &hardwareOutBuffer;
        io.deviceMidiIn = deviceSubBlockMidi.data();
        io.numDeviceMidiIn = (int) deviceSubBlockMidi.size();

        renderer.render (g, rate, pos, masterBuffer, w, io, isPlaying, jumped);
        jumped = false;

        {
            for (size_t j = 0; j < g.tracks.size() && j < g.midiOutBuffers.size(); ++j)
            {
                auto& buffer = g.midiOutBuffers[j];

                if (g.tracks[j].midiOutput == nullptr || buffer.isEmpty())
                    continue;

                const double now = juce::Time::getMillisecondCounterHiRes();
                midiOutDispatcher->push (g.tracks[j].midiOutput, now + t * 1000.0 / rate, rate, buffer);
                buffer.clear();
            }
        }

        if (isPlaying)
        {
            if (resetMeters.exchange (false))
            {
                loudnessMeter.reset();
                loudnessBlockCounter = 0;
            }

            loudnessMeter.process (masterBuffer.getReadPointer (0), masterBuffer.getReadPointer (1), w);
            loudnessMomentary.store (loudnessMeter.momentary);
            loudnessShortTerm.store (loudnessMeter.shortTerm);

            if (++loudnessBlockCounter >= 8)
            {
                loudnessBlockCounter = 0;
                loudnessIntegrated.store (loudnessMeter.getIntegrated());
            }
        }

        for (int k = 0; k < numOutputs; ++k)
        {
            auto* out = outputs[k];

            if (out == nullptr)
                continue;

            if (k < 2)
                juce::FloatVectorOperations::copy (out + t, masterBuffer.getReadPointer (k), w);

            if (k < hardwareOutBuffer.getNumChannels())
                juce::FloatVectorOperations::add (out + t, hardwareOutBuffer.getReadPointer (k), w);
        }

        if (isPlaying)
        {
            // A count-in's last click may ring on past the recording's start.
            const auto countInEnd = countInEndSample.load();
            const auto countingIn = countInEnd >= 0 && pos < countInEnd + clickLengthSamples (rate);

            if ((metronomeOn.load() || countingIn) && g.tempoMap != nullptr)
                renderMetronome (*g.tempoMap, pos, w, t, outputs, numOutputs);

            // A seek made meanwhile on the message thread wins over the advance.
            auto expected = storedPosition;
            positionSamples.compare_exchange_strong (expected, pos + w);
        }

        t += w;
    }

    if (previewActive.load())
        renderPreview (outputs, numOutputs, numSamples);
}
