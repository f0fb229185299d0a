/*
 * Checks the reverb and chorus processors mainly against JUCE's own Reverb and Chorus, given the
 * same settings and the same input. `runInBlocks` drives the bare JUCE objects and
 * `processInBlocks` the processors, both in place, so the input is copied first where it is needed
 * again. The references are prepared for 48 kHz, 512 samples and two channels. Further tests look
 * at an impulse, at a dry mix and at blocks longer than announced, where the expected result is
 * known without a reference.
 */
#include "ProcessorTestSupport.h"

#include "effects/ReverbChorus.h"

using namespace processortest;

namespace
{
// Works for any object whose `process` takes a replacing context. The object must have been
// prepared for at least `blockSize` samples.
template <typename Processor>
void runInBlocks (Processor& dsp, juce::AudioBuffer<float>& audio, int blockSize)
{
    // The block refers to the buffer's own samples, so processing its pieces changes `audio`
    // directly.
    juce::dsp::AudioBlock<float> block (audio);
    for (size_t start = 0; start < block.getNumSamples(); start += (size_t) blockSize)
    {
        // The last piece may be shorter: 96000 samples in blocks of 512 make 187 full blocks and
        // one of 256.
        auto piece = block.getSubBlock (start, juce::jmin ((size_t) blockSize, block.getNumSamples() - start));
        dsp.process (juce::dsp::ProcessContextReplacing<float> (piece));
    }
}

// JUCE's reverb set up the way the processor should set up its own.
juce::AudioBuffer<float> referenceReverb (const juce::AudioBuffer<float>& input, float size, float damping, float width,
                                          float wet, float dry)
{
    juce::dsp::Reverb::Parameters settings;
    settings.roomSize = size;
    settings.damping = damping;
    settings.width = width;
    settings.wetLevel = wet;
    settings.dryLevel = dry;
    settings.freezeMode = 0.0f;

    juce::dsp::Reverb reverb;
    // Set before prepare(), which moves JUCE's internal smoothers straight to their targets. Set
    // afterwards, the levels would glide at the start and the first samples would differ.
    reverb.setParameters (settings);
    reverb.prepare ({ 48000.0, 512, 2 });
    reverb.reset();

    auto output = input;
    runInBlocks (reverb, output, 512);
    return output;
}
} // namespace

TEST (Reverb, DefaultsMatchJucesReverbWithTheSameSettings)
{
    ReverbProcessor reverb;
    // The same settings feed the reference below, so that comparison alone would accept wrong
    // defaults. The literal values pin them: a size of 55 % must arrive as 0.55.
    const auto settings = reverb.currentSettings();
    EXPECT_FLOAT_EQ (settings.roomSize, 0.55f);
    EXPECT_FLOAT_EQ (settings.damping, 0.45f);
    EXPECT_FLOAT_EQ (settings.width, 1.0f);
    EXPECT_FLOAT_EQ (settings.wetLevel, 0.3f);
    EXPECT_FLOAT_EQ (settings.dryLevel, 1.0f);
    EXPECT_EQ (settings.freezeMode, 0.0f);

    reverb.prepareToPlay (48000.0, 512);
    const auto input = makeNoise (96000);
    auto output = input;
    processortest::processInBlocks (reverb, output, 512);

    const auto expected = referenceReverb (input, settings.roomSize, settings.damping, settings.width,
                                           settings.wetLevel, settings.dryLevel);
    EXPECT_TRUE (sameSamples (output, expected));
}

TEST (Reverb, DryAtZeroReturnsOnlyTheReverberatedSignal)
{
    // The effect bus sets index 4 to 0.
    auto reverb = make ("reverb");
    // Fetched by index on purpose, then read back by the ID "dry", which shows that both lead to
    // the same parameter.
    auto* dry = reverb->getParameters()[4];
    dry->setValueNotifyingHost (0.0f);
    EXPECT_EQ (get (*reverb, "dry"), 0.0f);
    reverb->prepareToPlay (48000.0, 512);

    auto audio = makeImpulse (48000);
    processortest::processInBlocks (*reverb, audio, 512);

    // Nothing of the impulse itself, even in the first block; the room answers later.
    EXPECT_EQ (audio.getMagnitude (0, 0, 1000), 0.0f);
    // An exact zero is possible because the shortest comb delay in JUCE's reverb is longer than
    // 1000 samples at 48 kHz, so with no dry signal nothing can sound earlier.
    EXPECT_EQ (audio.getMagnitude (1, 0, 1000), 0.0f);
    EXPECT_GT (audio.getMagnitude (0, 1000, 47000), 0.01f);

    // The defaults as fractions, with the dry level at 0.
    const auto expected = referenceReverb (makeImpulse (48000), 0.55f, 0.45f, 1.0f, 0.3f, 0.0f);
    for (int i = 0; i < 48000; ++i)
        ASSERT_NEAR (audio.getSample (0, i), expected.getSample (0, i), 1e-6f) << i;
}

