/*
 * Checks how MediaCache turns audio files into shared MediaSource objects holding samples, a
 * sample rate and per-channel peaks, and how it keeps those objects. The decode tests write a
 * known signal to a temporary folder, load it through get and compare the result with the signal,
 * exactly or within a bound. The error tests look at messages and at when a failed file is tried
 * again. The entry tests use put, find and purgeUnused, mostly with sources built in memory. Tests
 * that need to control the ffmpeg fallback replace PATH first, because the cache reaches that
 * program through it.
 */
#include "engine/MediaCache.h"
#include "engine/MediaTestFiles.h"
#include "MallocCounter.h"
#include "platform/FakeFfmpegTool.h"

using mediatest::ScopedEnvironment;
using mediatest::writeFakeFfmpeg;

namespace
{
// Ratio of the energy of the difference to the energy of the reference, over
// the reference's length: near 0 for a faithful lossy decode.
double relativeError (const juce::AudioBuffer<float>& decoded, const juce::AudioBuffer<float>& reference, int channel,
                      int offset)
{
    // Only the overlap is compared: the loop ends with the reference or with the decoded buffer
    // less the offset, whichever is shorter. Length therefore needs its own check in the calling
    // test.
    double diff = 0.0, energy = 0.0;

    for (int i = 0; i < reference.getNumSamples() && i + offset < decoded.getNumSamples(); ++i)
    {
        const double r = reference.getSample (channel, i);
        const double d = decoded.getSample (channel, i + offset) - r;
        diff += d * d;
        energy += r * r;
    }

    // A silent reference or an empty overlap gives 1.0, which avoids dividing by zero and fails
    // the 0.01 limit the callers use.
    return energy > 0.0 ? diff / energy : 1.0;
}
} // namespace

TEST (MediaCacheDecode, ReadsWhatTheProgramsOwnWritersWrite)
{
    orvantest::TempFolder temp;
    const double rate = 48000.0;
    const auto stereo = mediatest::makeTestSignal (2, 4800, rate);
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        const char* fileName;
        // A reference to one of the format objects above, which must outlive the table.
        juce::AudioFormat& format;
        int bits;
        float tolerance;   // largest sample error; for the lossy case, see below
        bool lossy;
    };

    // The tolerances follow the sample width. One 16-bit step is 1/32768, about 3.1e-5, while a
    // 24-bit step is about 1.2e-7 and so lies well within 1.0e-6. The 32-bit file has to return
    // each sample unchanged.
    const Case cases[] = {
        { "a16.wav", wav, 16, 1.0f / 32768.0f, false },
        { "a24.wav", wav, 24, 1.0e-6f, false },
        { "a32.wav", wav, 32, 0.0f, false },
        { "a.aiff", aiff, 24, 1.0e-6f, false },
        { "a.flac", flac, 24, 1.0e-6f, false },
        { "a.ogg", ogg, 16, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        const auto file = temp.child (c.fileName);
        ASSERT_TRUE (mediatest::writeAudioFile (c.format, file, stereo, rate, c.bits, 8)) << c.fileName;

        MediaCache cache;
        juce::String error;
        const auto source = cache.get (file, &error);
        ASSERT_NE (source, nullptr) << c.fileName << ": " << error;

        EXPECT_EQ (source->file, file.getFullPathName());
        EXPECT_EQ (source->sampleRate, rate) << c.fileName;
        ASSERT_EQ (source->audio.getNumChannels(), 2) << c.fileName;
        ASSERT_EQ (source->peaks.size(), 2u) << c.fileName;
        // One peak entry covers 256 frames and a partial last block still gets one, hence the
        // rounding up: 4800 frames give (4800 + 255) / 256 = 19 entries, the last covering 192
        // frames.
        EXPECT_EQ (source->peaks[0].size(), (size_t) (source->audio.getNumSamples() + 255) / 256) << c.fileName;

        if (c.lossy)
        {
            // The lossy file's length may differ from the source, so it gets a margin, and the
            // content is judged by error energy instead of by the largest single difference.
            EXPECT_NEAR (source->audio.getNumSamples(), 4800, 2048) << c.fileName;
            EXPECT_LT (relativeError (source->audio, stereo, 0, 0), 0.01) << c.fileName;
            EXPECT_LT (relativeError (source->audio, stereo, 1, 0), 0.01) << c.fileName;
        }
        else
        {
            // A fatal check, because the comparison below covers 4800 frames in both buffers.
            ASSERT_EQ (source->audio.getNumSamples(), 4800) << c.fileName;
            EXPECT_LE (mediatest::maxDifference (source->audio, stereo, 2, 4800), c.tolerance) << c.fileName;
        }
    }
}

