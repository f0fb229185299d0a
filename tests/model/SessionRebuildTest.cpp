/*
 * Builds a project of ten sine files, a damaged one and an absent one, and compares playback
 * graphs that a session assembles in different ways. One test renders the project with one and
 * with eight decode threads and compares the samples, another preloads a media cache with repeated
 * requests. A third applies a chain of edits to one session and sets the built clips against clips
 * filled item by item. The last compares buffer addresses between graphs to see which tracks kept
 * their memory.
 */
#include "SessionTestSupport.h"
#include "engine/RenderJob.h"
#include "model/ProcessedMedia.h"
#include "model/ProjectFile.h"

using orvantest::TempFolder;
using sessiontest::FakeEngine;

// Rebuilds after edits reuse what the edit did not touch (each item's clip
// settings, the tracks' work memory) and decode new media on several threads
// at once; these tests hold them to the results of reading everything anew.
namespace
{
// Several files of different rates, channel counts and lengths, one that is
// no audio at all and one that does not exist, one track per file.
struct MixedMediaProject
{
    // The sine files take indices 0 to 9, the damaged file 10 and the absent one 11. The tests
    // address them by these numbers, so a change in count or order shifts what they check.
    MixedMediaProject()
    {
        const double rates[] = { 44100.0, 48000.0, 22050.0, 96000.0 };

        for (int i = 0; i < 10; ++i)
        {
            const auto file = folder.child ("tom" + juce::String (i) + ".wav");
            // The moduli differ so that the properties mix: file 5 is 48000 Hz, stereo, 0.55 s,
            // 550 Hz and 24 bit, while file 6 is 22050 Hz, mono, 0.6 s, 620 Hz and 16 bit.
            EXPECT_TRUE (orvantest::writeSineWav (file, rates[i % 4], 1 + i % 2, 0.3 + 0.05 * i, 200.0 + 70.0 * i,
                                                  0.1f, i % 3 == 0 ? 16 : 24));
            files.add (file.getFullPathName());
        }

        damaged = folder.child ("danificado.wav");
        damaged.replaceWithText ("RIFF isto nao e audio");
        files.add (damaged.getFullPathName());
        files.add (folder.child ("sumiu.wav").getFullPathName());

        auto project = createEmptyProject();
        auto tracks = getTracks (project);

        for (int i = 0; i < files.size(); ++i)
        {
            auto track = createTrack ("Faixa " + juce::String (i + 1), colourForTrack (i));
            track.appendChild (createItem (files[i], 0.02 * i, 0.25), nullptr);
            // The wrap-around gives each file a second use on another track: track 2 also plays
            // file 5, track 7 the damaged file and track 9 file 0. One rebuild thus asks for the
            // same file from two tracks.
            track.appendChild (createItem (files[(i + 3) % files.size()], 0.4, 0.2), nullptr);
            tracks.appendChild (track, nullptr);
        }

        projectFile = folder.child ("mistura.orvan");
        EXPECT_TRUE (writeProjectFile (project, projectFile));
    }

    TempFolder folder;
    juce::StringArray files;
    juce::File damaged, projectFile;
};

juce::AudioBuffer<float> renderWithDecodeThreads (const MixedMediaProject& media, int threads,
                                                  juce::String& damagedError)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    session.getMediaCache().setDecodeThreads (threads);
    juce::String error;
    EXPECT_TRUE (session.openProject (media.projectFile, error)) << error;

    session.getMediaCache().get (media.damaged, &damagedError);

    RenderJob::Options options;
    options.sampleRate = 48000.0;
    // One second covers the whole layout: the first items end at 0.47 s at the latest (0.22 +
    // 0.25) and the second ones at 0.6 s.
    options.end = 1.0;
    juce::AudioBuffer<float> out;
    auto graph = session.buildGraph();
    EXPECT_TRUE (RenderJob::renderOffline (*graph, options, out, {}));
    return out;
}

