/*
 * Renders small playback graphs offline and checks the samples, the written files and the outcome
 * of failures and cancellations. The helpers turn a vector of samples into a one-track graph,
 * choose the render range and read results back, so a test can work out an expected sample
 * position as seconds times 48000. The tests enter the renderer at four levels: renderOffline
 * fills a buffer, writeFile stores one, renderTask does both for one graph, and run goes through a
 * list of tasks. Effects are put on a track before allocateBuffers, and the total latency and
 * delay lines are read after it. Checks with soxi, ffprobe, ffmpeg and sox are skipped where the
 * tool is not installed.
 */
#include "TestGraphs.h"
#include "TestSupport.h"

#include "effects/BuiltinFactory.h"
#include "engine/RenderJob.h"

#include <cmath>

using namespace rendertest;

namespace
{
// The expected positions below assume that a default RenderJob::Options renders at this same rate;
// a test that needs another one sets options.sampleRate itself.
constexpr double rate = 48000.0;

// The position must lie inside the length, because the index is not checked.
std::vector<float> impulseAt (int position, int length, float level = 1.0f)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    samples[(size_t) position] = level;
    return samples;
}

// One track on the master playing the samples from the given time.
std::unique_ptr<PlaybackGraph> graphPlaying (const std::vector<float>& samples, double start)
{
    // The clip lasts exactly as long as its samples, so 4800 of them play for 0.1 s, the same on
    // both channels. The graph comes back without allocateBuffers having been called, which leaves
    // the caller free to add effects and tracks first.
    auto graph = std::make_unique<PlaybackGraph>();
    addTracks (*graph, 1);
    graph->tracks[0].clips.push_back (makeClip (makeSource (samples, samples), start, (double) samples.size() / rate));
    return graph;
}

std::shared_ptr<FxInstance> builtin (const juce::String& type)
{
    auto fx = std::make_shared<FxInstance>();
    fx->processor = createBuiltinProcessor (type);
    fx->prepare (rate, 512);
    return fx;
}

// Fields not set here keep their defaults, among them the sample rate, the format and the bit
// depth.
RenderJob::Options optionsFor (double start, double end, double tail = 0.0)
{
    RenderJob::Options options;
    options.start = start;
    options.end = end;
    options.tailSeconds = tail;
    return options;
}

// Positions of samples above the threshold on either channel.
std::vector<int> nonSilentSamples (const juce::AudioBuffer<float>& buffer, float threshold = 1.0e-6f)
{
    // Positions come out in rising order, so front() is the first sound. Channels 0 and 1 are both
    // read, so the buffer needs two channels. The comparison is strict: with a threshold of 0 a
    // single sample off zero is reported.
    std::vector<int> positions;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > threshold || std::abs (buffer.getSample (1, i)) > threshold)
            positions.push_back (i);

    return positions;
}

// The caller owns the reader. It is null when none of the basic formats can open the file, which
// is why most callers assert on it before reading.
std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
}

juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Hidden files too: a temporary file left over would be one.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());

    // A directory is listed in no fixed order. Sorting lets a test compare the joined names with
    // one literal string.
    names.sort (false);
    return names;
}

// Two sines, 200 Hz and 3 kHz, each of the given level.
std::vector<float> tones (int length, float level)
{
    std::vector<float> samples ((size_t) length);

    // The phase is worked out in double from the sample index, so it does not drift over long
    // signals. The two sines add up, so the peak can come close to twice the level.
    for (int i = 0; i < length; ++i)
        samples[(size_t) i] = level * (float) (std::sin (juce::MathConstants<double>::twoPi * 200.0 * i / rate)
                                               + std::sin (juce::MathConstants<double>::twoPi * 3000.0 * i / rate));

    return samples;
}

juce::AudioBuffer<float> toneBuffer (int length, float level)
{
    // Halving the level keeps the sum of the two sines within the requested one: 0.5 gives two
    // sines of 0.25 and a peak of at most 0.5, clear of clipping in fixed-point files.
    const auto samples = tones (length, level / 2.0f);
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, samples.data(), length);
    buffer.copyFrom (1, 0, samples.data(), length);
    return buffer;
}
} // namespace

