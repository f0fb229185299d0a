#include "engine/MediaCache.h"
#include "engine/MediaTestFiles.h"
#include "MallocCounter.h"
#include "platform/FakeFfmpegTool.h"

// Damaged and hostile WAV and AIFF files, written byte by byte: each is either
// refused with the usual message or read exactly as far as its audio bytes go,
// without reading past a buffer (this suite also runs under AddressSanitizer),
// hanging or allocating what a header claims.
namespace
{
// Chunk writers; a chunk's size field may lie about the bytes that follow.
struct Bytes
{
    juce::MemoryBlock block;

    Bytes& raw (std::initializer_list<int> bytes)
    {
        for (auto b : bytes)
        {
            const auto byte = (juce::uint8) b;
            block.append (&byte, 1);
        }

        return *this;
    }

    Bytes& tag (const char* id)
    {
        block.append (id, 4);
        return *this;
    }

    Bytes& le32 (juce::uint32 v) { return raw ({ (int) (v & 0xff), (int) (v >> 8 & 0xff), (int) (v >> 16 & 0xff), (int) (v >> 24) }); }
    Bytes& be32 (juce::uint32 v) { return raw ({ (int) (v >> 24), (int) (v >> 16 & 0xff), (int) (v >> 8 & 0xff), (int) (v & 0xff) }); }
    Bytes& le16 (int v) { return raw ({ v & 0xff, v >> 8 & 0xff }); }
    Bytes& be16 (int v) { return raw ({ v >> 8 & 0xff, v & 0xff }); }

    // 16-bit samples rising by 100 per sample, little- or big-endian.
    Bytes& ramp (int numSamples, bool bigEndian = false)
    {
        for (int i = 0; i < numSamples; ++i)
            bigEndian ? be16 (i * 100) : le16 (i * 100);

        return *this;
    }

    // PCM format chunk.
    Bytes& fmt (int channels, juce::uint32 rate, int bits)
    {
        const int blockAlign = channels * ((bits + 7) / 8);
        return tag ("fmt ").le32 (16).le16 (1).le16 (channels).le32 (rate).le32 (rate * (juce::uint32) blockAlign)
            .le16 (blockAlign).le16 (bits);
    }
};

Bytes riff()
{
    Bytes b;
    b.tag ("RIFF").le32 (0xFFFFFFF0u).tag ("WAVE");
    return b;
}

// AIFF with a COMM chunk claiming the given frame count (the 80-bit rate of 44100 Hz).
Bytes aiff (int channels, juce::uint32 claimedFrames, int bits)
{
    Bytes b;
    b.tag ("FORM").be32 (0xFFFFFFF0u).tag ("AIFF");
    b.tag ("COMM").be32 (18).be16 (channels).be32 (claimedFrames).be16 (bits);
    b.raw ({ 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 });
    return b;
}

struct Case
{
    const char* name;
    const char* extension;
    juce::MemoryBlock bytes;
    // 0: refused. Above 0: the frames that must come out, exactly (the whole
    // frames of the ramp the file's bytes hold). Below 0: refused, or read as
    // at most -frames frames.
    int frames;
};

std::vector<Case> hostileFiles()
{
    std::vector<Case> cases;
    auto add = [&cases] (const char* name, const char* extension, Bytes& b, int frames)
    { cases.push_back ({ name, extension, b.block, frames }); };

    auto b1 = riff();
    b1.tag ("bext").le32 (0xA0000000u).raw ({ 1, 2, 3, 4 });
    add ("a bext chunk claiming 2.5 GB in a 20-byte file", "wav", b1, 0);

    auto b2 = riff();
    b2.fmt (2, 44100, 16).tag ("bext").le32 (0xA0000000u).raw ({ 1, 2, 3, 4 });
    add ("a bext chunk claiming 2.5 GB after the format", "wav", b2, 0);

    auto b3 = riff();
    b3.fmt (2, 44100, 16).tag ("axml").le32 (8).raw ({ 0xC3, 0x28, 0xFF, 0xFE, 0xE2, 0x82, 0xF0, 0x90 });
    b3.tag ("data").le32 (400).ramp (200);
    add ("an axml chunk of invalid UTF-8 without a terminator", "wav", b3, 100);

    auto b4 = riff();
    b4.fmt (2, 44100, 16).tag ("data").le32 (400).ramp (200);
    b4.tag ("LIST").le32 (0x7FFFFFF0u).tag ("adtl").tag ("labl").le32 (0x7FFFFFE0u).le32 (1);
    add ("a LIST/adtl chunk longer than the file", "wav", b4, 100);

    auto b5 = riff();
    b5.tag ("cue ").le32 (0x7FFFFFF0u).le32 (0x10000000u).le32 (1);
    add ("a cue chunk claiming 268 million points", "wav", b5, 0);

    auto b6 = riff();
    b6.fmt (6000, 44100, 16).tag ("data").le32 (24000).ramp (12000);
    add ("6000 channels (a frame of 12000 bytes)", "wav", b6, 0);

    auto b7 = riff();
    b7.fmt (1, 44100, 4).tag ("data").le32 (0xFFFFFFF0u).raw ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
    add ("4-bit samples claiming 4 GB in 60 bytes", "wav", b7, -24);

    auto b8 = riff();
    b8.fmt (2, 0, 16).tag ("data").le32 (400).ramp (200);
    add ("a sample rate of 0", "wav", b8, 0);

    auto b9 = riff();
    b9.fmt (0, 44100, 16).tag ("data").le32 (400).ramp (200);
    add ("no channels", "wav", b9, 0);

    auto b10 = riff();
    b10.fmt (2, 44100, 16).tag ("data").le32 (0xFFFFFFFFu).ramp (200);
    add ("a data chunk claiming 4 GB over 100 frames", "wav", b10, 100);

    auto b11 = riff();
    b11.tag ("fmt ").le32 (0xFFFFFFF0u).le16 (1).le16 (2);
    add ("a format chunk claiming 4 GB", "wav", b11, 0);

    auto a1 = aiff (2, 100, 0);
    add ("AIFF with 0 bits per sample and no SSND chunk", "aiff", a1, 0);

    auto a2 = aiff (2, 0x7FFFFFF0u, 16);
    a2.tag ("SSND").be32 (0xFFFFFFF0u).be32 (0).be32 (0).ramp (200, true);
    add ("AIFF claiming 2 billion frames over 100", "aiff", a2, 100);

    auto a3 = aiff (2, 100, 16);
    a3.tag ("MARK").be32 (0x7FFFFFF0u).be16 (0x7FFF).be16 (1).be32 (0).raw ({ 200, 'a', 'b' });
    add ("AIFF with a marker name running past the file", "aiff", a3, 0);

    return cases;
}
} // namespace

