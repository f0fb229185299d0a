/*
 * Checks how a project item becomes a playable clip, and how the processed copy of its media is
 * made when rate or pitch is changed. The first tests call the functions directly, with a lookup
 * of their own in place of the job queue. The others use a fixture that owns the cache, the thread
 * pool and the sets the queue works on: a request returns null and orders a job, the job runs on
 * the pool, and a finished copy goes into the cache and triggers a rebuild through the message
 * loop. The sets are shared with the pool's threads, so the jobs must have ended before the
 * fixture's members are destroyed.
 */
#include "TestSupport.h"
#include "model/Identifiers.h"
#include "engine/RatePitch.h"
#include "model/ProcessedMedia.h"
#include "model/ProjectTree.h"


namespace
{
// Makes one channel of a sine at half amplitude, advancing 0.05 radians per sample, which is about
// 351 Hz at 44100. File name and peaks are left as constructed, so a test that finds them filled
// knows that the job did it.
std::shared_ptr<MediaSource> sourceOf (int samples, double sampleRate = 44100.0)
{
    auto source = std::make_shared<MediaSource>();
    source->sampleRate = sampleRate;
    source->audio.setSize (1, samples);

    for (int i = 0; i < samples; ++i)
        source->audio.setSample (0, i, std::sin (0.05f * (float) i) * 0.5f);

    return source;
}

// Counts deliveries, not triggers: an AsyncUpdater merges the triggers that arrive before the
// message loop runs. The count can only rise once a test lets that loop run.
struct CountingUpdater : juce::AsyncUpdater
{
    std::atomic<int> count { 0 };
    void handleAsyncUpdate() override { ++count; }
};

// The books a session keeps for its jobs, on their own.
struct ProcessedMediaJobs : ::testing::Test
{
    MediaCache cache;
    // Two threads are part of the tests: two endless jobs occupy the whole pool, so a third one
    // has to wait in the queue.
    juce::ThreadPool pool { 2 };
    juce::CriticalSection lock;
    // The queue adds and removes entries here from requests and from jobs. A refused setting stays
    // in its set, which is what keeps it from being tried again.
    std::set<juce::String> pending, refused;
    std::map<juce::String, ProcessedMediaQueue::StopFlag> stops;
    CountingUpdater rebuild;
    // Token that tells a job whether the owner of these sets still exists; a test resets it to
    // play the part of a session that is closing.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    // Declared after everything it is built from, because members are initialised in the order of
    // their declaration.
    ProcessedMediaQueue queue { cache, pool, lock, pending, stops, refused, rebuild, alive };

    // Atomic because the pool's threads change them while the test's thread polls them.
    std::atomic<int> processorCalls { 0 }, running { 0 };

    // Runs before any member is destroyed. The pool is declared early and so would be destroyed
    // late, after the sets its jobs use; asking the jobs to exit and waiting up to 10 seconds here
    // ends them first.
    ~ProcessedMediaJobs() override { pool.removeAllJobs (true, 10000); }

    // A processing that never ends by itself: only its progress check stops it.
    void useEndlessProcessor()
    {
        queue.processor = [this] (const juce::AudioBuffer<float>&, double, double, double, bool,
                                  const std::function<bool (double)>& progress, juce::String&)
        {
            // Calls are counted for good, while the other counter falls again when the loop ends:
            // together they tell a job that never reached the processor from one that did and was
            // stopped.
            ++processorCalls;
            ++running;
            while (progress (0.5))
                juce::Thread::sleep (1);
            --running;
            return juce::AudioBuffer<float>();
        };
    }

    // Takes the lock because a job removes its own entry from a pool thread.
    size_t pendingCount()
    {
        const juce::ScopedLock sl (lock);
        return pending.size();
    }

    // Liveness waits only: each returns as soon as the condition holds.
    static bool waitFor (std::function<bool()> condition)
    {
        // Gives up after 30000 sleeps of 1 ms, so at least 30 seconds. The condition is called
        // repeatedly and must have no side effects.
        for (int i = 0; i < 30000 && ! condition(); ++i)
            juce::Thread::sleep (1);
        // Asked once more, so a condition met during the last sleep still counts.
        return condition();
    }

