/*
 * Renders a master mix and two stems to real files in one run and reads their peaks back, so the
 * task list, the solo of each stem and the written audio are checked together by level.
 */
#include "RenderTasksTestSupport.h"

using namespace renderjobtest;

TEST (RenderJobMix, RenderedMixAndStemsHoldTheirTracks)
{
    RenderFixture f;
    f.track ("Alto", 1.0, 0.5f);
    f.track ("Baixo", 0.5, 0.1f);

    auto settings = f.settings (Source::masterMix);
    settings.tailSeconds = 0.25;
    juce::String error;
    auto tasks = f.build (settings, error);
    auto stems = f.build ([&] { auto s = f.settings (Source::stems); s.tailSeconds = 0.25; return s; }(), error);
    tasks.insert (tasks.end(), stems.begin(), stems.end());

    juce::StringArray written;
    ASSERT_TRUE (RenderJob::run (tasks, written, error, {})) << error;
    ASSERT_EQ (written.size(), 3);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto peakOf = [&] (const juce::String& path, double from, double to)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
        // The longest item lasts 1.0 s and the tail adds 0.25 s: 1.25 * 48000 = 60000 frames, also
        // for the stem of the half-second track.
        EXPECT_EQ (reader->lengthInSamples, 60000);
        juce::Range<float> ranges[2];
        reader->readMaxLevels ((juce::int64) (from * 48000), (juce::int64) ((to - from) * 48000), ranges, 2);
        return std::max (ranges[0].getEnd(), ranges[1].getEnd());
    };

    // Both tones have the same frequency and phase, so their peaks add: 0.5 + 0.1 = 0.6 until
    // Baixo ends at 0.5 s.
    EXPECT_NEAR (peakOf (written[0], 0.0, 0.5), 0.6f, 0.01f);
    EXPECT_NEAR (peakOf (written[0], 0.5, 1.0), 0.5f, 0.01f);
    EXPECT_NEAR (peakOf (written[1], 0.0, 0.5), 0.5f, 0.01f) << "Alto alone";
    EXPECT_NEAR (peakOf (written[2], 0.0, 0.5), 0.1f, 0.01f) << "Baixo alone";
    EXPECT_NEAR (peakOf (written[2], 0.5, 1.25), 0.0f, 1e-6f);
}
