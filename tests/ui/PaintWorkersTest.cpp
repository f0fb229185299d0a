#include "ui/PaintWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

// Every job runs exactly once per run, whatever the number of threads and
// jobs, and what a job writes is seen by the caller when run returns: a
// worker left inside one run, or joining the next with the old job, would
// count twice or miss.
TEST (PaintWorkers, EachJobRunsOnceAndItsWritesAreSeenWhenRunReturns)
{
    for (const int threads : { 0, 1, 3, 7 })
    {
        SCOPED_TRACE ("threads " + std::to_string (threads));
        PaintWorkers workers (threads);
        EXPECT_EQ (workers.getNumThreads(), threads);

        juce::Random random (threads);
        for (int run = 0; run < 300; ++run)
        {
            const int count = run % 50 == 0 ? 0 : random.nextInt (130);
            std::vector<int> ran ((size_t) count, 0);   // plain ints: the caller reads them after run
            workers.run (count, [&ran, run] (int i) { ran[(size_t) i] += 1 + run; });
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (ran[(size_t) i], 1 + run) << "job " << i << " of run " << run;
        }
    }
}

// Long jobs spread over more than one thread, the caller's among them, and
// the set goes away cleanly between and after runs.
TEST (PaintWorkers, SpreadsJobsOverItsThreadsAndTheCaller)
{
    std::set<std::thread::id> seen;
    std::mutex mutex;
    {
        PaintWorkers workers (3);
        for (int attempt = 0; attempt < 20 && seen.size() < 2; ++attempt)
            workers.run (8, [&] (int)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                const std::lock_guard<std::mutex> lock (mutex);
                seen.insert (std::this_thread::get_id());
            });
    }
    EXPECT_GE (seen.size(), 2u);
    EXPECT_LE (seen.size(), 4u);
}
