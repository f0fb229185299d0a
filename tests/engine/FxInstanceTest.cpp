/*
 * Exercises FxInstance, which runs one audio processor over a track's buffer, by giving it a fake
 * processor that reports its settings and records what it receives. A test usually builds a Probe,
 * prepares its fx, sets gain, latency or bypass, and then processes a buffer alongside a separate
 * scratch buffer. Preparation comes before processing because it settles the bus layout, the
 * channel count, the sidechain position and the length of the bypass delay. The later tests cover
 * the state text, preparation on one thread while another processes, and heap use while
 * processing.
 */
#include "TestProcessor.h"
#include "AllocationCounter.h"
#include "TestSupport.h"

#include "effects/TestBuiltinProcessor.h"
#include "engine/FxInstance.h"

#include <array>
#include <atomic>
#include <thread>

namespace
{
// A processor that shows what the instance hands it: buses as configured, one
// gain parameter, a latency and tail that tests set, and a record of the
// buffer it was given. Its channels from 2 up are overwritten with a marker so
// tests see which channels the instance copies back.
class ProbeProcessor : public TestProcessorBase
{
public:
    // Tests fill this aggregate by position, as in { 2, 2, false, true, 64 } for a latency of 64,
    // so the order of the fields is part of how it is used. A field inserted before the end would
    // shift the meaning of those lists.
    struct Options
    {
        int mainInputs = 2;      // 0 makes an instrument (no input bus)
        int mainOutputs = 2;
        bool sidechain = false;
        // Picks the sidechain's default layout and also whether a stereo one is accepted later.
        // When false the bus starts out mono and a request for stereo is refused.
        bool acceptsStereoSidechain = true;
        int latency = 0;
        bool emptyState = false;
    };

    // Far above the levels used in these tests, so a channel copied back by mistake stands out at
    // once.
    static constexpr float marker = 99.0f;

    // The base class is built before the options member, so the buses are made by a static
    // function from the argument and not from the member.
    explicit ProbeProcessor (Options o)
        : TestProcessorBase (makeBuses (o)), options (o)
    {
        // The processor base takes ownership of the parameter; the raw pointer stays valid for as
        // long as the processor lives.
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Ganho", 0.0f, 2.0f, 1.0f));
        // Only stored here. The host-visible latency changes when prepareToPlay passes this value
        // on.
        latency = o.latency;
    }

    static BusesProperties makeBuses (const Options& o)
    {
        BusesProperties buses;

        if (o.mainInputs > 0)
            buses = buses.withInput ("Entrada", channelSet (o.mainInputs));

        buses = buses.withOutput (juce::String::fromUTF8 ("Saída"), channelSet (o.mainOutputs));

        // The sidechain has to follow the main input, because isBusesLayoutSupported looks for it
        // at input index 1.
        if (o.sidechain)
            buses = buses.withInput ("Sidechain", o.acceptsStereoSidechain ? juce::AudioChannelSet::stereo()
                                                                          : juce::AudioChannelSet::mono());
        return buses;
    }

    static juce::AudioChannelSet channelSet (int channels)
    {
        if (channels == 1)
            return juce::AudioChannelSet::mono();

        if (channels == 2)
            return juce::AudioChannelSet::stereo();

        return juce::AudioChannelSet::discreteChannels (channels);
    }

    // Accepts only the main channel counts given in the options, so an instance that tries another
    // main layout is turned down and must keep the configured one.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        // An instrument has no main input to compare, so only its outputs are checked.
        if (options.mainInputs > 0 && layouts.getMainInputChannels() != options.mainInputs)
            return false;

        if (layouts.getMainOutputChannels() != options.mainOutputs)
            return false;

        if (layouts.inputBuses.size() > 1)
        {
            // Disabled and mono are accepted whatever the options say. With stereo refused, an
            // instance can still switch the bus off, which is the 0-channel result the layout
            // table expects.
            const auto& sc = layouts.inputBuses.getReference (1);
            return sc.isDisabled() || sc == juce::AudioChannelSet::mono()
                   || (options.acceptsStereoSidechain && sc == juce::AudioChannelSet::stereo());
        }

        return true;
    }