    // A null result means that the copy isn't available now, whether it was just ordered, is being
    // made, was refused or can't be made.
    std::shared_ptr<const MediaSource> request (const juce::String& path, double rate, double semitones = 0.0,
                                                bool keep = true)
    {
        return requestProcessedSource (queue, juce::File (path), rate, semitones, keep);
    }
};
} // namespace

// The text is what tells two processings of one file apart, so settings that sound the same must
// give the same text, and the cache key must follow from it.
TEST (ProcessedMedia, RequestTextAndCacheKeyNameOneSetting)
{
    struct Case
    {
        double rate, semitones;
        bool keep;
        const char* suffix;
    };

    // Rates are held between 0.05 and 20 before they are written: 50 gives 20.0000 and 0.01 gives
    // 0.0500. A pitch of -1e-7 rounds to zero and must lose its sign, or "-0.000" and "0.000"
    // would name two copies of the same sound.
    const std::vector<Case> cases {
        { 1.25, -2.0, true, "|r=1.2500|p=-2.000|keep" },
        { 2.0, 0.0, true, "|r=2.0000|p=0.000|keep" },
        { 1.0, 3.0, false, "|r=1.0000|p=3.000|vari" },
        { 50.0, 0.0, true, "|r=20.0000|p=0.000|keep" },
        { 0.01, 0.0, true, "|r=0.0500|p=0.000|keep" },
        { 1.5, -1e-7, true, "|r=1.5000|p=0.000|keep" },
    };

    const juce::File file ("/m/voz.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        const auto request = processedMediaRequest (file, c.rate, c.semitones, c.keep);
        EXPECT_EQ (request, file.getFullPathName() + c.suffix);
        // The key swaps the characters | and = for underscores, so "|r=1.2500|p=-2.000|keep" ends
        // as "_r_1.2500_p_-2.000_keep". The path here holds neither character and stays whole.
        EXPECT_EQ (processedMediaKey (request),
                   file.getFullPathName() + juce::String (c.suffix).replaceCharacters ("|=", "__"));
    }
}

TEST (ProcessedMedia, ClipTakesTheItemTimingAndChoosesItsMedia)
{
    MediaCache cache;
    const juce::String path = "/m/voz.wav";
    cache.put (path, sourceOf (1000));
    const auto original = cache.find (path);
    // Kept out of the cache and given out by the lookup alone, so comparing pointers shows which
    // media the clip took.
    const auto copy = std::shared_ptr<const MediaSource> (sourceOf (500));

    struct Case
    {
        double rate, semitones;
        juce::var keep;          // void: absent (keeps the pitch)
        bool copyReady;
        bool asks;               // the processed copy is asked for
        // Compared only in the rows that ask; the zero in the others has no meaning.
        double askedRate;
        bool playsCopy;
        double playbackRate, offset;
    };

    // Changes under about a millionth count as none. With a copy, the rate is already in the
    // audio, so the clip plays at 1.0 and its offset is divided by the limited rate: 2.0 / 2.0 =
    // 1.0, and 2.0 / 0.05 = 40.0. Without one, the offset stays 2.0 in the original's time and the
    // rate is left to playback.
    const std::vector<Case> cases {
        { 1.0, 0.0, {}, true, false, 0, false, 1.0, 2.0 },
        { 1.0000005, 0.0, {}, true, false, 0, false, 1.0, 2.0 },
        { 1.0, 5e-7, {}, true, false, 0, false, 1.0, 2.0 },
        { 2.0, 0.0, false, true, false, 0, false, 2.0, 2.0 },   // plain varispeed
        { 2.0, 0.0, {}, false, true, 2.0, false, 2.0, 2.0 },    // copy not ready: varispeed for now
        { 2.0, 0.0, true, true, true, 2.0, true, 1.0, 1.0 },    // the copy, offset in its own time
        { 1.0, 3.0, false, true, true, 1.0, true, 1.0, 2.0 },   // pitch without rate still needs a copy
        { 50.0, 0.0, {}, false, true, 20.0, false, 20.0, 2.0 },
        { 0.01, 0.0, {}, true, true, 0.05, true, 1.0, 40.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + juce::String (c.semitones));
        auto item = createItem (path, 1.0, 3.0);
        item.setProperty (IDs::offset, 2.0, nullptr);
        item.setProperty (IDs::rate, c.rate, nullptr);
        item.setProperty (IDs::semitones, c.semitones, nullptr);
        // Left unset when void, so that the default for a missing property is tested and not a
        // stored value.
        if (! c.keep.isVoid())
            item.setProperty (IDs::preservePitch, c.keep, nullptr);

        int asked = 0;
        double askedRate = 0.0;
        // Receives the rate after limiting, but pitch and the keep flag as the item has them. A
        // null answer must not fail the clip, which then falls back to the original.
        const auto lookup = [&] (const juce::File& file, double rate, double semitones, bool keep)
        {
            ++asked;
            askedRate = rate;
            EXPECT_EQ (file.getFullPathName(), path);
            EXPECT_EQ (semitones, c.semitones);
            EXPECT_EQ (keep, c.keep.isVoid() || (bool) c.keep);
            return c.copyReady ? copy : nullptr;
        };

        PlaybackGraph::Clip clip;
        ASSERT_TRUE (fillClipFromItem (item, clip, cache, lookup));
        EXPECT_EQ (asked, c.asks ? 1 : 0);
        if (c.asks)
        {
            EXPECT_DOUBLE_EQ (askedRate, c.askedRate);
        }
        EXPECT_EQ (clip.source, c.playsCopy ? copy : original);
        EXPECT_DOUBLE_EQ (clip.playbackRate, c.playbackRate);
        EXPECT_DOUBLE_EQ (clip.offset, c.offset);
        // Start and length are project time and stay the same whatever rate or copy is chosen.
        EXPECT_EQ (clip.start, 1.0);
        EXPECT_EQ (clip.length, 3.0);
    }
}

