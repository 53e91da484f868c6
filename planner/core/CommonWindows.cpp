#include "planner/core/CommonWindows.h"

#include "common/UtcSeconds.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <exception>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

// From this many plotted instants on, two threads share the work.
constexpr std::size_t ParallelSamples = 2000;

UtcInstant InstantAt(double utcSecond)
{
    const double whole = std::floor(utcSecond);
    const DayAndFraction day = DayAndFractionOf(static_cast<long long>(whole), utcSecond - whole);
    return {day.DayNumber, day.Fraction};
}

// What the search needs of one instant.
struct Point {
    long long Second = 0;
    std::array<double, 2> Elevation{};
    double Separation = 0;
};

class Searcher {
public:
    explicit Searcher(const PlanRequest& request) : request_(request) {}

    // The search needs no range rates; the chart's samples carry them.
    Sky SkyAt(double second, bool rangeRates = false) const
    {
        ModelOptions options = request_.Options;
        options.RangeRates = rangeRates;
        return ComputeSky(options, InstantAt(second), request_.Stations);
    }

    Point At(long long second) const { return PointOf(second, SkyAt(static_cast<double>(second))); }

    static Point PointOf(long long second, const Sky& sky)
    {
        return {second, {sky.Stations[0].Moon.Elevation, sky.Stations[1].Moon.Elevation}, GeocentricSeparation(sky)};
    }

    bool Open(const Point& p) const
    {
        return p.Elevation[0] >= request_.MinElevation[0] && p.Elevation[1] >= request_.MinElevation[1];
    }

    // The windows from coarse points that cover the span in time order, its
    // first and last second included.
    std::vector<CommonWindow> Windows(const std::vector<Point>& coarse) const
    {
        std::vector<CommonWindow> windows;
        if (coarse.empty()) {
            return windows;
        }
        bool open = Open(coarse.front());
        CommonWindow current;
        if (open) {
            current.StartSecond = coarse.front().Second;
            current.CutAtStart = true;
        }
        for (std::size_t i = 1; i < coarse.size(); ++i) {
            const bool now = Open(coarse[i]);
            if (now == open) {
                continue;
            }
            // The last second in the old state and the first in the new.
            long long lo = coarse[i - 1].Second;
            long long hi = coarse[i].Second;
            while (hi - lo > 1) {
                const long long mid = lo + (hi - lo) / 2;
                (Open(At(mid)) == open ? lo : hi) = mid;
            }
            if (now) {
                current = {};
                current.StartSecond = hi;
            } else {
                current.EndSecond = lo;
                windows.push_back(current);
            }
            open = now;
        }
        if (open) {
            current.EndSecond = coarse.back().Second;
            current.CutAtEnd = true;
            windows.push_back(current);
        }
        for (CommonWindow& w : windows) {
            Describe(w, coarse);
        }
        return windows;
    }

private:
    // Extremes, distance and path loss of a window whose edges are known.
    void Describe(CommonWindow& w, const std::vector<Point>& coarse) const
    {
        // Candidates: both edges and every coarse point strictly inside.
        std::vector<Point> candidates{At(w.StartSecond)};
        const auto first = std::upper_bound(coarse.begin(), coarse.end(), w.StartSecond,
                                            [](long long s, const Point& p) { return s < p.Second; });
        for (auto it = first; it != coarse.end() && it->Second < w.EndSecond; ++it) {
            candidates.push_back(*it);
        }
        if (w.EndSecond != w.StartSecond) {
            candidates.push_back(At(w.EndSecond));
        }

        for (std::size_t station = 0; station < 2; ++station) {
            w.MaxMoonElevation[station] =
                Extreme(candidates, [station](const Point& p) { return p.Elevation[station]; });
        }
        w.MinSeparation = -Extreme(candidates, [](const Point& p) { return -p.Separation; });

        ModelOptions options = request_.Options;
        options.RangeRates = false;
        w.DistanceKm = ComputeSky(options, MiddleInstant(w), request_.Stations).MoonDistanceKm;
        w.ExtraPathLossDb = ExtraPathLossDb(w.DistanceKm);
    }