// The clips an item list makes when every item is read anew, in build order.
std::vector<PlaybackGraph::Clip> clipsReadAnew (Session& session, const juce::ValueTree& track)
{
    std::vector<PlaybackGraph::Clip> clips;

    for (const auto& item : track)
    {
        PlaybackGraph::Clip clip;

        // Muted items and items whose clip cannot be filled are left out, so the result can be
        // shorter than the track's child list.
        if (item.hasType (IDs::ITEM) && ! (bool) item[IDs::itemMute]
            && fillClipFromItem (item, clip, session.getMediaCache(), nullptr))
            clips.push_back (clip);
    }

    // Stable, so items with equal starts stay in tree order; the comparison goes by index and
    // would otherwise pair up the wrong clips.
    std::stable_sort (clips.begin(), clips.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });
    return clips;
}

// Compares exactly, without tolerance, since a reused clip should carry the same values as a new
// reading. The size assertion comes first because it ends the function before a shorter vector
// could be read past its end.
void expectSameClips (const std::vector<PlaybackGraph::Clip>& built, const std::vector<PlaybackGraph::Clip>& anew)
{
    ASSERT_EQ (built.size(), anew.size());

    for (size_t i = 0; i < built.size(); ++i)
    {
        SCOPED_TRACE ("clip " + std::to_string (i));
        EXPECT_EQ (built[i].source, anew[i].source);
        EXPECT_EQ (built[i].start, anew[i].start);
        EXPECT_EQ (built[i].length, anew[i].length);
        EXPECT_EQ (built[i].offset, anew[i].offset);
        EXPECT_EQ (built[i].gain, anew[i].gain);
        EXPECT_EQ (built[i].fadeIn, anew[i].fadeIn);
        EXPECT_EQ (built[i].fadeOutShape, anew[i].fadeOutShape);
        EXPECT_EQ (built[i].playbackRate, anew[i].playbackRate);
    }
}

// Gives the address of the track's first channel buffer as the identity of its work memory.
// Compare it only between graphs that are both still alive, since a freed address may be handed
// out again.
const float* workMemory (const PlaybackGraph& graph, size_t track)
{
    return graph.trackBuffers[track].getReadPointer (0);
}
} // namespace

TEST (SessionRebuild, ParallelDecodingRendersSampleForSampleLikeOneWorker)
{
    MixedMediaProject media;
    juce::String serialError, parallelError;
    const auto serial = renderWithDecodeThreads (media, 1, serialError);
    const auto parallel = renderWithDecodeThreads (media, 8, parallelError);

    ASSERT_EQ (serial.getNumChannels(), 2);
    ASSERT_EQ (serial.getNumSamples(), parallel.getNumSamples());
    // Guards against two silent renders, which would also match sample for sample.
    EXPECT_GT (serial.getMagnitude (0, serial.getNumSamples()), 0.05f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < serial.getNumSamples(); ++i)
            ASSERT_EQ (serial.getSample (c, i), parallel.getSample (c, i)) << "channel " << c << " sample " << i;

    // The file that is no audio fails with the same sentence either way.
    EXPECT_TRUE (serialError.isNotEmpty());
    EXPECT_EQ (serialError, parallelError);
}

TEST (SessionRebuild, PreloadDecodesEachMissingFileOnceAndKeepsTheCachedOnes)
{
    MixedMediaProject media;
    MediaCache cache;
    const auto kept = cache.get (juce::File (media.files[0]));
    ASSERT_NE (kept, nullptr);

    std::vector<juce::File> wanted;

    for (const auto& path : media.files)
        wanted.insert (wanted.end(), 3, juce::File (path)); // each asked for three times

    cache.setDecodeThreads (6);
    cache.preload (wanted);

    EXPECT_EQ (cache.find (media.files[0]), kept);

    for (int i = 1; i < 10; ++i)
    {
        const auto source = cache.find (media.files[i]);
        ASSERT_NE (source, nullptr) << media.files[i];
        EXPECT_EQ (source->audio.getNumChannels(), 1 + i % 2);
        EXPECT_EQ (cache.get (juce::File (media.files[i])), source);
    }

    EXPECT_EQ (cache.find (media.damaged.getFullPathName()), nullptr);
    EXPECT_EQ (cache.find (media.files[11]), nullptr);
}

