/*
 * Turns an item's stored settings into a playable clip and makes, on pool threads, the copies that
 * a changed rate or pitch needs. fillClipFromSettings asks a lookup for such a copy;
 * requestProcessedSource answers from the media cache or books a job and returns null, and the
 * clip plays the unprocessed source meanwhile. The finished job stores its copy and triggers a
 * rebuild, which then finds it. The sets of pending and refused requests and the stop flags are
 * shared between threads and guarded by the queue's lock.
 */
#include "model/ProcessedMedia.h"

#include "engine/RatePitch.h"
#include "model/Identifiers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double unity = 1e-6;

// A fixed-decimals text in which a value that rounds to zero never reads
// "-0.000", so one setting always names one copy.
juce::String fixed (double value, int decimals)
{
    auto text = juce::String (value, decimals);

    // With 3 decimals, -0.0002 gives "-0.000"; nothing is left once those characters are removed,
    // so the sign goes. "-0.500" leaves a 5 and keeps it.
    if (text.startsWithChar ('-') && text.removeCharacters ("-0.").isEmpty())
        text = text.substring (1);

    return text;
}

// Makes one processed copy on a pool thread. It reads only what it holds until
// the copy is made; then, only while the session is alive, it stores the copy,
// clears its request and asks for a rebuild. Shutting the pool down or
// superseding the request stops the processing at its next progress check.
class ProcessedMediaJob : public juce::ThreadPoolJob
{
public:
    ProcessedMediaJob (ProcessedMediaQueue q, juce::String requestText, juce::String cacheKey,
                       std::shared_ptr<const MediaSource> unprocessed, double r, double s, bool keep,
                       ProcessedMediaQueue::StopFlag stopFlag)
        : juce::ThreadPoolJob (juce::String::fromUTF8 ("Mídia processada")),
          queue (std::move (q)), request (std::move (requestText)), key (std::move (cacheKey)),
          source (std::move (unprocessed)), rate (r), semitones (s), preservePitch (keep),
          stop (std::move (stopFlag))
    {
    }

    JobStatus runJob() override
    {
        if (stopRequested())
            return finish (Outcome::stopped, {});

        juce::String error;
        auto progress = [this] (double) { return ! stopRequested(); };
        auto audio = queue.processor != nullptr
                         ? queue.processor (source->audio, source->sampleRate, rate, semitones, preservePitch,
                                            progress, error)
                         : applyRateAndPitch (source->audio, source->sampleRate, rate, semitones, preservePitch,
                                              progress, error);

        // Comes before the error check, so that an interrupted run, whose audio may be incomplete,
        // is neither stored nor remembered as refused.
        if (stopRequested())
            return finish (Outcome::stopped, {});

        if (error.isNotEmpty())
            return finish (Outcome::refused, {});

        auto copy = std::make_shared<MediaSource>();
        copy->sampleRate = source->sampleRate;
        copy->audio = std::move (audio);
        // Done here, on the pool thread, before the copy is shared as const.
        copy->buildPeaks();
        // Lets go of the unprocessed audio before the copy enters the cache.
        source.reset();
        return finish (Outcome::made, std::move (copy));
    }

private:
    // Only `refused` is remembered, so the same request is not tried again; a stopped one may be
    // asked for anew.
    enum class Outcome { made, stopped, refused };

    bool stopRequested() const { return shouldExit() || stop->load(); }

    JobStatus finish (Outcome outcome, std::shared_ptr<MediaSource> copy)
    {
        // Once the token is gone the session may be half destroyed: nothing of
        // it is touched, and the copy is dropped.
        const auto token = queue.alive.lock();

        if (token == nullptr)
            return jobHasFinished;

        // Stored before the request leaves the books: in the other order, a build in between could
        // find neither and start the same work again.
        if (outcome == Outcome::made)
            queue.cache.put (key, std::move (copy));

        bool ownRequest = false;

        {
            const juce::ScopedLock sl (queue.lock);
            // Flags are compared by pointer, as each job is given its own.
            const auto it = queue.stops.find (request);

            // A superseded request has already left the books, and may be
            // pending again under a newer job.
            ownRequest = it != queue.stops.end() && it->second == stop;

            if (ownRequest)
            {
                queue.stops.erase (it);
                queue.pending.erase (request);

                if (outcome == Outcome::refused)
                    queue.refused.insert (request);
            }
        }

        // Outside the lock. Async updates triggered close together are merged, so several finished
        // copies may cost one rebuild.
        if (ownRequest && outcome == Outcome::made)
            queue.rebuild.triggerAsyncUpdate();

        return jobHasFinished;
    }