TEST (MediaCacheDecode, KeepsOneChannelOfAMonoFileAndTheFirstTwoOfASixChannelFile)
{
    orvantest::TempFolder temp;

    for (int channels : { 1, 6 })
    {
        const auto signal = mediatest::makeTestSignal (channels, 1000, 44100.0);
        const auto file = temp.child (juce::String (channels) + ".wav");
        ASSERT_TRUE (mediatest::writeFloatWav (file, signal, 44100.0));

        MediaCache cache;
        const auto source = cache.get (file, nullptr);
        ASSERT_NE (source, nullptr);

        // One channel stays one and six become two. The files hold float samples, so the kept
        // channels can be compared for exact equality below.
        const int expected = std::min (channels, 2);
        ASSERT_EQ (source->audio.getNumChannels(), expected);
        ASSERT_EQ (source->audio.getNumSamples(), 1000);
        EXPECT_EQ (mediatest::maxDifference (source->audio, signal, expected, 1000), 0.0f);
        EXPECT_EQ (source->peaks.size(), (size_t) expected);
    }
}

TEST (MediaCacheDecode, ReadsAWavFileCutOffBeforeItsHeaderWasFinishedOnlyAsFarAsItsBytes)
{
    orvantest::TempFolder temp;
    const auto signal = mediatest::makeTestSignal (2, 1000, 48000.0);
    const auto file = temp.child ("unfinished.wav");
    ASSERT_TRUE (orvantest::writeSineWav (file, 48000.0, 2, 1000.0 / 48000.0, 220.0, 0.5f, 16));
    {
        // Placeholder sizes as a recorder leaves them when it stops without closing the file.
        juce::FileOutputStream out (file);
        // Offset 4 is the RIFF size field, right after the four-character tag. Writing -1 sets all
        // 32 bits, the largest size the field can claim.
        out.setPosition (4);
        out.writeInt (-1);
        // The 1000 stereo 16-bit frames take 4000 bytes at the end of the file, and the data
        // chunk's size field is the 4 bytes before them. The enclosing block closes the stream, so
        // both changes are on disk before the cache reads the file.
        out.setPosition (file.getSize() - 4000 - 4);
        out.writeInt (-1);
    }

    MediaCache cache;
    juce::String error;
    const auto source = cache.get (file, &error);
    ASSERT_NE (source, nullptr) << error;

    // Not the 1 073 741 823 frames the header claims, nor the header's bytes read as audio: the file's samples.
    EXPECT_EQ (source->audio.getNumSamples(), 1000);
    // The last frame must hold the sine's value for index 999. A read that started early or late
    // would have the right count but the wrong value here; 1.0e-3 leaves ample room for 16-bit
    // rounding.
    EXPECT_NEAR (source->audio.getSample (0, 999), 0.5f * std::sin (juce::MathConstants<double>::twoPi * 220.0 * 999 / 48000.0), 1.0e-3);
}

