#pragma once

#include "OrvanJuce.h"
#include "engine/PlaybackGraph.h"

#include <atomic>
#include <memory>

// The live object of one effect of a chain: it owns the effect's processor (a
// built-in or a hosted plug-in), carries the bypass switch to the audio
// thread and runs the processor on a track's buffer. Shared by the session's
// map, every graph that plays it and open editors; released on the message
// thread only.
struct FxInstance
{
    FxInstance() = default;

    // Applies a stereo layout (sidechain included when the processor takes
    // one, dropped when refused), prepares the processor and sizes the bypass
    // delay to its latency. Holds the processor's callback lock throughout, so
    // it never overlaps `process` of this instance on any thread. Message
    // thread; block sizes up to maxBlockSize.
    void prepare (double sampleRate, int blockSize);

    // Effect instances are never prepared for more than this many samples.
    static constexpr int maxBlockSize = 8192;

    // Runs the effect in place on channels 0/1 of the track buffer, feeding
    // channels 2/3 to the sidechain input when there is one. A processor whose
    // main input is mono gets the mix (L + R) / 2, and one whose main output
    // is mono has it written to both channels, so no side of the track goes
    // silent. Audio (or render) thread; allocates nothing. A block that needs
    // more channels than the scratch buffer has passes unprocessed.
    void process (juce::AudioBuffer<float>& trackBuffer, int numSamples, juce::AudioBuffer<float>& scratch,
                  juce::MidiBuffer& midi);

    // Clears what the instance carries from one play to the next: a built-in's
    // lines, filters, envelopes and voices (its reset, which allocates nothing)
    // and the bypass delay. A hosted plug-in's own reset may not be real-time
    // safe, so it runs only when asked for. Takes the callback lock, as
    // `process` does; any thread.
    void resetState (bool includingHostedPlugin);

    // The processor's latency in samples as chains and the bypass compensate
    // it: never negative, and at most maxLatencySeconds at the prepared rate
    // (a plug-in may report any number). 0 without a processor. Any thread.
    int getCompensatedLatency() const noexcept;

    // Empty, or a Portuguese sentence saying that the latency the processor
    // reported at the last prepare was more than is compensated.
    juce::String getLatencyWarning() const { return latencyWarning; }

    static constexpr double maxLatencySeconds = 10.0;

    // The processor's state bytes in JUCE's own base-64 form; empty without a
    // processor. After a refused text, that text while the processor still
    // holds the state it had then, so saving never loses what it could not read.
    juce::String getStateBase64() const;

    // Restores state written by getStateBase64; empty or undecodable text, a
    // byte count the text cannot hold, or no processor, changes nothing (the
    // processor keeps its state). Never allocates more than the text's length.
    void setStateBase64 (const juce::String& text);

    juce::String id;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::atomic<bool> bypass { false };
    int numChannels = 2;
    int sidechainChannel = -1;
    // The processor's main buses after `prepare`: a mono input is fed the mix
    // of the track's two channels, a mono output is copied to both.
    bool monoInput = false;
    bool monoOutput = false;
    PlaybackGraph::DelayLine latencyDelay;

private:
    juce::MemoryBlock currentState() const;

    std::atomic<double> preparedRate { 48000.0 };
    juce::String latencyWarning;

    // A state text that could not be restored, and the state the processor
    // kept instead.
    juce::String refusedState;
    juce::MemoryBlock stateWhenRefused;

    JUCE_DECLARE_NON_COPYABLE (FxInstance)
};