TEST (RenderJob, LengthIsTheRangePlusTheTail)
{
    PlaybackGraph empty;
    juce::AudioBuffer<float> out;

    // Ten seconds of range and two of tail make 12 * 48000 = 576000 samples. The graph has no
    // tracks, so the length comes from the options alone.
    ASSERT_TRUE (RenderJob::renderOffline (empty, optionsFor (0.0, 10.0, 2.0), out, {}));
    EXPECT_EQ (out.getNumSamples(), 576000);
    EXPECT_EQ (out.getNumChannels(), 2);

    ASSERT_TRUE (RenderJob::renderOffline (empty, optionsFor (1.5, 1.25, 0.0), out, {}));
    EXPECT_EQ (out.getNumSamples(), 0) << "an end before the start renders nothing";

    auto options = optionsFor (0.0, 1.0);
    options.sampleRate = 44100.0;
    ASSERT_TRUE (RenderJob::renderOffline (empty, options, out, {}));
    EXPECT_EQ (out.getNumSamples(), 44100);
}

// A range longer than a buffer can hold is refused with a sentence before
// anything is allocated or written: counted in an int it would wrap to a
// short file, or to a negative size.
TEST (RenderJob, RangesLongerThanABufferHoldsAreRefused)
{
    struct Case
    {
        const char* what;
        double seconds;
    };

    // As a 32-bit int the first count turns negative and the second becomes 48000, a believable
    // one-second file. NaN compares false with any limit, so a plain test for "too long" would let
    // it through.
    const Case cases[] = {
        { "past 2^31 samples", (2147483648.0 + 1000.0) / rate },
        { "past 2^32 samples, which wraps to one second", (4294967296.0 + 48000.0) / rate },
        { "not a number", std::nan ("") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        orvantest::TempFolder folder;
        // Each case has its own empty folder, so a file found at this path afterwards can only
        // come from the refused render.
        const auto file = folder.child ("longo.wav");
        PlaybackGraph empty;
        juce::String error;

        EXPECT_FALSE (RenderJob::renderTask (empty, optionsFor (0.0, c.seconds), file, error, {}));
        EXPECT_TRUE (error.startsWith (juce::String::fromUTF8 ("O trecho a renderizar é longo demais"))) << error;
        EXPECT_FALSE (file.exists());
    }
}

TEST (RenderJob, OutputIsAlignedToTheTimelineWhateverTheLatency)
{
    struct Case
    {
        int latency;
        double rangeStart;
        double impulseTime;
    };

    // The same impulse is rendered with and without latency, at the start of the range and inside
    // it. With a latency of 1000 and an impulse on the range start, the sound leaves the graph
    // 1000 samples late, so the render must run that much further and drop the beginning.
    for (const auto& c : { Case { 0, 0.0, 0.0 }, Case { 1000, 0.0, 0.0 }, Case { 1000, 1.0, 1.0 },
                           Case { 1000, 1.0, 1.25 }, Case { 777, 0.5, 0.75 } })
    {
        SCOPED_TRACE (juce::String (c.latency) + " " + juce::String (c.rangeStart) + " " + juce::String (c.impulseTime));

        auto graph = graphPlaying (impulseAt (0, 4800), c.impulseTime);
        auto probe = makeProbeFx ({ false, 2, c.latency });
        graph->tracks[0].fx.push_back (probe.fx);
        // The probe has to be on the track by now: the next line expects the total latency to
        // equal the probe's own.
        graph->allocateBuffers();
        ASSERT_EQ (graph->totalLatency, c.latency);

        juce::AudioBuffer<float> out;
        ASSERT_TRUE (RenderJob::renderOffline (*graph, optionsFor (c.rangeStart, c.rangeStart + 1.0), out, {}));
        ASSERT_EQ (out.getNumSamples(), 48000);

        // The position counts from the start of the range, not from time 0: an impulse at 1.25 s
        // in a range from 1.0 s is due at 0.25 * 48000 = 12000.
        const auto expected = (int) std::llrint ((c.impulseTime - c.rangeStart) * rate);
        // Comparing the whole list also rules out a second, shifted or smeared copy of the
        // impulse, which a look at the expected sample alone would miss.
        EXPECT_EQ (nonSilentSamples (out), std::vector<int> { expected });
        EXPECT_FLOAT_EQ (out.getSample (0, expected), 1.0f);
        EXPECT_FLOAT_EQ (out.getSample (1, expected), 1.0f);
    }
}

TEST (RenderJob, EffectsAndDelayLinesStartEachRenderFromSilence)
{
    // An echo due 350 ms after an impulse near the end of the first render
    // would land inside the second, silent range if the delay kept its line;
    // so would samples still held by a bypassed effect's latency delay or by
    // the graph's compensation line of the track without latency.
    // Impulses at 0.05 s (heard) and 0.12 s (rendered ahead for the latency,
    // so still inside the effects when the first render ends).
    auto samples = impulseAt (2400, 6000);
    // Sample 5760 is 0.12 s. The first render keeps 4800 samples but runs 2000 more for the
    // latency, 6800 in all, so this impulse enters the effects while its delayed copy, due at
    // 7760, does not come out.
    samples[5760] = 1.0f;
    auto graph = graphPlaying (samples, 0.0);
    graph->tracks[0].fx.push_back (builtin ("delay"));

    auto bypassed = makeProbeFx ({ false, 2, 2000 }, rate, 512);
    // A bypassed effect still counts towards the latency: the total asserted below is its 2000
    // samples.
    bypassed.fx->bypass = true;
    graph->tracks[0].fx.push_back (bypassed.fx);

    addTracks (*graph, 1);
    // This impulse sits at 0.11 s, sample 5280. The compensation line would release it at 7280,
    // after the 6800 samples of the first render, so it is still held when that render ends.
    graph->tracks[1].clips.push_back (makeClip (makeSource (impulseAt (0, 480), impulseAt (0, 480)), 0.11, 0.01));
    graph->allocateBuffers();
    ASSERT_EQ (graph->totalLatency, 2000);
    ASSERT_EQ (graph->delayLines.size(), 1u);

    juce::AudioBuffer<float> out;
    ASSERT_TRUE (RenderJob::renderOffline (*graph, optionsFor (0.0, 0.1), out, {}));
    EXPECT_FALSE (nonSilentSamples (out).empty());

    // No clip plays in this range, so a sound here could only be left over from the render before.
    // The first impulse's echo, for instance, would fall about 12400 samples in.
    ASSERT_TRUE (RenderJob::renderOffline (*graph, optionsFor (5.0, 6.0), out, {}));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE (nonSilentSamples (out).empty()) << "first sound at " << nonSilentSamples (out).front();

    // The delay still works, prepared as it was: the echo of a render that
    // contains it.
    ASSERT_TRUE (RenderJob::renderOffline (*graph, optionsFor (0.0, 1.0), out, {}));
    // The impulse at 2400 echoes 350 ms later, and 2400 + 16800 = 19200. The higher threshold
    // leaves out faint residue, and the search accepts ten samples either way because the direct
    // impulses are in the list too.
    const auto heard = nonSilentSamples (out, 0.01f);
    EXPECT_TRUE (std::any_of (heard.begin(), heard.end(), [] (int i) { return std::abs (i - 19200) < 10; }));
}

// What a processor holds from live playback (a voice still sounding, an
// envelope, a reverb's or a delay's tail) must not reach a render: after the
// reset before a render, a silent range renders silent through every built-in.
TEST (RenderJob, LiveVoicesAndTailsOfEveryBuiltinStayOutOfARender)
{
    // A processor that holds sound or state between blocks belongs in this list, since the loop
    // can only vouch for the types named here.
    for (const auto* type : { "eq", "comp", "gate", "limiter", "delay", "reverb", "chorus", "filter", "distortion",
                              "utility", "convolution", "multiband", "pitch", "tuner", "synth" })
    {
        SCOPED_TRACE (type);
        auto fx = builtin (type);
        ASSERT_NE (fx->processor, nullptr);

        // Live playback: a loud tone and a held chord, blocks of 512.
        juce::AudioBuffer<float> scratch (16, 512);
        juce::MidiBuffer chord;

        for (int pitch : { 48, 55, 60, 64 })
            chord.addEvent (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 120), 0);

        // Forty blocks of 512 are 20480 samples, about 0.43 s. The chord goes into the first block
        // only and no note-off follows, so its notes are still held when the render begins.
        for (int block = 0; block < 40; ++block)
        {
            auto live = toneBuffer (512, 0.8f);
            juce::MidiBuffer midi;

            if (block == 0)
                midi = chord;

            fx->process (live, 512, scratch, midi);
        }

        auto graph = std::make_unique<PlaybackGraph>();
        addTracks (*graph, 1);
        graph->tracks[0].usesMidi = true;
        // The graph gets the very instance that was just played, not a new one. The track has no
        // clips, so what is heard in the render comes out of the processor itself.
        graph->tracks[0].fx.push_back (fx);
        graph->allocateBuffers();

        juce::AudioBuffer<float> out;
        ASSERT_TRUE (RenderJob::renderOffline (*graph, optionsFor (5.0, 5.5), out, {}));
        const auto heard = nonSilentSamples (out);
        EXPECT_TRUE (heard.empty()) << heard.size() << " samples heard, the first at " << heard.front();
    }
}