    // The largest value of f over the whole seconds between the first and the
    // last candidate. The best candidate's neighbours bracket the maximum of a
    // curve that has one within a step; a ternary search narrows the bracket.
    template <typename F>
    double Extreme(const std::vector<Point>& candidates, F f) const
    {
        std::size_t best = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            if (f(candidates[i]) > f(candidates[best])) {
                best = i;
            }
        }
        long long lo = candidates[best == 0 ? 0 : best - 1].Second;
        long long hi = candidates[std::min(best + 1, candidates.size() - 1)].Second;
        double value = f(candidates[best]);
        while (hi - lo > 2) {
            const long long m1 = lo + (hi - lo) / 3;
            const long long m2 = hi - (hi - lo) / 3;
            const double f1 = f(At(m1));
            const double f2 = f(At(m2));
            value = std::max({value, f1, f2});
            if (f1 < f2) {
                lo = m1;
            } else {
                hi = m2;
            }
        }
        for (long long s = lo; s <= hi; ++s) {
            value = std::max(value, f(At(s)));
        }
        return value;
    }

    const PlanRequest& request_;
};

// Seconds from the span's start, every step, with the last second always included.
std::vector<long long> Grid(const PlanRequest& request, int step)
{
    std::vector<long long> seconds;
    seconds.reserve(static_cast<std::size_t>(request.SpanSeconds / step + 2));
    for (long long s = 0; s < request.SpanSeconds; s += step) {
        seconds.push_back(request.StartSecond + s);
    }
    seconds.push_back(request.StartSecond + request.SpanSeconds);
    return seconds;
}

// Runs fill(begin, end) over [0, count): on two threads from ParallelSamples
// on, each instant standing on its own (ComputeSky keeps no state), so a long
// span takes half as long.
void FillShared(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fill)
{
    if (count < ParallelSamples || std::thread::hardware_concurrency() < 2) {
        fill(0, count);
        return;
    }
    const std::size_t half = count / 2;
    std::exception_ptr failure;
    std::thread other([&] {
        try {
            fill(half, count);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        fill(0, half);
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// Each window's best degradations and MNR at its middle; known holds the
// conditions already computed at some seconds (the plotted samples: from
// knownStart every knownStep), which are taken as they are.
void AddWindowConditions(std::vector<CommonWindow>& windows, const PlanRequest& request,
                         const PreparedSetup& conditions, const std::vector<PlotSample>* known = nullptr,
                         int knownStep = 1)
{
    const auto at = [&](long long second) {
        if (known != nullptr && !known->empty()) {
            const long long offset = second - known->front().Second;
            const long long index = offset / knownStep;
            if (offset >= 0 && offset % knownStep == 0 && index < static_cast<long long>(known->size())
                && (*known)[static_cast<std::size_t>(index)].Second == second) {
                return (*known)[static_cast<std::size_t>(index)].Conditions;
            }
        }
        return ComputeInstantConditions(request.Options, InstantOfSecond(second), request.Stations, conditions);
    };
    for (CommonWindow& w : windows) {
        const std::vector<long long> seconds = DegradationSeconds(w, request.StepSeconds);
        std::vector<InstantConditions> values(seconds.size());
        FillShared(seconds.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                values[k] = at(seconds[k]);
            }
        });
        for (std::size_t station = 0; station < 2; ++station) {
            double best = values.front().DgrdDb[station];
            for (const InstantConditions& v : values) {
                best = std::max(best, v.DgrdDb[station]);
            }
            w.BestDgrdDb[station] = best;
        }
        w.MnrMidDb = ComputeInstantConditions(request.Options, MiddleInstant(w), request.Stations, conditions).MnrDb;
    }
}

void ValidateStep(int step, const char* what)
{
    if (step < 1 || step > MaxSearchStepSeconds) {
        throw std::invalid_argument(std::string(what) + " must be 1 to " + std::to_string(MaxSearchStepSeconds)
                                    + " seconds");
    }
}

} // namespace

void ValidatePlanRequest(const PlanRequest& request)
{
    if (request.SpanSeconds <= 0) {
        throw std::invalid_argument("the span must be longer than zero");
    }
    ValidateStep(request.StepSeconds, "the search step");
    for (double m : request.MinElevation) {
        if (!std::isfinite(m) || m < -90 || m > 90) {
            throw std::invalid_argument("a minimum elevation must be -90 to 90 degrees");
        }
    }
}

std::vector<CommonWindow> FindCommonWindows(const PlanRequest& request, const PreparedSetup* conditions)
{
    ValidatePlanRequest(request);
    const Searcher searcher(request);
    const std::vector<long long> grid = Grid(request, request.StepSeconds);
    std::vector<Point> coarse(grid.size());
    FillShared(grid.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            coarse[k] = searcher.At(grid[k]);
        }
    });
    std::vector<CommonWindow> windows = searcher.Windows(coarse);
    if (conditions != nullptr) {
        AddWindowConditions(windows, request, *conditions);
    }
    return windows;
}