    void prepareToPlay (double sampleRate, int blockSize) override
    {
        // Declared first so that the whole body counts as being inside, up to the closing brace.
        const Inside inside (*this);
        preparedRate = sampleRate;
        preparedBlock = blockSize;
        // A new value in latency takes effect here and not before, so a test that changes it must
        // prepare again. Calling setLatencySamples directly changes the reported figure without a
        // preparation.
        setLatencySamples (latency.load());
        ++prepareCount;
    }


    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const Inside inside (*this);
        ++processCount;
        seenChannels = buffer.getNumChannels();

        // Recorded before the gain is applied, so tests see the input as handed over. Slots past
        // the buffer's channels are zeroed, which keeps values from an earlier, wider block from
        // lingering.
        for (int c = 0; c < (int) firstSamples.size(); ++c)
            firstSamples[(size_t) c] = c < buffer.getNumChannels() ? buffer.getSample (c, 0) : 0.0f;

        // Read once, so the gain is constant through the block.
        const auto g = gain->get();

        for (int c = 0; c < std::min (2, buffer.getNumChannels()); ++c)
        {
            if (options.mainInputs == 0)
                buffer.clear (c, 0, buffer.getNumSamples());

            // Asking for a write pointer also drops the buffer's cleared mark. The instrument test
            // relies on that to see that output on a silent track is not taken for silence.
            auto* d = buffer.getWritePointer (c);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                d[i] = options.mainInputs == 0 ? 0.25f : d[i] * g;
        }

        for (int c = 2; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), marker, buffer.getNumSamples());
    }

    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& data) override
    {
        // Leaves the block empty, which the instance must turn into the text "0.".
        if (options.emptyState)
            return;

        // Starts the block afresh instead of appending. One int and one float make 8 bytes, hence
        // the "8." that the round trip test expects at the front of the text.
        juce::MemoryOutputStream out (data, false);
        out.writeInt (stateMagic);
        out.writeFloat (gain->get());
    }

    void setStateInformation (const void* data, int size) override
    {
        // Counted before the data is looked at, so a test can tell a state that was never
        // delivered from one that was delivered and rejected.
        ++setStateCount;
        // Reads the caller's memory in place; no copy is needed because the stream ends with this
        // call.
        juce::MemoryInputStream in (data, (size_t) size, false);

        // The size is tested first, so neither read can run past the data: 4 bytes for the tag and
        // 4 for the gain. Anything shorter or with another tag leaves the gain alone.
        if (size >= 8 && in.readInt() == stateMagic)
            *gain = in.readFloat();
    }

    const juce::String getName() const override { return "Probe"; }
    double getTailLengthSeconds() const override { return tail; }
    bool acceptsMidi() const override { return options.mainInputs == 0; }

    Options options;
    juce::AudioParameterFloat* gain = nullptr;
    // What the next preparation will report, which may differ from what the processor reports now.
    std::atomic<int> latency { 0 };
    double tail = 0.0;

    double preparedRate = 0.0;
    int preparedBlock = 0;
    // Atomic because the concurrency test prepares on one thread while another processes.
    std::atomic<int> prepareCount { 0 }, processCount { 0 }, setStateCount { 0 };
    int seenChannels = 0;
    // Sample 0 of each incoming channel, with room for more than the 18 channels of the widest
    // probe.
    std::array<float, 32> firstSamples {};

    // Set when a preparation and a processing call were ever inside at once.
    std::atomic<bool> overlapped { false };

    // Set to make each call linger, which widens any window for an overlap.
    bool linger = false;

private:
    // Leads the saved state and is checked on restore before the gain is read.
    static constexpr int stateMagic = 0x4f52564e;
    // How many calls are inside prepareToPlay or processBlock at this moment; more than 1 means an
    // overlap.
    std::atomic<int> inside { 0 };

    // Scope guard that counts a call in and out, including on an early return.
    struct Inside
    {
        explicit Inside (ProbeProcessor& p) : owner (p)
        {
            // fetch_add returns the count before the increment. If a preparation is inside, the
            // count is 1, so a processing call that enters gets 1 back and sets the flag. The flag
            // is not reset, so one overlap anywhere in a run is remembered.
            if (owner.inside.fetch_add (1) != 0)
                owner.overlapped = true;

            // The wait comes after the count was raised; lingering before that would not widen the
            // window in which an overlap can be seen.
            if (owner.linger)
                for (int i = 0; i < 200; ++i)
                    std::this_thread::yield();
        }

        ~Inside() { owner.inside.fetch_sub (1); }
        ProbeProcessor& owner;
    };
};