TEST (ProcessedMedia, ClipCarriesGainFadesAndTheTakeInPlay)
{
    MediaCache cache;
    cache.put ("/m/tomada2.wav", sourceOf (100));

    // The item's own file and offset are those of the take in play.
    auto item = createItem ("/m/tomada2.wav", 4.0, 2.0);
    juce::ValueTree take1 (IDs::TAKE), take2 (IDs::TAKE);
    take1.setProperty (IDs::file, "/m/tomada1.wav", nullptr);
    take2.setProperty (IDs::file, "/m/tomada2.wav", nullptr);
    item.appendChild (take1, nullptr);
    item.appendChild (take2, nullptr);
    // Counts from zero, so 1 is the second take, whose file and offset the item repeats.
    item.setProperty (IDs::take, 1, nullptr);
    // Given as text, the form in which a loaded project holds its numbers.
    item.setProperty (IDs::offset, "0.75", nullptr);
    item.setProperty (IDs::gain, "0.5", nullptr);
    item.setProperty (IDs::fadeIn, 0.1, nullptr);
    item.setProperty (IDs::fadeOut, 0.2, nullptr);
    item.setProperty (IDs::fadeInShape, 3, nullptr);
    item.setProperty (IDs::fadeOutShape, 4, nullptr);

    PlaybackGraph::Clip clip;
    // An empty lookup is enough here, since an item with neither rate nor semitones doesn't ask
    // for a copy.
    ASSERT_TRUE (fillClipFromItem (item, clip, cache, nullptr));
    EXPECT_EQ (clip.source, cache.find ("/m/tomada2.wav"));
    EXPECT_EQ (clip.start, 4.0);
    EXPECT_EQ (clip.length, 2.0);
    EXPECT_EQ (clip.offset, 0.75);
    EXPECT_EQ (clip.gain, 0.5f);
    EXPECT_EQ (clip.fadeIn, 0.1);
    EXPECT_EQ (clip.fadeOut, 0.2);
    EXPECT_EQ (clip.fadeInShape, FadeShape::sCurve);
    EXPECT_EQ (clip.fadeOutShape, FadeShape::equalPower);

    // Defaults of an item that carries only its file.
    juce::ValueTree bare (IDs::ITEM);
    bare.setProperty (IDs::file, "/m/tomada2.wav", nullptr);
    PlaybackGraph::Clip plain;
    ASSERT_TRUE (fillClipFromItem (bare, plain, cache, nullptr));
    EXPECT_EQ (plain.gain, 1.0f);
    EXPECT_EQ (plain.fadeIn, 0.0);
    EXPECT_EQ (plain.fadeInShape, FadeShape::linear);
    EXPECT_EQ (plain.playbackRate, 1.0);
}

