// A year of skeds against 50 stations with 5 distinct beamwidths: the search
// every 5 minutes with its edges bisected, the degradation through every
// station's beam and the rating, the beams prepared afresh each time.
// Target: at most 5 s on one core. The peak resident size is reported to
// show the memory stays flat (the windows are kept, the instants are not).

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "common/Calendar.h"
#include "conditions/core/SkyMap.h"
#include "skeds/core/Skeds.h"

namespace {

std::vector<ListedStation> FiftyStations()
{
    const double beams[] = {2.5, 5, 10, 15, 20};
    std::vector<ListedStation> list;
    for (int i = 0; i < 50; ++i) {
        ListedStation s;
        s.Call = "X" + std::to_string(i);
        // Spread over both hemispheres and all longitudes.
        s.Latitude = -60 + 120.0 * ((i * 37) % 50) / 49;
        s.LongitudeWest = -180 + 360.0 * i / 50;
        s.MinElevation = (i % 3) * 5;
        s.MaxElevation = i % 7 == 0 ? 60 : 90;
        s.BeamwidthDeg = beams[i % 5];
        list.push_back(s);
    }
    return list;
}

void BM_YearOfSkeds(benchmark::State& bench)
{
    const std::shared_ptr<const SkyMap> map = TheSkyMap();
    const std::vector<ListedStation> list = FiftyStations();
    SkedRequest request;
    request.Own = {52.8125, -6.875, 0};
    request.StartSecond = SecondOfDay(DayNumberFromCivil(2026, 1, 1));
    request.SpanSeconds = 365LL * 86400;
    std::size_t windows = 0;
    for (auto _ : bench) {
        SkedPlanner planner(map);
        const std::vector<SkedWindow> found = planner.Find(request, list);
        windows = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    bench.counters["windows"] = static_cast<double>(windows);
    bench.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_YearOfSkeds)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
