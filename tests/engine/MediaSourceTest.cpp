/*
 * Checks the peak tables built from a media source's samples and the decoding steps that fill a
 * sample buffer. The peak tests write source.audio by hand, call buildPeaks and then read peaks,
 * coarserPeaks or peaksForScale, so buildPeaks has to run again after each change of the audio.
 * The ffmpeg tests share a fixture that puts a small script in the program's place. They compare
 * the decoded buffer or the error text, and where a script ran they also count the files left in a
 * private temporary folder.
 */
#include "engine/MediaSource.h"
#include "engine/MediaTestFiles.h"
#include "platform/FakeFfmpegTool.h"

using mediatest::ScopedEnvironment;
using mediatest::writeFakeFfmpeg;

TEST (MediaSourcePeaks, OnePairPerBlockOf256WithAShorterLastBlock)
{
    struct Case
    {
        int numSamples;
        size_t expectedPairs;
    };

    // The pair count is the sample count divided by 256, rounded up: 300 samples make one block of
    // 256 and one of 44, so two pairs. Zero samples still give one list per channel, but an empty
    // one.
    for (const auto& c : { Case { 0, 0 }, Case { 1, 1 }, Case { 256, 1 }, Case { 257, 2 }, Case { 300, 2 },
                           Case { 1024, 4 } })
    {
        MediaSource source;
        source.audio.setSize (2, c.numSamples);
        source.audio.clear();
        source.buildPeaks();

        ASSERT_EQ (source.peaks.size(), 2u) << c.numSamples;
        EXPECT_EQ (source.peaks[0].size(), c.expectedPairs) << c.numSamples;
        EXPECT_EQ (source.peaks[1].size(), c.expectedPairs) << c.numSamples;
    }
}

TEST (MediaSourcePeaks, EachPairHoldsTheMinimumAndMaximumOfItsOwnBlock)
{
    MediaSource source;
    // The 300 samples form block 0 (0 to 255) and block 1 (256 to 299). The extremes sit on the
    // block edges, so a boundary wrong by one sample would move a value into the neighbouring
    // pair.
    source.audio.setSize (1, 300);
    source.audio.clear();
    source.audio.setSample (0, 0, 0.25f);
    source.audio.setSample (0, 255, -0.5f);   // last sample of block 0
    source.audio.setSample (0, 256, -0.7f);   // first sample of block 1
    source.audio.setSample (0, 299, 0.9f);    // last sample of the file
    source.buildPeaks();

    ASSERT_EQ (source.peaks.size(), 1u);
    ASSERT_EQ (source.peaks[0].size(), 2u);
    EXPECT_EQ (source.peaks[0][0], std::make_pair (-0.5f, 0.25f));
    EXPECT_EQ (source.peaks[0][1], std::make_pair (-0.7f, 0.9f));

    // Built again from other audio, nothing of the earlier peaks stays.
    source.audio.setSize (1, 10);
    // A resize alone does not promise zeroes, and the expected pair (0, 0) needs them.
    source.audio.clear();
    source.buildPeaks();
    ASSERT_EQ (source.peaks[0].size(), 1u);
    EXPECT_EQ (source.peaks[0][0], std::make_pair (0.0f, 0.0f));
}