TEST (MediaCacheDecode, CutFilesGiveExactlyTheFramesThatDecode)
{
    orvantest::TempFolder temp;
    const auto signal = mediatest::makeTestSignal (2, 30000, 44100.0);
    juce::WavAudioFormat wav;
    juce::FlacAudioFormat flac;

    // A FLAC file of whole 4096-frame blocks is byte for byte the start of a
    // longer one of the same signal, except for the stream header's counts: cut
    // there, the longer file still claims all its frames.
    const int wholeBlocks = 3 * 4096;
    // Holds the first 12288 of the signal's 30000 frames, so the short file ends exactly at a
    // block boundary while the full one continues.
    juce::AudioBuffer<float> start (2, wholeBlocks);
    for (int c = 0; c < 2; ++c)
        start.copyFrom (c, 0, signal, c, 0, wholeBlocks);

    const auto shortFlac = temp.child ("short.flac");
    const auto fullFlac = temp.child ("full.flac");
    const auto fullWav = temp.child ("full.wav");
    ASSERT_TRUE (mediatest::writeAudioFile (flac, shortFlac, start, 44100.0, 16));
    ASSERT_TRUE (mediatest::writeAudioFile (flac, fullFlac, signal, 44100.0, 16));
    ASSERT_TRUE (mediatest::writeAudioFile (wav, fullWav, signal, 44100.0, 16));

    juce::MemoryBlock shortBytes, fullBytes, wavBytes;
    ASSERT_TRUE (shortFlac.loadFileAsData (shortBytes) && fullFlac.loadFileAsData (fullBytes)
                 && fullWav.loadFileAsData (wavBytes));
    // The 4-byte stream marker, a 4-byte block header and the 34-byte stream information add up to
    // 42. That part holds the total frame count and the checksum of the audio, which differ
    // between the two files, so the comparison starts after it.
    const auto frameStart = (size_t) 42;
    // The cut positions below rest on this match: if it holds, shortBytes.getSize() is also the
    // offset in the full file where its third block ends.
    ASSERT_EQ (std::memcmp ((const char*) shortBytes.getData() + frameStart,
                            (const char*) fullBytes.getData() + frameStart, shortBytes.getSize() - frameStart),
               0)
        << "the writer's blocks are no longer 4096 frames";

    // Counted back from the end, 30000 frames of 4 bytes, so the test does not depend on the
    // header's length. It does require the samples to be the last thing in the file.
    const auto wavDataStart = wavBytes.getSize() - 30000 * 4;

    // The whole blocks, with the stream header claiming 2^36 - 1 frames (its low 36 bits from byte 21 on).
    auto lyingFlac = shortBytes;
    // Only the low four bits of byte 21 belong to the frame count. The upper four are part of the
    // bits-per-sample field and must stay, or the file would describe a different format. Bytes 22
    // to 25 supply the other 32 bits.
    lyingFlac[21] = (char) (lyingFlac[21] | 0x0f);
    for (int i = 22; i < 26; ++i)
        lyingFlac[i] = (char) 0xff;

    struct Case
    {
        const char* name;
        // Refers to the blocks loaded above instead of copying them; keptBytes then says how much
        // of the start is written out.
        const juce::MemoryBlock& bytes;
        const char* extension;
        size_t keptBytes;
        int frames;
    };

    // In the first case 600 whole frames and 3 bytes of the next remain, and those 3 bytes must
    // not produce a frame. One byte of audio gives no frame at all, which counts as a failed load.
    // The 500 extra bytes of an unfinished FLAC block add nothing to the 12288 frames before it.
    const Case cases[] = {
        { "WAV cut inside a frame", wavBytes, "wav", wavDataStart + 600 * 4 + 3, 600 },
        { "WAV cut after its header", wavBytes, "wav", wavDataStart + 1, 0 },
        { "FLAC cut at a block's end", fullBytes, "flac", shortBytes.getSize(), wholeBlocks },
        { "FLAC cut inside a block", fullBytes, "flac", shortBytes.getSize() + 500, wholeBlocks },
        { "FLAC claiming 68 billion frames", lyingFlac, "flac", lyingFlac.getSize(), wholeBlocks },
    };

    // No fallback decoder, which could pad or refuse on its own terms.
    ScopedEnvironment path ("PATH", temp.child ("nothing").getFullPathName());

    for (const auto& c : cases)
    {
        // Cases with the same extension reuse one path, so each needs its own cache; a shared one
        // could answer with the previous case's entry.
        const auto file = temp.child (juce::String ("cut.") + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.keptBytes));

        MediaCache cache;
        juce::String error;
        std::shared_ptr<const MediaSource> source;
        {
            // The scope surrounds only the get call, which keeps the test's own buffers out of the
            // measurement.
            orvantest::MallocScope allocations;
            source = cache.get (file, &error);

            // The buffer follows the decoded frames, not the header (2 x 30000 floats are 240 kB).
            if (orvantest::MallocScope::isLive())
            {
                // The limit is 16 MiB. A buffer sized from the false FLAC header would need room
                // for 2^36 - 1 frames and go far beyond it.
                EXPECT_LT (allocations.largestRequest(), (size_t) 16 << 20) << c.name;
            }
        }

        if (c.frames == 0)
        {
            EXPECT_EQ (source, nullptr) << c.name;
            continue;
        }

        ASSERT_NE (source, nullptr) << c.name << ": " << error;
        ASSERT_EQ (source->audio.getNumSamples(), c.frames) << c.name;
        // The sources are 16-bit, so rounding alone can cause errors of about 3.1e-5; 1.0e-4
        // allows for that but not for shifted or damaged frames.
        EXPECT_LT (mediatest::maxDifference (source->audio, signal, 2, c.frames), 1.0e-4f) << c.name;
    }
}

