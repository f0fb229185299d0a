#include "BenchSupport.h"
#include "engine/PlaybackGraph.h"
#include "engine/EngineLink.h"
#include "model/Identifiers.h"
#include "model/ProjectFile.h"
#include "model/ProjectTree.h"
#include "model/Session.h"

#include <benchmark/benchmark.h>

#include <chrono>

// Opening, saving and rebuilding a large project through the Session: 500
// tracks holding 20 000 items over a few shared media files, an effect on
// every tenth track. The rebuild is timed from the structural edit to the
// moment the new graph reaches the engine, message loop included.
namespace
{
constexpr int numTracks = 500;
constexpr int itemsPerTrack = 40;
constexpr int numMediaFiles = 8;

using Clock = std::chrono::steady_clock;

struct BenchEngine : EngineLink
{
    void setGraph (std::shared_ptr<PlaybackGraph> graph) override
    {
        handedAt = Clock::now();
        last = std::move (graph);
        ++count;
    }

    void stop() override {}

    std::shared_ptr<PlaybackGraph> last;
    Clock::time_point handedAt;
    int count = 0;
};

void runUntilGraph (BenchEngine& engine, int countBefore)
{
    while (engine.count == countBefore)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

class BenchProject
{
public:
    BenchProject()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("orvan-session-bench", {}, false);
        folder.getChildFile ("Midia").createDirectory();

        juce::StringArray media;

        for (int i = 0; i < numMediaFiles; ++i)
            media.add (writeToneFile (folder.getChildFile ("Midia").getChildFile ("tom" + juce::String (i) + ".wav"),
                                  220.0 * (i + 1)));

        auto project = createEmptyProject();
        auto tracks = getTracks (project);

        for (int t = 0; t < numTracks; ++t)
        {
            auto track = createTrack ("Trilha " + juce::String (t + 1), colourForTrack (t));

            for (int i = 0; i < itemsPerTrack; ++i)
                track.appendChild (createItem (media[(t + i) % numMediaFiles], i * 2.0, 1.5), nullptr);

            if (t % 10 == 0)
            {
                juce::ValueTree chain (IDs::FXCHAIN), fx (IDs::FX);
                fx.setProperty (IDs::id, newId(), nullptr);
                fx.setProperty (IDs::kind, "builtin", nullptr);
                fx.setProperty (IDs::type, "utility", nullptr);
                chain.appendChild (fx, nullptr);
                track.appendChild (chain, nullptr);
            }

            tracks.appendChild (track, nullptr);
        }

        file = folder.getChildFile ("grande.orvan");
        writeProjectFile (project, file);
        std::fprintf (stderr, "Projeto de teste: %s (%d trilhas, %d itens, %lld bytes)\n",
                      file.getFullPathName().toRawUTF8(), numTracks, numTracks * itemsPerTrack,
                      (long long) file.getSize());
    }

    ~BenchProject() { folder.deleteRecursively(); }

    juce::File folder, file;
};

BenchProject& benchProject()
{
    static BenchProject project;
    return project;
}

// The generated project open in a session with an engine. JUCE lives for one
// benchmark at a time, so that nothing of it outlives the program's statics.
struct OpenedProject
{
    explicit OpenedProject (benchmark::State& state)
    {
        juce::String error;

        if (! session.openProject (bench.file, error))
            state.SkipWithError (error.toRawUTF8());
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    BenchProject& bench = benchProject();
    BenchEngine engine;
    Session session { &engine, nullptr };
};

// Each open happens in a fresh session, so its media are decoded again as
// they are when the program starts with this project.
void BM_SessionOpenLargeProject (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto& bench = benchProject();

    for (auto _ : state)
    {
        BenchEngine engine;
        auto session = std::make_unique<Session> (&engine, nullptr);
        juce::String error;
        const auto started = Clock::now();

        if (! session->openProject (bench.file, error))
            state.SkipWithError (error.toRawUTF8());

        state.SetIterationTime (std::chrono::duration<double> (Clock::now() - started).count());
        session.reset();
    }

    state.counters["tracks"] = numTracks;
    state.counters["items"] = numTracks * itemsPerTrack;
}

void BM_SessionSaveLargeProject (benchmark::State& state)
{
    OpenedProject opened (state);
    const auto target = opened.bench.folder.getChildFile ("salvo.orvan");
    juce::String error;

    for (auto _ : state)
        if (! opened.session.saveProject (target, error))
            state.SkipWithError (error.toRawUTF8());

    state.counters["bytes"] = (double) target.getSize();
}

// The structural edits a user makes first after opening a project: an item
// inserted, a track added, a track deleted, each through the session's own
// operation under a transaction, as the commands make them.
enum class StructuralEdit
{
    insertItem,
    addTrack,
    deleteTrack
};

void makeStructuralEdit (Session& session, StructuralEdit edit)
{
    auto track = getTracks (session.getProject()).getChild (numTracks / 2);
    auto* undo = session.getUndoManager();

    switch (edit)
    {
        case StructuralEdit::insertItem:
            undo->beginNewTransaction ("Inserir item");
            track.appendChild (createItem (track.getChild (0)[IDs::file].toString(), 100.0, 1.0), undo);
            break;

        case StructuralEdit::addTrack:
            undo->beginNewTransaction ("Adicionar trilha");
            session.addTrack ({}, numTracks / 2);
            break;

        case StructuralEdit::deleteTrack:
            undo->beginNewTransaction ("Excluir trilha");
            session.deleteTrack (track);
            break;
    }
}

// The first structural edit after the project opened, as a user meets it:
// each iteration opens the project in a fresh session, which builds the whole
// graph and hands it to the engine (not timed), then times one edit until the
// graph it causes reaches the engine, message loop included. What the views
// do with the edit is not part of it.
void BM_SessionRebuildAfterStructuralEdit (benchmark::State& state, StructuralEdit edit)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto& bench = benchProject();
    double graphTracks = 0.0;

    for (auto _ : state)
    {
        BenchEngine engine;
        auto session = std::make_unique<Session> (&engine, nullptr);
        juce::String error;

        if (! session->openProject (bench.file, error))
        {
            state.SkipWithError (error.toRawUTF8());
            break;
        }

        runPendingMessages();
        const auto before = engine.count;
        const auto editedAt = Clock::now();
        makeStructuralEdit (*session, edit);
        runUntilGraph (engine, before);
        state.SetIterationTime (std::chrono::duration<double> (engine.handedAt - editedAt).count());
        graphTracks = (double) engine.last->tracks.size();
        session.reset();
    }

    state.counters["graphTracks"] = graphTracks;
}
} // namespace

BENCHMARK (BM_SessionOpenLargeProject)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
BENCHMARK (BM_SessionSaveLargeProject)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK_CAPTURE (BM_SessionRebuildAfterStructuralEdit, insertItem, StructuralEdit::insertItem)
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
BENCHMARK_CAPTURE (BM_SessionRebuildAfterStructuralEdit, addTrack, StructuralEdit::addTrack)
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
BENCHMARK_CAPTURE (BM_SessionRebuildAfterStructuralEdit, deleteTrack, StructuralEdit::deleteTrack)
    ->Unit (benchmark::kMillisecond)->UseManualTime()->Iterations (10);
