#include "engine/RatePitch.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Throughput of the offline rate and pitch processing on one minute of stereo
// audio at 48 kHz, as seconds of audio processed per second of CPU, so it can
// be set beside an external tempo change of the same file.
namespace
{
constexpr double benchRate = 48000.0;
constexpr double benchSeconds = 60.0;

// A few harmonics with a slow vibrato and a little noise: periodic enough for
// the similarity search to matter, irregular enough not to be a best case.
const juce::AudioBuffer<float>& benchInput()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        const int n = (int) (benchRate * benchSeconds);
        juce::AudioBuffer<float> b (2, n);
        juce::Random random (1234);
        double phase = 0.0;

        for (int k = 0; k < n; ++k)
        {
            const double t = k / benchRate;
            phase += juce::MathConstants<double>::twoPi * 220.0 * (1.0 + 0.01 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * t)) / benchRate;
            const double tone = 0.4 * std::sin (phase) + 0.2 * std::sin (2.0 * phase) + 0.1 * std::sin (3.0 * phase);
            b.setSample (0, k, (float) (tone + 0.02 * (random.nextFloat() - 0.5f)));
            b.setSample (1, k, (float) (0.8 * tone + 0.02 * (random.nextFloat() - 0.5f)));
        }

        return b;
    }();

    return buffer;
}

void reportThroughput (benchmark::State& state)
{
    state.counters["audio_s_per_cpu_s"] = benchmark::Counter (benchSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TimeStretch125 (benchmark::State& state)
{
    const auto& input = benchInput();

    for (auto _ : state)
    {
        auto out = timeStretch (input, benchRate, 1.25);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    reportThroughput (state);
}

void BM_RateAndPitchPlus3Keep (benchmark::State& state)
{
    const auto& input = benchInput();

    for (auto _ : state)
    {
        auto out = applyRateAndPitch (input, benchRate, 1.0, 3.0, true);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    reportThroughput (state);
}
} // namespace

BENCHMARK (BM_TimeStretch125)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RateAndPitchPlus3Keep)->Unit (benchmark::kMillisecond);
