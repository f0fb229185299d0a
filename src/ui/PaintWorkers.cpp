/*
 * Shares numbered jobs among a fixed set of threads and the caller, who all draw indices from one
 * atomic counter. run publishes the job under the mutex and raises generation; workers wake on the
 * new number, draw until the indices run out and lower busy. run returns once busy is zero, so the
 * caller's function object outlives its use.
 */
#include "ui/PaintWorkers.h"

#include <algorithm>

PaintWorkers::PaintWorkers (int numThreads)
{
    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([this] { workerLoop(); });
}

PaintWorkers::~PaintWorkers()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        quit = true;
    }
    wake.notify_all();
    for (auto& t : threads)
        t.join();
}

std::shared_ptr<PaintWorkers> PaintWorkers::shared()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static std::weak_ptr<PaintWorkers> kept;
    if (auto workers = kept.lock())
        return workers;

    const int threads = std::clamp (juce::SystemStats::getNumCpus() - 1, 0, 15);
    auto workers = std::make_shared<PaintWorkers> (threads);
    kept = workers;
    return workers;
}

void PaintWorkers::run (int jobCount, const std::function<void (int)>& jobToRun)
{
    if (jobCount <= 0)
        return;

    if (threads.empty() || jobCount == 1)
    {
        for (int i = 0; i < jobCount; ++i)
            jobToRun (i);
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (mutex);
        job = &jobToRun;
        count = jobCount;
        next.store (0);
        // Counts workers that will find no job too: with 15 workers and 2 jobs, all 15 must still
        // check out.
        busy = (int) threads.size();
        ++generation;
    }
    wake.notify_all();

    takeJobs();

    // Every worker leaves the run before it ends: one still looking for a
    // job must never see the next run's count with this run's job.
    std::unique_lock<std::mutex> lock (mutex);
    finished.wait (lock, [this] { return busy == 0; });
    job = nullptr;
}

void PaintWorkers::takeJobs()
{
    // Each taker overshoots once: 3 jobs and 2 takers leave next at 5, so run must reset it.
    for (int i = next.fetch_add (1); i < count; i = next.fetch_add (1))
        (*job) (i);
}

void PaintWorkers::workerLoop()
{
    std::uint64_t seen = 0;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            // A worker that was not yet waiting at the notify still sees the changed generation
            // and does not sleep through the run.
            wake.wait (lock, [this, seen] { return quit || generation != seen; });
            if (quit)
                return;
            seen = generation;
        }

        takeJobs();

        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (--busy > 0)
                continue;
        }
        finished.notify_one();
    }
}
