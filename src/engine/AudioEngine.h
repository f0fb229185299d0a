#pragma once

#include "OrvanJuce.h"
#include "engine/GraphRenderer.h"
#include "engine/LoudnessMeter.h"
#include "engine/PlaybackGraph.h"
#include "engine/RecordedTake.h"
#include "engine/RecordingWriters.h"
#include "engine/EngineLink.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class MidiOutDispatcher;
class TempoMap;
struct MediaSource;

// The single audio engine: owns the device manager and registers itself as
// its callback. On the device thread it renders the current graph in
// sub-blocks, sends track MIDI, meters the master loudness, adds the
// metronome, copies the master to the outputs, advances the transport with
// loop wrap and plays the preview. On the message thread it offers the
// transport, the graph hand-over, device opening and channel names.
//
// The callback never allocates, frees, waits or does I/O: it only tries its
// own locks (graph, preview, writer list) and skips that work when one is
// busy; everything it touches is sized at device start. What the views poll
// are single atomics behind getters. Everything above the engine but the app
// sees it through EngineLink, which also holds onDeviceStarted, sampleRate
// and blockSize.
class AudioEngine : public EngineLink,
                    private juce::AudioIODeviceCallback
{
public:
    AudioEngine();
    ~AudioEngine() override;

    // Opens the device from the state saved under "audioDevice" (may be null),
    // falling back to the default device when that state does not fit this
    // machine, opens the MIDI inputs and starts the callback. Returns the error
    // text, empty on success; without any device the engine stays usable and
    // no callback runs.
    juce::String openDevice (const juce::XmlElement* savedState);

    // The device manager the engine plays through, for the device settings
    // and for saving its state. Message thread.
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }
    juce::AudioDeviceManager* getAudioDeviceManager() noexcept override { return &deviceManager; }

    // Opens every MIDI input not open yet; calling it again while the device
    // runs only adds inputs that appeared since.
    void openMidiInputs();
    void openMidiInputs (const juce::Array<juce::MidiDeviceInfo>& available);

    // -1 for an empty identifier (any device), the index of that open input,
    // or -2 when none has it.
    int findMidiInputIndex (const juce::String& identifier) const;

    // The MIDI inputs found when openMidiInputs last ran, in their order.
    juce::Array<juce::MidiDeviceInfo> getMidiInputDevices() const override { return midiInputDevices; }

    juce::StringArray getInputChannelNames() const override;
    juce::StringArray getOutputChannelNames() const override;

    // Binds the graph's MIDI devices and makes it the one the callback plays.
    // The replaced graph is released on the message thread as soon as the
    // callback no longer holds it: here, or by a timer about a second later.
    void setGraph (std::shared_ptr<PlaybackGraph> newGraph) override;

    void play() override;
    void stop() override;

    // Silences the callback. Suspending returns only once no callback that had
    // already passed the check is still running, so the caller may then touch
    // the effects of the playing graph (an offline render does). Suspensions
    // nest: the callback runs again once every suspend (true) has had its
    // suspend (false); a resume with none outstanding does nothing. Any
    // thread but the audio thread.
    void suspend (bool shouldSuspend) override;
    void setPosition (double seconds) override;
    void setLoop (bool on, double startSeconds, double endSeconds) override;

    // What the views poll; any thread, never blocking. The position is that
    // of the transport in device samples (seconds at the device's rate).
    bool isPlaying() const noexcept override            { return playing.load(); }
    bool isRecording() const noexcept override          { return recording.load(); }
    bool isLoopOn() const noexcept                      { return loopEnabled.load(); }
    double getLoopStartSeconds() const noexcept         { return loopStartSeconds.load(); }
    double getLoopEndSeconds() const noexcept           { return loopEndSeconds.load(); }
    juce::int64 getPositionSamples() const noexcept     { return positionSamples.load(); }
    double getPositionSeconds() const override;

    // The master's loudness in LUFS as the callback last measured it,
    // LoudnessMeter::silence while nothing was; the meter starts again with
    // every play.
    double getLoudnessMomentary() const noexcept        { return loudnessMomentary.load(); }
    double getLoudnessShortTerm() const noexcept override  { return loudnessShortTerm.load(); }
    double getLoudnessIntegrated() const noexcept override { return loudnessIntegrated.load(); }

    void setMetronome (bool on, float volume) override;

    // The preview plays a media source over the outputs, beside the transport.
    // Its position is in seconds of the source; the gain is linear.
    void startPreview (std::shared_ptr<const MediaSource> source, double startSeconds) override;
    void stopPreview() override;
    std::shared_ptr<const MediaSource> getPreviewSource() const override;
    bool isPreviewing() const noexcept override                 { return previewActive.load(); }
    double getPreviewPositionSeconds() const noexcept override  { return previewPositionSeconds.load(); }
    void setPreviewGain (float gain) noexcept override          { previewGain.store (gain); }

    // MIDI events the callback dropped because they did not fit the room
    // reserved for a block (a SysEx burst on several inputs at once). Any thread.
    juce::int64 getDroppedMidiEvents() const noexcept
    {
        return droppedMidiEvents.load() + renderer.getDroppedMidiEvents();
    }

    // Recording, defined with the writers (RecordingWriters.cpp). Starts the
    // transport with one writer per target; false with the message when it
    // cannot. A recording already running is finished first and its takes
    // come back with the next stop.
    bool startRecording (const std::vector<RecordTarget>& targets, double startSeconds, juce::String& error,
                         double preRollSeconds = 0.0, bool clickDuringPreRoll = false) override;
    // Stops the transport, finishes the files and returns one take per target
    // that recorded something, after those of an interrupted recording. The
    // warning tells of samples that a disk falling behind left as silence.
    std::vector<RecordedTake> stopRecording (juce::String& warning) override;
    std::vector<RecordedTake> stopRecording();