TEST (MediaHostileFiles, AreRefusedOrReadOnlyAsFarAsTheirBytesGo)
{
    orvantest::TempFolder temp;
    // No fallback decoder: what the program's own readers refuse must fail here.
    mediatest::ScopedEnvironment path ("PATH", temp.child ("nothing").getFullPathName());

    for (const auto& c : hostileFiles())
    {
        const auto file = temp.child (juce::String ("hostile.") + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;

        MediaCache cache;
        juce::String error;
        std::shared_ptr<const MediaSource> source;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        {
            orvantest::MallocScope allocations;
            source = cache.get (file, &error);

            // Nothing near what a header claims; the largest honest need here is a few kilobytes.
            if (orvantest::MallocScope::isLive())
            {
                EXPECT_LT (allocations.largestRequest(), (size_t) 16 << 20) << c.name;
            }
        }
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << c.name;

        if (c.frames < 0 && source != nullptr)
        {
            EXPECT_LE (source->audio.getNumSamples(), -c.frames) << c.name;
            continue;
        }

        if (c.frames <= 0)
        {
            EXPECT_EQ (source, nullptr) << c.name;
            EXPECT_EQ (error, mediatest::expectedUnsupportedMessage (file.getFileName())) << c.name;
            continue;
        }

        ASSERT_NE (source, nullptr) << c.name << ": " << error;
        ASSERT_EQ (source->audio.getNumChannels(), 2) << c.name;
        ASSERT_EQ (source->audio.getNumSamples(), c.frames) << c.name;

        // The ramp's samples, in order, left and right interleaved.
        for (int f : { 0, 1, c.frames - 1 })
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR (source->audio.getSample (ch, f), (float) ((2 * f + ch) * 100) / 32768.0f, 1.0e-6f)
                    << c.name << " frame " << f << " channel " << ch;
    }
}