// Files made with Debian's ffmpeg program: MP3 and Opus go through the
// program's own readers, M4A through the ffmpeg fallback.
class MediaCacheCompressed : public ::testing::Test
{
protected:
    // Skipping here also skips the test body, so the tests can rely on ffmpeg and on source.wav
    // being there.
    void SetUp() override
    {
        if (! orvantest::haveTool ("ffmpeg"))
            GTEST_SKIP() << "ffmpeg is not installed; ./test.sh installs it";

        ASSERT_TRUE (mediatest::writeFloatWav (source, signal, 44100.0));
    }

    // Encodes the fixture's source file. A failure is recorded with EXPECT because the fatal
    // ASSERT macros can't be used in a function that returns a value; the file is returned even
    // then, and the caller's own check on the decoded source ends the test.
    juce::File encode (const juce::String& fileName, const juce::StringArray& codec)
    {
        const auto file = temp.child (fileName);
        // The option -nostdin keeps ffmpeg from waiting for input and -y lets it overwrite. The
        // codec options are added after the input, so they apply to the output file.
        juce::StringArray args { "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName() };
        args.addArray (codec);
        args.add (file.getFullPathName());
        juce::String output;
        EXPECT_TRUE (orvantest::runTool (args, &output)) << output;
        return file;
    }

    // Declaration order matters: source is built from temp, so temp has to be initialised first,
    // and it is destroyed last.
    orvantest::TempFolder temp;
    juce::File source = temp.child ("source.wav");
    juce::AudioBuffer<float> signal = mediatest::makeTestSignal (2, 22050, 44100.0);
};

TEST_F (MediaCacheCompressed, DecodesMp3WithTheBuiltInReaderEvenWithoutFfmpeg)
{
    // Encoding needs the real ffmpeg, so it has to happen before PATH is replaced.
    const auto mp3 = encode ("tone.mp3", { "-c:a", "libmp3lame", "-b:a", "192k" });

    // No ffmpeg reachable any more: only the built-in reader can decode it.
    ScopedEnvironment path ("PATH", temp.child ("nothing").getFullPathName());

    MediaCache cache;
    juce::String error;
    const auto decoded = cache.get (mp3, &error);
    ASSERT_NE (decoded, nullptr) << error;

    EXPECT_EQ (decoded->sampleRate, 44100.0);
    ASSERT_EQ (decoded->audio.getNumChannels(), 2);
    // Gapless: the encoder's delay and padding, which the file's header records, are left out.
    EXPECT_EQ (decoded->audio.getNumSamples(), 22050);
    // Compared at offset 0. An encoder delay left in the audio would shift the tone against the
    // signal and raise the error.
    EXPECT_LT (relativeError (decoded->audio, signal, 0, 0), 0.01);
    EXPECT_LT (relativeError (decoded->audio, signal, 1, 0), 0.01);
}

TEST_F (MediaCacheCompressed, DecodesOpusAndM4a)
{
    struct Case
    {
        const char* fileName;
        juce::StringArray codec;
        double expectedRate;
    };

    const Case cases[] = {
        { "tone.opus", { "-c:a", "libopus", "-b:a", "160k" }, 48000.0 },
        { "tone.m4a", { "-c:a", "aac", "-b:a", "192k" }, 44100.0 },
    };

    for (const auto& c : cases)
    {
        const auto file = encode (c.fileName, c.codec);
        MediaCache cache;
        juce::String error;
        const auto decoded = cache.get (file, &error);
        ASSERT_NE (decoded, nullptr) << c.fileName << ": " << error;

        EXPECT_EQ (decoded->sampleRate, c.expectedRate) << c.fileName;
        ASSERT_EQ (decoded->audio.getNumChannels(), 2) << c.fileName;
        const double seconds = decoded->audio.getNumSamples() / decoded->sampleRate;
        // The source has 22050 frames at 44100 Hz, which is 0.5 seconds. Comparing seconds works
        // for both output rates, and the margin leaves room for codec padding.
        EXPECT_NEAR (seconds, 0.5, 0.1) << c.fileName;
        EXPECT_EQ (decoded->peaks[0].size(), (size_t) (decoded->audio.getNumSamples() + 255) / 256) << c.fileName;

        // Opus decodes at 48 kHz: compare the level, not the samples.
        const auto level = decoded->audio.getRMSLevel (0, 0, decoded->audio.getNumSamples());
        // A sine of amplitude 0.5 has an RMS level of 0.5 / sqrt(2), about 0.354.
        EXPECT_NEAR (level, 0.5f / std::sqrt (2.0f), 0.05f) << c.fileName;
    }
}

TEST (MediaCacheErrors, MissingAndUndecodableFilesGiveTheirMessagesAndInsertNothing)
{
    orvantest::TempFolder temp;
    ScopedEnvironment path ("PATH", temp.child ("nothing").getFullPathName());

    const auto missing = temp.child ("gone.wav");
    const auto headerOnly = temp.child ("empty.wav");
    // A duration of 0.0 writes a WAV file without sample frames. It must fail like an undecodable
    // file, not load as an empty source.
    ASSERT_TRUE (orvantest::writeSineWav (headerOnly, 44100.0, 2, 0.0));
    const auto garbage = temp.child ("noise.mp3");
    garbage.replaceWithText ("this is no audio file, whatever its name says");
    const auto wma = temp.child ("song.wma");
    wma.replaceWithText ("not a real wma file either");

    struct Case
    {
        juce::File file;
        juce::String expected;
    };

    const Case cases[] = {
        { missing, juce::String::fromUTF8 ("Arquivo não encontrado: ") + missing.getFullPathName() },
        { headerOnly, mediatest::expectedUnsupportedMessage ("empty.wav") },
        { garbage, mediatest::expectedUnsupportedMessage ("noise.mp3") },
        { wma, mediatest::expectedUnsupportedMessage ("song.wma") },
    };

    // Shared by all cases, so a failure stored for one path must not affect the result for the
    // next.
    MediaCache cache;

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (cache.get (c.file, &error), nullptr) << c.file.getFileName();
        EXPECT_EQ (error, c.expected);
        // A remembered failure must not show up as an entry: find still returns null after the
        // failed get.
        EXPECT_EQ (cache.find (c.file.getFullPathName()), nullptr) << c.file.getFileName();
        // Without an error text the call fails the same way.
        EXPECT_EQ (cache.get (c.file), nullptr) << c.file.getFileName();
    }
}