    ProcessedMediaQueue queue;
    const juce::String request, key;
    // Not const, so that runJob can release it early.
    std::shared_ptr<const MediaSource> source;
    const double rate, semitones;
    const bool preservePitch;
    const ProcessedMediaQueue::StopFlag stop;
};
} // namespace

// The lower limit also keeps the rate above zero for the division of the clip offset: 0 becomes
// 0.05, and 50 becomes 20.
double clampItemRate (double rate) noexcept
{
    return juce::jlimit (0.05, 20.0, rate);
}

// Rate 1.5 and 2 semitones with the pitch kept give the path followed by "|r=1.5000|p=2.000|keep".
// Settings that round to the same decimals share one copy. The texts handed to
// supersedeProcessedMedia must be made the same way, or they match no request.
juce::String processedMediaRequest (const juce::File& file, double rate, double semitones, bool preservePitch)
{
    return file.getFullPathName() + "|r=" + fixed (clampItemRate (rate), 4) + "|p=" + fixed (semitones, 3)
           + (preservePitch ? "|keep" : "|vari");
}

// Gives the request the form of a full path, under which the copy lies in the same cache as the
// decoded files; the end of the example above becomes "_r_1.5000_p_2.000_keep".
juce::String processedMediaKey (const juce::String& request)
{
    return juce::File (request.replaceCharacter ('|', '_').replaceCharacter ('=', '_')).getFullPathName();
}

ItemClipSettings readItemClipSettings (const juce::ValueTree& item)
{
    return readItemClipSettings (item, [] (const juce::String& path) { return juce::File (path); });
}

// fileOf is called only for an absolute path, which lets a caller hand out file objects it already
// has. Start, length and offset read as 0 when missing.
ItemClipSettings readItemClipSettings (const juce::ValueTree& item,
                                       const std::function<juce::File (const juce::String&)>& fileOf)
{
    ItemClipSettings settings;

    // Paths are absolute in memory; anything else names no file we can load.
    const auto path = item.getProperty (IDs::file).toString();
    settings.hasFile = juce::File::isAbsolutePath (path);

    if (settings.hasFile)
        settings.file = fileOf (path);

    settings.start = (double) item.getProperty (IDs::start);
    settings.length = (double) item.getProperty (IDs::length);
    settings.offset = (double) item.getProperty (IDs::offset);
    settings.rate = clampItemRate ((double) item.getProperty (IDs::rate, 1.0));
    settings.semitones = (double) item.getProperty (IDs::semitones, 0.0);
    settings.preservePitch = (bool) item.getProperty (IDs::preservePitch, true);
    settings.gain = (float) (double) item.getProperty (IDs::gain, 1.0);
    settings.fadeIn = (double) item.getProperty (IDs::fadeIn, 0.0);
    settings.fadeOut = (double) item.getProperty (IDs::fadeOut, 0.0);
    settings.fadeInShape = static_cast<FadeShape> ((int) item.getProperty (IDs::fadeInShape, 0));
    settings.fadeOutShape = static_cast<FadeShape> ((int) item.getProperty (IDs::fadeOutShape, 0));
    return settings;
}