// An instance together with a typed view of the processor it owns, so tests can reach the probe's
// own members.
struct Probe
{
    explicit Probe (ProbeProcessor::Options options = {})
    {
        auto p = std::make_unique<ProbeProcessor> (options);
        // Taken before the move, which leaves p null. It points into what fx owns and must not be
        // used once fx.processor is replaced.
        processor = p.get();
        fx.processor = std::move (p);
    }

    FxInstance fx;
    ProbeProcessor* processor = nullptr;
};

// Builds one channel per value, so the length of the list is the channel count.
juce::AudioBuffer<float> constantBuffer (std::initializer_list<float> values, int numSamples)
{
    juce::AudioBuffer<float> buffer ((int) values.size(), numSamples);
    int c = 0;
    for (auto v : values)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c++), v, numSamples);
    return buffer;
}

// Runs the instance over the whole buffer in blocks of the given sizes.
void processInBlocks (FxInstance& fx, juce::AudioBuffer<float>& audio, std::initializer_list<int> blocks,
                      juce::AudioBuffer<float>& scratch)
{
    juce::MidiBuffer midi;
    int start = 0;

    for (auto n : blocks)
    {
        // Refers to the memory of audio from start onwards without copying, so what the instance
        // writes lands in the caller's buffer.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, n);
        fx.process (block, n, scratch, midi);
        start += n;
    }

    // The sizes must add up to the whole buffer. A failure here returns from this helper only; the
    // calling test goes on.
    ASSERT_EQ (start, audio.getNumSamples());
}
} // namespace

