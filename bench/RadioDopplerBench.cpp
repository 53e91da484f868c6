// Radio Doppler tuning over a day: the tuner's decisions as the session
// makes them (the PTT four times a second, the receive dial read and the
// frequencies set once a second, split at its cadence), with the Doppler
// from the precise model, on simulated time. Target: well under 1 % of a
// core while tracking (cpu_per_tracked_second far below 10 ms) and memory
// flat over the day (max_rss_growth_kb near 0).

#include "ephemeris/Sky.h"
#include "radio/core/DopplerTuner.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include <sys/resource.h>

namespace {

long MaxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 2026-12-20T00:00:00Z, seconds since 1970.
constexpr double DayStart = 1797724800;
constexpr long long DaysTo1970 = 25569;

RangeRateSource PreciseRates()
{
    const std::array<Station, 2> stations{Station{52.812, -6.396, 0}, Station{40.7, 74.0, 0}};
    return [stations](UtcSecond t) {
        ModelOptions options;
        options.Model = EphemerisModel::Precise;
        const double days = t / 86400;
        const double whole = std::floor(days);
        const Sky sky = ComputeSky(options, {whole + DaysTo1970, days - whole}, stations);
        return std::array<double, 2>{sky.Stations[0].Moon.RangeRateKmS, sky.Stations[1].Moon.RangeRateKmS};
    };
}

void RunDay(benchmark::State& bench, TunerSettings settings)
{
    std::int64_t sets = 0;
    const long rssBefore = MaxRssKb();
    for (auto _ : bench) {
        DopplerTuner tuner(settings, PreciseRates());
        for (int quarter = 0; quarter < 4 * 86400; ++quarter) {
            const UtcSecond now = DayStart + quarter * 0.25;
            // Ten minutes of every hour transmitting, the rest receiving.
            tuner.PttSeen(std::fmod(now, 3600) < 600 && std::fmod(now, 60) < 30, now);
            if (quarter % 4 == 0) {
                tuner.ReceiveRead(tuner.Figures(now).Receive.value_or(0), now);
            }
            for (const TuneAction& action : tuner.Update(now)) {
                tuner.Done(action, action.DialHz, now);
                ++sets;
            }
            benchmark::DoNotOptimize(tuner.TakeMessages());
        }
    }
    bench.counters["cpu_per_tracked_second"] =
        benchmark::Counter(static_cast<double>(bench.iterations()) * 86400,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["sets_per_day"] = static_cast<double>(sets) / static_cast<double>(bench.iterations());
    bench.counters["max_rss_growth_kb"] = static_cast<double>(MaxRssKb() - rssBefore);
}

void BM_DayOfFullDopplerWithRigSplit(benchmark::State& bench)
{
    TunerSettings settings;
    settings.SkedHz = 1296000000;
    RunDay(bench, settings);
}

void BM_DayOfCfomOnOneVfoWithSchedule(benchmark::State& bench)
{
    TunerSettings settings;
    settings.SkedHz = 10368100000;
    settings.Method = DopplerMethod::Cfom;
    settings.Split = SplitMode::OneVfo;
    settings.StepHz = 10;
    settings.Receive = settings.Transmit = Conversion{10224000000, false};
    settings.Periods = Schedule{60, true};
    RunDay(bench, settings);
}

} // namespace

BENCHMARK(BM_DayOfFullDopplerWithRigSplit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DayOfCfomOnOneVfoWithSchedule)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