Plan ComputePlan(const PlanRequest& request, int plotStepSeconds, const PreparedSetup* conditions)
{
    ValidatePlanRequest(request);
    ValidateStep(plotStepSeconds, "the plot step");
    const Searcher searcher(request);
    const std::vector<long long> grid = Grid(request, plotStepSeconds);

    Plan plan;
    plan.Samples.resize(grid.size());
    std::vector<Point> coarse(grid.size());
    const bool geometric = !(request.Options.Refraction && request.Options.Model == EphemerisModel::Precise);
    const auto fill = [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const Sky sky = searcher.SkyAt(static_cast<double>(grid[k]), true);
            PlotSample& sample = plan.Samples[k];
            sample.Second = grid[k];
            for (std::size_t i = 0; i < 2; ++i) {
                sample.Elevation[i] = sky.Stations[i].Moon.Elevation;
                sample.Azimuth[i] = sky.Stations[i].Moon.Azimuth;
                sample.RangeRateKmS[i] = sky.Stations[i].Moon.RangeRateKmS;
            }
            coarse[k] = Searcher::PointOf(grid[k], sky);
            if (conditions != nullptr) {
                const UtcInstant at = InstantOfSecond(grid[k]);
                // Refraction moves the elevations plotted; the conditions need the geometric sky.
                sample.Conditions =
                    geometric ? ComputeInstantConditions(request.Options, at, request.Stations, sky, *conditions)
                              : ComputeInstantConditions(request.Options, at, request.Stations, *conditions);
            }
        }
    };
    FillShared(grid.size(), fill);
    plan.Windows = searcher.Windows(coarse);
    if (conditions != nullptr) {
        // The windows' sampled seconds are the plotted ones where both grids meet.
        AddWindowConditions(plan.Windows, request, *conditions, &plan.Samples, plotStepSeconds);
    }
    return plan;
}

std::vector<std::size_t> DrawnSamples(std::size_t sampleCount, int columns)
{
    std::vector<std::size_t> drawn;
    const std::size_t steps = columns < 1 ? 0 : static_cast<std::size_t>(columns);
    if (steps == 0 || sampleCount <= steps + 1) {
        drawn.resize(sampleCount);
        for (std::size_t i = 0; i < sampleCount; ++i) {
            drawn[i] = i;
        }
        return drawn;
    }
    // A point at each column's edge: columns + 1 of them, distinct because
    // the samples are more.
    drawn.reserve(steps + 1);
    const double last = static_cast<double>(sampleCount - 1);
    for (std::size_t c = 0; c <= steps; ++c) {
        drawn.push_back(
            static_cast<std::size_t>(std::llround(last * static_cast<double>(c) / static_cast<double>(steps))));
    }
    return drawn;
}

double ExtraPathLossDb(double distanceKm)
{
    return 40 * std::log10(distanceKm / PerigeeDistanceKm);
}

double GeocentricSeparation(const Sky& sky)
{
    constexpr double rad = std::numbers::pi / 180;
    // The difference of the hour angles is that of the right ascensions.
    const double d1 = sky.MoonDeclination * rad;
    const double d2 = sky.SunDeclination * rad;
    const double dh = (sky.MoonGha - sky.SunGha) * rad;
    // Haversine form: accurate near 0 and 180 degrees alike.
    const double a = std::sin((d2 - d1) / 2) * std::sin((d2 - d1) / 2)
                     + std::cos(d1) * std::cos(d2) * std::sin(dh / 2) * std::sin(dh / 2);
    return 2 * std::asin(std::sqrt(std::clamp(a, 0.0, 1.0))) / rad;
}

std::vector<long long> DegradationSeconds(const CommonWindow& window, int stepSeconds)
{
    std::vector<long long> seconds{window.StartSecond};
    const long long step = stepSeconds;
    // The first whole multiple of the step after the start (seconds count from 0 upwards).
    for (long long s = (window.StartSecond / step + 1) * step; s < window.EndSecond; s += step) {
        seconds.push_back(s);
    }
    if (window.EndSecond != window.StartSecond) {
        seconds.push_back(window.EndSecond);
    }
    return seconds;
}

UtcInstant MiddleInstant(const CommonWindow& window)
{
    return InstantAt((static_cast<double>(window.StartSecond) + static_cast<double>(window.EndSecond)) / 2);
}

UtcInstant InstantOfSecond(long long utcSecond)
{
    return InstantAt(static_cast<double>(utcSecond));
}

long long SecondOfDay(double dayNumber)
{
    return UtcSecondOf(dayNumber, 0);
}

std::string FormatUtcSecond(long long utcSecond)
{
    return IsoUtcText(utcSecond);
}