TEST (RenderJob, Normalisation)
{
    // A constant 0.5 for one second.
    auto graph = graphPlaying (std::vector<float> (48000, 0.5f), 0.0);
    graph->allocateBuffers();

    auto options = optionsFor (0.0, 1.0);
    options.normalizePeak = true;
    juce::AudioBuffer<float> out;
    ASSERT_TRUE (RenderJob::renderOffline (*graph, options, out, {}));
    // The target of -0.1 dB is a level of 0.98855, and 0.98855 / 0.5 = 1.977. The next check takes
    // the peak over the whole buffer, so the gain must hold beyond this one sample.
    EXPECT_NEAR (out.getSample (0, 100) / 0.5f, 1.977f, 0.001f);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (out.getMagnitude (0, out.getNumSamples())), -0.1f, 0.001f);

    // Loudness wins over the peak target.
    auto music = graphPlaying (tones (3 * 48000, 0.25f), 0.0);
    music->allocateBuffers();
    options = optionsFor (0.0, 3.0);
    options.normalizePeak = true;
    options.normalizeLoudness = true;
    options.loudnessTarget = -23.0f;
    ASSERT_TRUE (RenderJob::renderOffline (*music, options, out, {}));
    EXPECT_NEAR (RenderJob::measureLoudness (out, rate), -23.0, 0.05);
    // The tones peak at no more than 0.5 before any gain. A peak pass run after the loudness pass
    // would have lifted them to about 0.989, so staying below 0.5 shows that only the loudness
    // gain was applied.
    EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 0.5f);

    // Silence stays silent either way.
    PlaybackGraph empty;
    // normalizePeak is still set from above, so the first round takes the peak path and the second
    // the loudness path. Silence has a peak of 0 and no measurable loudness, so neither path can
    // derive a gain by division.
    for (const auto loudness : { false, true })
    {
        options.normalizeLoudness = loudness;
        ASSERT_TRUE (RenderJob::renderOffline (empty, options, out, {}));
        EXPECT_TRUE (nonSilentSamples (out, 0.0f).empty());
    }
}

