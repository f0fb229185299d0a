/*
 * Plays MIDI through SynthProcessor and measures what comes out: pitch, level, vibrato, voice use
 * and allocations. `makeSynth` returns a prepared synth, `noteOn` builds the events and `render`
 * runs them over silence. A synth keeps its voices and controller values between calls to
 * `render`, which the release, reset, voice stealing and reuse tests depend on. Comparisons
 * between two sounds use a separate synth for each side, and they need a new synth to give the
 * same samples each time.
 */
#include "ProcessorTestSupport.h"

#include "effects/BuiltinFactory.h"
#include "effects/Synth.h"

#include <cmath>
#include <set>

using namespace processortest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Sets both parameters before prepareToPlay, so the synth starts with them. The pitch tests pass a
// detune of 0 to have both oscillators on one frequency.
std::unique_ptr<SynthProcessor> makeSynth (int wave = 0, float detune = 8.0f)
{
    auto synth = std::make_unique<SynthProcessor>();
    setParameter (*synth, "wave", (float) wave);
    setParameter (*synth, "detune", detune);
    synth->prepareToPlay (rate, blockSize);
    return synth;
}

// Plays the given MIDI at the start of a silent stereo signal and returns it.
juce::AudioBuffer<float> render (SynthProcessor& synth, juce::MidiBuffer midi, double seconds)
{
    // The length in seconds becomes whole samples: 1.6 s are 76800.
    juce::AudioBuffer<float> out (2, (int) (seconds * rate));
    out.clear();
    processInBlocks (synth, out, blockSize, &midi);
    return out;
}