private:
    // Tests drive the callback with their own device and look at its state.
    friend class AudioEngineTestAccess;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}
    void audioDeviceError (const juce::String&) override {}

    // Adds the clicks of one sub-block to every non-null output channel:
    // all of them with the metronome on, otherwise those of a count-in that
    // start before countInEndSample. Audio thread.
    void renderMetronome (const TempoMap& tempoMap, juce::int64 position, int numSamples, int outputOffset,
                          float* const* outputs, int numOutputs) noexcept;

    // Adds the preview over a whole device block. Audio thread.
    void renderPreview (float* const* outputs, int numOutputs, int numSamples) noexcept;

    // One writer of the running recording: the target's fields, then the
    // writer that queues its samples for the writer thread (none for MIDI).
    struct RecordingWriter
    {
        juce::String trackId;
        int inputChannel = 0;
        int numChannels = 1;
        juce::File file;
        bool isMidi = false;
        juce::String midiInDevice;
        int midiInChannel = 0;
        std::unique_ptr<RecordingFileWriter> writer;
    };

    juce::AudioDeviceManager deviceManager;
    GraphRenderer renderer;
    juce::AudioBuffer<float> masterBuffer;
    juce::AudioBuffer<float> hardwareOutBuffer;
    std::vector<const float*> inputPointers;

    juce::SpinLock graphLock;
    std::shared_ptr<PlaybackGraph> graph;
    std::vector<std::shared_ptr<PlaybackGraph>> retiredGraphs;

    std::atomic<bool> playing { false };
    std::atomic<juce::int64> positionSamples { 0 };
    std::atomic<bool> suspended { false };
    juce::CriticalSection suspensionLock;
    int suspensions = 0;    // under suspensionLock
    std::atomic<bool> positionJumped { true };

    // The largest sub-block the effect chains may be given. A device start can
    // raise the block size before the session has re-prepared the effects on
    // the message thread; until it has, chains keep getting blocks no larger
    // than what they were prepared for.
    std::atomic<int> fxBlockLimit { 512 };

    juce::Array<juce::MidiDeviceInfo> midiInputDevices;
    std::vector<std::unique_ptr<juce::MidiMessageCollector>> midiCollectors;
    std::vector<juce::MidiBuffer> deviceBlockMidi;
    std::vector<juce::MidiBuffer> deviceSubBlockMidi;
    std::map<juce::String, std::unique_ptr<juce::MidiOutput>> midiOutputs;
    juce::MidiBuffer mergedBlockMidi;
    juce::MidiBuffer subBlockMidi;

    std::vector<RecordedMidiEvent> recordedMidi;
    std::atomic<int> recordedMidiCount { 0 };

    std::shared_ptr<bool> alive;

    // Written only by setLoop; the callback reads the three as one consistent
    // set through loopSequence.
    std::atomic<bool> loopEnabled { false };
    std::atomic<double> loopStartSeconds { 0.0 };
    std::atomic<double> loopEndSeconds { 0.0 };

    LoudnessMeter loudnessMeter;
    std::atomic<bool> resetMeters { true };
    std::atomic<double> loudnessShortTerm { LoudnessMeter::silence };
    std::atomic<double> loudnessIntegrated { LoudnessMeter::silence };
    std::atomic<double> loudnessMomentary { LoudnessMeter::silence };
    int loudnessBlockCounter = 0;

    mutable juce::SpinLock previewLock;
    std::shared_ptr<const MediaSource> previewSource;
    double previewReadPosition = 0.0;
    std::atomic<bool> previewActive { false };
    std::atomic<double> previewPositionSeconds { 0.0 };
    std::atomic<float> previewGain { 0.5f };

    std::atomic<bool> metronomeOn { false };
    std::atomic<float> metronomeVolume { 0.5f };

    juce::TimeSliceThread recordingThread { juce::String::fromUTF8 ("Orvan gravação") };
    std::atomic<int> writerListLock { 0 };
    std::vector<RecordingWriter> recordingWriters;
    std::atomic<bool> recording { false };
    std::atomic<juce::int64> recordedSamples { 0 };
    std::atomic<juce::int64> recordStartSample { 0 };
    std::atomic<juce::int64> countInEndSample { -1 };
    double recordStartSeconds = 0.0;
    double punchLengthSeconds = 0.0;
    std::atomic<int> roundTripLatencySamples { 0 };
    juce::AudioBuffer<float> silentInput;

    // The loop as the callback last read it consistently.
    struct LoopBounds
    {
        bool on = false;
        double startSeconds = 0.0;
        double endSeconds = 0.0;
    };

    std::atomic<juce::uint32> loopSequence { 0 };
    std::atomic<juce::int64> droppedMidiEvents { 0 };
    LoopBounds audioLoop;   // audio thread only
    bool lastBlockPlayed = false;   // audio thread only
    // Set by every start of playback (and of recording); the block that starts
    // playing resets the graph's effects with it, as a render resets them.
    std::atomic<bool> playStarted { false };
    std::shared_ptr<PlaybackGraph> lastRenderedGraph;   // audio thread only
    // Sends the tracks' MIDI blocks off the audio thread; started with the
    // first MIDI output a graph uses.
    const std::unique_ptr<MidiOutDispatcher> midiOutDispatcher;

    // Sweeps retiredGraphs; runs while any is left.
    struct RetiredGraphTimer : juce::Timer
    {
        explicit RetiredGraphTimer (AudioEngine& e) : engine (e) {}
        void timerCallback() override { engine.releaseRetiredGraphs(); }
        AudioEngine& engine;
    };

    RetiredGraphTimer retiredGraphTimer { *this };

    void releaseRetiredGraphs();
    void prepareBuffers (int newBlockSize, int numOutputChannels);
    LoopBounds readLoopBounds() noexcept;
    void captureRecordedMidi (juce::int64 blockPosition) noexcept;
    void writeRecordedAudio (const float* const* inputs, int numInputs, int numSamples,
                             juce::int64 blockPosition) noexcept;
    // Under the writer-list flag: the MIDI capture and the audio writes of
    // one device block.
    void recordDeviceBlock (const float* const* inputs, int numInputs, int numSamples,
                            juce::int64 blockPosition) noexcept;
    void lockWriterList() noexcept;

    // The takes of a recording that a new start interrupted, until the next stop.
    std::vector<RecordedTake> heldTakes;
    juce::String heldWarning;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
