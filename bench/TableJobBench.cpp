// A year of table rows at a one-minute step, streamed the way the command
// line writes them: each row computed, looked at and dropped. Target: the
// whole year with no allocation after the job is set up (memory stays
// constant however long the job), and under 3 s on the reference machine.

#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "common/Calendar.h"
#include "print/core/TableJob.h"

namespace {

std::atomic<long long> allocations{0};

} // namespace

// Counts every allocation of the process so the rows can be shown to make none.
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

void BM_YearOfMinuteRows(benchmark::State& bench)
{
    TableJobRequest request;
    request.StartDate = DayNumberFromCivil(2024, 1, 1);
    request.DurationHours = 366 * 24;
    request.StepMinutes = 1;
    request.Latitude1 = 48.1375;
    request.Longitude1 = -11.575;
    request.Latitude2 = -33.9;
    request.Longitude2 = -151.2;
    request.EveryRow = true;

    long long rows = 0;
    long long made = 0;
    for (auto _ : bench) {
        TableJob job(request);
        const long long before = allocations.load();
        rows = 0;
        while (const std::optional<TableRow> row = job.Next()) {
            benchmark::DoNotOptimize(row->Figures.MoonElevation1);
            ++rows;
        }
        made += allocations.load() - before;
    }
    bench.counters["rows"] = static_cast<double>(rows);
    bench.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["allocations"] = static_cast<double>(made);
    if (rows != 366LL * 24 * 60 + 2)
        bench.SkipWithError("the year did not give one row a minute");
    if (made != 0)
        bench.SkipWithError("streaming the rows allocated memory");
}

} // namespace

BENCHMARK(BM_YearOfMinuteRows)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
