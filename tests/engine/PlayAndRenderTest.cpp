#include "AllocationCounter.h"
#include "EngineTestRig.h"
#include "MallocCounter.h"
#include "TestBuilders.h"

#include "effects/BuiltinFactory.h"
#include "engine/RenderJob.h"

#include <cmath>

using namespace enginerig;

namespace
{
constexpr double rate = 48000.0;
constexpr int renderBlock = 512;
constexpr double projectSeconds = 1.2;
constexpr int projectSamples = (int) (projectSeconds * rate);

// Two tones in bursts: loud, quiet, loud again, then silence for the tails,
// different on the two sides so that stereo processing shows.
std::shared_ptr<MediaSource> burstSource()
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = rate;
    const auto length = (int) (0.5 * rate);
    source->audio.setSize (2, length);
    juce::Random random (99);

    for (int k = 0; k < length; ++k)
    {
        const auto t = (double) k / rate;
        const auto level = t < 0.15 ? 0.8f : (t < 0.4 ? 0.02f : 0.7f);
        const auto tone = std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                          + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 3100.0 * t);
        const auto noise = 0.1f * (2.0f * random.nextFloat() - 1.0f);
        source->audio.setSample (0, k, level * (float) (0.6 * tone) + level * noise);
        source->audio.setSample (1, k, level * (float) (0.5 * tone) - level * noise);
    }

    return source;
}

struct Setting
{
    const char* id;
    float value;
};

struct Case
{
    const char* type;
    std::vector<Setting> settings;
    // Through a device whose blocks differ from the render's, the largest
    // difference allowed where the processor rounds by block (0: none).
    float otherBlockRounding = 0.0f;
};

std::shared_ptr<PlaybackGraph> projectFor (const Case& c)
{
    auto processor = createBuiltinProcessor (c.type);

    for (const auto& s : c.settings)
        orvantest::setParameter (*processor, s.id, s.value);

    auto track = makeTrack();

    if (juce::String (c.type) == "synth")
    {
        // Overlapping notes from the first sample on, one reaching past the
        // end, and a brightness change the next play starts without. The
        // change acts on the whole block it falls in, so it sits where a block
        // of either size starts.
        track.usesMidi = true;
        track.notes = { { 0.0, 0.3, 48, 110, 1 }, { 0.05, 0.25, 60, 90, 1 }, { 0.2, 0.7, 67, 100, 1 },
                        { 0.6, 0.9, 55, 80, 1 }, { 1.0, 2.0, 72, 127, 1 } };
        track.ccEvents = { { 47 * renderBlock / rate, 74, 20, 1 } };
    }
    else
    {
        track.clips.push_back (makeClip (burstSource()));
    }

    track.fx.push_back (makeFx (std::move (processor), rate, renderBlock));
    return makeGraph ({ std::move (track) });
}

juce::AudioBuffer<float> render (PlaybackGraph& graph)
{
    RenderJob::Options options;
    options.start = 0.0;
    options.end = projectSeconds;
    juce::AudioBuffer<float> out;
    EXPECT_TRUE (RenderJob::renderOffline (graph, options, out, {}));
    return out;
}

// Plays from the start through the engine's callback as the device would,
// capturing the project's length; then stops and lets the stopped engine run
// a while (as it does between two plays), in blocks of yet another size.
juce::AudioBuffer<float> play (Rig& rig)
{
    rig.engine.setPosition (0.0);
    rig.engine.play();

    const auto block = rig.device.buffer;
    juce::AudioBuffer<float> out (2, projectSamples);

    for (int done = 0; done < projectSamples; done += block)
    {
        rig.run (block);
        const auto n = std::min (block, projectSamples - done);

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, done, rig.outputs[(size_t) ch].data(), n);
    }

    rig.engine.stop();

    for (int i = 0; i < 7; ++i)
        rig.run (300);

    return out;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return 1.0e9f;

    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}
} // namespace

