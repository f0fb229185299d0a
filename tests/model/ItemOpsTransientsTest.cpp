/*
 * Checks transient detection by writing synthetic mono WAV files, placing items on them and
 * comparing the reported onsets with the times used to generate the sound. The fixture numbers its
 * files and puts click items at 10 s, so expected times are on the timeline, not in the source.
 * The later tests cover the threshold, the minimum gap, inputs that yield nothing, and splitting
 * an item at what was found.
 */
#include "ItemOpsTestSupport.h"

using namespace itemtest;

namespace
{
constexpr double clickRate = 44100.0;

bool writeMonoWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    // A JUCE file output stream appends to an existing file, so old content has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream());

    if (out == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), clickRate, 1, 32, {}, 0));

    if (writer == nullptr)
        return false;

    // On success the writer owns the stream, so it is released here to avoid a double delete. When
    // no writer is created, the early return leaves it with the unique_ptr.
    out.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

double tone (double seconds)
{
    return std::sin (juce::MathConstants<double>::twoPi * 1000.0 * seconds);
}

// Decaying 1 kHz clicks over silence.
bool writeClicks (const juce::File& file, const std::vector<double>& times, float amplitude, double seconds = 2.0)
{
    juce::AudioBuffer<float> buffer (1, (int) (seconds * clickRate));
    buffer.clear();

    for (auto t : times)
    {
        // Rounding up keeps the time since the click from being negative. For 0.2503 s, 11038.23
        // becomes sample 11039, about 17 microseconds after the attack.
        const auto first = (int) std::ceil (t * clickRate);

        // After 0.08 s the envelope is down to about 0.5 %, so cutting the tail adds no audible
        // edge. The second condition stops a late click at the buffer's end.
        for (int n = 0; n < (int) (0.08 * clickRate) && first + n < buffer.getNumSamples(); ++n)
        {
            const auto since = (first + n) / clickRate - t;
            // Adding instead of setting lets close clicks overlap: 30 ms after an attack its
            // envelope is still at about 14 %.
            buffer.addSample (0, first + n, amplitude * (float) (std::exp (-since / 0.015) * tone (since)));
        }
    }

    return writeMonoWav (file, buffer);
}

struct TransientFixture : ItemFixture
{
    orvantest::TempFolder folder;
    // This member hides the base function of the same name, hence the qualified call. The base,
    // with its session, is already built at this point.
    juce::ValueTree track = ItemFixture::track();

    juce::ValueTree clickItem (const std::vector<double>& clicks, float amplitude = 0.8f)
    {
        // The counter gives each item its own file, so a test can hold several without overwriting
        // one.
        const auto file = folder.child ("cliques" + juce::String (++files) + ".wav");
        EXPECT_TRUE (writeClicks (file, clicks, amplitude));
        return audioItem (track, 10.0, 2.0, 0.0, file.getFullPathName());
    }

    int files = 0;
};

const std::vector<double> fourClicks { 0.2503, 0.6017, 1.1002, 1.5511 };

void expectOnsetsNear (const std::vector<double>& found, const std::vector<double>& expected, double tolerance)
{
    // Stops this helper before the loop could index past the shorter vector.
    ASSERT_EQ (found.size(), expected.size());

    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR (found[i], expected[i], tolerance) << "onset " << i;
}

TEST (ItemOpsTransients, FindsClicksOfAClickTrackOnTheTimeline)
{
    TransientFixture f;
    auto item = f.clickItem (fourClicks);

    std::vector<double> expected;

    for (auto c : fourClicks)
        expected.push_back (10.0 + c);

    for (auto sensitivity : { 0.2f, 0.5f, 0.95f })
    {
        SCOPED_TRACE (sensitivity);
        expectOnsetsNear (f.session.detectTransients (item, sensitivity, 0.05), expected, 0.006);
    }

    // The window the item plays: from 0.5 s of the source at double speed.
    item.setProperty (IDs::offset, 0.5, nullptr);
    item.setProperty (IDs::rate, 2.0, nullptr);
    item.setProperty (IDs::start, 3.0, nullptr);
    // At double speed 0.75 s plays 1.5 s of source, from 0.5 to 2.0 s. The click at 0.2503 s drops
    // out and the one at 0.6017 s lands at 3.05085 s.
    item.setProperty (IDs::length, 0.75, nullptr);
    expectOnsetsNear (f.session.detectTransients (item, 0.5f, 0.02),
                      { 3.0 + (0.6017 - 0.5) / 2, 3.0 + (1.1002 - 0.5) / 2, 3.0 + (1.5511 - 0.5) / 2 }, 0.003);

    // An attack within 5 ms of the start is not reported.
    item.setProperty (IDs::offset, 0.2503 - 0.001, nullptr);
    item.setProperty (IDs::rate, 1.0, nullptr);
    // The first click now sits 1 ms into the item, and the window reaches 1.9493 s of the source,
    // so the other three remain.
    item.setProperty (IDs::length, 1.7, nullptr);
    EXPECT_EQ (f.session.detectTransients (item, 0.5f, 0.05).size(), 3u);
}

