#include "engine/LoudnessMeter.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

// The master loudness meter on one minute of stereo noise at 48 kHz, fed in
// the blocks of a device callback (64 samples) and of the offline render
// (512): seconds of audio per CPU second, and the share of a 64-sample
// callback period the meter takes.
namespace
{
constexpr double benchRate = 48000.0;
constexpr int minuteSamples = 60 * 48000;

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void BM_LoudnessMeter (benchmark::State& state)
{
    const auto block = (int) state.range (0);
    std::vector<float> left ((size_t) minuteSamples), right ((size_t) minuteSamples);
    unsigned seed = 12345;

    for (int i = 0; i < minuteSamples; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[(size_t) i] = (float) ((seed >> 8) & 0xffff) / 65536.0f - 0.5f;
        right[(size_t) i] = -0.5f * left[(size_t) i];
    }

    LoudnessMeter meter;
    meter.prepare (benchRate);
    double cpu = 0.0;

    for (auto _ : state)
    {
        meter.reset();
        const auto started = threadCpuSeconds();

        for (int pos = 0; pos + block <= minuteSamples; pos += block)
            meter.process (left.data() + pos, right.data() + pos, block);

        cpu += threadCpuSeconds() - started;
        benchmark::DoNotOptimize (meter.getIntegrated());
    }

    const auto audioSeconds = 60.0 * (double) state.iterations();
    state.counters["audio_s_per_cpu_s"] = audioSeconds / cpu;
    state.counters["pct_of_64_sample_period"] = 100.0 * cpu / audioSeconds;
}
} // namespace

BENCHMARK (BM_LoudnessMeter)->Arg (64)->Arg (512)->ArgName ("block")->Unit (benchmark::kMillisecond)->Iterations (5);
