#include "EngineTestRig.h"
#include "JackServer.h"

using namespace enginerig;
using orvantest::JackServer;

namespace
{
// Counts the device's blocks beside the engine, adding silence to the output.
struct BlockCounter : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        ++count;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> count { 0 };
};
} // namespace

// The whole path on a real audio server: the engine opens JACK's device from
// a saved state, the callback runs in real time, a project with a sine clip
// plays, and the master peak and the position move.
TEST (JackEndToEnd, SineClipPlaysThroughJack)
{
    JackServer jack;

    if (! jack.isRunning())
        GTEST_SKIP() << "JACK cannot start here (" << jack.problem << "); the end-to-end test needs it";

    {
        AudioEngine engine;
        auto state = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        state->setAttribute ("deviceType", "JACK");
        state->setAttribute ("audioOutputDeviceName", "system");
        state->setAttribute ("audioInputDeviceName", "system");

        const auto error = engine.openDevice (state.get());
        ASSERT_EQ (error, juce::String());

        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getTypeName(), "JACK");
        EXPECT_EQ (engine.sampleRate.load(), 48000.0);
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
        EXPECT_EQ (engine.blockSize.load(), 512);  // clamped; device blocks stay 256

        bool restarted = false;
        engine.onDeviceStarted = [&] { restarted = true; };

        // JACK publishes new connections at its next cycle, and the device
        // marks a channel active only once its connection shows, from a
        // message the connection sends: on a loaded machine the second
        // output may not show yet as the device opens.
        EXPECT_TRUE (orvantest::runMessageLoopUntil ([&] { return engine.getOutputChannelNames().size() >= 2; },
                                                     15000))
            << engine.getOutputChannelNames().joinIntoString (", ");

        auto graph = makeClipGraph (makeSine (48000.0, 48000 * 20, 440.0, 0.5f, 0.5f));
        const auto master = graph->master;
        engine.setGraph (graph);
        engine.setPosition (0.0);
        engine.play();

        const bool moved = orvantest::runMessageLoopUntil (
            [&] { return engine.getPositionSeconds() > 0.5 && master->peakLeft.load() > 0.4f; }, 15000);

        EXPECT_TRUE (moved) << "position " << engine.getPositionSeconds() << " s, peak "
                            << master->peakLeft.load();
        EXPECT_NEAR (master->peakLeft.load(), 0.5f, 0.05f);
        EXPECT_NEAR (master->peakRight.load(), 0.5f, 0.05f);
        EXPECT_TRUE (restarted);

        // Stopped, the callback goes on but the position stays (a block
        // already under way when stop came may still advance it once).
        // Counted blocks of the device, not a time: a loaded machine may run
        // none in a while.
        BlockCounter blocks;
        engine.getDeviceManager().addAudioCallback (&blocks);
        engine.stop();
        const auto stoppedIn = blocks.count.load();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return blocks.count.load() >= stoppedIn + 2; }, 15000));
        const auto stoppedAt = engine.getPositionSamples();
        ASSERT_TRUE (orvantest::runMessageLoopUntil ([&] { return blocks.count.load() >= stoppedIn + 6; }, 15000));
        EXPECT_EQ (engine.getPositionSamples(), stoppedAt);
        engine.getDeviceManager().removeAudioCallback (&blocks);
    }
}