TEST (FxInstancePrepare, ChannelLayoutTable)
{
    using O = ProbeProcessor::Options;

    struct Case
    {
        const char* what;
        O options;
        int numChannels;
        int sidechainChannel;
        int mainInputs;
        // -1 means there is no second input bus to ask about; 0 means the bus exists but has been
        // switched off.
        int sidechainInputs;
    };

    // The second row adds 2 main and 2 sidechain inputs to get 4 channels, with the sidechain
    // starting at 2. The last row takes its 18 from the outputs, which outnumber the inputs. The
    // mono effect still reports 2 channels while its main bus keeps 1.
    const Case cases[] = {
        { "stereo effect", O {}, 2, -1, 2, -1 },
        { "stereo sidechain accepted", O { 2, 2, true, true }, 4, 2, 2, 2 },
        { "stereo sidechain refused", O { 2, 2, true, false }, 2, -1, 2, 0 },
        { "mono in, mono out", O { 1, 1 }, 2, -1, 1, -1 },
        { "instrument keeps its layout", O { 0, 2 }, 2, -1, 0, -1 },
        { "eighteen outputs", O { 2, 18 }, 18, -1, 2, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Probe probe (c.options);
        probe.fx.prepare (44100.0, 256);

        auto& p = *probe.processor;
        EXPECT_EQ (probe.fx.numChannels, c.numChannels);
        EXPECT_EQ (probe.fx.sidechainChannel, c.sidechainChannel);
        EXPECT_EQ (p.getMainBusNumInputChannels(), c.mainInputs);

        if (c.sidechainInputs >= 0)
        {
            EXPECT_EQ (p.getChannelCountOfBus (true, 1), c.sidechainInputs);
        }

        // The first pair is what prepareToPlay received, the second what the processor base
        // stores. JUCE sets the two separately, so preparation has to do both.
        EXPECT_EQ (p.preparedRate, 44100.0);
        EXPECT_EQ (p.preparedBlock, 256);
        EXPECT_EQ (p.getSampleRate(), 44100.0);
        EXPECT_EQ (p.getBlockSize(), 256);
    }
}

// An empty instance keeps its defaults of 2 channels and no sidechain, leaves audio as it was and
// gives an empty state text.
TEST (FxInstancePrepare, WithoutProcessorNothingHappens)
{
    FxInstance fx;
    fx.prepare (48000.0, 512);
    EXPECT_EQ (fx.numChannels, 2);
    EXPECT_EQ (fx.sidechainChannel, -1);

    auto audio = constantBuffer ({ 0.5f, 0.5f }, 64);
    juce::AudioBuffer<float> scratch (16, 64);
    juce::MidiBuffer midi;
    fx.process (audio, 64, scratch, midi);
    EXPECT_EQ (audio.getSample (0, 10), 0.5f);

    EXPECT_TRUE (fx.getStateBase64().isEmpty());
    // Nothing is asserted; getting past the call with no processor to restore is the check.
    fx.setStateBase64 ("4.abcd");
}

TEST (FxInstanceBypass, DelaysByTheLatencyReportedAtPrepare)
{
    // The delay is expected only where both latencies agree: 64 and 64 give 64, while 64 at
    // prepare and 32 at process give 0, because a line sized for 64 no longer matches.
    struct Case
    {
        const char* what;
        int latencyAtPrepare;
        int latencyAtProcess;
        int expectedDelay;
    };

    const Case cases[] = {
        { "64 samples of latency", 64, 64, 64 },
        { "no latency", 0, 0, 0 },
        { "latency changed since prepare", 64, 32, 0 },
        { "latency reported only after prepare", 0, 32, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Probe probe ({ 2, 2, false, true, c.latencyAtPrepare });
        probe.fx.prepare (48000.0, 512);
        // Bypasses the probe's latency member to act like a plug-in that changes its report
        // between preparations.
        probe.processor->setLatencySamples (c.latencyAtProcess);
        *probe.processor->gain = 0.0f; // would silence the track if it ran
        probe.fx.bypass = true;

        // Impulses on both main channels and a constant on a sidechain channel.
        juce::AudioBuffer<float> audio (4, 300);
        audio.clear();
        audio.setSample (0, 10, 1.0f);
        audio.setSample (1, 20, -1.0f);
        juce::FloatVectorOperations::fill (audio.getWritePointer (2), 0.3f, 300);

        juce::AudioBuffer<float> scratch (16, 512);
        // The impulse written at 10 enters in the first block and, with a delay of 64, leaves at
        // 74 in the third, which covers 51 to 199. The delay line must therefore carry its
        // contents across calls, even across a block of one sample.
        processInBlocks (probe.fx, audio, { 50, 1, 149, 100 }, scratch);

        EXPECT_EQ (probe.processor->processCount.load(), 0);
        EXPECT_EQ (audio.getSample (0, 10 + c.expectedDelay), 1.0f);
        EXPECT_EQ (audio.getSample (1, 20 + c.expectedDelay), -1.0f);
        EXPECT_FLOAT_EQ (audio.getMagnitude (0, 0, 300), 1.0f); // nothing else, no smear
        EXPECT_FLOAT_EQ (audio.getMagnitude (1, 0, 300), 1.0f);
        // The constant on channel 2 comes through undelayed from first sample to last: bypass
        // delays the main pair only.
        EXPECT_EQ (audio.getSample (2, 0), 0.3f);
        EXPECT_EQ (audio.getSample (2, 299), 0.3f);
    }
}

// A plug-in reporting an absurd latency must not size delay lines of that
// length: compensation stops at ten seconds, and the user is told why that
// effect is out of time.
TEST (FxInstanceLatency, AbsurdLatencyIsCompensatedUpToTenSecondsWithAWarning)
{
    Probe absurd ({ 2, 2, false, true, 1 << 30 });
    ASSERT_NO_THROW (absurd.fx.prepare (48000.0, 512));
    // Ten seconds at 48000 Hz are 480000 samples, far below the 1073741824 reported.
    EXPECT_EQ (absurd.fx.latencyDelay.length, 480000);
    EXPECT_EQ (absurd.fx.getCompensatedLatency(), 480000);
    EXPECT_EQ (absurd.fx.getLatencyWarning(),
               juce::String::fromUTF8 ("O efeito \"Probe\" informa uma latência de 1073741824 amostras; "
                                       "a compensação foi limitada a 10 segundos."));

    // Bypassed, it delays by what is compensated, so the chain keeps its time.
    absurd.fx.bypass = true;
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    juce::AudioBuffer<float> scratch (16, 512);
    juce::MidiBuffer midi;
    absurd.fx.process (audio, 64, scratch, midi);
    // The impulse is still inside the delay line, since 64 samples are far fewer than 480000.
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);

    // The graph compensates the capped latency.
    auto shared = std::make_shared<FxInstance>();
    shared->processor = std::make_unique<ProbeProcessor> (ProbeProcessor::Options { 2, 2, false, true, 1 << 30 });
    shared->prepare (48000.0, 512);
    PlaybackGraph graph;
    graph.tracks.emplace_back();
    graph.tracks[0].state = std::make_shared<TrackState>();
    graph.tracks[0].fx.push_back (shared);
    graph.trackIds.push_back ("t1");
    ASSERT_NO_THROW (graph.allocateBuffers());
    // The sum follows the instance's capped figure and not the number the processor itself
    // reports.
    EXPECT_EQ (graph.totalLatency, 480000);

    // A latency within the limit is compensated whole and warns of nothing,
    // also after an absurd one.
    absurd.processor->latency = 96000;
    absurd.fx.prepare (48000.0, 512);
    EXPECT_EQ (absurd.fx.getCompensatedLatency(), 96000);
    EXPECT_TRUE (absurd.fx.getLatencyWarning().isEmpty());
}

// The line is sized anew by each preparation: 64 first, then 32, so the impulse at 0 comes out at
// 32.
TEST (FxInstanceBypass, NewPrepareFollowsTheNewLatency)
{
    Probe probe ({ 2, 2, false, true, 64 });
    probe.fx.prepare (48000.0, 512);
    probe.processor->latency = 32;
    probe.fx.prepare (48000.0, 512);
    probe.fx.bypass = true;

    juce::AudioBuffer<float> audio (2, 100);
    audio.clear();
    audio.setSample (0, 0, 1.0f);
    juce::AudioBuffer<float> scratch (16, 512);
    processInBlocks (probe.fx, audio, { 100 }, scratch);

    EXPECT_EQ (probe.fx.latencyDelay.length, 32);
    EXPECT_EQ (audio.getSample (0, 32), 1.0f);
    EXPECT_EQ (audio.getSample (0, 0), 0.0f);

    // Leaving bypass runs the processor again.
    probe.fx.bypass = false;
    processInBlocks (probe.fx, audio, { 100 }, scratch);
    // One call in all, so the bypassed pass before it did not reach the processor.
    EXPECT_EQ (probe.processor->processCount.load(), 1);
}

TEST (FxInstanceProcess, StereoEffectRunsInPlaceOnTheMainChannels)
{
    Probe probe;
    probe.fx.prepare (48000.0, 128);
    *probe.processor->gain = 0.5f;

    auto audio = constantBuffer ({ 0.4f, -0.8f, 0.3f, 0.6f }, 128);
    juce::AudioBuffer<float> scratch (16, 128);
    // Cleared beforehand so that the last check can tell whether anything was copied into it.
    scratch.clear();
    juce::MidiBuffer midi;
    probe.fx.process (audio, 128, scratch, midi);

    // The block has 4 channels but the processor sees its 2. With a gain of 0.5, 0.4 becomes 0.2
    // and -0.8 becomes -0.4, while channels 2 and 3 keep their values.
    EXPECT_EQ (probe.processor->seenChannels, 2);
    EXPECT_FLOAT_EQ (audio.getSample (0, 127), 0.2f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 0), -0.4f);
    EXPECT_EQ (audio.getSample (2, 0), 0.3f);
    EXPECT_EQ (audio.getSample (3, 0), 0.6f);
    EXPECT_EQ (scratch.getMagnitude (0, 128), 0.0f); // the common case needs no copy
}

