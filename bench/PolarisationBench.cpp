// The polarisation map: the whole Earth at a 2 degree grid for one instant
// (16200 places, the Moon computed once). Target: at most 50 ms by either
// model.

#include <benchmark/benchmark.h>

#include "polarisation/core/Polarisation.h"

namespace {

const Station Own{52.8, -6.4, 10};
constexpr double StartDay = 46000; // 9 Dec 2025

template <EphemerisModel model>
void BM_EarthGridTwoDegrees(benchmark::State& bench)
{
    ModelOptions options;
    options.Model = model;
    double seconds = 0;
    for (auto _ : bench) {
        // A new instant each time, as moving through a span does.
        seconds += 60;
        const auto grid = polarisation::EarthGrid(options, {StartDay, seconds / 86400}, Own, 2);
        benchmark::DoNotOptimize(grid.data());
        if (seconds > 80000) {
            seconds = 0;
        }
    }
}

} // namespace

BENCHMARK(BM_EarthGridTwoDegrees<EphemerisModel::Series>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EarthGridTwoDegrees<EphemerisModel::Precise>)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
