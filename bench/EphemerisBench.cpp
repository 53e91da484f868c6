// One complete update of the live window's numbers: for two stations the Moon
// and the Sun, each through position, hour angle and horizon, then spacing
// and observer distance. Target: at most 3 us per cycle (median), with no
// allocation inside the cycle.

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "ephemeris/Ephemeris.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Counts every allocation of the process so the cycle can be shown to make none.
void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

void BM_UpdateCycle(benchmark::State& bench)
{
    EphemerisState state;
    state.Latitude1 = 50;
    state.Longitude1 = -10;
    state.Latitude2 = -33.9;
    state.Longitude2 = -18.4;
    state.DayCount = 8937.5;
    double seconds = 0;

    const long long before = allocations.load();
    for (auto _ : bench) {
        // A new second each cycle, as the live window's clock gives it.
        seconds = seconds >= 86399 ? 0 : seconds + 1;
        state.TimeOfDay = seconds / 86400;
        ComputeStationsAndBodies(state);
        ComputeObserverDistance(state);
        benchmark::DoNotOptimize(state);
        benchmark::ClobberMemory();
    }
    const long long made = allocations.load() - before;
    bench.counters["allocations"] = static_cast<double>(made);
    if (made != 0) {
        bench.SkipWithError("the update cycle allocated memory");
    }
}

} // namespace

BENCHMARK(BM_UpdateCycle)->Repetitions(9)->ReportAggregatesOnly(true)->DisplayAggregatesOnly(true);

BENCHMARK_MAIN();