TEST (RenderJob, FormatsReadBackWithTheirBitsRateAndLength)
{
    struct Case
    {
        // The number is cast to RenderJob::Format below: 0 is WAV, 1 FLAC, 2 Ogg Vorbis and 3
        // AIFF. Reordering the enum would break this table.
        int format;
        int bits;
        double sampleRate;
        // The depth the file really has, which can be lower than the one asked for: AIFF and FLAC
        // store a request for 32 bits as 24.
        int expectedBits;
        const char* extension;
    };

    const Case cases[] = {
        { 0, 16, 44100.0, 16, ".wav" },  { 0, 24, 48000.0, 24, ".wav" }, { 0, 32, 96000.0, 32, ".wav" },
        { 3, 16, 48000.0, 16, ".aiff" }, { 3, 24, 88200.0, 24, ".aiff" }, { 3, 32, 48000.0, 24, ".aiff" },
        { 1, 16, 48000.0, 16, ".flac" }, { 1, 24, 44100.0, 24, ".flac" }, { 1, 32, 48000.0, 24, ".flac" },
        { 2, 24, 48000.0, 16, ".ogg" },  { 2, 32, 44100.0, 16, ".ogg" },
    };

    orvantest::TempFolder folder;

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.format) + "-" + juce::String (c.bits) + "-" + juce::String ((int) c.sampleRate);
        SCOPED_TRACE (name);
        const auto format = static_cast<RenderJob::Format> (c.format);
        EXPECT_EQ (RenderJob::extensionFor (format), c.extension);

        RenderJob::Options options;
        options.format = format;
        options.bitDepth = c.bits;
        options.sampleRate = c.sampleRate;
        // The extra 123 samples make the length odd, for example 44223, so a writer that rounds to
        // whole blocks or whole seconds is caught by the length check.
        const auto length = (int) c.sampleRate + 123;
        const auto file = folder.child (name + c.extension);

        juce::String error;
        // The tones are computed for 48 kHz whatever the file's rate. That does no harm, because
        // writeFile stores the samples as they are and the comparison below goes by sample index,
        // not by pitch.
        ASSERT_TRUE (RenderJob::writeFile (toneBuffer (length, 0.5f), options, file, error)) << error;

        const auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.sampleRate);
        EXPECT_EQ (reader->lengthInSamples, length);

        // Vorbis is lossy and decodes to float, so a stored bit depth means nothing for it.
        if (c.format != 2)
        {
            EXPECT_EQ (reader->bitsPerSample, (unsigned int) c.expectedBits);
        }

        if (c.format != 2)
        {
            // Of the formats here, only WAV at 32 bits is stored as float; the others hold
            // integers.
            EXPECT_EQ (reader->usesFloatingPointData, c.format == 0 && c.bits == 32);
        }

        // The sound survives: the middle sample reads back close to what was written.
        juce::AudioBuffer<float> back (2, length);
        reader->read (&back, 0, length, 0, true, true);
        // The right channel is compared with a freshly computed buffer. A 16-bit step is about
        // 0.00003, so 0.001 leaves ample room for rounding and dither, while the lossy Vorbis
        // needs 0.05.
        EXPECT_NEAR (back.getSample (1, length / 2), toneBuffer (length, 0.5f).getSample (1, length / 2),
                     c.format == 2 ? 0.05f : 0.001f);

        if (orvantest::haveTool ("soxi") && c.format != 2)
        {
            juce::String bits, samples, channels;
            ASSERT_TRUE (orvantest::runTool ({ "soxi", "-b", file.getFullPathName() }, &bits)) << bits;
            ASSERT_TRUE (orvantest::runTool ({ "soxi", "-s", file.getFullPathName() }, &samples));
            ASSERT_TRUE (orvantest::runTool ({ "soxi", "-c", file.getFullPathName() }, &channels));
            // The value is the last line; sox may warn before it.
            const auto value = [] (const juce::String& text)
            {
                // When there is no line break, fromLastOccurrenceOf returns the whole text, so a
                // plain one-line answer works as well.
                return text.trim().fromLastOccurrenceOf ("\n", false, false).getIntValue();
            };

            EXPECT_EQ (value (bits), c.expectedBits) << bits;
            EXPECT_EQ (value (samples), length) << samples;
            EXPECT_EQ (value (channels), 2) << channels;
        }

        if (orvantest::haveTool ("ffprobe"))
        {
            juce::String probe;
            ASSERT_TRUE (orvantest::runTool ({ "ffprobe", "-v", "error", "-show_entries",
                                               "stream=codec_name,sample_rate,channels", "-of", "default=nw=1",
                                               file.getFullPathName() },
                                             &probe));
            EXPECT_TRUE (probe.contains ("sample_rate=" + juce::String ((int) c.sampleRate))) << probe;
            EXPECT_TRUE (probe.contains ("channels=2")) << probe;

            if (c.format == 2)
            {
                EXPECT_TRUE (probe.contains ("codec_name=vorbis")) << probe;
            }
            if (c.format == 0 && c.bits == 32)
            {
                // This codec name means little-endian 32-bit float PCM, so a 32-bit integer file
                // would fail here even though its depth matches.
                EXPECT_TRUE (probe.contains ("codec_name=pcm_f32le")) << probe;
            }
        }
    }
}

