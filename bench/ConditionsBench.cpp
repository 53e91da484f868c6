// The conditions of an EME path. Targets: both stations' conditions at an
// instant (three sky evaluations: t and t +- 30 s) at most 25 us with the
// precise model once the beam-averaged map of (f, theta) is prepared;
// preparing a new (f, theta) including T_cold at most 200 ms at theta = 30.

#include <array>
#include <memory>

#include <benchmark/benchmark.h>

#include "conditions/core/PathConditions.h"

namespace {

const std::array<Station, 2> Stations{Station{52.8, -6.4, 10}, Station{40.7, 74.6, 30}};
constexpr double StartDay = 46000; // 9 Dec 2025

template <EphemerisModel model>
void BM_ConditionsAtInstant(benchmark::State& bench)
{
    ConditionsCalculator calculator(TheSkyMap());
    ConditionsSetup setup;
    setup.FrequencyMHz = 1296;
    setup.Stations = {StationSetup{3, 40}, StationSetup{10, 60}};
    ModelOptions options;
    options.Model = model;
    calculator.Compute(options, {StartDay, 0}, Stations, setup); // prepares both beams
    double seconds = 0;
    for (auto _ : bench) {
        // A new second each time, as the live window's clock gives it.
        seconds = seconds >= 86399 ? 0 : seconds + 1;
        const PathConditions conditions = calculator.Compute(options, {StartDay, seconds / 86400}, Stations, setup);
        benchmark::DoNotOptimize(conditions);
    }
}

void BM_PrepareBeam(benchmark::State& bench)
{
    const std::shared_ptr<const SkyMap> map = TheSkyMap();
    const double theta = static_cast<double>(bench.range(0));
    for (auto _ : bench) {
        const BeamSky beam(map, 144, theta);
        benchmark::DoNotOptimize(beam.ColdK());
    }
}

} // namespace

BENCHMARK(BM_ConditionsAtInstant<EphemerisModel::Precise>)->Name("ConditionsAtInstant/precise");
BENCHMARK(BM_ConditionsAtInstant<EphemerisModel::Series>)->Name("ConditionsAtInstant/series");
BENCHMARK(BM_PrepareBeam)->Arg(3)->Arg(10)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