// The messages in `before` share sample 0 with the note. A MidiBuffer keeps events of equal time
// in the order they were added, so controllers and wheel are in place when the note starts.
juce::MidiBuffer noteOn (int note, std::initializer_list<juce::MidiMessage> before = {})
{
    juce::MidiBuffer midi;
    for (auto& m : before)
        midi.addEvent (m, 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
    return midi;
}

// A voice in its release still counts, since it stays active until the note has faded out.
int activeVoices (SynthProcessor& synth)
{
    int n = 0;
    for (int i = 0; i < synth.synth.getNumVoices(); ++i)
        n += synth.synth.getVoice (i)->isVoiceActive() ? 1 : 0;
    return n;
}

// Returns the largest absolute difference over the samples of all channels, with `b` multiplied by
// `scaleB` first. The loops follow the size of `a`, so `b` must be at least as large.
double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float scaleB = 1.0f)
{
    double worst = 0.0;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, (double) std::abs (a.getSample (ch, i) - scaleB * b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST (SynthProcessor, NoteSixtyNineSoundsAtConcertPitchAndTheWheelBendsTwoSemitones)
{
    struct Case { int wheel; double expectedHz; };
    // The wheel's centre is 8192. At 0 the note falls two full semitones to about 392.0 Hz. The
    // top value, 16383, is one step short of a full two semitones up, hence 8191/8192 and about
    // 493.88 Hz.
    const Case cases[] = {
        { 8192, 440.0 },
        { 0, 440.0 * std::pow (2.0, -2.0 / 12.0) },
        { 16383, 440.0 * std::pow (2.0, (8191.0 / 8192.0 * 2.0) / 12.0) },
    };

    for (const auto& c : cases)
    {
        auto synth = makeSynth (2, 0.0f);
        auto out = render (*synth, noteOn (69, { juce::MidiMessage::pitchWheel (1, c.wheel) }), 1.6);

        // Past the decay, where the level is steady.
        const auto* steady = out.getReadPointer (0, (int) (0.5 * rate));
        // One second from 0.5 s on fits into the 1.6 s rendered, and the default attack and decay,
        // 5 and 300 ms, are over by then.
        const int n = (int) (1.0 * rate);
        const auto peaks = spectralPeaks (steady, n, rate);
        ASSERT_EQ (peaks.size(), 1u);
        EXPECT_NEAR (peaks[0], c.expectedHz, 0.05) << "wheel " << c.wheel;
        EXPECT_NEAR (zeroCrossingFrequency (steady, n, rate), c.expectedHz, 0.05) << "wheel " << c.wheel;
    }
}

TEST (SynthProcessor, SecondOscillatorRunsDetunedByTheCentsParameter)
{
    for (const float cents : { 25.0f, 50.0f })
    {
        auto synth = makeSynth (2, cents);
        auto out = render (*synth, noteOn (69), 2.6);

        const auto peaks = spectralPeaks (out.getReadPointer (0, (int) (0.5 * rate)), (int) (2.0 * rate), rate, 2, 3.0);
        ASSERT_EQ (peaks.size(), 2u);
        // The peaks come strongest first, so they are sorted by frequency here.
        const double low = std::min (peaks[0], peaks[1]);
        const double high = std::max (peaks[0], peaks[1]);
        // The lower line must stay at 440 Hz: the detune moves one oscillator up and leaves the
        // other on the note.
        EXPECT_NEAR (low, 440.0, 0.05) << cents;
        EXPECT_NEAR (high / low, std::pow (2.0, cents / 1200.0), 2.0e-4) << cents;
    }
}

TEST (SynthProcessor, BothChannelsCarryTheSameMonoVoice)
{
    auto synth = makeSynth();
    auto out = render (*synth, noteOn (60), 0.3);

    // Without a sound the channels would be equal trivially.
    EXPECT_GT (rms (out.getReadPointer (0), out.getNumSamples()), 0.01);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
}

TEST (SynthProcessor, VolumeAndExpressionControllersScaleTheLevel)
{
    struct Case { int volume; int expression; };
    const Case cases[] = { { 64, 127 }, { 127, 32 }, { 100, 50 }, { 0, 127 } };

    // Played with no controller messages, so it stands for a factor of 1.
    auto reference = render (*makeSynth(), noteOn (57), 0.5);

    for (const auto& c : cases)
    {
        auto synth = makeSynth();
        auto out = render (*synth, noteOn (57, { juce::MidiMessage::controllerEvent (1, 7, c.volume),
                                                 juce::MidiMessage::controllerEvent (1, 11, c.expression) }),
                           0.5);

        // The two controllers multiply, each as a fraction of 127: 64 and 127 give about 0.504,
        // 100 and 50 about 0.31. Volume 0 gives 0, so that case must be silent.
        const float factor = (float) c.volume / 127.0f * (float) c.expression / 127.0f;
        EXPECT_LT (maxDifference (out, reference, factor), 1.0e-6) << c.volume << "/" << c.expression;
        EXPECT_FLOAT_EQ (synth->getVolumeController(), (float) c.volume / 127.0f);
        EXPECT_FLOAT_EQ (synth->getExpression(), (float) c.expression / 127.0f);
    }
}

TEST (SynthProcessor, BrightnessControllerMovesTheCutoffByAFactorOfFour)
{
    // Brightness 127 on a 1 kHz cutoff must sound exactly like 4 kHz at the
    // neutral brightness, and brightness 0 on 4 kHz like 1 kHz.
    auto renderWith = [] (float cutoff, int brightness)
    {
        auto synth = makeSynth();
        setParameter (*synth, "cutoff", cutoff);
        // A negative brightness sends no controller at all, which leaves the synth at its neutral
        // value.
        auto midi = brightness < 0 ? noteOn (48)
                                   : noteOn (48, { juce::MidiMessage::controllerEvent (1, 74, brightness) });
        return render (*synth, midi, 0.4);
    };

    const auto at1k = renderWith (1000.0f, -1);
    const auto at4k = renderWith (4000.0f, -1);
    // The tolerances below are fractions of this peak, so they do not depend on the synth's level.
    const double peak = at4k.getMagnitude (0, 0, at4k.getNumSamples());

    ASSERT_GT (maxDifference (at1k, at4k), 0.05 * peak) << "the cutoff must matter for this comparison";
    EXPECT_LT (maxDifference (renderWith (1000.0f, 127), at4k), 1.0e-3 * peak);
    EXPECT_LT (maxDifference (renderWith (4000.0f, 0), at1k), 1.0e-3 * peak);
}

TEST (SynthProcessor, ResetAllControllersRestoresTheDefaults)
{
    auto synth = makeSynth (2, 0.0f);
    // Moves each controller away from its default, with no note sounding. The events sit on
    // samples 0 to 4.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 10), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 11, 20), 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, 0), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 4);
    // The audio is dropped; only the controller state left in the synth matters. The three checks
    // after it show that the messages arrived, without which the reset would prove nothing.
    render (*synth, midi, 0.05);

    EXPECT_FLOAT_EQ (synth->getModWheel(), 1.0f);
    EXPECT_FLOAT_EQ (synth->getBrightness(), 0.0f);
    EXPECT_FLOAT_EQ (synth->getPitchBend(), -2.0f);

    // Controller 121 is the reset message. It comes before the note on the same sample, so the
    // note starts with the defaults.
    auto out = render (*synth, noteOn (69, { juce::MidiMessage::controllerEvent (1, 121, 0) }), 1.6);

    EXPECT_FLOAT_EQ (synth->getModWheel(), 0.0f);
    EXPECT_FLOAT_EQ (synth->getVolumeController(), 1.0f);
    EXPECT_FLOAT_EQ (synth->getExpression(), 1.0f);
    // Brightness returns to the middle of its range, not to 0 or 1. The volume controller is part
    // of the reset too and goes back to full.
    EXPECT_FLOAT_EQ (synth->getBrightness(), 0.5f);
    EXPECT_FLOAT_EQ (synth->getPitchBend(), 0.0f);

    // No bend and no vibrato left: a steady 440 Hz again.
    const auto peaks = spectralPeaks (out.getReadPointer (0, (int) (0.5 * rate)), (int) rate, rate);
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_NEAR (peaks[0], 440.0, 0.05);
}

TEST (SynthProcessor, ModulationWheelAddsVibrato)
{
    auto steadyTone = render (*makeSynth (2, 0.0f), noteOn (69), 1.6);
    auto vibrato = render (*makeSynth (2, 0.0f), noteOn (69, { juce::MidiMessage::controllerEvent (1, 1, 127) }), 1.6);

    // Half a semitone of depth spreads the 440 Hz line; zero crossings over
    // 10 ms windows swing by about ±3% instead of staying put.
    auto spread = [] (const juce::AudioBuffer<float>& b)
    {
        // Extremes that the first measured window replaces.
        double lowest = 1.0e9, highest = 0.0;
        // Each window is 960 samples, 20 ms or nearly nine cycles at 440 Hz, and starts 480
        // samples after the one before. The condition keeps the whole window inside the buffer.
        for (int start = (int) (0.5 * rate); start + 480 * 2 < b.getNumSamples(); start += 480)
        {
            const double f = zeroCrossingFrequency (b.getReadPointer (0, start), 960, rate);
            lowest = std::min (lowest, f);
            highest = std::max (highest, f);
        }
        return highest / lowest;
    };

    EXPECT_LT (spread (steadyTone), 1.01);
    // Half a semitone up and down would give a ratio of 2^(1/12), about 1.059. Each window
    // averages over part of the swing, so the limit is lower.
    EXPECT_GT (spread (vibrato), 1.04);
}

TEST (SynthProcessor, ReleasedNoteTailsOffForTheReleaseTimeAndFreesItsVoice)
{
    auto synth = makeSynth();
    render (*synth, noteOn (64), 0.5);
    ASSERT_EQ (activeVoices (*synth), 1);

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    // Ends 50 ms before the release does, so the voice must still be active and audible.
    auto tail = render (*synth, off, 0.2); // release is 250 ms

    EXPECT_EQ (activeVoices (*synth), 1);
    EXPECT_GT (rms (tail.getReadPointer (0, (int) (0.15 * rate)), 480), 1.0e-4);

    // The empty MIDI buffer lets the release run on. It ends 50 ms into this stretch, and from 60
    // ms to the end the output must be exactly zero.
    auto after = render (*synth, {}, 0.1);
    EXPECT_EQ (activeVoices (*synth), 0);
    EXPECT_EQ (after.getMagnitude (0, (int) (0.06 * rate), (int) (0.04 * rate)), 0.0f);
}

TEST (SynthProcessor, InputAudioPassesWithTheNotesAddedOnTop)
{
    const auto input = makeSine (1000.0, rate, (int) (0.5 * rate), 0.25f);

    auto silentInput = makeSynth();
    juce::AudioBuffer<float> passThrough (input);
    processInBlocks (*silentInput, passThrough, blockSize);
    // With no note playing the input must come through unchanged, bit for bit.
    EXPECT_EQ (maxDifference (passThrough, input), 0.0);

    auto notesOnly = render (*makeSynth(), noteOn (60), 0.5);

    auto mixed = makeSynth();
    juce::AudioBuffer<float> both (input);
    auto midi = noteOn (60);
    processInBlocks (*mixed, both, blockSize, &midi);

    juce::AudioBuffer<float> expected (input);
    for (int ch = 0; ch < 2; ++ch)
        expected.addFrom (ch, 0, notesOnly, ch, 0, expected.getNumSamples());

    // Not an exact match, because adding voices to existing audio can round differently from
    // adding a finished mix.
    EXPECT_LT (maxDifference (both, expected), 1.0e-6);
}

TEST (SynthProcessor, SixteenVoicesAndTheSeventeenthStealsTheOldestUnprotectedNote)
{
    auto synth = makeSynth();
    juce::MidiBuffer chord;
    // Sixteen notes, 60 to 75, each one sample after the last, so their ages are distinct.
    for (int note = 60; note < 76; ++note)
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 90), note - 60);
    render (*synth, chord, 0.1);
    ASSERT_EQ (activeVoices (*synth), 16);

    render (*synth, noteOn (80), 0.1);
    EXPECT_EQ (activeVoices (*synth), 16);

    // Compared as a set, since which voice plays which note does not matter. An idle voice would
    // report -1 and break the match.
    std::set<int> playing;
    for (int i = 0; i < synth->synth.getNumVoices(); ++i)
        playing.insert (synth->synth.getVoice (i)->getCurrentlyPlayingNote());

    // The lowest and highest held notes are protected; the oldest other one goes.
    std::set<int> expected { 80 };
    // 60 is the oldest but also the lowest, and 75 is the highest, so 61 is the oldest note that
    // may be taken.
    for (int note = 60; note < 76; ++note)
        if (note != 61)
            expected.insert (note);
    EXPECT_EQ (playing, expected);
}