TEST (RenderJob, OggQualityIndexReachesTheEncoder)
{
    // The Vorbis identification header carries the encoder's nominal bit rate,
    // which grows with the quality index.
    const auto nominalBitRate = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());

        // The header packet starts with the byte 1 and "vorbis". Version, channels, sample rate
        // and maximum bit rate follow, which puts the nominal rate at bytes 20 to 23. Adding 24 to
        // i, instead of subtracting it from the unsigned size, keeps an empty file from wrapping
        // the limit.
        for (size_t i = 0; i + 24 < bytes.getSize(); ++i)
            if (data[i] == 1 && std::memcmp (data + i + 1, "vorbis", 6) == 0)
                return (int) juce::ByteOrder::littleEndianInt (data + i + 20);

        // If no header is found in the files, the rates are all -1 and the strict comparisons
        // below fail.
        return -1;
    };

    orvantest::TempFolder folder;
    std::vector<int> rates;

    for (const auto quality : { 2, 6, 9 })
    {
        RenderJob::Options options;
        options.format = RenderJob::Format::oggVorbis;
        options.oggQuality = quality;
        const auto file = folder.child ("q" + juce::String (quality) + ".ogg");
        juce::String error;
        ASSERT_TRUE (RenderJob::writeFile (toneBuffer (48000, 0.5f), options, file, error)) << error;
        rates.push_back (nominalBitRate (file));
    }

    EXPECT_LT (rates[0], rates[1]);
    EXPECT_LT (rates[1], rates[2]);
    EXPECT_EQ (RenderJob::Options().oggQuality, 6);
}