// Each coarser level must give exactly what the samples of its blocks give,
// the last (shorter or unpaired) block included, down to one pair.
TEST (MediaSourcePeaks, CoarserLevelsHoldTheExtremesOfTheirLongerBlocks)
{
    MediaSource source;
    const int numSamples = 256 * 5 + 17;   // 6 blocks, the last one short
    source.audio.setSize (2, numSamples);
    // The fixed seed gives the same samples in every run, so a failure can be repeated.
    juce::Random random (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            source.audio.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    // The random samples stay below 1, so this one is the clear maximum of channel 1. It lies in
    // the short last block, and a level that dropped its leftover pair would lose it.
    source.audio.setSample (1, numSamples - 1, 1.0f);   // the file's very last sample
    source.buildPeaks();

    // Each level halves the pair count of the one before, rounding up: 6 becomes 3, 3 becomes 2
    // with the third pair carried over alone, and 2 becomes 1.
    const std::vector<size_t> expectedPairs { 3, 2, 1 };   // blocks of 512, 1024, 2048
    ASSERT_EQ (source.coarserPeaks.size(), expectedPairs.size());

    for (size_t l = 0; l < expectedPairs.size(); ++l)
    {
        const auto& level = source.coarserPeaks[l];
        const int block = 512 << l;
        EXPECT_EQ (level.samplesPerPeak, block);
        ASSERT_EQ (level.channels.size(), 2u);

        for (int c = 0; c < 2; ++c)
        {
            ASSERT_EQ (level.channels[(size_t) c].size(), expectedPairs[l]) << block;
            for (size_t j = 0; j < expectedPairs[l]; ++j)
            {
                const int start = (int) j * block;
                // The last block is cut at the end of the audio: with blocks of 512, pair 2 starts
                // at 1024 and covers only 1297 - 1024 = 273 samples.
                const auto range = juce::FloatVectorOperations::findMinAndMax (
                    source.audio.getReadPointer (c) + start, std::min (block, numSamples - start));
                // Exact equality is right here, because the minimum of minimums and the maximum of
                // maximums involve no rounding.
                EXPECT_EQ (level.channels[(size_t) c][j], std::make_pair (range.getStart(), range.getEnd()))
                    << "block " << block << " pair " << j << " channel " << c;
            }
        }
    }

    // Too short for a coarser level, and built again without a trace of the earlier ones.
    source.audio.setSize (2, 256);
    source.buildPeaks();
    EXPECT_TRUE (source.coarserPeaks.empty());
}

TEST (MediaSourcePeaks, TheLevelForAScaleHasBlocksOfAtMostHalfAPixel)
{
    MediaSource source;
    // 16384 samples give 64 pairs at the finest level, and halving them down to one pair ends with
    // a block of 16384.
    source.audio.setSize (1, 256 * 64);
    source.audio.clear();
    source.buildPeaks();

    // The expected block is the largest one not above half the samples per pixel, or 256 if none
    // is that small. For 5333 the half is 2666.5, so 2048 fits and 4096 does not; for 1023 it is
    // 511.5, just short of 512.
    const struct { double samplesPerPixel; int block; } cases[] = {
        { 1.0, 256 },        // zoomed in: the finest level
        { 1023.0, 256 },
        { 1024.0, 512 },
        { 5333.0, 2048 },
        { 1.0e9, 16384 },    // the coarsest there is: one pair for the whole file
    };

    for (const auto& c : cases)
    {
        int block = 0;
        const auto& level = source.peaksForScale (c.samplesPerPixel, block);
        EXPECT_EQ (block, c.block) << c.samplesPerPixel;
        ASSERT_EQ (level.size(), 1u);
        // Checks that the returned level really has the reported block: 16384 / 2048 = 8 pairs,
        // for example.
        EXPECT_EQ (level[0].size(), (size_t) (256 * 64 / c.block)) << c.samplesPerPixel;
    }
}

TEST (MediaSourceDeinterleave, SplitsFramesAndKeepsAtMostTheAskedChannels)
{
    struct Case
    {
        const char* name;
        std::vector<float> interleaved;
        int sourceChannels, maxChannels;
        // One inner list per channel. At least one is needed, even if empty, since the sample
        // count is read from the first.
        std::vector<std::vector<float>> expected;
    };

    // Values are taken with a stride of sourceChannels: with six channels kept to two, frame 0
    // gives 1 and 2, and frame 1 gives 7 and 8. Five values in stereo are two whole frames, and
    // the fifth is dropped. Zero source channels still leave one empty channel.
    const Case cases[] = {
        { "stereo", { 1, 2, 3, 4, 5, 6 }, 2, 2, { { 1, 3, 5 }, { 2, 4, 6 } } },
        { "six channels to two", { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, 6, 2, { { 1, 7 }, { 2, 8 } } },
        { "partial last frame dropped", { 1, 2, 3, 4, 5 }, 2, 2, { { 1, 3 }, { 2, 4 } } },
        { "mono", { 1, 2, 3 }, 1, 2, { { 1, 2, 3 } } },
        { "maximum below one keeps one", { 1, 2, 3, 4 }, 2, 0, { { 1, 3 } } },
        { "more allowed than there are", { 1, 2, 3, 4 }, 2, 8, { { 1, 3 }, { 2, 4 } } },
        { "no source channels", { 1, 2, 3 }, 0, 2, { {} } },
        { "nothing gathered", {}, 2, 2, { {}, {} } },
    };

    for (const auto& c : cases)
    {
        // The buffer starts with a size that no case expects, so the function must set both
        // dimensions itself, also when the result is empty.
        juce::AudioBuffer<float> buffer (3, 7);
        deinterleaveToBuffer (c.interleaved, c.sourceChannels, c.maxChannels, buffer);

        ASSERT_EQ (buffer.getNumChannels(), (int) c.expected.size()) << c.name;
        ASSERT_EQ (buffer.getNumSamples(), (int) c.expected[0].size()) << c.name;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                EXPECT_EQ (buffer.getSample (ch, i), c.expected[(size_t) ch][(size_t) i]) << c.name;
    }
}

TEST (MediaSourceMediaFoundation, ReportsThatItCannotDecodeHereSoTheChainGoesOn)
{
    orvantest::TempFolder temp;
    const auto file = temp.child ("tone.wav");
    // The input is a proper WAV file, so the refusal below cannot come from damaged data.
    ASSERT_TRUE (orvantest::writeSineWav (file, 44100.0, 2, 0.1));

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    EXPECT_FALSE (decodeWithMediaFoundation (file, buffer, rate, 2));
}

// ffmpeg decoding with stand-in programs on a PATH of their own and a private
// temporary folder, so that every file the decoder leaves behind shows.
class MediaSourceFfmpeg : public ::testing::Test
{
protected:
    MediaSourceFfmpeg()
        : path ("PATH", temp.child ("bin").getFullPathName()),
          tmpdir ("TMPDIR", temp.child ("tmp").getFullPathName())
    {
        // The folder has to exist before a decode, as the scripts write their output into it.
        temp.child ("tmp").createDirectory();
        // The input is plain text, so a decode that succeeds can only have read what the script
        // produced.
        input.replaceWithText ("not audio at all");
    }

    // The PATH names only this folder, so script bodies must call outside programs by their full
    // path, as in /bin/cp. Shell built-ins such as printf and kill need none.
    void install (const juce::String& body) { writeFakeFfmpeg (temp.child ("bin"), body); }

    int temporaryFilesLeft() const { return temp.child ("tmp").getNumberOfChildFiles (juce::File::findFilesAndDirectories); }

    // Must stay declared before the other members: they are initialised from it in declaration
    // order and destroyed before it.
    orvantest::TempFolder temp;
    ScopedEnvironment path, tmpdir;
    juce::File input = temp.child ("clip.webm");
};

TEST_F (MediaSourceFfmpeg, ReadsTheFloatWavTheProgramWroteKeepingTheFirstChannels)
{
    // Every channel has its own frequency, so a swapped or mixed channel shows up as a difference.
    const auto sixChannels = mediatest::makeTestSignal (6, 1000, 48000.0);
    const auto converted = temp.child ("converted.wav");
    ASSERT_TRUE (mediatest::writeFloatWav (converted, sixChannels, 48000.0));
    install ("/bin/cp '" + converted.getFullPathName() + "' \"$out\"");

    for (int maxChannels : { 2, 1 })
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        ASSERT_TRUE (decodeWithFfmpeg (input, buffer, rate, maxChannels)) << maxChannels;

        EXPECT_EQ (rate, 48000.0);
        ASSERT_EQ (buffer.getNumChannels(), maxChannels);
        ASSERT_EQ (buffer.getNumSamples(), 1000);
        // The difference is exactly zero because a 32-bit float WAV stores the samples unchanged.
        EXPECT_EQ (mediatest::maxDifference (buffer, sixChannels, maxChannels, 1000), 0.0f);
    }

    EXPECT_EQ (temporaryFilesLeft(), 0);
}

TEST_F (MediaSourceFfmpeg, FailsAndLeavesNoTemporaryFileWhenTheProgramMisbehaves)
{
    // A WAV file cut off the way ffmpeg leaves one when it dies: sizes still the placeholders.
    const auto unfinished = temp.child ("unfinished.wav");
    // Starts from a complete file and then overwrites only its two size fields, so the sample data
    // itself stays intact.
    ASSERT_TRUE (mediatest::writeFloatWav (unfinished, mediatest::makeTestSignal (2, 1000, 48000.0), 48000.0));
    {
        // Opening an existing file this way keeps its contents and starts at the end, hence the
        // explicit positions. The inner scope closes the stream before any script copies the file.
        juce::FileOutputStream out (unfinished);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (4);
        out.writeInt (-1);
        // The samples are the last 1000 * 2 * 4 = 8000 bytes of the file, and the four bytes
        // before them hold their size.
        out.setPosition (unfinished.getSize() - 8000 - 4);   // the data chunk's size
        out.writeInt (-1);
    }

    struct Case
    {
        const char* name;
        juce::String body;
    };

    // Each script fails at a different point: by exit code, by unreadable content, by writing
    // nothing, by not ending, or by a signal. The exec makes the sleep replace the shell, so
    // ending the started process ends the sleep as well.
    const Case cases[] = {
        { "error exit", "printf partial > \"$out\"\nexit 1" },
        { "garbage output", "printf 'RIFF garbage, not a wave file' > \"$out\"" },
        { "no output", "exit 0" },
        { "hangs after writing", "printf partial > \"$out\"\nexec /bin/sleep 60" },
        { "killed while writing", "/bin/cp '" + unfinished.getFullPathName() + "' \"$out\"\nkill -9 $$" },
    };

    for (const auto& c : cases)
    {
        install (c.body);
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String message;

        EXPECT_FALSE (decodeWithFallbacks (input, buffer, rate, 2, message, 300)) << c.name;
        EXPECT_EQ (message, mediatest::expectedUnsupportedMessage ("clip.webm")) << c.name;
        // Counted inside the loop, so that a leftover file is blamed on the case that made it.
        EXPECT_EQ (temporaryFilesLeft(), 0) << c.name;
    }
}

// No script is installed here, so the folder on the PATH holds no program to start.
TEST_F (MediaSourceFfmpeg, FailsAtOnceWithoutTheProgram)
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String message;

    EXPECT_FALSE (decodeWithFallbacks (input, buffer, rate, 2, message));
    EXPECT_EQ (message, mediatest::expectedUnsupportedMessage ("clip.webm"));
}
