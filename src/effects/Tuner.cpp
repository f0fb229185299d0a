/*
 * Records a mono mix of the passing audio in a ring and shows its pitch as a note name with a
 * needle. The processing thread only writes samples and the ring position; the heavy work happens
 * in the editor, whose timer calls detectPitch(), smooths the result into its displayed frequency
 * and repaints. paint() then turns that frequency into note, cents and text with
 * makeTunerReading(). A frequency of 0 means no pitch all along this path.
 */
#include "effects/Tuner.h"

#include <cmath>
#include <vector>

namespace
{
// The window must hold differenceLength + maxLag samples: the furthest read in detectPitch() is
// index 2047 + 2048 = 4095, the last element.
constexpr int analysisLength = 4096;
constexpr int differenceLength = 2048;
constexpr int maxLag = 2048;
constexpr int stripHeight = 130;

// One place for font construction, so a newer JUCE font API changes only here.
juce::Font makeFont (float height, int style = juce::Font::plain) { return juce::Font (height, style); }

const juce::Colour background (0xff1c1d22);
const juce::Colour grey (0xff808080);
const juce::Colour inTuneGreen (0xff3ecf8e);
const juce::Colour outOfTuneOrange (0xffe0844a);
const juce::Colour infoGrey (0xffd3d3d3);
} // namespace

TunerProcessor::TunerProcessor()
    : BuiltinProcessor ("tuner", "Orvan Afinador", createLayout(), false)
{
    referenceParam = params.getRawParameterValue ("a4");
}

TunerProcessor::~TunerProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout TunerProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (floatParam ("a4", juce::String::fromUTF8 ("Referência (lá)"), { 415.0f, 466.0f }, 440.0f, "Hz"));
    return layout;
}

void TunerProcessor::prepareToPlay (double newSampleRate, int)
{
    // The ring keeps what it holds: a re-prepare does not blank the display.
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* TunerProcessor::createEditor() { return new TunerEditor (*this); }

float TunerProcessor::getReference() const noexcept { return referenceParam->load (std::memory_order_relaxed); }

void TunerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    int position = writePos.load (std::memory_order_relaxed);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        analysisRing[(size_t) position].store ((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
        // The mask wraps the index only because ringSize is a power of two: 8191 + 1 becomes 0.
        position = (position + 1) & (ringSize - 1);
    }

    // Published once after the whole block. The release pairs with the acquire in detectPitch(),
    // so a reader that sees this position also sees the samples written before it.
    writePos.store (position, std::memory_order_release);
}

// Allocates and runs a nested loop, about 2.5 million steps at 48000 Hz, so it belongs on the
// message thread and not in processBlock().
double TunerProcessor::detectPitch() const
{
    const double rate = sampleRate.load (std::memory_order_relaxed);
    const int position = writePos.load (std::memory_order_acquire);

    std::vector<float> x ((size_t) analysisLength);
    float sumOfSquares = 0.0f;

    for (int k = 0; k < analysisLength; ++k)
    {
        // The ring is twice the window, so adding 4096 lands on the oldest wanted sample. With
        // position 100, k = 0 reads index 4196 and k = 4095 reads index 99, the newest. The writer
        // has another 4096 samples to go before it reaches the window.
        const auto v = analysisRing[(size_t) ((position + analysisLength + k) & (ringSize - 1))].load (std::memory_order_relaxed);
        x[(size_t) k] = v;
        sumOfSquares += v * v;
    }

    // An RMS level below 0.003, about -50 dB, counts as silence.
    if (std::sqrt (sumOfSquares / (float) analysisLength) < 0.003f)
        return 0.0;

    // The lag is the period in samples, so the highest pitch sets the shortest lag. At 48000 Hz
    // the range is 32 to 1200; at 96000 Hz the upper end is capped at 2048, which raises the
    // lowest pitch to about 47 Hz.
    const int minLag = std::max (2, (int) std::floor (rate / 1500.0));
    const int lagLimit = std::min ((int) std::floor (rate / 40.0), maxLag);

    if (lagLimit < 3 || minLag >= lagLimit)
        return 0.0;

    // Cumulative mean normalised difference, d'[0] = 1.
    std::vector<double> normalised ((size_t) lagLimit + 1, 1.0);
    double runningSum = 0.0;

    // Starts at 1 rather than minLag because the running mean needs the difference at every
    // shorter lag.
    for (int lag = 1; lag <= lagLimit; ++lag)
    {
        double d = 0.0;
        for (int k = 0; k < differenceLength; ++k)
        {
            const double delta = (double) x[(size_t) k] - (double) x[(size_t) (k + lag)];
            d += delta * delta;
        }

        runningSum += d;
        // Divides the difference by the mean of all differences so far: 4, 4 and 1 give 1 * 3 / 9
        // = 0.33 at lag 3. A constant signal has a zero sum and gets 1, which never counts as a
        // match.
        normalised[(size_t) lag] = runningSum > 0.0 ? d * lag / runningSum : 1.0;
    }

    // Takes the first lag below the threshold, not the lowest overall, because multiples of the
    // period match as well and would report a pitch octaves too low.
    int tau = minLag;
    while (tau < lagLimit && normalised[(size_t) tau] >= 0.15)
        ++tau;

    if (tau >= lagLimit)
        return 0.0;

    // Walks down to the bottom of the dip. Stopping before lagLimit keeps the tau + 1 read below
    // inside the vector.
    while (tau + 1 < lagLimit && normalised[(size_t) tau] > normalised[(size_t) tau + 1])
        ++tau;

    // Fits a parabola through three points to find the minimum between whole lags. Values 0.10,
    // 0.02 and 0.06 give a shift of 0.17, so a lag of 109 at 48000 Hz reads 439.7 Hz instead of
    // 440.4. A flat curve gets no shift.
    const double a = normalised[(size_t) tau - 1];
    const double b = normalised[(size_t) tau];
    const double c = normalised[(size_t) tau + 1];
    const double den = a - 2.0 * b + c;
    const double shift = std::abs (den) > 1.0e-12 ? (a - c) * 0.5 / den : 0.0;

    return rate / (tau + shift);
}

//==============================================================================
TunerReading makeTunerReading (double frequency, double reference)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // Note numbers follow MIDI, with 69 at the reference. Both frequencies must be above zero; 441
    // Hz against 440 gives 69.039, or +3.9 cents.
    const double m = 12.0 * std::log2 (frequency / reference) + 69.0;
    const int note = (int) std::round (m);

    TunerReading reading;
    reading.cents = (m - note) * 100.0;
    reading.inTune = std::abs (reading.cents) < 5.0;
    // The second modulo keeps the index within 0..11 even for a negative note. Note 69 gives index
    // 9 and octave 5 - 1, hence "A4".
    reading.note = juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);
    reading.info = juce::String (frequency, 1) + " Hz   " + (reading.cents >= 0.0 ? "+" : "")
                 + juce::String (reading.cents, 1) + " cents";
    return reading;
}