TEST (SynthProcessor, ComesFromTheFactoryAsTheOneInstrument)
{
    auto processor = createBuiltinProcessor ("synth");
    ASSERT_NE (dynamic_cast<SynthProcessor*> (processor.get()), nullptr);
    EXPECT_EQ (processor->getName(), "Orvan Synth");
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_EQ (processor->getTailLengthSeconds(), 2.0);
}

TEST (SynthProcessor, PlaysAThousandBlocksWithoutAllocating)
{
    // If the counter were not working, the zero expected at the end would mean nothing.
    ASSERT_TRUE (orvantest::AllocationScope::isLive());

    auto synth = makeSynth();
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Chords that overflow the sixteen voices, controllers and wheel moves.
    std::vector<juce::MidiBuffer> patterns (8);
    // Pattern p starts six notes from 40 + 5p and releases only one note of another pattern, so
    // held notes pile up past sixteen. It also sends controller 1 + p and a wheel position.
    for (int p = 0; p < 8; ++p)
    {
        for (int k = 0; k < 6; ++k)
            patterns[(size_t) p].addEvent (juce::MidiMessage::noteOn (1, 40 + p * 5 + k, (juce::uint8) 100), k * 7);
        patterns[(size_t) p].addEvent (juce::MidiMessage::noteOff (1, 40 + ((p + 5) % 8) * 5), 300);
        patterns[(size_t) p].addEvent (juce::MidiMessage::controllerEvent (1, 1 + p, 64), 100);
        patterns[(size_t) p].addEvent (juce::MidiMessage::pitchWheel (1, 1000 * p), 200);
    }
    juce::MidiBuffer empty;

    // Opened after the synth, the buffer and the MIDI lists exist, so only the playing is counted.
    orvantest::AllocationScope scope;
    for (int block = 0; block < 1000; ++block)
    {
        buffer.clear();
        // Every tenth block gets the next of the eight patterns, and the blocks between get no
        // events.
        synth->processBlock (buffer, block % 10 == 0 ? patterns[(size_t) (block / 10) % 8] : empty);
    }
    EXPECT_EQ (scope.count(), 0);
}

