#pragma once

#include "OrvanJuce.h"
#include "engine/LoudnessMeter.h"
#include "engine/RecordedTake.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct MediaSource;
struct PlaybackGraph;

// The face of the audio engine for everything above it: the session hands it
// graphs, the views and commands drive the transport, the preview, the offline
// suspension and read the devices through it. Session::getEngine() is the one
// way there; only the app, which makes the engine, knows AudioEngine itself.
//
// Beyond the graph and stop, every member has the behaviour of an engine with
// nothing running and no device, so a stand-in (tests, benchmarks) overrides
// only what it watches. AudioEngine overrides them all.
class EngineLink
{
public:
    virtual ~EngineLink() = default;

    // Message thread: hands over a new graph; the replaced one is released
    // later on the message thread, never on the audio thread.
    virtual void setGraph (std::shared_ptr<PlaybackGraph> graph) = 0;

    // Message thread: stops the transport; the position stays where it was.
    virtual void stop() = 0;

    // Called on the message thread after every device start; set by the session.
    std::function<void()> onDeviceStarted;

    // The device's current rate, and its block size clamped to 512..8192.
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> blockSize { 512 };

    //==============================================================================
    // Transport. The getters are polled by the views on any thread and never
    // block; the position is in seconds on the timeline.
    virtual void play() {}
    virtual void setPosition (double /*seconds*/) {}
    virtual void setLoop (bool /*on*/, double /*startSeconds*/, double /*endSeconds*/) {}
    // volume is linear; 0 mutes the click.
    virtual void setMetronome (bool /*on*/, float /*volume*/) {}
    virtual bool isPlaying() const noexcept                     { return false; }
    virtual bool isRecording() const noexcept                   { return false; }
    virtual double getPositionSeconds() const                   { return 0.0; }

    // Starts the transport recording the targets; false with a sentence for
    // the user in error when it cannot.
    virtual bool startRecording (const std::vector<RecordTarget>& /*targets*/, double /*startSeconds*/,
                                 juce::String& error, double /*preRollSeconds*/ = 0.0,
                                 bool /*clickDuringPreRoll*/ = false)
    {
        error = juce::String::fromUTF8 ("Nenhum dispositivo de áudio aberto.");
        return false;
    }
    // Stops the transport and hands back the finished takes. warning gets a
    // sentence, one per line, for each take that a slow or full disk or a
    // failed write cut short, and is left empty when every take is whole.
    // Message thread.
    virtual std::vector<RecordedTake> stopRecording (juce::String& warning)
    {
        warning.clear();
        return {};
    }

    //==============================================================================
    // Silences the audio callback so that the caller may touch the effects of
    // the playing graph (an offline render does). Suspensions nest: every
    // suspend (true) needs its suspend (false). Any thread but the audio thread.
    virtual void suspend (bool /*shouldSuspend*/) {}

    //==============================================================================
    // The preview plays a media source over the outputs, beside the transport.
    // Its position is in seconds of the source; the gain is linear.
    virtual void startPreview (std::shared_ptr<const MediaSource> /*source*/, double /*startSeconds*/) {}
    virtual void stopPreview() {}
    virtual std::shared_ptr<const MediaSource> getPreviewSource() const { return {}; }
    virtual bool isPreviewing() const noexcept                  { return false; }
    virtual double getPreviewPositionSeconds() const noexcept   { return 0.0; }
    virtual void setPreviewGain (float /*gain*/) noexcept {}

    //==============================================================================
    // Devices, message thread: the channel names of the open device and the
    // MIDI inputs the engine opened, in their order.
    virtual juce::StringArray getInputChannelNames() const                  { return {}; }
    virtual juce::StringArray getOutputChannelNames() const                 { return {}; }
    virtual juce::Array<juce::MidiDeviceInfo> getMidiInputDevices() const   { return {}; }
    // The device manager for the device settings; null without one.
    virtual juce::AudioDeviceManager* getAudioDeviceManager() noexcept     { return nullptr; }

    // The master's loudness in LUFS as the callback last measured it; any
    // thread, never blocking.
    virtual double getLoudnessShortTerm() const noexcept        { return LoudnessMeter::silence; }
    virtual double getLoudnessIntegrated() const noexcept       { return LoudnessMeter::silence; }
};