//==============================================================================
TunerEditor::TunerEditor (TunerProcessor& p)
    : ExtendedEditor (p, stripHeight),
      tuner (p)
{
    applyDefaultSize();
    startTimerHz (15);
}

TunerEditor::~TunerEditor() { stopTimer(); }

void TunerEditor::timerCallback()
{
    const double f = tuner.detectPitch();

    // A shown 440 Hz followed by a detected 442 Hz moves to 440.8.
    if (f > 0.0)
    {
        // Small moves are smoothed so the needle does not tremble; a jump of
        // more than about 36 cents is shown at once.
        if (frequency > 0.0 && std::abs (std::log2 (f / frequency)) < 0.03)
            frequency = 0.6 * frequency + 0.4 * f;
        else
            frequency = f;

        missCount = 0;
    }
    else if (++missCount > 8)
    {
        // The last reading is held through eight misses and cleared on the ninth, about 0.6
        // seconds at 15 Hz, so a short gap does not blank the display.
        frequency = 0.0;
    }

    repaint (0, 0, getWidth(), std::min (stripHeight, getHeight()));
}

void TunerEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);

    const auto strip = getLocalBounds().removeFromTop (std::min (stripHeight, getHeight()));
    auto inner = juce::Rectangle<int> (strip.getX() + 12, strip.getY() + 8,
                                       std::max (0, strip.getWidth() - 24), std::max (0, strip.getHeight() - 16));

    if (frequency <= 0.0)
    {
        g.setColour (grey);
        g.setFont (makeFont (20.0f));
        g.drawText (juce::String::fromUTF8 ("— sem sinal —"), inner, juce::Justification::centred, true);
        return;
    }

    // The reference is read on each paint, so changing it moves the note and needle without a new
    // detection.
    const auto reading = makeTunerReading (frequency, tuner.getReference());
    const auto needleColour = reading.inTune ? inTuneGreen : outOfTuneOrange;

    g.setColour (reading.inTune ? inTuneGreen : juce::Colour (0xffffffff));
    g.setFont (makeFont (44.0f, juce::Font::bold));
    // Each removeFromTop() shrinks inner, so the order of these calls is the layout from top to
    // bottom. At full height 114 pixels lose 54 and 20, leaving 40 for the meter.
    g.drawText (reading.note, inner.removeFromTop (std::min (54, inner.getHeight())), juce::Justification::centred, true);

    g.setColour (infoGrey);
    g.setFont (makeFont (13.0f));
    g.drawText (reading.info, inner.removeFromTop (std::min (20, inner.getHeight())), juce::Justification::centred, true);

    const auto meter = juce::Rectangle<int> (inner.getX() + 20, inner.getY() + 8,
                                             std::max (0, inner.getWidth() - 40), std::max (0, inner.getHeight() - 16));
    const float x0 = (float) meter.getX();
    const float width = (float) meter.getWidth();
    const float y = (float) meter.getCentreY();

    g.setColour (grey);
    g.drawLine (x0, y, x0 + width, y);

    for (int c = -50; c <= 50; c += 10)
    {
        const float x = std::floor ((float) (c + 50) / 100.0f * width + x0);
        const float half = c == 0 ? 10.0f : 5.0f;
        g.drawLine (x, y - half, x, y + half);
    }

    // Maps -50..50 cents onto the meter's width: +10 cents on 400 pixels lies 240 from the left.
    // Subtracting 3 centres the 6-pixel needle on that point.
    const float needleX = (float) (juce::jlimit (-50.0, 50.0, reading.cents) + 50.0) / 100.0f * width + x0 - 3.0f;
    g.setColour (needleColour);
    g.fillRoundedRectangle (needleX, y - 12.0f, 6.0f, 24.0f, 2.0f);
}