TEST (FxInstanceProcess, InstrumentOutputOnASilentTrackIsHeard)
{
    Probe probe ({ 0, 2 });
    probe.fx.prepare (48000.0, 64);

    juce::AudioBuffer<float> audio (4, 64);
    audio.clear(); // marked silent, as the renderer leaves a track without clips
    juce::AudioBuffer<float> scratch (16, 64);
    juce::MidiBuffer midi;
    probe.fx.process (audio, 64, scratch, midi);

    // If the cleared mark stayed set, later steps could take the track for silent and drop the
    // instrument.
    EXPECT_FALSE (audio.hasBeenCleared());
    EXPECT_EQ (audio.getSample (0, 5), 0.25f);
    EXPECT_EQ (audio.getSample (1, 63), 0.25f);
}

TEST (FxInstanceProcess, SidechainChannelsReachTheProcessorAndOnlyMainIsReplaced)
{
    Probe probe ({ 2, 2, true, true });
    probe.fx.prepare (48000.0, 64);
    ASSERT_EQ (probe.fx.sidechainChannel, 2);
    *probe.processor->gain = 2.0f;

    auto audio = constantBuffer ({ 0.1f, 0.2f, 0.3f, 0.4f }, 64);
    juce::AudioBuffer<float> scratch (16, 64);
    // If the main input were not copied over this, the probe would record 7 in place of 0.1.
    juce::FloatVectorOperations::fill (scratch.getWritePointer (0), 7.0f, 64); // stale content
    juce::MidiBuffer midi;
    probe.fx.process (audio, 64, scratch, midi);

    const auto& seen = probe.processor->firstSamples;
    EXPECT_EQ (probe.processor->seenChannels, 4);
    EXPECT_EQ (seen[0], 0.1f);
    EXPECT_EQ (seen[1], 0.2f);
    EXPECT_EQ (seen[2], 0.3f);
    EXPECT_EQ (seen[3], 0.4f);

    // A gain of 2 turns 0.1 into 0.2 and 0.2 into 0.4.
    EXPECT_FLOAT_EQ (audio.getSample (0, 63), 0.2f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 0), 0.4f);
    EXPECT_EQ (audio.getSample (2, 0), 0.3f); // the processor's channels 2/3 are dropped
    EXPECT_EQ (audio.getSample (3, 63), 0.4f);
}

