#include "engine/FxInstance.h"

#include "effects/BuiltinProcessor.h"

#include <algorithm>
#include <limits>

namespace
{
// A referring juce::AudioBuffer keeps fewer than this many channel pointers
// inside itself; more would allocate on the audio thread.
constexpr int maxReferredChannels = 31;

void applyStereoLayout (juce::AudioProcessor& p)
{
    if (p.getBusCount (true) < 1 || p.getBusCount (false) < 1)
        return; // an instrument keeps its own layout

    const auto stereo = juce::AudioChannelSet::stereo();
    auto layout = p.getBusesLayout();
    const auto hasSidechain = layout.inputBuses.size() > 1;

    layout.inputBuses.getReference (0) = stereo;
    layout.outputBuses.getReference (0) = stereo;

    if (hasSidechain)
        layout.inputBuses.getReference (1) = stereo;

    if (layout == p.getBusesLayout())
        return;

    // A hosted plug-in may only change its buses while it is not active.
    p.releaseResources();

    if (! p.setBusesLayout (layout) && hasSidechain)
    {
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
        p.setBusesLayout (layout);
    }
}
// The mono input of a processor hears both sides of the track, at the level a
// centred sound has on each.
void mixToFirst (float* const* channels, int numSamples)
{
    juce::FloatVectorOperations::add (channels[0], channels[1], numSamples);
    juce::FloatVectorOperations::multiply (channels[0], 0.5f, numSamples);
}
} // namespace

void FxInstance::prepare (double sampleRate, int blockSize)
{
    if (processor == nullptr)
        return;

    auto& p = *processor;

    // The lock under which `process` runs: a block that reaches this instance
    // while it is being prepared waits instead of meeting half-changed buses,
    // latency or bypass delay. The lock is re-entrant, so callers that already
    // hold it are fine.
    const juce::ScopedLock sl (p.getCallbackLock());

    applyStereoLayout (p);

    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);

    numChannels = std::max ({ 2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels() });

    monoInput = p.getBusCount (true) > 0 && p.getChannelCountOfBus (true, 0) == 1;
    monoOutput = p.getBusCount (false) > 0 && p.getChannelCountOfBus (false, 0) == 1;

    sidechainChannel = -1;

    if (p.getBusCount (true) > 1)
        if (auto* bus = p.getBus (true, 1); bus != nullptr && bus->getNumberOfChannels() > 0)
            sidechainChannel = p.getChannelIndexInProcessBlockBuffer (true, 1, 0);

    preparedRate.store (sampleRate);
    const auto compensated = getCompensatedLatency();
    latencyWarning.clear();

    if (p.getLatencySamples() > compensated)
        latencyWarning = juce::String::fromUTF8 ("O efeito \"") + p.getName()
                         + juce::String::fromUTF8 ("\" informa uma latência de ") + juce::String (p.getLatencySamples())
                         + juce::String::fromUTF8 (" amostras; a compensação foi limitada a ")
                         + juce::String ((int) maxLatencySeconds) + " segundos.";

    latencyDelay.reset (compensated, 2);
}

void FxInstance::resetState (bool includingHostedPlugin)
{
    if (processor == nullptr)
        return;

    const juce::ScopedLock sl (processor->getCallbackLock());

    if (includingHostedPlugin || dynamic_cast<BuiltinProcessor*> (processor.get()) != nullptr)
        processor->reset();

    latencyDelay.clear();
}

int FxInstance::getCompensatedLatency() const noexcept
{
    if (processor == nullptr)
        return 0;

    const auto limit = (int) std::min (maxLatencySeconds * preparedRate.load(), (double) std::numeric_limits<int>::max() / 4);
    return juce::jlimit (0, std::max (0, limit), processor->getLatencySamples());
}

