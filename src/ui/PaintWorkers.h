#pragma once

#include "OrvanJuce.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A few threads that paint independent pieces of one picture (the timeline's
// track rows) while the message thread waits for them, so that a repaint in
// which every piece changes costs a fraction of its serial time. One set is
// shared by every view that asks for it and goes when the last one lets go.
//
// What a job may touch: its own juce::Image and Graphics, and state that no
// one writes while run() lasts (the project tree, the EditState, the palette,
// the media cache through its lock). The framework's font and glyph caches
// are not safe from two threads at once: a job draws through a
// WorkerRenderer, and its text through WorkerRenderer::drawText.
class PaintWorkers
{
public:
    // numThreads 0 runs every job on the calling thread.
    explicit PaintWorkers (int numThreads);
    ~PaintWorkers();

    // The shared set, sized to the machine (one thread fewer than it has
    // cores, at most fifteen): they run only while the message thread waits
    // for them, and a zoom step of a hundred rows keeps them all busy.
    // Message thread only.
    static std::shared_ptr<PaintWorkers> shared();

    // Calls job (i) once for every i in [0, count), spread over the workers
    // and the calling thread, and returns when every call has returned. Not
    // reentrant: one caller at a time (the message thread).
    void run (int count, const std::function<void (int)>& job);

    int getNumThreads() const noexcept     { return (int) threads.size(); }

private:
    void workerLoop();
    void takeJobs();

    std::mutex mutex;
    std::condition_variable wake, finished;
    const std::function<void (int)>* job = nullptr;   // valid while a run lasts
    int count = 0;
    std::atomic<int> next { 0 };
    int busy = 0;                   // workers still inside the current run
    std::uint64_t generation = 0;   // one per run, so a worker joins each run once
    bool quit = false;
    std::vector<std::thread> threads;

    JUCE_DECLARE_NON_COPYABLE (PaintWorkers)
};
