/*
 * Checks the step that turns render settings into a list of tasks: the file names, the time range
 * of each task and the message that comes with an empty list. A case fills a RenderFixture with
 * tracks or regions, takes settings for one source from it and hands both to build. The region
 * case goes on to run its tasks and measures the files on disk. In the last case a second thread
 * releases pending media while build is waiting for it.
 */
#include "RenderTasksTestSupport.h"

#include <thread>

using namespace renderjobtest;

TEST (RenderJobTasks, NothingToRenderGivesItsMessage)
{
    struct Case
    {
        RenderJob::Source source;
        bool withItems;
        const char* message;
    };

    for (const auto& c : { Case { Source::masterMix, false, "Não há nada para renderizar no intervalo escolhido." },
                           Case { Source::stems, false, "Não há nada para renderizar no intervalo escolhido." },
                           Case { Source::regions, true, "O projeto não tem regiões. Crie uma com Shift+M." } })
    {
        SCOPED_TRACE ((int) c.source);
        RenderFixture f;
        // A length of 0 adds the track without an item, which leaves the first two cases with
        // nothing to play. The regions case does have an item, so its message can come only from
        // the missing regions.
        f.track ("A", c.withItems ? 1.0 : 0.0);

        juce::String error;
        EXPECT_TRUE (f.build (f.settings (c.source), error).empty());
        EXPECT_EQ (error, pt (c.message));
    }

    // A range to render, but no track with items and no folder: a send does
    // not make its target a folder.
    RenderFixture f;
    f.session.addSend (f.track ("B"), f.track ("C"));
    auto stems = f.settings (Source::stems);
    // Without this range the build would stop at the message about an empty interval, as in the
    // stems case above.
    stems.useLoopRange = 1;
    stems.rangeStart = 5.0;
    stems.rangeEnd = 6.0;

    juce::String error;
    EXPECT_TRUE (f.build (stems, error).empty());
    EXPECT_EQ (error, pt ("Nenhuma trilha com itens para renderizar."));
}

TEST (RenderJobTasks, MasterRangeAndBaseName)
{
    struct Case
    {
        const char* name;
        const char* fileName;
    };

    for (const auto& c : { Case { "Mixagem", "Mixagem.wav" }, Case { "Mix.final/1", "Mix_final1.wav" },
                           Case { "  Show  ", "Show.wav" }, Case { "", "Mixagem.wav" },
                           Case { "    ", "Mixagem.wav" }, Case { "?*/", "Mixagem.wav" },
                           Case { "Canção", "Canção.wav" } })
    {
        SCOPED_TRACE (c.name);
        RenderFixture f;
        f.track ("A", 2.5);

        auto settings = f.settings (Source::masterMix);
        settings.name = pt (c.name);
        settings.tailSeconds = 1.0;
        settings.sampleRate = 44100.0;

        juce::String error;
        const auto tasks = f.build (settings, error);
        ASSERT_EQ (tasks.size(), 1u) << error;
        EXPECT_EQ (tasks[0].file, settings.folder.getChildFile (pt (c.fileName)));
        EXPECT_EQ (tasks[0].displayName, "Mixagem");
        // The range ends with the last item at 2.5 s; the tail travels as an option of its own and
        // is not added to the end.
        EXPECT_EQ (tasks[0].options.start, 0.0);
        EXPECT_EQ (tasks[0].options.end, 2.5);
        EXPECT_EQ (tasks[0].options.tailSeconds, 1.0);
        EXPECT_EQ (tasks[0].options.sampleRate, 44100.0);
        ASSERT_NE (tasks[0].graph, nullptr);
        EXPECT_TRUE (tasks[0].graph->soloMask.empty()) << "the master plays the live solo flags";
    }

    // The loop range applies only when it is a range.
    RenderFixture f;
    f.track ("A", 8.0);

    // A reversed pair (4 to 2) and an empty one (3 to 3) both fall back to the whole project, 0 to
    // 8 s.
    for (const auto& [start, end, expectedStart, expectedEnd] :
         { std::tuple { 4.0, 2.0, 0.0, 8.0 }, std::tuple { 2.0, 4.0, 2.0, 4.0 }, std::tuple { 3.0, 3.0, 0.0, 8.0 } })
    {
        auto settings = f.settings (Source::masterMix);
        settings.useLoopRange = 1;
        settings.rangeStart = start;
        settings.rangeEnd = end;
        juce::String error;
        const auto tasks = f.build (settings, error);
        ASSERT_EQ (tasks.size(), 1u);
        EXPECT_EQ (tasks[0].options.start, expectedStart);
        EXPECT_EQ (tasks[0].options.end, expectedEnd);
    }
}