void FxInstance::process (juce::AudioBuffer<float>& trackBuffer, int numSamples, juce::AudioBuffer<float>& scratch,
                          juce::MidiBuffer& midi)
{
    if (processor == nullptr || processor->isSuspended())
        return;

    if (numSamples <= 0 || trackBuffer.getNumChannels() < 2)
        return;

    jassert (numSamples <= trackBuffer.getNumSamples());
    numSamples = std::min (numSamples, trackBuffer.getNumSamples());

    auto& p = *processor;

    // Bypass reads the delay that `prepare` resizes, so it waits for a
    // preparation in progress like the processing does.
    const juce::ScopedLock sl (p.getCallbackLock());

    if (bypass.load())
    {
        // Only a delay that still matches the processor keeps the chain's timing;
        // a latency that changed since `prepare` is left to the next rebuild.
        if (latencyDelay.length > 0 && latencyDelay.length == getCompensatedLatency())
            latencyDelay.process (trackBuffer, 0, 2, numSamples);

        return;
    }

    if (numChannels == 2 && sidechainChannel < 0)
    {
        // Writing through these pointers clears the track buffer's silence mark,
        // so an instrument or a tail on a silent track is heard.
        const auto silent = trackBuffer.hasBeenCleared();
        float* channels[] = { trackBuffer.getWritePointer (0), trackBuffer.getWritePointer (1) };

        if (monoInput && ! silent)
            mixToFirst (channels, numSamples);

        juce::AudioBuffer<float> io (channels, 2, numSamples);
        p.processBlock (io, midi);

        if (monoOutput)
            juce::FloatVectorOperations::copy (channels[1], channels[0], numSamples);

        return;
    }

    if (scratch.getNumChannels() < numChannels || scratch.getNumSamples() < numSamples
        || numChannels > maxReferredChannels)
        return;

    juce::AudioBuffer<float> io (scratch.getArrayOfWritePointers(), numChannels, numSamples);
    io.clear();

    if (! trackBuffer.hasBeenCleared())
    {
        io.copyFrom (0, 0, trackBuffer, 0, 0, numSamples);
        io.copyFrom (1, 0, trackBuffer, 1, 0, numSamples);

        if (monoInput)
            mixToFirst (io.getArrayOfWritePointers(), numSamples);
    }

    if (sidechainChannel >= 0 && trackBuffer.getNumChannels() > 3)
    {
        for (int c = 0; c < 2; ++c)
            if (sidechainChannel + c < numChannels)
                io.copyFrom (sidechainChannel + c, 0, trackBuffer, 2 + c, 0, numSamples);
    }

    p.processBlock (io, midi);

    trackBuffer.copyFrom (0, 0, io, 0, 0, numSamples);
    trackBuffer.copyFrom (1, 0, io, monoOutput ? 0 : 1, 0, numSamples);
}

juce::MemoryBlock FxInstance::currentState() const
{
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

juce::String FxInstance::getStateBase64() const
{
    if (processor == nullptr)
        return {};

    auto state = currentState();

    if (refusedState.isNotEmpty() && state == stateWhenRefused)
        return refusedState;

    return state.toBase64Encoding();
}

namespace
{
// JUCE's form is "<byte count>.<characters>", six bits per character. The
// count decides the allocation, so it must be plain digits and fit in what
// the characters after the dot can carry.
bool byteCountFitsText (const juce::String& text)
{
    const auto dot = text.indexOfChar ('.');

    if (dot <= 0)
        return false;

    juce::uint64 count = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];

        if (c < '0' || c > '9' || count > (juce::uint64) std::numeric_limits<int>::max())
            return false;

        count = count * 10 + (juce::uint64) (c - '0');
    }

    const auto characters = (juce::uint64) (text.length() - dot - 1);
    return count > 0 && count * 8 <= characters * 6 && count <= (juce::uint64) std::numeric_limits<int>::max();
}
} // namespace

void FxInstance::setStateBase64 (const juce::String& text)
{
    if (processor == nullptr || text.isEmpty())
        return;

    juce::MemoryBlock state;

    if (byteCountFitsText (text) && state.fromBase64Encoding (text) && state.getSize() > 0)
    {
        processor->setStateInformation (state.getData(), (int) state.getSize());
        refusedState.clear();
        stateWhenRefused.reset();
        return;
    }

    refusedState = text;
    stateWhenRefused = currentState();
}