TEST (MediaCacheErrors, AFileThatFailedIsDecodedAgainOnlyWhenItChanges)
{
    orvantest::TempFolder temp;
    const auto calls = temp.child ("calls.txt");
    writeFakeFfmpeg (temp.child ("bin"), "echo call >> '" + calls.getFullPathName() + "'\nexit 1");
    ScopedEnvironment path ("PATH", temp.child ("bin").getFullPathName());
    // Before the first call there is no file, which counts as 0. The trim removes the newline echo
    // leaves at the end, which would otherwise count as one more, empty line.
    auto ffmpegRuns = [&] { return calls.existsAsFile() ? juce::StringArray::fromLines (calls.loadFileAsString().trim()).size() : 0; };

    const auto file = temp.child ("clip.wav");
    file.replaceWithText ("undecodable");

    MediaCache cache;
    juce::String first, second;
    EXPECT_EQ (cache.get (file, &first), nullptr);
    EXPECT_EQ (ffmpegRuns(), 1);

    // Painting asks again and again: no new decode, the same message.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (cache.get (file, &second), nullptr);
    EXPECT_EQ (second, first);
    EXPECT_EQ (ffmpegRuns(), 1);

    // Changed content of the same size, with the same modification second.
    const auto modified = file.getLastModificationTime();
    file.replaceWithText ("Undecodable");
    // Must come after the write, which sets a new time itself. Both texts have 11 characters, so
    // with the time restored neither size nor modification second reveals the change, yet the next
    // get has to try again.
    file.setLastModificationTime (modified);
    EXPECT_EQ (cache.get (file), nullptr);
    EXPECT_EQ (ffmpegRuns(), 2);

    // Replaced by a readable file, it loads.
    ASSERT_TRUE (orvantest::writeSineWav (file, 44100.0, 1, 0.01));
    EXPECT_NE (cache.get (file), nullptr);
    // Still 2: the new file is read without the fallback, and the earlier failure for this path no
    // longer applies.
    EXPECT_EQ (ffmpegRuns(), 2);
}