// A voice that played a note before starts the next one as a fresh voice does:
// nothing of the earlier note (its filter's memory included) is heard in it.
TEST (SynthProcessor, ANoteOnAUsedVoiceSoundsAsOnAFreshOne)
{
    auto used = makeSynth();
    // A stronger resonance makes the filter ring longer, so leftovers in its memory would be
    // easier to see.
    setParameter (*used, "resonance", 4.0f);
    juce::MidiBuffer first;
    first.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 127), 0);
    // The extra 77 samples put the note-off at 9677, inside a block and not on its edge. The
    // release of 12000 samples then ends at 21677, well within the 28800 rendered.
    first.addEvent (juce::MidiMessage::noteOff (1, 40), (int) (0.2 * rate) + 77);
    render (*used, first, 0.6); // the release of 250 ms ends inside
    // The voice must be idle again. JUCE gives a note to the first free voice, so the next one
    // lands on the voice just used.
    ASSERT_EQ (activeVoices (*used), 0);

    const auto heard = render (*used, noteOn (64), 0.2);

    auto fresh = makeSynth();
    setParameter (*fresh, "resonance", 4.0f);
    const auto expected = render (*fresh, noteOn (64), 0.2);

    // Exact equality, because even a tiny remainder of the first note would change some samples.
    EXPECT_EQ (maxDifference (heard, expected), 0.0);
}