// What is played is what is rendered: a render, a play from the start, a
// second play and a second render of the same short project give the same
// samples through every built-in, whatever the one before left in it. Through
// a device of the render's block size they are equal sample for sample; with
// smaller device blocks two processors round differently (the equaliser's
// filters flush tiny values at each block's end, the convolution sums its
// partitions in another order), by less than 1e-7 (-140 dBFS).
TEST (PlayAndRender, EveryBuiltinSoundsTheSameInEveryPlayAndRender)
{
    constexpr float blockRounding = 1.0e-7f;

    const Case cases[] = {
        { "eq", { { "hpf", 80.0f }, { "lowGain", 6.0f }, { "mid1Gain", -5.0f }, { "highGain", 4.0f } }, blockRounding },
        { "comp", { { "threshold", -30.0f }, { "release", 300.0f } } },
        { "gate", { { "threshold", -25.0f } } },
        { "limiter", { { "gain", 12.0f } } },
        { "delay", { { "time", 333.3f }, { "feedback", 60.0f }, { "mix", 50.0f } } },
        { "reverb", {} },
        { "chorus", {} },
        { "filter", { { "cutoff", 900.0f }, { "resonance", 4.0f } } },
        { "distortion", { { "drive", 18.0f } } },
        { "utility", { { "width", 40.0f } } },
        { "convolution", {}, blockRounding },
        { "multiband", {} },
        { "pitch", { { "semitones", 5.0f } } },
        { "tuner", {} },
        { "synth", { { "release", 400.0f }, { "resonance", 4.0f } } },
    };

    for (const auto& c : cases)
    {
        for (const int deviceBlock : { renderBlock, 256 })
        {
            SCOPED_TRACE (juce::String (c.type) + ", device blocks of " + juce::String (deviceBlock));
            const auto graph = projectFor (c);
            const auto tolerance = deviceBlock == renderBlock ? 0.0f : c.otherBlockRounding;

            Rig rig (rate, deviceBlock);
            rig.engine.setGraph (graph);
            rig.start();

            const auto firstRender = render (*graph);
            ASSERT_EQ (firstRender.getNumSamples(), projectSamples);
            ASSERT_GT (firstRender.getMagnitude (0, projectSamples), 0.01f) << "the project is heard";

            const auto firstPlay = play (rig);
            const auto secondPlay = play (rig);
            const auto secondRender = render (*graph);

            EXPECT_LE (largestDifference (firstPlay, firstRender), tolerance) << "first play";
            EXPECT_LE (largestDifference (secondPlay, firstRender), tolerance) << "second play";
            EXPECT_EQ (largestDifference (secondRender, firstRender), 0.0f) << "second render";

            rig.engine.setGraph (std::make_shared<PlaybackGraph>());
        }
    }
}

// The reset that starts every play runs on the audio thread: with every
// built-in in one chain, stopping and starting again allocates and frees
// nothing.
TEST (PlayAndRender, StartingAPlayResetsTheBuiltinsWithoutAllocating)
{
    ASSERT_TRUE (orvantest::AllocationScope::isLive()) << "the counting operator new is not linked in";

    auto track = makeTrack();
    track.clips.push_back (makeClip (burstSource()));
    track.usesMidi = true;
    track.notes = { { 0.0, 0.2, 60, 100, 1 }, { 0.1, 0.3, 64, 100, 1 } };

    for (const auto* type : { "eq", "comp", "gate", "limiter", "delay", "reverb", "chorus", "filter", "distortion",
                              "utility", "convolution", "multiband", "pitch", "tuner", "synth" })
        track.fx.push_back (makeFx (createBuiltinProcessor (type), rate, renderBlock));

    const auto graph = makeGraph ({ std::move (track) });
    Rig rig (rate, renderBlock);
    rig.engine.setGraph (graph);
    rig.start();

    // The rig's own buffers are made by the first block.
    rig.engine.play();
    for (int i = 0; i < 20; ++i)
        rig.run (renderBlock);

    long allocations = 0, cAllocations = 0;

    for (int round = 0; round < 5; ++round)
    {
        rig.engine.stop();
        rig.engine.setPosition (0.05 * round);
        rig.engine.play();

        orvantest::AllocationScope scope;
        orvantest::MallocScope mallocs;

        for (int i = 0; i < 4; ++i)
            internals (rig.engine).callback (nullptr, 0, nullptr, 0, renderBlock);

        allocations += scope.count();
        cAllocations += mallocs.count();
    }

    EXPECT_EQ (allocations, 0);

    if (orvantest::MallocScope::isLive())
    {
        EXPECT_EQ (cAllocations, 0);
    }
}