TEST (MediaCacheEntries, ASecondGetReturnsTheSameSourceWithoutReadingTheDisk)
{
    orvantest::TempFolder temp;
    const auto file = temp.child ("tone.wav");
    ASSERT_TRUE (orvantest::writeSineWav (file, 44100.0, 2, 0.05));

    MediaCache cache;
    const auto first = cache.get (file);
    ASSERT_NE (first, nullptr);
    // With the file gone, a second decode could not succeed, so the next get can only be answered
    // from memory. The comparisons check for the same object, not for equal content.
    ASSERT_TRUE (file.deleteFile());

    EXPECT_EQ (cache.get (file), first);
    EXPECT_EQ (cache.find (file.getFullPathName()), first);
    // Keys are exact texts: another spelling of the path is another entry.
    EXPECT_EQ (cache.find (file.getFullPathName() + "/"), nullptr);
}

TEST (MediaCacheEntries, PutStoresUnderTheKeyBuildsMissingPeaksAndReplaces)
{
    MediaCache cache;
    const juce::String key = "/media/a.wav_r_1.2500_p_-2.000_keep";

    auto copy = std::make_shared<MediaSource>();
    copy->audio.setSize (2, 300);
    // Needed because setSize does not promise zeroed samples, and the peak checked below must have
    // a minimum of exactly 0.
    copy->audio.clear();
    copy->audio.setSample (1, 299, 0.75f);
    cache.put (key, copy);

    const auto stored = cache.find (key);
    ASSERT_EQ (stored, copy);
    EXPECT_EQ (stored->file, key);
    ASSERT_EQ (stored->peaks.size(), 2u);
    // Frames 0 to 255 form block 0 and 256 to 299 form block 1. Sample 299 of channel 1 therefore
    // appears in peaks[1][1], as a minimum of 0 and a maximum of 0.75.
    EXPECT_EQ (stored->peaks[1][1], std::make_pair (0.0f, 0.75f));

    // Peaks already there are kept as given.
    auto replacement = std::make_shared<MediaSource>();
    replacement->audio.setSize (1, 10);
    replacement->audio.clear();
    // Deliberately at odds with the silent audio: peaks computed from it would be (0, 0), so
    // finding (-1, 1) afterwards proves these were not rebuilt.
    replacement->peaks = { { { -1.0f, 1.0f } } };
    cache.put (key, replacement);

    EXPECT_EQ (cache.find (key), replacement);
    EXPECT_EQ (cache.find (key)->peaks[0][0], std::make_pair (-1.0f, 1.0f));
}

