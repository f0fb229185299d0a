/*
 * Lets a test play the audio device and inspect or prepare the engine's state through one small
 * wrapper. A test gets the wrapper from `internals`, sets up state through the accessors and then
 * runs the device calls, which go straight to the engine on the test's own thread. Nearly all
 * accessors return references to the live members, so a write changes the engine at once. None of
 * them takes a lock, so a test that runs threads must do its own locking.
 */
#pragma once

#include "engine/AudioEngine.h"

// The one way tests reach inside the engine: they drive its device callback
// as a device would, set up what a device start or a recording start would
// have made, and look at state that no caller needs.
class AudioEngineTestAccess
{
public:
    using RecordingWriter = AudioEngine::RecordingWriter;

    explicit AudioEngineTestAccess (AudioEngine& engineToUse) : engine (engineToUse) {}

    // The device's calls.
    void aboutToStart (juce::AudioIODevice* device) { engine.audioDeviceAboutToStart (device); }
    // The empty context means that the engine gets no host time for the block.
    void callback (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples)
    {
        engine.audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, {});
    }

    // A MIDI input as openMidiInputs would have opened it, fed by the test.
    juce::MidiMessageCollector& addMidiInput (const juce::String& name, const juce::String& identifier,
                                              double sampleRate)
    {
        // The device list, the collectors and the two buffer lists are matched by index, so an
        // input must be added to all four together.
        engine.midiInputDevices.add (juce::MidiDeviceInfo (name, identifier));
        engine.midiCollectors.push_back (std::make_unique<juce::MidiMessageCollector>());
        // A collector needs its sample rate before it can place messages within a block.
        engine.midiCollectors.back()->reset (sampleRate);
        // Resizing may move the buffers, so references to them taken earlier must not be kept.
        engine.deviceBlockMidi.resize (engine.midiCollectors.size());
        engine.deviceSubBlockMidi.resize (engine.midiCollectors.size());
        // The collector sits on the heap, so this reference stays valid when more inputs are
        // added.
        return *engine.midiCollectors.back();
    }

    // Transport and graph.
    std::atomic<juce::int64>& positionSamples() { return engine.positionSamples; }
    std::atomic<bool>& positionJumped() { return engine.positionJumped; }
    std::atomic<bool>& suspended() { return engine.suspended; }
    std::atomic<bool>& loopEnabled() { return engine.loopEnabled; }
    std::atomic<int>& fxBlockLimit() { return engine.fxBlockLimit; }
    // A JUCE spin lock is not re-entrant: a test that holds it must not call code that takes it on
    // the same thread, or it spins forever.
    juce::SpinLock& graphLock() { return engine.graphLock; }
    // Returned by value, so a test can read the volume but not set it here.
    float metronomeVolume() const { return engine.metronomeVolume.load(); }
    // Assigning to this replaces the engine's graph, while copying it keeps the graph alive.
    std::shared_ptr<PlaybackGraph>& graph() { return engine.graph; }
    std::vector<std::shared_ptr<PlaybackGraph>>& retiredGraphs() { return engine.retiredGraphs; }

    // What a device start sizes.
    juce::AudioBuffer<float>& masterBuffer() { return engine.masterBuffer; }
    juce::AudioBuffer<float>& hardwareOutBuffer() { return engine.hardwareOutBuffer; }
    juce::AudioBuffer<float>& silentInput() { return engine.silentInput; }
    // These are plain pointers that own nothing, so the sample data behind them must outlive their
    // use.
    std::vector<const float*>& inputPointers() { return engine.inputPointers; }

    // MIDI inputs.
    juce::Array<juce::MidiDeviceInfo>& midiInputDevices() { return engine.midiInputDevices; }
    std::vector<std::unique_ptr<juce::MidiMessageCollector>>& midiCollectors() { return engine.midiCollectors; }
    std::vector<juce::MidiBuffer>& deviceBlockMidi() { return engine.deviceBlockMidi; }
    std::vector<juce::MidiBuffer>& deviceSubBlockMidi() { return engine.deviceSubBlockMidi; }

    // Recording.
    std::atomic<bool>& recording() { return engine.recording; }
    juce::TimeSliceThread& recordingThread() { return engine.recordingThread; }
    std::vector<RecordingWriter>& recordingWriters() { return engine.recordingWriters; }
    // This is an atomic integer rather than a lock object, so the scoped lock classes do not work
    // on it.
    std::atomic<int>& writerListLock() { return engine.writerListLock; }
    std::vector<RecordedMidiEvent>& recordedMidi() { return engine.recordedMidi; }
    // Separate from the size of the vector above: changing one leaves the other as it was.
    std::atomic<int>& recordedMidiCount() { return engine.recordedMidiCount; }
    std::atomic<juce::int64>& recordedSamples() { return engine.recordedSamples; }
    std::atomic<juce::int64>& recordStartSample() { return engine.recordStartSample; }
    std::atomic<juce::int64>& countInEndSample() { return engine.countInEndSample; }
    std::atomic<int>& roundTripLatencySamples() { return engine.roundTripLatencySamples; }

private:
    AudioEngine& engine;
};

// The references obtained point into the engine, not the wrapper, so they outlast this temporary.
inline AudioEngineTestAccess internals (AudioEngine& engine) { return AudioEngineTestAccess (engine); }
