// Rotator tracking over days: the whole session (tracker, exchanges, events)
// against a dry-run rotator, on a clock that jumps instead of waiting: three
// days of two-second ticks, with the readings of the position between them,
// and the Moon moving as in the sky. Target: memory stays
// flat over days of tracking (max_rss_growth_kb near 0), and a tick costs
// far less than the interval it runs in (ns_per_tick in microseconds, not
// the 2 s of the default interval).

#include "ephemeris/Sky.h"
#include "tracking/core/TrackingSession.h"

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

constexpr int TicksPerDay = 86400 / 2;
constexpr int Days = 3;

// Session time that passes as fast as the session runs.
class JumpingClock final : public SessionClock {
public:
    double Now() override { return now_; }
    bool Wait(const StopSignal& stop, double seconds) override
    {
        now_ += seconds > 0 ? seconds : 0;
        return !stop.Requested();
    }

private:
    double now_ = 0;
};

void BM_SessionThreeDays(benchmark::State& bench)
{
    const std::array<Station, 2> stations{Station{52.8125, -6.875, 0}, Station{40.73, 73.94, 0}};
    TrackerSettings trackerSettings;
    trackerSettings.Park = AzEl{180, 0};
    SessionSettings settings;
    settings.IntervalSeconds = 2;
    std::int64_t moves = 0;
    std::int64_t ticks = 0;
    const long rssBefore = MaxRssKb();
    for (auto _ : bench) {
        Tracker tracker(trackerSettings);
        DryRunRotator rotator([](const std::string&) {});
        StopSignal stop;
        JumpingClock clock;
        int tick = 0;
        auto moon = [&] {
            const double days = clock.Now() / 86400;
            const UtcInstant at{46388 + std::floor(days), days - std::floor(days)};
            if (++tick == TicksPerDay * Days)
                stop.Request();
            const MoonAtStation m = ComputeSky({}, at, stations).Stations[0].Moon;
            return AzEl{m.Azimuth, m.Elevation};
        };
        SessionObserver observer;
        observer.Event = [&](const TrackerEvent& event) { moves += event.Kind == TrackerEventKind::Moved; };
        const std::string failure = RunTrackingSession(tracker, rotator, moon, settings, stop, observer, clock);
        if (!failure.empty()) {
            bench.SkipWithError(failure.c_str());
            return;
        }
        ticks += tick;
    }
    bench.SetItemsProcessed(ticks);
    bench.counters["ns_per_tick"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["moves_per_day"] =
        static_cast<double>(moves) / (Days * static_cast<double>(bench.iterations()));
    bench.counters["max_rss_growth_kb"] = static_cast<double>(MaxRssKb() - rssBefore);
}

} // namespace

BENCHMARK(BM_SessionThreeDays)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
