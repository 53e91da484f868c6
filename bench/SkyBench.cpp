// One update of both models as a feature that shows the sky needs it: for two
// stations the Moon and the Sun, with each station's echo Doppler and the
// Doppler between them. Target for the precise model: at most 10 us per cycle
// (median). The classic series runs beside it in the same run: once as the
// live window's plain cycle, once through ComputeSky, whose range rates take
// two more cycles for their central difference.

#include <array>

#include <benchmark/benchmark.h>

#include "ephemeris/Ephemeris.h"
#include "ephemeris/Sky.h"

namespace {

const std::array<Station, 2> Stations{Station{50, -10, 120}, Station{-33.9, -18.4, 30}};
constexpr double FrequencyMHz = 10368;
constexpr double StartDay = 46000; // 9 Dec 2025

template <EphemerisModel model>
void BM_SkyCycle(benchmark::State& bench)
{
    ModelOptions options;
    options.Model = model;
    double seconds = 0;
    for (auto _ : bench) {
        // A new second each cycle, as the live window's clock gives it.
        seconds = seconds >= 86399 ? 0 : seconds + 1;
        const Sky sky = ComputeSky(options, {StartDay, seconds / 86400}, Stations);
        const double echo1 = DopplerEchoHz(FrequencyMHz, sky.Stations[0].Moon.RangeRateKmS);
        const double echo2 = DopplerEchoHz(FrequencyMHz, sky.Stations[1].Moon.RangeRateKmS);
        const double between =
            DopplerBetweenHz(FrequencyMHz, sky.Stations[0].Moon.RangeRateKmS, sky.Stations[1].Moon.RangeRateKmS);
        benchmark::DoNotOptimize(sky);
        benchmark::DoNotOptimize(echo1 + echo2 + between);
    }
}

void BM_ClassicWindowCycle(benchmark::State& bench)
{
    EphemerisState state;
    state.Latitude1 = Stations[0].Latitude;
    state.Longitude1 = Stations[0].Longitude;
    state.Latitude2 = Stations[1].Latitude;
    state.Longitude2 = Stations[1].Longitude;
    double seconds = 0;
    for (auto _ : bench) {
        seconds = seconds >= 86399 ? 0 : seconds + 1;
        SetInstant(state, StartDay, seconds / 86400);
        ComputeStationsAndBodies(state);
        ComputeObserverDistance(state);
        benchmark::DoNotOptimize(state);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_SkyCycle<EphemerisModel::Precise>)->Name("PreciseCycle")->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SkyCycle<EphemerisModel::Series>)
    ->Name("ClassicCycleWithRangeRates")
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ClassicWindowCycle)->Name("ClassicWindowCycle")->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
