// The Planner window's heaviest request: a 7-day chart at a 1-minute plot
// step (10,081 instants, both stations) with its list of common windows.
// Target: at most 100 ms, so the window never waits long for it; with the
// path conditions of every sample and window (the degradation curves), at
// most 150 ms once the beams are prepared.

#include <optional>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "common/Calendar.h"
#include "conditions/core/PathConditions.h"
#include "planner/core/CommonWindows.h"

namespace {

void SevenDayPlan(benchmark::State& bench, EphemerisModel model, bool conditions = false)
{
    PlanRequest request;
    request.Options.Model = model;
    request.Stations = {Station{50.0, -10.0, 120}, Station{42.4, 71.1, 40}};
    request.StartSecond = SecondOfDay(DayNumberFromCivil(2025, 3, 1));
    request.SpanSeconds = 7 * 86400;
    std::optional<PreparedSetup> prepared;
    if (conditions) {
        ConditionsCalculator calculator(TheSkyMap());
        ConditionsSetup setup;
        setup.FrequencyMHz = 1296;
        setup.Stations = {StationSetup{3, 40}, StationSetup{8, 60}};
        prepared = calculator.Prepare(setup);
    }
    const PreparedSetup* with = prepared ? &*prepared : nullptr;
    try {
        ComputePlan(request, 60, with);
    } catch (const std::invalid_argument& e) {
        bench.SkipWithError(e.what());
        return;
    }
    for (auto _ : bench) {
        Plan plan = ComputePlan(request, 60, with);
        benchmark::DoNotOptimize(plan.Samples.data());
        benchmark::DoNotOptimize(plan.Windows.data());
    }
}

void BM_SevenDayPlanSeries(benchmark::State& bench)
{
    SevenDayPlan(bench, EphemerisModel::Series);
}

void BM_SevenDayPlanPrecise(benchmark::State& bench)
{
    SevenDayPlan(bench, EphemerisModel::Precise);
}

void BM_SevenDayPlanSeriesWithConditions(benchmark::State& bench)
{
    SevenDayPlan(bench, EphemerisModel::Series, true);
}

void BM_SevenDayPlanPreciseWithConditions(benchmark::State& bench)
{
    SevenDayPlan(bench, EphemerisModel::Precise, true);
}

} // namespace

BENCHMARK(BM_SevenDayPlanSeries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SevenDayPlanPrecise)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK(BM_SevenDayPlanSeriesWithConditions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_SevenDayPlanPreciseWithConditions)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
