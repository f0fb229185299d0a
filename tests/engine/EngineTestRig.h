#pragma once

#include "AudioEngineTestAccess.h"
#include "TestProcessor.h"
#include "TestSupport.h"

#include "engine/AudioEngine.h"
#include "engine/FxInstance.h"
#include "engine/MediaSource.h"
#include "engine/PlaybackGraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

// Drives an AudioEngine through its callback with the test's own buffers, as
// a device would, for the engine and end-to-end tests.
namespace enginerig
{
// Rate, block size, channels and latencies of a device that never runs.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice (double rateToUse, int bufferToUse, int outputs = 2, int inputs = 2)
        : juce::AudioIODevice ("Dispositivo de teste", "Teste"), rate (rateToUse), buffer (bufferToUse),
          numOutputs (outputs), numInputs (inputs)
    {
    }

    juce::StringArray getOutputChannelNames() override { return names ("Saída", numOutputs); }
    juce::StringArray getInputChannelNames() override { return names ("Entrada", numInputs); }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { buffer }; }
    int getDefaultBufferSize() override { return buffer; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }

    int getCurrentBufferSizeSamples() override { return buffer; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }

    juce::BigInteger getActiveOutputChannels() const override { return bits (numOutputs); }
    juce::BigInteger getActiveInputChannels() const override { return bits (numInputs); }
    int getOutputLatencyInSamples() override { return outputLatency; }
    int getInputLatencyInSamples() override { return inputLatency; }

    double rate;
    int buffer;
    int numOutputs, numInputs;
    int inputLatency = 0, outputLatency = 0;

private:
    static juce::BigInteger bits (int n)
    {
        juce::BigInteger b;
        b.setRange (0, n, true);
        return b;
    }

    static juce::StringArray names (const char* base, int n)
    {
        juce::StringArray result;

        for (int i = 0; i < n; ++i)
            result.add (juce::String::fromUTF8 (base) + " " + juce::String (i + 1));

        return result;
    }
};

// The device type of a device manager whose one device is a FakeDevice of
// 48 kHz and 512 samples with the given inputs and latencies.
class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType (int inputsToUse, int inputLatencyToUse, int outputLatencyToUse)
        : juce::AudioIODeviceType ("Teste"), inputs (inputsToUse), inputLatency (inputLatencyToUse),
          outputLatency (outputLatencyToUse)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Dispositivo de teste" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        auto* device = new FakeDevice (48000.0, 512, 2, inputs);
        device->inputLatency = inputLatency;
        device->outputLatency = outputLatency;
        return device;
    }

private:
    int inputs, inputLatency, outputLatency;
};

// Sample k of a ramp source reads k / 2^17 on the left and the negative on the
// right, exactly, so an output sample tells which source sample it played.
constexpr float rampScale = 1.0f / 131072.0f;

inline std::shared_ptr<MediaSource> makeRamp (double rate, int numSamples)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = rate;
    source->audio.setSize (2, numSamples);

    for (int k = 0; k < numSamples; ++k)
    {
        source->audio.setSample (0, k, (float) k * rampScale);
        source->audio.setSample (1, k, -(float) k * rampScale);
    }

    return source;
}

inline std::shared_ptr<MediaSource> makeSine (double rate, int numSamples, double frequency, float left,
                                              float right)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = rate;
    source->audio.setSize (2, numSamples);

    for (int k = 0; k < numSamples; ++k)
    {
        const auto v = (float) std::sin (juce::MathConstants<double>::twoPi * frequency * k / rate);
        source->audio.setSample (0, k, v * left);
        source->audio.setSample (1, k, v * right);
    }

    return source;
}

inline juce::int64 rampPosition (float sample) { return (juce::int64) std::llround (sample / rampScale); }

inline PlaybackGraph::Track makeTrack()
{
    PlaybackGraph::Track track;
    track.state = std::make_shared<TrackState>();
    return track;
}

inline PlaybackGraph::Clip makeClip (std::shared_ptr<const MediaSource> source, double start = 0.0)
{
    PlaybackGraph::Clip clip;
    clip.length = (double) source->audio.getNumSamples() / source->sampleRate;
    clip.start = start;
    clip.source = std::move (source);
    return clip;
}

// A graph of the given tracks, buffers sized as the graph builder does.
inline std::shared_ptr<PlaybackGraph> makeGraph (std::vector<PlaybackGraph::Track> tracks)
{
    auto graph = std::make_shared<PlaybackGraph>();

    for (size_t i = 0; i < tracks.size(); ++i)
        graph->trackIds.push_back ("t" + juce::String ((int) i + 1));

    graph->tracks = std::move (tracks);
    graph->allocateBuffers();
    return graph;
}

inline std::shared_ptr<PlaybackGraph> makeClipGraph (std::shared_ptr<const MediaSource> source)
{
    auto track = makeTrack();
    track.clips.push_back (makeClip (std::move (source)));
    return makeGraph ({ std::move (track) });
}

// The callback's outputs and inputs, as plain vectors.
struct Rig
{
    explicit Rig (double rate = 48000.0, int deviceBuffer = 512, int outputs = 2, int inputs = 2)
        : device (rate, deviceBuffer, outputs, inputs)
    {
    }

    // Starts the engine on the fake device, without delivering the start
    // notice that the message thread handles later.
    void startOnly() { internals (engine).aboutToStart (&device); }