TEST (FxInstanceProcess, SidechainOnATwoChannelBufferGetsSilenceAndASilentTrackStaysSilent)
{
    Probe probe ({ 2, 2, true, true });
    probe.fx.prepare (48000.0, 32);

    // Two channels, as a buffer without sidechain channels has, for a processor laid out for four.
    auto master = constantBuffer ({ 0.5f, 0.5f }, 32);
    juce::AudioBuffer<float> scratch (16, 32);
    juce::FloatVectorOperations::fill (scratch.getWritePointer (2), 7.0f, 32);
    juce::MidiBuffer midi;
    probe.fx.process (master, 32, scratch, midi);

    // The stale 7 in scratch channel 2 has to be overwritten with silence when the buffer has no
    // sidechain channels to copy.
    EXPECT_EQ (probe.processor->firstSamples[2], 0.0f);
    EXPECT_EQ (master.getSample (0, 0), 0.5f);

    juce::AudioBuffer<float> silent (4, 32);
    silent.clear();
    // Made stale again, because a buffer marked clear could tempt the copy into being skipped and
    // leave old samples for the processor.
    juce::FloatVectorOperations::fill (scratch.getWritePointer (0), 7.0f, 32);
    probe.fx.process (silent, 32, scratch, midi);
    EXPECT_EQ (probe.processor->firstSamples[0], 0.0f);
    EXPECT_EQ (silent.getMagnitude (0, 0, 32), 0.0f);
}

TEST (FxInstanceProcess, MoreChannelsThanTheScratchBufferPassUnprocessed)
{
    Probe probe ({ 2, 18 });
    probe.fx.prepare (48000.0, 64);
    // The rest of the test means something only if the instance really needs more than 16
    // channels.
    ASSERT_EQ (probe.fx.numChannels, 18);
    *probe.processor->gain = 0.0f;

    auto audio = constantBuffer ({ 0.5f, 0.5f, 0.0f, 0.0f }, 64);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> renderersScratch (16, 64);
    probe.fx.process (audio, 64, renderersScratch, midi);
    EXPECT_EQ (probe.processor->processCount.load(), 0);
    EXPECT_EQ (audio.getSample (0, 10), 0.5f);

    // With 18 channels there is room, so the same block now runs, and the gain of 0 proves it by
    // silencing the 0.5.
    juce::AudioBuffer<float> wideScratch (18, 64);
    probe.fx.process (audio, 64, wideScratch, midi);
    EXPECT_EQ (probe.processor->processCount.load(), 1);
    EXPECT_EQ (audio.getSample (0, 10), 0.0f);
}