TEST (RenderJobTasks, StemsAreNumberedOverAllTracks)
{
    RenderFixture f;
    const auto drums = f.track ("Bateria", 1.0);
    f.track ("Vazia");
    const auto voice = f.track ("Voz/Coro", 1.0);
    const auto group = f.track ("Grupo");
    // Being named as a parent makes Grupo a folder, which earns it a stem without any item of its
    // own. Dentro has no item and is no folder, so it gets none.
    f.track ("Dentro").setProperty (IDs::parent, group[IDs::id], nullptr);

    auto muted = f.track ("Muda", 1.0);
    // A muted item still counts as an item, so this track keeps its stem.
    muted.getChildWithName (IDs::ITEM).setProperty (IDs::itemMute, true, nullptr);

    auto settings = f.settings (Source::stems);
    settings.format = RenderJob::Format::flac;
    juce::String error;
    const auto tasks = f.build (settings, error);

    // The number is the track's place in the project, counting tracks that get no stem: Vazia uses
    // up 02 and Dentro 05.
    EXPECT_EQ (f.fileNames (tasks), "Mixagem - 01 Bateria.flac|Mixagem - 03 VozCoro.flac|Mixagem - 04 Grupo.flac|"
                                    "Mixagem - 06 Muda.flac");
    ASSERT_EQ (tasks.size(), 4u);
    EXPECT_EQ (tasks[1].displayName, "Voz/Coro");

    // Each stem solos its own track in its own graph.
    const std::vector<juce::ValueTree> soloed { drums, voice, group, muted };

    for (size_t t = 0; t < tasks.size(); ++t)
    {
        const auto& graph = *tasks[t].graph;
        ASSERT_EQ (graph.soloMask.size(), graph.trackIds.size());

        for (size_t i = 0; i < graph.trackIds.size(); ++i)
            EXPECT_EQ (graph.soloMask[i] != 0, graph.trackIds[i] == soloed[t][IDs::id].toString());

        // A graph holds one solo mask, so two stems sharing a graph would play the same track.
        for (size_t u = 0; u < t; ++u)
            EXPECT_NE (tasks[u].graph, tasks[t].graph);
    }
}

TEST (RenderJobTasks, RegionsGetFilesOfTheirOwn)
{
    RenderFixture f;
    f.track ("A", 4.0, 0.25f);
    f.region (0.0, 1.0, "Verso");
    f.region (1.0, 1.5, pt ("Refrão"));
    f.region (2.0, 3.0, "Verso");
    f.region (3.0, 4.0, "VERSO");
    // A region that ends before it starts still gets a task, and its file holds 0 frames.
    f.region (3.0, 2.0, pt ("Ao contrário"));

    auto settings = f.settings (Source::regions);
    settings.useLoopRange = 1;
    settings.rangeStart = 0.5;
    settings.rangeEnd = 0.75;
    juce::String error;
    const auto tasks = f.build (settings, error);

    // Names are compared without regard to case, so VERSO is the third of its name. On a file
    // system that ignores case it would otherwise land on Verso.wav.
    EXPECT_EQ (f.fileNames (tasks), pt ("Mixagem - Verso.wav|Mixagem - Refrão.wav|Mixagem - Verso (2).wav|"
                                        "Mixagem - VERSO (3).wav|Mixagem - Ao contrário.wav"));
    ASSERT_EQ (tasks.size(), 5u);
    EXPECT_EQ (tasks[2].options.start, 2.0) << "regions ignore the loop range";
    EXPECT_EQ (tasks[2].options.end, 3.0);
    EXPECT_EQ (tasks[1].displayName, pt ("Refrão"));

    juce::StringArray written;
    ASSERT_TRUE (RenderJob::run (tasks, written, error, {})) << error;
    ASSERT_EQ (written.size(), 5);

    // Region seconds times 48000, in task order: 1.0 to 1.5 s gives 24000.
    const int expectedLengths[] = { 48000, 24000, 48000, 48000, 0 };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (int i = 0; i < written.size(); ++i)
    {
        SCOPED_TRACE (written[i]);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (written[i])));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, expectedLengths[i]);
    }
}

TEST (RenderJobTasks, ProcessedMediaThatIsNotReadyStopsTheRender)
{
    RenderFixture f;
    f.track ("A", 1.0);

    // A copy that finishes while the render waits is fine, however long a
    // loaded machine holds the thread that finishes it.
    SessionTestAccess::setMediaWait (f.session, 30000);
    SessionTestAccess::addPending (f.session, "soon");
    std::thread finisher ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        SessionTestAccess::removePending (f.session, "soon");
    });

    juce::String error;
    // EXPECT and not ASSERT: returning before the join would destroy a joinable std::thread, which
    // terminates the program.
    EXPECT_EQ (f.build (f.settings (Source::masterMix), error).size(), 1u) << error;
    finisher.join();

    // One that is still pending when the wait gives up is not rendered at the
    // wrong pitch.
    SessionTestAccess::setMediaWait (f.session, 2000);
    // Nothing removes this entry while build runs, so the whole wait has to pass; that is why the
    // limit is now 2 s and no longer 30 s.
    SessionTestAccess::addPending (f.session, "never");
    EXPECT_TRUE (f.build (f.settings (Source::masterMix), error).empty());
    EXPECT_EQ (error, pt ("A mídia processada dos itens (velocidade e altura) ainda não está pronta. "
                          "Tente renderizar novamente em instantes."));
    SessionTestAccess::removePending (f.session, "never");
}