TEST (SessionRebuild, EditedItemsAreReadAnewAndTheRestStayAsTheyWere)
{
    MixedMediaProject media;
    FakeEngine engine;
    Session session (&engine, nullptr);
    juce::String error;
    ASSERT_TRUE (session.openProject (media.projectFile, error)) << error;
    auto* undo = session.getUndoManager();
    auto track = getTracks (session.getProject()).getChild (2);
    auto item = track.getChild (0);

    // The edits run one after another on the same session, so each starts from the state the
    // previous ones left; reordering them changes what they test.
    struct Edit
    {
        const char* what;
        std::function<void()> apply;
    };

    const Edit edits[] = {
        { "gain and fade", [&] { item.setProperty (IDs::gain, 0.5, undo); item.setProperty (IDs::fadeOutShape, 3, undo); } },
        { "moved", [&] { item.setProperty (IDs::start, 0.7, undo); } },
        { "other file", [&] { item.setProperty (IDs::file, media.files[5], undo); } },
        { "file that is missing", [&] { item.setProperty (IDs::file, media.files[11], undo); } },
        { "muted", [&] { item.setProperty (IDs::itemMute, true, undo); } },
        { "undone twice", [&] { undo->undo(); undo->undo(); } },
        { "plain varispeed", [&] { item.setProperty (IDs::rate, 2.0, undo); item.setProperty (IDs::preservePitch, false, undo); } },
        { "new item", [&] { track.appendChild (createItem (media.files[7], 0.1, 0.1), undo); } },
        { "item removed", [&] { track.removeChild (1, undo); } },
        { "source replaced in the cache", [&] {
              // A silent mono source of 100 samples takes the place of the decoded one under the
              // same path. No item property changes, so clip settings reused on the strength of
              // the item alone would still point to the old source.
              auto replacement = std::make_shared<MediaSource>();
              replacement->audio.setSize (1, 100);
              replacement->audio.clear();
              session.getMediaCache().put (track.getChild (0)[IDs::file].toString(), replacement); } },
        { "item with the id of another", [&] {
              // Two items then share one id but differ in file and start, so a lookup by id alone
              // would give one of them the other's clip.
              auto twin = createItem (media.files[8], 0.3, 0.1);
              twin.setProperty (IDs::id, track.getChild (0)[IDs::id], nullptr);
              track.appendChild (twin, undo); } },
    };

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        edit.apply();
        const auto graph = session.buildGraph();
        const auto tracks = getTracks (session.getProject());
        ASSERT_EQ (graph->tracks.size(), (size_t) tracks.getNumChildren());

        for (int t = 0; t < tracks.getNumChildren(); ++t)
        {
            SCOPED_TRACE ("track " + std::to_string (t));
            expectSameClips (graph->tracks[(size_t) t].clips, clipsReadAnew (session, tracks.getChild (t)));
        }
    }
}

TEST (SessionRebuild, EngineGraphsKeepTheWorkMemoryOfTracksThatStay)
{
    FakeEngine engine;
    Session session (&engine, nullptr);
    auto first = sessiontest::addTrack (session, "Um");
    auto second = sessiontest::addTrack (session, "Dois");
    sessiontest::drainMessages();
    const auto before = engine.graphs.back();
    ASSERT_EQ (before->tracks.size(), 2u);

    // The second track moves from index 1 to 0 and the new track takes index 1, so memory matched
    // by position instead of by track would fail the comparisons below.
    getTracks (session.getProject()).removeChild (first, session.getUndoManager());
    auto third = sessiontest::addTrack (session, "Tres");
    sessiontest::drainMessages();
    const auto after = engine.graphs.back();
    ASSERT_EQ (after->trackIds,
               (std::vector<juce::String> { second[IDs::id].toString(), third[IDs::id].toString() }));

    EXPECT_EQ (workMemory (*after, 0), workMemory (*before, 1));
    EXPECT_NE (workMemory (*after, 1), workMemory (*before, 0)); // the removed track's memory is not handed on
    EXPECT_NE (workMemory (*after, 1), workMemory (*before, 1));

    // Graphs rendered beside the engine (renders, freeze) never share its memory.
    const auto offline = session.buildGraph();
    EXPECT_NE (workMemory (*offline, 0), workMemory (*after, 0));
    EXPECT_NE (workMemory (*offline, 1), workMemory (*after, 1));
}