TEST (FxInstanceProcess, SuspendedProcessorIsSkipped)
{
    Probe probe;
    probe.fx.prepare (48000.0, 64);
    *probe.processor->gain = 0.0f;
    probe.processor->suspendProcessing (true);

    auto audio = constantBuffer ({ 0.5f, 0.5f }, 64);
    juce::AudioBuffer<float> scratch (16, 64);
    juce::MidiBuffer midi;
    probe.fx.process (audio, 64, scratch, midi);
    // The block is left as it was, 0.5 and not 0, even though the gain is 0.
    EXPECT_EQ (probe.processor->processCount.load(), 0);
    EXPECT_EQ (audio.getSample (1, 0), 0.5f);
}

TEST (FxInstanceState, Base64RoundTripAndIgnoredTexts)
{
    Probe source;
    *source.processor->gain = 1.25f;
    const auto text = source.fx.getStateBase64();
    EXPECT_TRUE (text.startsWith ("8.")); // JUCE's form: byte count, dot, data

    Probe restored;
    restored.fx.setStateBase64 (text);
    EXPECT_FLOAT_EQ (restored.processor->gain->get(), 1.25f);

    // Empty text, text without a byte count, and a count of zero: in each case the processor's
    // setter is not called at all.
    for (auto* ignored : { "", "not base64 at all", "0." })
    {
        SCOPED_TRACE (ignored);
        Probe p;
        *p.processor->gain = 0.75f;
        p.fx.setStateBase64 (ignored);
        EXPECT_EQ (p.processor->setStateCount.load(), 0);
        EXPECT_FLOAT_EQ (p.processor->gain->get(), 0.75f);
    }

    ProbeProcessor::Options empty;
    empty.emptyState = true;
    Probe nothing (empty);
    EXPECT_EQ (nothing.fx.getStateBase64(), "0.");
}

// The byte count before the dot comes from a file: a count the text cannot
// hold (negative, past what the characters carry, beyond 32 bits) is damage,
// and must neither allocate its size nor reach the processor. The damaged
// text is given back as the state while the defaults stand, so a save keeps it.
TEST (FxInstanceState, DamagedByteCountsAreIgnoredAndTheTextIsKept)
{
    // Four characters carry 3 bytes and twelve carry 9, so counts of 100 and 10 do not fit.
    // 4294967304 is 2 to the power 32 plus 8: cut to 32 bits it would read as 8, which the 16
    // characters after it could fill, so the range has to be checked before narrowing.
    for (auto* damaged : { "-1.AAAA", "-8.", "3000000000.AAAA", "2000000000.", "4294967304.AAAAAAAAAAAAAAAA",
                           "100.AAAA", "10.AAAAAAAAAAAA", "12abc.AAAA", ".AAAA" })
    {
        SCOPED_TRACE (damaged);
        Probe p;
        // Taken before the damaged text is applied, to compare with after the gain is changed.
        const auto defaults = p.fx.getStateBase64();
        ASSERT_NO_THROW (p.fx.setStateBase64 (damaged));
        EXPECT_EQ (p.processor->setStateCount.load(), 0);
        EXPECT_FLOAT_EQ (p.processor->gain->get(), 1.0f);
        EXPECT_EQ (p.fx.getStateBase64(), juce::String (damaged));

        // Once the user changes the effect, its own state is what counts.
        *p.processor->gain = 0.5f;
        EXPECT_NE (p.fx.getStateBase64(), juce::String (damaged));
        EXPECT_NE (p.fx.getStateBase64(), defaults);
    }

    // A count that exactly fits its characters still restores.
    Probe source;
    *source.processor->gain = 1.5f;
    Probe restored;
    // The count of 8 bytes is 64 bits, which need 11 characters of 6 bits, so the limit must allow
    // for the few bits left over.
    restored.fx.setStateBase64 (source.fx.getStateBase64());
    EXPECT_FLOAT_EQ (restored.processor->gain->get(), 1.5f);
}