TEST (Chorus, SettingsReachJucesChorusIncludingNegativeFeedback)
{
    struct Case
    {
        // Rate in Hz and delay in ms go to JUCE as they are. Depth, feedback and mix are
        // percentages, so -95 becomes -0.95 in the reference.
        float rate, depth, delay, feedback, mix;
    };

    // Feedback at zero, at its negative limit and positive, the last with only the wet signal.
    const Case cases[] = { { 0.8f, 30, 7, 0, 50 }, { 3.0f, 80, 20, -95, 70 }, { 0.2f, 10, 2, 60, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("feedback ") + juce::String (c.feedback));
        auto chorus = make ("chorus");
        setParameter (*chorus, "rate", c.rate);
        setParameter (*chorus, "depth", c.depth);
        setParameter (*chorus, "delay", c.delay);
        setParameter (*chorus, "feedback", c.feedback);
        setParameter (*chorus, "mix", c.mix);
        chorus->prepareToPlay (48000.0, 512);

        juce::dsp::Chorus<float> reference;
        // Read back from the processor, not taken from `c`: a value stored as a 0 to 1 position
        // may return slightly rounded, and both sides must use the same number.
        reference.setRate (get (*chorus, "rate"));
        reference.setDepth (get (*chorus, "depth") / 100.0f);
        reference.setCentreDelay (get (*chorus, "delay"));
        reference.setFeedback (get (*chorus, "feedback") / 100.0f);
        reference.setMix (get (*chorus, "mix") / 100.0f);
        reference.prepare ({ 48000.0, 512, 2 });

        const auto input = makeNoise (48000);
        auto output = input;
        processortest::processInBlocks (*chorus, output, 512);
        auto expected = input;
        runInBlocks (reference, expected, 512);

        EXPECT_TRUE (sameSamples (output, expected));
    }
}

TEST (Chorus, FeedbackSignDecidesThePolarityOfTheRepeats)
{
    // No modulation and only the wet signal: an impulse comes back after the
    // centre delay and again one delay (and the loop's one sample) later,
    // scaled by the feedback through the chorus's inverting loop.
    for (float feedback : { 50.0f, -50.0f })
    {
        SCOPED_TRACE (feedback);
        auto chorus = make ("chorus");
        // Depth 0 stops the modulation, so the repeats fall on whole, predictable samples.
        setParameter (*chorus, "depth", 0.0f);
        setParameter (*chorus, "delay", 10.0f);
        setParameter (*chorus, "feedback", feedback);
        setParameter (*chorus, "mix", 100.0f);
        chorus->prepareToPlay (48000.0, 512);

        auto audio = makeImpulse (2048, 2, 100);
        processortest::processInBlocks (*chorus, audio, 512);

        // 10 ms are 480 samples at 48 kHz. The impulse at 100 returns at 580, and again 481
        // samples later at 1061.
        const auto first = audio.getSample (0, 100 + 480);
        const auto second = audio.getSample (0, 100 + 961);
        EXPECT_NEAR (first, 1.0f, 1e-4f);
        // The loop inverts, so feedback of 50 gives a second repeat of -0.5 and -50 gives +0.5.
        EXPECT_NEAR (second, -feedback / 100.0f, 1e-3f);
    }
}

TEST (Chorus, MixZeroPassesTheDrySignalFromTheFirstBlock)
{
    auto chorus = make ("chorus");
    setParameter (*chorus, "mix", 0.0f);
    // Strong feedback keeps the wet path busy, so any of it leaking into the output would show. A
    // mix that glided down to zero would fail in the first samples.
    setParameter (*chorus, "feedback", 80.0f);
    chorus->prepareToPlay (48000.0, 512);

    const auto input = makeNoise (24000);
    auto output = input;
    processortest::processInBlocks (*chorus, output, 512);
    EXPECT_TRUE (sameSamples (input, output));
}

TEST (Chorus, BlocksLongerThanAnnouncedGoThroughInPieces)
{
    auto inPieces = make ("chorus");
    auto whole = make ("chorus");
    inPieces->prepareToPlay (48000.0, 256);
    // Both are told 256 samples, but `whole` then gets blocks of 1024, four times the announced
    // size. The output must not depend on how the signal was cut.
    whole->prepareToPlay (48000.0, 256);

    const auto input = makeNoise (4096);
    auto a = input;
    processortest::processInBlocks (*inPieces, a, 256);
    auto b = input;
    processortest::processInBlocks (*whole, b, 1024);
    EXPECT_TRUE (sameSamples (a, b));
}