TEST (ProcessedMedia, ItemsWithoutLoadableMediaMakeNoClip)
{
    MediaCache cache;
    orvantest::TempFolder folder;
    const auto broken = folder.child ("quebrado.wav");
    broken.replaceWithText ("isto nao e audio");

    // Four ways to have no media: no path, a relative path, a file that doesn't exist, and a file
    // that exists but holds text instead of audio.
    for (const juce::String& path : { juce::String(), juce::String ("relativo/voz.wav"),
                                     folder.child ("nao-existe.wav").getFullPathName(), broken.getFullPathName() })
    {
        SCOPED_TRACE (path);
        auto item = createItem (path, 0.0, 1.0);
        // A rate of 2 would make a loadable item ask for a copy, so the zero count below proves
        // that the media is checked first.
        item.setProperty (IDs::rate, 2.0, nullptr);
        PlaybackGraph::Clip clip;
        int asked = 0;
        EXPECT_FALSE (fillClipFromItem (item, clip, cache, [&] (auto&&...) { ++asked; return nullptr; }));
        EXPECT_EQ (asked, 0);
    }
}

TEST_F (ProcessedMediaJobs, OneJobPerCopyThenTheCopyFromTheCache)
{
    const juce::String path = "/m/voz.wav";
    cache.put (path, sourceOf (44100));

    // The job is held until both requests are in, so the second one surely
    // meets the copy while it is being made, however fast the machine is.
    std::atomic<bool> release { false };
    queue.processor = [this, &release] (const juce::AudioBuffer<float>& input, double sampleRate, double rate,
                                        double semitones, bool preservePitch,
                                        const std::function<bool (double)>& progress, juce::String& error)
    {
        ++processorCalls;
        // Progress is still polled while waiting, so the job can be stopped even if the test fails
        // before releasing it.
        while (! release.load() && progress (0.0))
            juce::Thread::sleep (1);
        return applyRateAndPitch (input, sampleRate, rate, semitones, preservePitch, progress, error);
    };

    EXPECT_EQ (request (path, 2.0), nullptr);
    EXPECT_EQ (request (path, 2.0), nullptr); // the same copy again while it is being made
    // The second request must not have added a job of its own.
    EXPECT_LE (pool.getNumJobs(), 1);
    release = true;

    // The job leaves the pending set just before it returns to the pool.
    ASSERT_TRUE (waitFor ([this] { return pendingCount() == 0 && pool.getNumJobs() == 0; }));
    // The rebuild is only posted by the job; it is delivered here, when the message loop runs.
    ASSERT_TRUE (orvantest::runMessageLoopUntil ([this] { return rebuild.count.load() > 0; }));

    const auto key = processedMediaKey (processedMediaRequest (juce::File (path), 2.0, 0.0, true));
    const auto copy = cache.find (key);
    ASSERT_NE (copy, nullptr);
    // The copy carries its key as its file, not the path of the original.
    EXPECT_EQ (copy->file, key);
    EXPECT_EQ (copy->sampleRate, 44100.0);
    // One second at double rate is half a second, 44100 / 2 = 22050 samples, with two samples of
    // slack for rounding.
    EXPECT_NEAR (copy->audio.getNumSamples(), 22050, 2);
    EXPECT_FALSE (copy->peaks.empty());

    EXPECT_EQ (request (path, 2.0), copy);
    EXPECT_EQ (processorCalls.load(), 1);
    EXPECT_TRUE (pending.empty());
    EXPECT_TRUE (stops.empty());
    EXPECT_EQ (pool.getNumJobs(), 0);
    EXPECT_EQ (rebuild.count.load(), 1);
}

TEST_F (ProcessedMediaJobs, MissingFileQueuesNothing)
{
    // Nothing may stay pending here, because no job would ever come to remove the entry.
    EXPECT_EQ (request ("/nao/existe.wav", 2.0), nullptr);
    EXPECT_EQ (pendingCount(), 0u);
    EXPECT_EQ (pool.getNumJobs(), 0);
}