TEST (RenderJob, FailedWritesKeepTheFileThatWasThere)
{
    orvantest::TempFolder folder;
    const auto target = folder.child ("Mixagem.wav");
    ASSERT_TRUE (target.replaceWithText ("render anterior"));

    RenderJob::Options refused;
    // The default format has no 20-bit variant, so the writer must refuse before it touches the
    // target.
    refused.bitDepth = 20;
    juce::String error;
    EXPECT_FALSE (RenderJob::writeFile (toneBuffer (4800, 0.5f), refused, target, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Formato não suportado com essas opções (taxa/bits)."));
    EXPECT_EQ (target.loadFileAsString(), "render anterior");

    // A folder that cannot be made: its place is taken by a file.
    const auto blocked = folder.child ("render anterior").getChildFile ("x.wav");
    // "render anterior" is now a file, so it cannot also be the folder that should hold x.wav.
    ASSERT_TRUE (folder.child ("render anterior").replaceWithText ("x"));
    // Cleared so that the message of the first failure cannot pass for the second one.
    error = {};
    EXPECT_FALSE (RenderJob::writeFile (toneBuffer (4800, 0.5f), {}, blocked, error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("Não foi possível criar ") + blocked.getFullPathName());

    // Nothing is left beside the target, and a good write replaces it.
    EXPECT_EQ (filesIn (folder.get()).joinIntoString ("|"), "Mixagem.wav|render anterior");
    ASSERT_TRUE (RenderJob::writeFile (toneBuffer (4800, 0.5f), {}, target, error)) << error;
    EXPECT_EQ (readerFor (target)->lengthInSamples, 4800);
    EXPECT_EQ (filesIn (folder.get()).joinIntoString ("|"), "Mixagem.wav|render anterior");

    // A new folder is made on the way.
    const auto nested = folder.child ("Renders/novo.flac");
    RenderJob::Options flac;
    flac.format = RenderJob::Format::flac;
    ASSERT_TRUE (RenderJob::writeFile (toneBuffer (4800, 0.5f), flac, nested, error)) << error;
    EXPECT_TRUE (nested.existsAsFile());
}

TEST (RenderJob, RunWritesInOrderAndStopsWhenCancelled)
{
    orvantest::TempFolder folder;
    std::vector<RenderJob::Task> tasks;

    for (const auto* name : { "A", "B", "C" })
    {
        RenderJob::Task task;
        task.file = folder.child (juce::String (name) + ".wav");
        // Each clip fills only the first 0.1 s of a 0.5 s range. The graph is owned by its task,
        // which is why the task is moved into the list, and both calls of run below use the same
        // tasks, so run must leave the graphs in place.
        task.graph = graphPlaying (std::vector<float> (4800, 0.25f), 0.0);
        task.options = optionsFor (0.0, 0.5);
        task.displayName = name;
        tasks.push_back (std::move (task));
    }

    juce::StringArray written;
    juce::String error;
    ASSERT_TRUE (RenderJob::run (tasks, written, error, {}));
    EXPECT_EQ (written.size(), 3);
    EXPECT_EQ (written[2], folder.child ("C.wav").getFullPathName());

    // The first run's files go, so the folder listing after the cancelled run shows only what that
    // run wrote.
    for (const auto& file : written)
        juce::File (file).deleteFile();

    // The overall fraction runs through each task's third; cancelling in the
    // second task leaves only the first file.
    std::vector<std::pair<double, juce::String>> calls;
    written.clear();
    const auto cancelInB = [&] (double fraction, const juce::String& name)
    {
        calls.emplace_back (fraction, name);
        // Returning false cancels. B covers the overall fractions from 1/3 to 2/3, so passing 0.5
        // means that about half of B is rendered.
        return ! (name == "B" && fraction > 0.5);
    };

    EXPECT_FALSE (RenderJob::run (tasks, written, error, cancelInB));
    EXPECT_EQ (error, "Render cancelado.");
    EXPECT_EQ (written, juce::StringArray (folder.child ("A.wav").getFullPathName()));
    EXPECT_EQ (filesIn (folder.get()).joinIntoString ("|"), "A.wav");

    ASSERT_FALSE (calls.empty());
    EXPECT_EQ (calls.front().second, "A");
    // A task is 0.5 s or 24000 samples, and one of three, so its first block moves the total by
    // 512 / 24000 / 3, about 0.0071.
    EXPECT_NEAR (calls[0].first, 512.0 / 24000.0 / 3.0, 1e-9) << "the first 512-sample block of A";

    // The fraction must rise strictly, also across the step from A to B; a progress bar driven by
    // it never jumps back.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT (calls[i].first, calls[i - 1].first);

    // The call that refused is the last one: run must not report again after a cancel, nor go on
    // to C.
    EXPECT_EQ (calls.back().second, "B");
    EXPECT_LT (calls.back().first, 2.0 / 3.0);
}

TEST (RenderJob, NormalisedFilesMeasureOnTargetWithOtherTools)
{
    orvantest::TempFolder folder;
    auto graph = graphPlaying (tones (10 * 48000, 0.2f), 0.0);
    graph->allocateBuffers();

    // -14 LUFS into a 24-bit WAV, measured by ffmpeg's EBU R128 filter.
    auto loud = optionsFor (0.0, 10.0);
    // The loudness target is left at its default, which the -14 expected below therefore pins down
    // as well.
    loud.normalizeLoudness = true;
    const auto loudFile = folder.child ("loud.wav");
    juce::String error;
    ASSERT_TRUE (RenderJob::renderTask (*graph, loud, loudFile, error, {})) << error;

    if (orvantest::haveTool ("ffmpeg"))
    {
        juce::String report;
        ASSERT_TRUE (orvantest::runTool ({ "ffmpeg", "-nostats", "-hide_banner", "-i", loudFile.getFullPathName(),
                                           "-af", "ebur128", "-f", "null", "-" },
                                         &report));
        // The ebur128 filter also prints running "I:" values while it measures. Cutting to the
        // text after "Summary:" first makes the next "I:" the integrated loudness of the whole
        // file.
        const auto summary = report.fromLastOccurrenceOf ("Summary:", false, false);
        const auto integrated = summary.fromFirstOccurrenceOf ("I:", false, false).trim().getDoubleValue();
        EXPECT_NEAR (integrated, -14.0, 0.1) << summary;
    }

    // -0.1 dBFS into 32-bit float and 24-bit files, read back.
    for (const auto bits : { 32, 24 })
    {
        SCOPED_TRACE (bits);
        auto peak = optionsFor (0.0, 10.0);
        peak.normalizePeak = true;
        peak.bitDepth = bits;
        const auto file = folder.child ("peak" + juce::String (bits) + ".wav");
        ASSERT_TRUE (RenderJob::renderTask (*graph, peak, file, error, {})) << error;

        const auto reader = readerFor (file);
        ASSERT_NE (reader, nullptr);
        juce::Range<float> ranges[2];
        reader->readMaxLevels (0, reader->lengthInSamples, ranges, 2);
        // Each range runs from the lowest to the highest sample of a channel. Negating the lowest
        // gives the largest magnitude of either sign, so a peak on the negative side counts too.
        const auto measured = std::max ({ -ranges[0].getStart(), ranges[0].getEnd(), -ranges[1].getStart(),
                                          ranges[1].getEnd() });
        EXPECT_NEAR (juce::Decibels::gainToDecibels (measured), -0.1f, 0.01f);

        if (orvantest::haveTool ("sox"))
        {
            juce::String stats;
            ASSERT_TRUE (orvantest::runTool ({ "sox", file.getFullPathName(), "-n", "stats" }, &stats));
            // The first number after the label is sox's overall figure; those of the single
            // channels follow it.
            const auto level = stats.fromFirstOccurrenceOf ("Pk lev dB", false, false).trim()
                                   .upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
            EXPECT_NEAR (level, -0.1, 0.01) << stats;
        }
    }
}

TEST (RenderJob, AStopRequestEndsTheNormalisationAndTheWritingPromptly)
{
    orvantest::TempFolder folder;
    const auto target = folder.child ("Mixagem.wav");
    ASSERT_TRUE (target.replaceWithText ("render anterior"));

    auto graph = graphPlaying (tones (20 * 48000, 0.25f), 0.0);
    graph->allocateBuffers();

    for (const bool loudness : { true, false })
    {
        SCOPED_TRACE (loudness ? "loudness" : "peak");
        auto options = optionsFor (0.0, 20.0);
        options.normalizeLoudness = loudness;
        options.normalizePeak = ! loudness;

        // The stop arrives once the last block is rendered, as a cancel
        // pressed during the normalisation does.
        bool rendered = false;
        int asksAfterRender = 0;
        // This callback lets the render run to its end and only notes that it got there, so the
        // cancellation has to come through shouldStop.
        const auto progress = [&rendered] (double fraction)
        {
            rendered = fraction >= 1.0;
            return true;
        };
        // The render loop's own last ask still answers no.
        const auto shouldStop = [&]
        {
            // The first ask after the render counts 1 and is answered no, the second counts 2 and
            // is answered yes. A final count of 2 therefore also shows that nothing asked again
            // after the yes.
            asksAfterRender += rendered ? 1 : 0;
            return asksAfterRender > 1;
        };

        juce::String error;
        EXPECT_FALSE (RenderJob::renderTask (*graph, options, target, error, progress, shouldStop));
        EXPECT_EQ (error, "Render cancelado.");
        EXPECT_EQ (asksAfterRender, 2) << "the normalisation stops at its first piece";
        EXPECT_EQ (target.loadFileAsString(), "render anterior");
    }

    // The writing stops between pieces and leaves neither a half file nor a
    // temporary one.
    int pieces = 0;
    juce::String error;
    EXPECT_FALSE (RenderJob::writeFile (toneBuffer (10 * 48000, 0.5f), {}, target, error, [&pieces]
    {
        // Here true means carry on, the opposite of shouldStop above. The calls answer true, true,
        // false, so the writing ends at the third with pieces at 3.
        return ++pieces < 3;
    }));
    EXPECT_EQ (error, "Render cancelado.");
    EXPECT_EQ (pieces, 3);
    EXPECT_EQ (target.loadFileAsString(), "render anterior");
    EXPECT_EQ (filesIn (folder.get()).joinIntoString ("|"), "Mixagem.wav");
}