    // Starts the engine and lets the message thread handle the start notice
    // (where a session would re-prepare its effects), as a real device start does.
    void start()
    {
        startOnly();
        orvantest::runMessageLoopUntil (
            [this] { return internals (engine).fxBlockLimit().load() == engine.blockSize.load(); }, 5000);
    }

    // One device block of numSamples; the outputs are filled with a marker
    // first, so that a callback that leaves them uncleared shows.
    void run (int numSamples)
    {
        outputs.assign ((size_t) device.numOutputs, std::vector<float> ((size_t) numSamples, 7.0f));
        inputs.resize ((size_t) device.numInputs);

        for (auto& in : inputs)
            in.resize ((size_t) numSamples, 0.0f);

        std::vector<float*> outs;
        std::vector<const float*> ins;

        for (auto& o : outputs)
            outs.push_back (o.data());

        for (auto& i : inputs)
            ins.push_back (i.data());

        internals (engine).callback (ins.data(), (int) ins.size(), outs.data(), (int) outs.size(), numSamples);
    }

    // A MIDI input as openMidiInputs would have opened it, fed by the test.
    juce::MidiMessageCollector& addMidiInput (const juce::String& name, const juce::String& identifier)
    {
        return internals (engine).addMidiInput (name, identifier, engine.sampleRate.load());
    }

    AudioEngine engine;
    FakeDevice device;
    std::vector<std::vector<float>> outputs;
    std::vector<std::vector<float>> inputs;
};

// Records what reaches an effect chain: the length of each block and its MIDI.
// Passes audio through; fixed storage, so it allocates nothing while playing.
class MidiProbe : public TestProcessorBase
{
public:
    struct Block
    {
        int numSamples = 0;
        int allNotesOff = 0;
        int noteOns = 0;
        int otherEvents = 0;
        int firstNoteOnPosition = -1;
        int largestEvent = 0;   // bytes
    };

    MidiProbe()
        : TestProcessorBase (BusesProperties()
                                    .withInput ("Entrada", juce::AudioChannelSet::stereo())
                                    .withOutput (juce::String::fromUTF8 ("Saída"), juce::AudioChannelSet::stereo()))
    {
    }

    void prepareToPlay (double, int) override {}

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (numBlocks >= (int) blocks.size())
            return;

        Block b;
        b.numSamples = buffer.getNumSamples();

        for (const auto metadata : midi)
        {
            b.largestEvent = std::max (b.largestEvent, metadata.numBytes);

            // A message that long would be copied to the heap.
            if (metadata.numBytes > 3)
            {
                ++b.otherEvents;
                continue;
            }

            const auto m = metadata.getMessage();

            if (m.isControllerOfType (123))
                ++b.allNotesOff;
            else if (m.isNoteOn())
            {
                if (b.noteOns++ == 0)
                    b.firstNoteOnPosition = metadata.samplePosition;
            }
            else
                ++b.otherEvents;
        }

        blocks[(size_t) numBlocks++] = b;
    }

    using juce::AudioProcessor::processBlock;

    void clear() { numBlocks = 0; }

    const juce::String getName() const override { return "Sonda MIDI"; }
    bool acceptsMidi() const override { return true; }

    std::array<Block, 256> blocks {};
    int numBlocks = 0;
};

// Keeps the notes an instrument would be holding: note-on starts one, note-off
// or all-notes-off (controller 123) ends it. Audio thread only while playing;
// read once the callbacks have stopped.
class NoteTracker : public TestProcessorBase
{
public:
    NoteTracker()
        : TestProcessorBase (BusesProperties()
                                    .withInput ("Entrada", juce::AudioChannelSet::stereo())
                                    .withOutput (juce::String::fromUTF8 ("Saída"), juce::AudioChannelSet::stereo()))
    {
    }

    void prepareToPlay (double, int) override {}

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        for (const auto metadata : midi)
        {
            if (metadata.numBytes != 3)
                continue;

            const auto status = metadata.data[0] & 0xf0;
            const auto channel = (size_t) (metadata.data[0] & 0x0f);
            const auto key = channel * 128 + (size_t) (metadata.data[1] & 0x7f);

            if (status == 0x90 && metadata.data[2] > 0)
                sounding[key] = true;
            else if (status == 0x80 || status == 0x90)
                sounding[key] = false;
            else if (status == 0xb0 && metadata.data[1] == 123)
                std::fill (sounding.begin() + (std::ptrdiff_t) (channel * 128),
                           sounding.begin() + (std::ptrdiff_t) (channel * 128 + 128), false);
        }

        soundingAfterLastBlock.store (numSounding());
    }

    using juce::AudioProcessor::processBlock;

    bool isSounding (int channel, int pitch) const { return sounding[(size_t) ((channel - 1) * 128 + pitch)]; }
    int numSounding() const { return (int) std::count (sounding.begin(), sounding.end(), true); }

    // What numSounding said after the last block, for another thread.
    std::atomic<int> soundingAfterLastBlock { 0 };

    const juce::String getName() const override { return "Notas soando"; }
    bool acceptsMidi() const override { return true; }

private:
    std::array<bool, 16 * 128> sounding {};
};

// An effect instance around a processor, prepared as the session would.
inline std::shared_ptr<FxInstance> makeFx (std::unique_ptr<juce::AudioProcessor> processor, double rate = 48000.0,
                                           int blockSize = 512)
{
    auto fx = std::make_shared<FxInstance>();
    fx->processor = std::move (processor);
    fx->prepare (rate, blockSize);
    return fx;
}
} // namespace enginerig
