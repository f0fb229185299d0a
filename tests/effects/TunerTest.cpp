/*
 * Checks the tuner from pitch detection to the drawn needle. After prepareToPlay(), feed()
 * replaces the analysis ring's content with a sine; a test then asks detectPitch() directly or
 * calls the editor's timerCallback() by hand, one call per tick, so no message loop has to run.
 * Drawing is judged by counting exact colours in a snapshot of the editor. The last test reads the
 * ring while a second thread keeps writing it.
 */
#include "ProcessorTestSupport.h"

#include "effects/Tuner.h"

#include <cmath>
#include <thread>

using namespace processortest;

namespace
{
// Fills the whole analysis ring with a tone (left only when `mono`).
void feed (TunerProcessor& tuner, double frequency, double rate, float amplitude = 0.5f, bool mono = false)
{
    // 1000 samples more than the ring holds, so a second feed() in one test leaves nothing of the
    // tone before it.
    auto audio = makeSine (frequency, rate, TunerProcessor::ringSize + 1000, amplitude);
    if (mono)
        audio.clear (1, 0, audio.getNumSamples());
    // Copied before processing, which works in place on `audio`.
    juce::AudioBuffer<float> original (audio);
    processInBlocks (tuner, audio, 480);

    // A fatal assertion returns from feed() alone; the calling test goes on, though marked as
    // failed.
    for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ (std::memcmp (audio.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples()), 0)
            << "the tuner must pass audio through untouched";
}

// Counts exact matches only, so blended pixels at antialiased edges are left out. Callers
// therefore ask for a modest minimum, not an exact count.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

// The x of the needle's centre: the mean x of its colour below the two text rows.
double needleCentre (const juce::Image& image, juce::Colour colour)
{
    double sum = 0.0;
    int n = 0;
    // Starts at row 82: the note name can have the needle's colour and would pull the mean
    // sideways.
    for (int y = 8 + 54 + 20; y < 130; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
            {
                sum += x;
                ++n;
            }
    // -1 lies outside the image, so a missing needle fails the position checks.
    return n > 0 ? sum / n : -1.0;
}

const juce::Colour green (0xff3ecf8e);
const juce::Colour orange (0xffe0844a);
const juce::Colour grey (0xff808080);
} // namespace

TEST (TunerProcessor, DetectsTheFundamentalAcrossItsRange)
{
    struct Case { double rate; double frequency; float amplitude; bool mono; double tolerance; };
    // At 48 kHz the period of 1400 Hz is 34.3 samples. Whole lags of 34 and 35 would give 1411.8
    // and 1371.4 Hz, so the 2 Hz tolerance demands a finer result than that. The quiet case, even
    // if averaging with the silent side halved it, has RMS 0.0071, above the 0.003 threshold.
    const Case cases[] = {
        { 48000.0, 440.0, 0.5f, false, 0.5 },
        { 48000.0, 100.0, 0.5f, false, 0.5 },
        { 48000.0, 1400.0, 0.5f, false, 2.0 },
        { 48000.0, 41.2, 0.5f, false, 0.5 },     // low E of a bass
        { 44100.0, 440.0, 0.5f, false, 0.5 },
        { 48000.0, 329.63, 0.02f, true, 0.5 },   // quiet, on the left side only
    };

    for (const auto& c : cases)
    {
        TunerProcessor tuner;
        tuner.prepareToPlay (c.rate, 480);
        feed (tuner, c.frequency, c.rate, c.amplitude, c.mono);
        EXPECT_NEAR (tuner.detectPitch(), c.frequency, c.tolerance) << c.frequency << " Hz at " << c.rate;
    }
}

TEST (TunerProcessor, FindsNothingInSilenceOrBelowTheLevelThreshold)
{
    TunerProcessor tuner;
    tuner.prepareToPlay (48000.0, 480);
    EXPECT_EQ (tuner.detectPitch(), 0.0) << "a fresh ring is silent";

    // RMS 0.0028, just under 0.003.
    feed (tuner, 440.0, 48000.0, 0.004f);
    EXPECT_EQ (tuner.detectPitch(), 0.0);

    // RMS 0.0035 is enough.
    feed (tuner, 440.0, 48000.0, 0.005f);
    EXPECT_NEAR (tuner.detectPitch(), 440.0, 0.5);

    // Above 1500 Hz the period is shorter than the shortest lag searched: a
    // subharmonic at best.
    feed (tuner, 2000.0, 48000.0);
    const double found = tuner.detectPitch();
    // Finding nothing is accepted too. 1000 Hz gives k = 2 and 666.7 Hz gives k = 3; 2000 Hz
    // itself has a whole k of 1 but fails the upper limit.
    if (found > 0.0)
    {
        const double k = 2000.0 / found;
        EXPECT_NEAR (k, std::round (k), 0.01);
        EXPECT_LE (found, 1500.0);
    }
}

TEST (TunerReading, NamesTheNearestNoteAndTheDeviation)
{
    struct Case { double frequency; double reference; const char* note; const char* info; bool inTune; };
    // The border between A4 and A#4 is 440 · 2^(1/24), about 452.9 Hz: 452 still counts up from
    // A4, 460 already down from A#4. The inexact note frequencies are rounded upwards, which keeps
    // their tiny deviation positive and the sign a plus.
    const Case cases[] = {
        { 440.0, 440.0, "A4", "440.0 Hz   +0.0 cents", true },
        { 441.0, 440.0, "A4", "441.0 Hz   +3.9 cents", true },
        { 440.0, 432.0, "A4", "440.0 Hz   +31.8 cents", false },
        { 435.0, 440.0, "A4", "435.0 Hz   -19.8 cents", false },
        { 261.63, 440.0, "C4", "261.6 Hz   +0.0 cents", true },
        { 466.1638, 440.0, "A#4", "466.2 Hz   +0.0 cents", true },
        { 82.407, 440.0, "E2", "82.4 Hz   +0.0 cents", true },
        { 27.5, 440.0, "A0", "27.5 Hz   +0.0 cents", true },
        { 452.0, 440.0, "A4", "452.0 Hz   +46.6 cents", false },
        { 460.0, 440.0, "A#4", "460.0 Hz   -23.0 cents", false },
        { 8.1758, 440.0, "C-1", "8.2 Hz   +0.0 cents", true },
    };

    for (const auto& c : cases)
    {
        const auto reading = makeTunerReading (c.frequency, c.reference);
        EXPECT_EQ (reading.note, c.note) << c.frequency;
        EXPECT_EQ (reading.info, c.info) << c.frequency;
        EXPECT_EQ (reading.inTune, c.inTune) << c.frequency;
    }
}

TEST (TunerEditor, ShowsNoSignalOnlyAfterTheNinthMissInARow)
{
    TunerProcessor tuner;
    tuner.prepareToPlay (48000.0, 480);
    TunerEditor editor (tuner);
    EXPECT_EQ (editor.getDisplayedFrequency(), 0.0);

    feed (tuner, 440.0, 48000.0);
    editor.timerCallback();
    EXPECT_NEAR (editor.getDisplayedFrequency(), 440.0, 0.5);

    juce::AudioBuffer<float> silence (2, TunerProcessor::ringSize);
    silence.clear();
    processInBlocks (tuner, silence, 480);

    // Eight misses in a row must hold the last reading; the call after the loop is the ninth.
    for (int tick = 1; tick <= 8; ++tick)
    {
        editor.timerCallback();
        EXPECT_NEAR (editor.getDisplayedFrequency(), 440.0, 0.5) << "tick " << tick;
    }

    editor.timerCallback();
    EXPECT_EQ (editor.getDisplayedFrequency(), 0.0);

    // "— sem sinal —" in grey and nothing else in the strip.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    const juce::Rectangle<int> strip (0, 0, editor.getWidth(), 130);
    EXPECT_GT (countPixels (image, strip, grey), 20);
    EXPECT_EQ (countPixels (image, strip, green), 0);
    EXPECT_EQ (countPixels (image, strip, orange), 0);
}

TEST (TunerEditor, SmoothsSmallChangesAndJumpsOnLargeOnes)
{
    TunerProcessor tuner;
    tuner.prepareToPlay (48000.0, 480);
    TunerEditor editor (tuner);

    feed (tuner, 440.0, 48000.0);
    editor.timerCallback();
    // The measured value, not the nominal 440, is what the next tick smooths from.
    const double first = editor.getDisplayedFrequency();

    feed (tuner, 445.0, 48000.0); // about 20 cents: smoothed 60/40
    editor.timerCallback();
    // About 442 Hz; the 0.3 tolerance tells it from a held 440 and from a jump to 445.
    EXPECT_NEAR (editor.getDisplayedFrequency(), 0.6 * first + 0.4 * 445.0, 0.3);

    feed (tuner, 500.0, 48000.0); // far more than 36 cents: shown at once
    editor.timerCallback();
    EXPECT_NEAR (editor.getDisplayedFrequency(), 500.0, 0.5);
}

TEST (TunerEditor, NeedleIsGreenInTheMiddleWhenInTuneAndOrangeAsideWhenNot)
{
    TunerProcessor tuner;
    tuner.prepareToPlay (48000.0, 480);
    TunerEditor editor (tuner);

    // Built only to learn the size of the generic parameter editor, which the tuner's editor
    // places below its own 130-pixel strip.
    juce::GenericAudioProcessorEditor plain (tuner);
    EXPECT_EQ (editor.getWidth(), std::max (360, plain.getWidth()));
    EXPECT_EQ (editor.getHeight(), plain.getHeight() + 130);
    ASSERT_EQ (editor.getNumChildComponents(), 1);
    EXPECT_EQ (editor.getChildComponent (0)->getBounds(), juce::Rectangle<int> (0, 130, editor.getWidth(), plain.getHeight()));

    feed (tuner, 440.0, 48000.0);
    editor.timerCallback();

    // Meter from x = 12 + 20 to width − 32; its centre is the 0-cent mark.
    const double meterCentre = 32.0 + (editor.getWidth() - 64) / 2.0;

    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_GT (countPixels (image, { 0, 0, editor.getWidth(), 62 }, green), 50) << "note name in green";
    EXPECT_EQ (countPixels (image, { 0, 0, editor.getWidth(), 130 }, orange), 0);
    EXPECT_NEAR (needleCentre (image, green), meterCentre, 1.5);

    // Against A = 432 Hz the same tone is 31.8 cents sharp.
    setParameter (tuner, "a4", 432.0f);
    // No timerCallback() in between: the new reference alone must recolour and move the needle.
    image = editor.createComponentSnapshot (editor.getLocalBounds());
    EXPECT_EQ (countPixels (image, { 0, 0, editor.getWidth(), 130 }, green), 0);
    // The meter spans 100 cents, so 31.8 cents is 0.318 of its width. In an editor 360 wide the
    // meter is 296, its centre 180 and the needle near 274.
    EXPECT_NEAR (needleCentre (image, orange), meterCentre + 0.318 * (editor.getWidth() - 64), 1.5);
    EXPECT_GT (countPixels (image, { 0, 0, editor.getWidth(), 62 }, juce::Colour (0xffffffff)), 50) << "note name in white";
}

TEST (TunerProcessor, RingIsReadWhileTheAudioThreadWritesIt)
{
    // Run under ThreadSanitizer too: the writer never waits and the reader
    // sees no torn values, only samples of neighbouring blocks.
    TunerProcessor tuner;
    tuner.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocksWritten { 0 };

    std::thread audioThread ([&]
    {
        auto tone = makeSine (440.0, 48000.0, 48000, 0.5f);
        juce::MidiBuffer midi;
        int start = 0;
        while (! stop.load())
        {
            // Refers to the tone's own samples without copying them; the tone can be reused
            // because the tuner leaves audio unchanged.
            juce::AudioBuffer<float> block (tone.getArrayOfWritePointers(), 2, start, 256);
            tuner.processBlock (block, midi);
            // Keeps start + 256 within the tone. The wrap breaks the sine's phase: after 47616
            // comes 128, not a whole number of periods away.
            start = (start + 256) % (48000 - 256);
            ++blocksWritten;
        }
    });

    // Waits until the ring has been written twice over, so no initial silence is left to read.
    while (blocksWritten.load() < 2 * TunerProcessor::ringSize / 256)
        std::this_thread::yield();

    int found = 0;
    for (int i = 0; i < 40; ++i)
    {
        const double f = tuner.detectPitch();
        found += std::abs (f - 440.0) < 2.0 ? 1 : 0;
    }

    // Stop and join come before the check and before the tuner goes out of scope, as the thread
    // uses both the tuner and the local flags.
    stop = true;
    audioThread.join();
    // Ten of the 40 readings may miss, since a read can overlap a write or meet the phase break.
    EXPECT_GE (found, 30);
}
