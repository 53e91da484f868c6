// The command line's table: rows per second of `table --all --format csv`
// over a year at one-minute steps (525,600 rows) written to a sink that
// discards them, beside the parts a row is made of: the print job's row (one
// cycle without observer distance), the series range rates (the series'
// derivative) and, by difference, formatting and output. Target: a row costs
// at most 2.0 bare update cycles (BM_BareCycle, the reference; the whole
// command reports the ratio as bare_cycles_per_row, against bare cycles timed
// in the same run), a year of minutes takes about a second, and memory stays
// flat (rows are streamed, max_rss_growth_kb near 0).

#include "cli/Command.h"
#include "ephemeris/Ephemeris.h"
#include "ephemeris/Sky.h"
#include "print/core/TableJob.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <sys/resource.h>

namespace {

// Counts what it is given and keeps nothing.
class NullBuffer : public std::streambuf {
public:
    long long Bytes = 0;

protected:
    int overflow(int c) override
    {
        ++Bytes;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        Bytes += n;
        return n;
    }
};

// This thread's processor time, ns: on a machine busy with other work the
// wall clock counts the waits too.
double ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

constexpr double Year2027 = 46388; // day number of 2027-01-01

// One bare update cycle of the window at the given minute of 2027: both
// stations, Moon and Sun, spacing and observer distance.
void BareCycle(EphemerisState& state, double minute)
{
    SetInstant(state, Year2027 + std::floor(minute / 1440), std::fmod(minute, 1440) / 1440);
    ComputeStationsAndBodies(state);
    ComputeObserverDistance(state);
    benchmark::DoNotOptimize(state);
}

EphemerisState BareCycleState()
{
    EphemerisState state;
    state.Latitude1 = 52.8125;
    state.Longitude1 = -6.875;
    state.Latitude2 = 40.73;
    state.Longitude2 = 74.625;
    return state;
}

// Nanoseconds of one bare cycle, timed over a year of minutes: the unit the
// row's cost is read in.
double BareCycleNanoseconds()
{
    EphemerisState state = BareCycleState();
    const double start = ThreadCpuNanoseconds();
    constexpr int Cycles = 525600;
    for (int minute = 0; minute < Cycles; ++minute) {
        BareCycle(state, minute);
    }
    return (ThreadCpuNanoseconds() - start) / Cycles;
}

// The reference: one bare update cycle of the window.
void BM_BareCycle(benchmark::State& bench)
{
    EphemerisState state = BareCycleState();
    double minute = 0;
    for (auto _ : bench) {
        minute = minute >= 525599 ? 0 : minute + 1;
        BareCycle(state, minute);
    }
}

// The print job's row: its instant, the cycle without observer distance,
// the line layout.
void BM_TableJobRow(benchmark::State& bench)
{
    TableJobRequest request;
    request.StartDate = Year2027;
    request.DurationHours = 1e9;
    request.StepMinutes = 1;
    request.Latitude1 = 52.8125;
    request.Longitude1 = -6.875;
    request.Latitude2 = 40.73;
    request.Longitude2 = 74.625;
    request.EveryRow = true;
    TableJob job(request);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(job.Next());
    }
}

// The range rate columns of the series: its time derivative at the row.
void BM_SeriesRangeRates(benchmark::State& bench)
{
    const SeriesRangeRateFinder rates({Station{52.8125, -6.875, 0}, Station{40.73, 74.625, 0}});
    double minute = 0;
    for (auto _ : bench) {
        minute = minute >= 525599 ? 0 : minute + 1;
        benchmark::DoNotOptimize(rates.At({Year2027 + std::floor(minute / 1440), std::fmod(minute, 1440) / 1440}));
    }
}

// The whole command: a year of one-minute rows as CSV into the null sink.
void BM_TableCsvYearOfMinutes(benchmark::State& bench)
{
    const std::vector<std::string> arguments = {"table", "--start", "2027-01-01T00:00", "--hours", "8760", "--step",
                                                "1", "--all", "--format", "csv", "--station1", "JO32kt",
                                                "--station2", "FN20qr"};
    NullBuffer sink;
    std::ostream out(&sink);
    std::ostringstream err;
    const long rssBefore = MaxRssKb();
    // Bare cycles timed before and after the command, both in processor
    // time, so that the ratio reads the same on a busy machine.
    double cycleNs = BareCycleNanoseconds();
    double commandNs = 0;
    for (auto _ : bench) {
        CommandEnvironment environment{out, err, "/nonexistent", [] { return UtcTime{}; }, '.'};
        const double start = ThreadCpuNanoseconds();
        if (RunCli(arguments, environment) != 0) {
            bench.SkipWithError(err.str().c_str());
            return;
        }
        commandNs += ThreadCpuNanoseconds() - start;
    }
    cycleNs = (cycleNs + BareCycleNanoseconds()) / 2;
    // 8760 hours and the one step beyond that the job includes.
    constexpr double Rows = 8760 * 60 + 2;
    bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * Rows));
    bench.counters["ns_per_row"] =
        benchmark::Counter(Rows * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
    bench.counters["bare_cycles_per_row"] = commandNs / (Rows * static_cast<double>(bench.iterations())) / cycleNs;
    bench.counters["bytes_per_row"] = static_cast<double>(sink.Bytes) / (Rows * static_cast<double>(bench.iterations()));
    bench.counters["max_rss_growth_kb"] = static_cast<double>(MaxRssKb() - rssBefore);
}

} // namespace

BENCHMARK(BM_BareCycle)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableJobRow)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SeriesRangeRates)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableCsvYearOfMinutes)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