// Expects a clip whose playback rate is still 1, because the rate is written only when the source
// has to be played faster or slower. With a null source the clip is left untouched.
bool fillClipFromSettings (const ItemClipSettings& settings, std::shared_ptr<const MediaSource> source,
                           PlaybackGraph::Clip& clip, const ProcessedSourceLookup& processedSource)
{
    if (source == nullptr)
        return false;

    clip.source = std::move (source);
    clip.start = settings.start;
    clip.length = settings.length;
    clip.offset = settings.offset;

    const auto rate = settings.rate;
    const auto semitones = settings.semitones;
    const auto keep = settings.preservePitch;

    if (std::abs (rate - 1.0) > unity || std::abs (semitones) > unity)
    {
        if (! keep && std::abs (semitones) < unity)
        {
            clip.playbackRate = rate; // plain varispeed: the pitch follows the rate
        }
        else if (auto copy = processedSource != nullptr ? processedSource (settings.file, rate, semitones, keep)
                                                        : nullptr)
        {
            clip.source = std::move (copy);
            // The copy already runs at the new speed, so a place in the source moves: 3 s at rate
            // 1.5 lies at 2 s in the copy. The length is timeline time and stays.
            clip.offset /= rate;
        }
        else
        {
            // Timing is right from the start; the pitch follows the rate and the semitones are not
            // heard yet.
            clip.playbackRate = rate; // until the copy is ready
        }
    }

    clip.gain = settings.gain;
    clip.fadeIn = settings.fadeIn;
    clip.fadeOut = settings.fadeOut;
    clip.fadeInShape = settings.fadeInShape;
    clip.fadeOutShape = settings.fadeOutShape;
    return true;
}

bool fillClipFromItem (const juce::ValueTree& item, PlaybackGraph::Clip& clip, MediaCache& cache,
                       const ProcessedSourceLookup& processedSource)
{
    const auto settings = readItemClipSettings (item);

    if (! settings.hasFile)
        return false;

    return fillClipFromSettings (settings, cache.get (settings.file), clip, processedSource);
}

// Does not wait for processing. Null means that the copy is pending or refused, or that the file
// could not be loaded; the last is not remembered, so a later call tries again.
std::shared_ptr<const MediaSource> requestProcessedSource (ProcessedMediaQueue& queue, const juce::File& file,
                                                           double rate, double semitones, bool preservePitch)
{
    // Clamped first, so the request text and the job use the same rate.
    rate = clampItemRate (rate);
    const auto request = processedMediaRequest (file, rate, semitones, preservePitch);
    const auto key = processedMediaKey (request);

    if (auto copy = queue.cache.find (key))
        return copy;

    {
        const juce::ScopedLock sl (queue.lock);

        if (queue.pending.count (request) > 0 || queue.refused.count (request) > 0)
            return {};
    }

    // Loading may take long; the lock guards only the books.
    auto unprocessed = queue.cache.get (file);

    if (unprocessed == nullptr)
        return {};

    auto stop = std::make_shared<std::atomic<bool>> (false);

    {
        const juce::ScopedLock sl (queue.lock);

        // The lock was released while loading, so another caller may have booked the request
        // since; the insert decides who starts the job.
        if (! queue.pending.insert (request).second)
            return {};

        queue.stops[request] = stop;
    }

    // Queued only after booking, since a fast job could otherwise finish before its flag is in the
    // books. The pool deletes the job when it is done.
    queue.pool.addJob (new ProcessedMediaJob (queue, request, key, std::move (unprocessed), rate, semitones,
                                              preservePitch, std::move (stop)),
                       true);
    return {};
}

// Stops the jobs whose requests are no longer wanted without waiting for them. Their books are
// cleared at once, so the same request can be booked again while the old job is still winding
// down.
void supersedeProcessedMedia (ProcessedMediaQueue& queue, const std::set<juce::String>& stillWanted)
{
    const juce::ScopedLock sl (queue.lock);

    for (auto it = queue.stops.begin(); it != queue.stops.end();)
    {
        if (stillWanted.count (it->first) > 0)
        {
            ++it;
            continue;
        }

        it->second->store (true);
        // Erased while the iterator is still valid, as the key is read through it.
        queue.pending.erase (it->first);
        it = queue.stops.erase (it);
    }
}

// Polls until nothing is pending or the time is up, and does not tell which. The timeout is
// rounded up to whole checks: 12 ms gives (12 + 4) / 5 = 3 checks, about 15 ms; zero or less
// returns at once.
void waitForProcessedMedia (juce::CriticalSection& lock, const std::set<juce::String>& pending,
                            int timeoutMilliseconds)
{
    constexpr int checkMilliseconds = 5;
    const auto checks = (std::max (timeoutMilliseconds, 0) + checkMilliseconds - 1) / checkMilliseconds;

    for (int attempt = 0; attempt < checks; ++attempt)
    {
        {
            const juce::ScopedLock sl (lock);

            if (pending.empty())
                return;
        }

        // Sleeps without the lock, which the jobs need to clear their requests.
        juce::Thread::sleep (checkMilliseconds);
    }
}