TEST (FxInstanceState, BuiltinStateRoundTripsThroughTheText)
{
    FxInstance a, b;
    a.processor = std::make_unique<TestBuiltinProcessor>();
    b.processor = std::make_unique<TestBuiltinProcessor>();
    // Set as a normalised value on one instance; the other must arrive at the same value through
    // the text alone.
    a.processor->getParameters()[1]->setValueNotifyingHost (0.25f);

    b.setStateBase64 (a.getStateBase64());
    EXPECT_FLOAT_EQ (b.processor->getParameters()[1]->getValue(), 0.25f);
}

// Preparation from one thread while another processes: the processor must
// never be inside both at once, bypassed or not.
TEST (FxInstanceConcurrency, PrepareNeverOverlapsProcess)
{
    Probe probe ({ 2, 2, true, true, 16 });
    probe.fx.prepare (48000.0, 256);
    // A plain bool, so it is set before the threads start; changing it while they run would be a
    // data race.
    probe.processor->linger = true;

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> audio (4, 256);
        juce::AudioBuffer<float> scratch (16, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            audio.clear();
            audio.setSample (0, 0, 1.0f);
            // Blocks 0, 3, 6 and so on are bypassed, so preparation meets both the delay path and
            // the processor path.
            probe.fx.bypass = (blocks % 3) == 0;
            probe.fx.process (audio, 256, scratch, midi);
            ++blocks;
        }
    });

    std::thread preparer ([&]
    {
        for (int i = 0; i < 300; ++i)
        {
            probe.processor->latency = (i % 2) == 0 ? 16 : 300; // the bypass delay is resized each time
            probe.fx.prepare (i % 2 == 0 ? 44100.0 : 48000.0, 256);
        }
    });

    preparer.join();

    // Let the audio side run past the last preparation before stopping it.
    const auto seen = blocks.load();
    // Ten more blocks must complete after the last preparation, which also shows that processing
    // did not stay blocked.
    while (blocks.load() < seen + 10)
        std::this_thread::yield();

    stop = true;
    audioThread.join();

    // The preparation before the threads started plus the 300 in the loop.
    EXPECT_EQ (probe.processor->prepareCount.load(), 301);
    EXPECT_GT (probe.processor->processCount.load(), 0);
    EXPECT_FALSE (probe.processor->overlapped.load());
}

TEST (FxInstanceRealtime, ProcessAllocatesNothing)
{
    // Without a live counter the zero expected below would prove nothing.
    ASSERT_TRUE (orvantest::AllocationScope::isLive()) << "another counting operator new is linked in";

    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::AudioProcessor>()> make;
        bool bypass;
    };

    const Case cases[] = {
        { "built-in test processor, in place", [] { return std::make_unique<TestBuiltinProcessor> (false); }, false },
        { "built-in test processor with sidechain", [] { return std::make_unique<TestBuiltinProcessor> (true); }, false },
        { "bypassed with latency", [] { return std::make_unique<ProbeProcessor> (ProbeProcessor::Options { 2, 2, false, true, 100 }); }, true },
        { "probe with sidechain", [] { return std::make_unique<ProbeProcessor> (ProbeProcessor::Options { 2, 2, true }); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FxInstance fx;
        fx.processor = c.make();
        fx.prepare (48000.0, 512);
        fx.bypass = c.bypass;

        auto audio = constantBuffer ({ 0.5f, -0.5f, 0.25f, 0.25f }, 512);
        juce::AudioBuffer<float> scratch (16, 512);
        juce::MidiBuffer midi;
        // Reserves the event storage now, outside the counted part.
        midi.ensureSize (256);
        fx.process (audio, 512, scratch, midi); // a first block outside the count

        orvantest::AllocationScope scope;
        // Lengths run from 512 down to 253, so shorter blocks after the first are covered and none
        // exceeds the prepared 512.
        for (int i = 0; i < 8; ++i)
            fx.process (audio, 512 - i * 37, scratch, midi);

        EXPECT_EQ (scope.count(), 0);
    }
}