TEST (MediaCacheEntries, PurgeUnusedDropsOnlyWhatNobodyElseHolds)
{
    MediaCache cache;
    auto make = [] { auto s = std::make_shared<MediaSource>(); s->audio.setSize (1, 1); return s; };

    auto held = make();
    cache.put ("held", held);
    // The temporary pointer is gone after this statement, which leaves the cache as the only
    // holder.
    cache.put ("dropped", make());
    cache.put ("empty", nullptr);
    std::shared_ptr<const MediaSource> heldByView = cache.find ("held");

    cache.purgeUnused();

    // The pointer find returns lives only for this statement, so the check itself doesn't keep the
    // source alive through the next purge.
    EXPECT_EQ (cache.find ("held"), held);
    EXPECT_EQ (cache.find ("dropped"), nullptr);
    EXPECT_EQ (cache.find ("empty"), nullptr);

    // The source lives on with its holders after the cache dropped it.
    held.reset();
    // The view's pointer alone must be enough to keep the entry; it goes only after heldByView is
    // released as well.
    cache.purgeUnused();
    EXPECT_NE (cache.find ("held"), nullptr);
    heldByView.reset();
    cache.purgeUnused();
    EXPECT_EQ (cache.find ("held"), nullptr);
}

namespace
{
// A format that claims extensions the fallbacks also list, in other letter cases.
class ClaimingFormat : public juce::AudioFormat
{
public:
    explicit ClaimingFormat (juce::StringArray extensions) : juce::AudioFormat ("claiming", extensions) {}
    juce::Array<int> getPossibleSampleRates() override { return {}; }
    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    // The format opens nothing. It exists to put its extensions into the format manager's
    // wildcard.
    juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }
};
} // namespace

TEST (MediaCacheWildcard, ListsEveryOpenableExtensionOnce)
{
    // The order matters too: the last loop of the test expects the wildcard to list these in the
    // same sequence.
    const juce::StringArray fallbacks { "m4a", "aac", "mp4", "m4v", "mov", "3gp", "wma", "asf",
                                        "webm", "opus", "mka", "mkv", "ac3", "caf", "amr" };

    struct Case
    {
        const char* name;
        juce::StringArray claimed;
    };

    const Case cases[] = {
        { "basic formats", {} },
        { "claimed in the middle and at the end", { ".M4A", ".Opus", ".AMR" } },
        { "claimed last only", { ".aMr" } },
    };

    for (const auto& c : cases)
    {
        MediaCache cache;
        // The format manager takes ownership of the new format, and false keeps it from becoming
        // the default. Registration lasts as long as the cache, which is why each case creates its
        // own.
        if (! c.claimed.isEmpty())
            cache.formatManager.registerFormat (new ClaimingFormat (c.claimed), false);

        const auto registered = cache.formatManager.getWildcardForAllFormats();
        const auto wildcard = cache.getFileWildcard();
        EXPECT_TRUE (wildcard.startsWith (registered)) << c.name;

        juce::StringArray patterns;
        // Lower case makes a claimed \".M4A\" and a fallback \"m4a\" the same pattern, so the
        // duplicate check below catches an extension listed in two letter cases.
        patterns.addTokens (wildcard.toLowerCase(), ";", {});

        for (const auto* basic : { "*.wav", "*.aiff", "*.flac", "*.ogg", "*.mp3" })
            EXPECT_TRUE (patterns.contains (basic)) << c.name << " " << basic;

        auto unique = patterns;
        unique.removeDuplicates (false);
        EXPECT_EQ (unique.size(), patterns.size()) << c.name << ": " << wildcard;

        for (const auto& e : fallbacks)
            EXPECT_TRUE (patterns.contains ("*." + e)) << c.name << " " << e;

        // Fallback extensions follow the registered ones in their own order.
        juce::StringArray registeredPatterns;
        registeredPatterns.addTokens (registered.toLowerCase(), ";", {});
        // Starting at -1 accepts index 0 for the first pattern. An absent pattern also gives -1
        // from indexOf and so fails the greater-than check.
        int last = -1;
        for (const auto& e : fallbacks)
            if (! registeredPatterns.contains ("*." + e))
            {
                const int at = patterns.indexOf ("*." + e);
                EXPECT_GT (at, last) << c.name << " " << e;
                last = at;
            }
    }
}