TEST (ItemOpsTransients, SensitivityDecidesOnSmallRisesAndIsClamped)
{
    // A steady tone from 0.2 s that grows by 3 dB at 1 s: only a sensitivity
    // above 0.5 (threshold below 3.6 dB) hears the step.
    TransientFixture f;
    juce::AudioBuffer<float> buffer (1, (int) (2.0 * clickRate));
    buffer.clear();

    // The tone takes its phase from the absolute sample index, so it runs unbroken through the
    // step at 1 s and only the level changes.
    for (int i = (int) (0.2 * clickRate); i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, (i < (int) clickRate ? 0.1f : 0.1f * 1.4125f) * (float) tone (i / clickRate));

    const auto file = f.folder.child ("degrau.wav");
    ASSERT_TRUE (writeMonoWav (file, buffer));
    auto item = ItemFixture::audioItem (f.track, 0.0, 2.0, 0.0, file.getFullPathName());

    expectOnsetsNear (f.session.detectTransients (item, 0.0f, 0.05), { 0.2 }, 0.006);
    expectOnsetsNear (f.session.detectTransients (item, 0.5f, 0.05), { 0.2 }, 0.006);
    expectOnsetsNear (f.session.detectTransients (item, 1.0f, 0.05), { 0.2, 1.0 }, 0.006);
    // Out-of-range values must give exactly the same onsets as the nearest limit, so the vectors
    // are compared without tolerance.
    EXPECT_EQ (f.session.detectTransients (item, 1.5f, 0.05), f.session.detectTransients (item, 1.0f, 0.05));
    EXPECT_EQ (f.session.detectTransients (item, -3.0f, 0.05), f.session.detectTransients (item, 0.0f, 0.05));
}

TEST (ItemOpsTransients, MinimumGapKeepsTheFirstOfCloseAttacks)
{
    TransientFixture f;
    auto item = f.clickItem ({ 0.5, 0.53 });

    // The attacks are 30 ms apart: a 50 ms gap drops the second, a 20 ms gap keeps both.
    expectOnsetsNear (f.session.detectTransients (item, 0.5f, 0.05), { 10.5 }, 0.006);
    expectOnsetsNear (f.session.detectTransients (item, 0.5f, 0.02), { 10.5, 10.53 }, 0.006);
}

TEST (ItemOpsTransients, NothingToFind)
{
    TransientFixture f;
    EXPECT_TRUE (f.session.detectTransients (f.clickItem ({}), 1.0f, 0.01).empty()) << "silence";
    // An amplitude of 0.0008 peaks near -62 dB, so even full sensitivity reports nothing.
    EXPECT_TRUE (f.session.detectTransients (f.clickItem (fourClicks, 0.0008f), 1.0f, 0.01).empty())
        << "below -50 dB throughout";

    auto shortItem = f.clickItem (fourClicks);
    shortItem.setProperty (IDs::length, 0.024, nullptr);
    EXPECT_TRUE (f.session.detectTransients (shortItem, 1.0f, 0.01).empty()) << "fewer than two windows";

    auto midi = f.midiItem (f.track, 0.0, 2.0);
    EXPECT_TRUE (f.session.detectTransients (midi, 1.0f, 0.01).empty());

    // No file of this name is written to the folder, so the item points at missing media and the
    // result must be empty.
    auto missing = ItemFixture::audioItem (f.track, 0.0, 2.0, 0.0, f.folder.child ("nada.wav").getFullPathName());
    EXPECT_TRUE (f.session.detectTransients (missing, 1.0f, 0.01).empty());
}

TEST (ItemOpsTransients, SplittingAtEveryOnsetLeavesOnePiecePerClick)
{
    TransientFixture f;
    auto item = f.clickItem (fourClicks);
    auto piece = item;

    // The onsets are computed once, before the first split shortens the item. They are visited in
    // time order, so each later one lies in the right-hand piece, which becomes the next to split.
    for (auto t : f.session.detectTransients (item, 0.5f, 0.05))
        if (auto right = splitItem (piece, t, f.undo()); right.isValid())
            piece = right;

    // Four cuts make five pieces: the silent lead-in before the first click, then one for each
    // click.
    EXPECT_EQ (ItemFixture::items (f.track).size(), 5);
}
} // namespace