TEST_F (ProcessedMediaJobs, SupersededJobStopsAndStoresNothing)
{
    useEndlessProcessor();
    cache.put ("/m/a.wav", sourceOf (1000));
    cache.put ("/m/b.wav", sourceOf (1000));
    cache.put ("/m/c.wav", sourceOf (1000));

    const auto requestOf = [] (const char* path) { return processedMediaRequest (juce::File (path), 1.5, 0.0, true); };

    // Two jobs fill the pool; the third waits in the queue.
    request ("/m/a.wav", 1.5);
    request ("/m/b.wav", 1.5);
    // Both must be inside the processor before the third is requested, or the third might get a
    // thread and the count of calls would vary.
    ASSERT_TRUE (waitFor ([this] { return running.load() == 2; }));
    request ("/m/c.wav", 1.5);
    EXPECT_EQ (pendingCount(), 3u);

    // The queued one is superseded first: it must end without processing.
    supersedeProcessedMedia (queue, { requestOf ("/m/a.wav"), requestOf ("/m/b.wav") });
    EXPECT_EQ (pendingCount(), 2u);

    // With nothing wanted, both running jobs are told to stop. Their entries go at once, before
    // the threads have noticed.
    supersedeProcessedMedia (queue, {});
    EXPECT_EQ (pendingCount(), 0u);
    EXPECT_TRUE (stops.empty());

    ASSERT_TRUE (waitFor ([this] { return pool.getNumJobs() == 0; }));
    // The third job did get its turn when the threads came free, but left before calling the
    // processor.
    EXPECT_EQ (processorCalls.load(), 2);
    EXPECT_EQ (running.load(), 0);

    for (auto path : { "/m/a.wav", "/m/b.wav", "/m/c.wav" })
        EXPECT_EQ (cache.find (processedMediaKey (requestOf (path))), nullptr);

    // Messages are delivered first, so the zero below means that no rebuild was posted rather than
    // that one is still waiting.
    ASSERT_TRUE (orvantest::deliverPostedMessages());
    EXPECT_EQ (rebuild.count.load(), 0);

    // Superseded is not refused: asking again orders the copy anew.
    request ("/m/a.wav", 1.5);
    // This new job is still endless; the fixture's destructor stops it.
    EXPECT_EQ (pendingCount(), 1u);
}

TEST_F (ProcessedMediaJobs, ShutDownJobStopsAndTouchesNothing)
{
    useEndlessProcessor();
    cache.put ("/m/a.wav", sourceOf (1000));
    request ("/m/a.wav", 0.5);
    ASSERT_TRUE (waitFor ([this] { return running.load() == 1; }));

    // What a session's destructor does: drop the token, then stop the pool.
    alive.reset();
    EXPECT_TRUE (pool.removeAllJobs (true, 10000));
    EXPECT_EQ (running.load(), 0);

    // The books were not touched after the token went.
    EXPECT_EQ (pendingCount(), 1u);
    EXPECT_EQ (stops.size(), 1u);
    EXPECT_TRUE (refused.empty());
}

TEST_F (ProcessedMediaJobs, RefusedProcessingIsNotCachedNorRetried)
{
    // Setting the error text is what marks a refusal; an empty buffer alone is also what a stopped
    // job returns.
    queue.processor = [this] (const juce::AudioBuffer<float>&, double, double, double, bool,
                              const std::function<bool (double)>&, juce::String& error)
    {
        ++processorCalls;
        error = "O resultado seria longo demais.";
        return juce::AudioBuffer<float>();
    };

    cache.put ("/m/a.wav", sourceOf (1000));
    EXPECT_EQ (request ("/m/a.wav", 0.05), nullptr);
    ASSERT_TRUE (waitFor ([this] { return pendingCount() == 0; }));
    ASSERT_TRUE (waitFor ([this] { return pool.getNumJobs() == 0; }));

    EXPECT_EQ (cache.find (processedMediaKey (processedMediaRequest (juce::File ("/m/a.wav"), 0.05, 0.0, true))), nullptr);
    EXPECT_EQ (refused.size(), 1u);

    // The same setting again is turned away by the refused set: null at once, no pending entry and
    // no second call of the processor.
    EXPECT_EQ (request ("/m/a.wav", 0.05), nullptr);
    EXPECT_EQ (pendingCount(), 0u);
    EXPECT_EQ (processorCalls.load(), 1);

    ASSERT_TRUE (orvantest::deliverPostedMessages());
    // There is no new media to play, so a rebuild would be wasted work.
    EXPECT_EQ (rebuild.count.load(), 0);
}
