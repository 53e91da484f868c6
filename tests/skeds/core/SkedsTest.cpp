/*
 * Checks the sked search against independent computations of the same things. The windows found
 * for a list of stations are compared with the two-station planner, with the sky computed second
 * by second at their edges, and with path conditions sampled over each window. The rating and the
 * choice of the best window per day are tried on hand-made figures, without a search. The searches
 * start from a common request and share one planner, and each window points back to its station by
 * index into the list passed in.
 */
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "common/UtcSeconds.h"
#include "conditions/core/PathConditions.h"
#include "conditions/core/SkyMap.h"
#include "planner/core/CommonWindows.h"
#include "skeds/core/Skeds.h"

namespace {

const Station Own{52.8120, -6.3962, 0}; // JO32kt

// The default limits of 0 to 90 leave the whole sky above the horizon open, so a test narrows only
// what it is about. Longitudes count west as positive: Japan at 139.7 east is given as -139.7.
ListedStation Listed(std::string call, double lat, double lonWest, double minEl = 0, double maxEl = 90,
                     double hpbw = 10)
{
    ListedStation s;
    s.Call = std::move(call);
    s.Latitude = lat;
    s.LongitudeWest = lonWest;
    s.GivenLatitude = lat;
    s.GivenLongitudeWest = lonWest;
    s.MinElevation = minEl;
    s.MaxElevation = maxEl;
    s.BeamwidthDeg = hpbw;
    return s;
}

// The span starts at 0 h UTC on 16 December 2026. The own minimum of 5 degrees is not zero, so a
// search that ignored it would give other windows.
SkedRequest Request(int days, EphemerisModel model = EphemerisModel::Series)
{
    SkedRequest r;
    r.Options.Model = model;
    r.Own = Own;
    r.OwnMinElevation = 5;
    r.StartSecond = SecondOfDay(DayNumberFromCivil(2026, 12, 16));
    r.SpanSeconds = days * 86400LL;
    return r;
}

// Built at the first call and then kept, so the tests use one planner one after another and a
// result must not depend on the searches before it.
SkedPlanner& Planner()
{
    static SkedPlanner planner(TheSkyMap());
    return planner;
}

TEST(SkedsTest, WindowsEqualThePlannersTwoStationWindows)
{
    // The minimum elevations run from -2 to 15, while the maximum stays at 90 because the plan
    // compared with is given minimum elevations only.
    const std::vector<ListedStation> list = {
        Listed("K1ABC", 42.5, 71.25),      Listed("VK2ZZ", -33.9, -151.2, 10), Listed("JA1AA", 35.6, -139.7, -2),
        Listed("ZS6AA", -26.2, -28.0, 15), Listed("OH8X", 64.9, -25.5, 0),
    };
    for (const EphemerisModel model : {EphemerisModel::Series, EphemerisModel::Precise}) {
        SCOPED_TRACE(model == EphemerisModel::Series ? "series" : "precise");
        // Four days are searched with the series and two with the precise model.
        const SkedRequest request = Request(model == EphemerisModel::Series ? 4 : 2, model);
        const std::vector<SkedWindow> found = Planner().Find(request, list);
        for (std::size_t k = 0; k < list.size(); ++k) {
            SCOPED_TRACE(list[k].Call);
            PlanRequest plan;
            plan.Options.Model = model;
            plan.Stations = {Own, Station{list[k].Latitude, list[k].LongitudeWest, 0}};
            plan.MinElevation = {request.OwnMinElevation, list[k].MinElevation};
            plan.StartSecond = request.StartSecond;
            plan.SpanSeconds = request.SpanSeconds;
            const std::vector<CommonWindow> expected = FindCommonWindows(plan);
            std::vector<CommonWindow> actual;
            // The result mixes the stations in order of start, so picking out those of one station
            // leaves them in time order, ready to be compared one by one.
            for (const SkedWindow& w : found) {
                if (w.Station == k) {
                    actual.push_back(w.Window);
                }
            }
            ASSERT_EQ(expected.size(), actual.size());
            // Two empty lists would be equal too, so each station must have at least one window
            // for the comparison to mean anything.
            ASSERT_FALSE(expected.empty());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(expected[i].StartSecond, actual[i].StartSecond);
                EXPECT_EQ(expected[i].EndSecond, actual[i].EndSecond);
                EXPECT_EQ(expected[i].CutAtStart, actual[i].CutAtStart);
                EXPECT_EQ(expected[i].CutAtEnd, actual[i].CutAtEnd);
                EXPECT_DOUBLE_EQ(expected[i].MaxMoonElevation[0], actual[i].MaxMoonElevation[0]);
                EXPECT_DOUBLE_EQ(expected[i].MaxMoonElevation[1], actual[i].MaxMoonElevation[1]);
                EXPECT_DOUBLE_EQ(expected[i].DistanceKm, actual[i].DistanceKm);
                EXPECT_DOUBLE_EQ(expected[i].MinSeparation, actual[i].MinSeparation);
            }
        }
        // The order holds across all stations, and equal starts are allowed.
        for (std::size_t i = 1; i < found.size(); ++i) {
            EXPECT_LE(found[i - 1].Window.StartSecond, found[i].Window.StartSecond) << "in order of start";
        }
    }
}

TEST(SkedsTest, KeepsWithinEachStationsMinimumAndMaximumElevation)
{
    // With an upper limit this low, a single pass of the Moon can give two windows, one while it
    // climbs through the band and one while it sinks back.
    const std::vector<ListedStation> list = {Listed("W1AW", 41.7, 72.7, 20, 40), Listed("HB9Q", 47.3, -7.9, -5, 25)};
    const SkedRequest request = Request(3);
    const std::vector<SkedWindow> found = Planner().Find(request, list);
    ASSERT_GE(found.size(), 4u);
    for (const SkedWindow& w : found) {
        const ListedStation& s = list[w.Station];
        SCOPED_TRACE(s.Call + " " + FormatUtcSecond(w.Window.StartSecond));
        const std::array<Station, 2> pair{Own, Station{s.Latitude, s.LongitudeWest, 0}};
        // The limits are inclusive, and the sky is computed afresh for the pair rather than taken
        // from the planner.
        const auto inside = [&](long long second) {
            const Sky sky = ComputeSky({}, InstantOfSecond(second), pair);
            const double e1 = sky.Stations[0].Moon.Elevation;
            const double e2 = sky.Stations[1].Moon.Elevation;
            return e1 >= request.OwnMinElevation && e2 >= s.MinElevation && e2 <= s.MaxElevation;
        };
        for (long long t = w.Window.StartSecond; t <= w.Window.EndSecond; t += 60) {
            EXPECT_TRUE(inside(t)) << "at " << FormatUtcSecond(t);
        }
        // Steps of a minute can miss the end: a window of 90 seconds is tried at 0 and 60 only, so
        // its last second is checked by itself.
        EXPECT_TRUE(inside(w.Window.EndSecond));
        EXPECT_LE(w.Window.MaxMoonElevation[1], s.MaxElevation + 1e-9);
        // One second further out must fail, which pins the edge to the second. An edge cut by the
        // span is left out, since the sky may well fit beyond it.
        if (!w.Window.CutAtStart) {
            EXPECT_FALSE(inside(w.Window.StartSecond - 1));
        }
        if (!w.Window.CutAtEnd) {
            EXPECT_FALSE(inside(w.Window.EndSecond + 1));
        }
    }
}

TEST(SkedsTest, DegradationAndPolarisationAreThePathConditions)
{
    // The two ends differ in beamwidth and receiver temperature, so figures swapped between the
    // stations would not pass.
    ListedStation far = Listed("K1ABC", 42.5, 71.25, 0, 90, 3.5);
    far.FrequencyMHz = 432;
    far.ReceiverK = 35;
    SkedRequest request = Request(2);
    request.OwnBeamwidthDeg = 12.5;
    request.OwnReceiverK = 80;
    const std::vector<SkedWindow> found = Planner().Find(request, {far});
    ASSERT_FALSE(found.empty());
    ConditionsCalculator calculator(TheSkyMap());
    ConditionsSetup setup;
    setup.FrequencyMHz = 432;
    setup.Stations = {StationSetup{12.5, 80}, StationSetup{3.5, 35}};
    const std::array<Station, 2> pair{Own, Station{far.Latitude, far.LongitudeWest, 0}};
    for (const SkedWindow& w : found) {
        SCOPED_TRACE(FormatUtcSecond(w.Window.StartSecond));
        // Start, end and every step of the search between.
        std::vector<long long> seconds{w.Window.StartSecond};
        // The steps count from the start of the request, not of the window. With a step of 600 and
        // a window from 1000 to 2500 after that start, the samples are 1000, 1200, 1800, 2400 and
        // 2500. The strict comparisons keep an end that falls on a step from counting twice.
        for (long long t = request.StartSecond; t < w.Window.EndSecond; t += request.StepSeconds) {
            if (t > w.Window.StartSecond) {
                seconds.push_back(t);
            }
        }
        // A window of a single second gives one sample, not two.
        if (w.Window.EndSecond != w.Window.StartSecond) {
            seconds.push_back(w.Window.EndSecond);
        }
        std::array<double, 2> sum{0, 0};
        // The maximum starts far below any real degradation, so the first sample replaces it.
        std::array<double, 2> best{-1e9, -1e9};
        for (long long t : seconds) {
            const PathConditions c = calculator.Compute({}, InstantOfSecond(t), pair, setup);
            for (std::size_t i = 0; i < 2; ++i) {
                sum[i] += c.Stations[i].DgrdDb;
                best[i] = std::max(best[i], c.Stations[i].DgrdDb);
            }
        }
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(sum[i] / static_cast<double>(seconds.size()), w.MeanDgrdDb[i], 1e-9) << "station " << i + 1;
            EXPECT_NEAR(best[i], w.BestDgrdDb[i], 1e-9) << "station " << i + 1;
        }
        // The division is in floating point, so a window with an odd number of seconds has its
        // middle at a half second.
        const UtcInstant middle = ShiftedInstant(InstantOfSecond(w.Window.StartSecond),
                                                 static_cast<double>(w.Window.EndSecond - w.Window.StartSecond) / 2);
        EXPECT_NEAR(calculator.Compute({}, middle, pair, setup).MnrDb, w.MnrMidDb, 1e-6);
        EXPECT_DOUBLE_EQ(432, w.FrequencyMHz);
    }
}

TEST(SkedsTest, RatingIsOneHundredLessTenPointsPerDecibelOfPenalty)
{
    // Losses of 1 and 2 dB average 1.5 dB and cost 15 points, giving 85. A gain at one end counts
    // in the mean: 0.4 and -1.4 make -0.5 dB, so 95, but a mean above zero does not lift the
    // rating over 100.
    struct Case {
        const char* name;
        RatingFigures figures;
        int rating;
    };
    // Figures: mean Dgrd 1 and 2, MNR, Moon-Sun angle, larger beamwidth, minutes.
    const Case cases[] = {
        {"nothing to complain about", {{0.2, 0.1}, 0, 180, 10, 240}, 100},
        {"degradation averaged over the ends", {{-1, -2}, 0, 180, 10, 240}, 85},
        {"a half rounds up", {{-1.25, -1.25}, 0, 180, 10, 120}, 88},
        {"one end better than perigee offsets the other", {{0.4, -1.4}, 0, 180, 10, 60}, 95},
        {"a quarter of the MNR", {{0, 0}, 6, 180, 10, 240}, 85},
        {"MNR at its cap", {{0, 0}, 25, 180, 10, 240}, 38},
        {"Sun at three beamwidths costs nothing", {{0, 0}, 0, 30, 10, 240}, 100},
        {"Sun at two beamwidths", {{0, 0}, 0, 20, 10, 240}, 33},
        {"Sun within one and a half beamwidths", {{0, 0}, 0, 15, 10, 240}, 0},
        {"the larger beam counts", {{0, 0}, 0, 45, 20, 240}, 50},
        {"half an hour", {{0, 0}, 0, 180, 10, 30}, 85},
        {"an instant", {{0, 0}, 0, 180, 10, 0}, 70},
        {"an hour or longer", {{0, 0}, 0, 180, 10, 60}, 100},
        {"never below zero", {{-8, -9}, 12, 5, 10, 10}, 0},
    };
    // The Sun's cost depends on its angle in beamwidths: 45 degrees with a beam of 20 is 2.25,
    // halfway between 1.5, which rates 0, and 3, which is free, hence 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rating, SkedRating(c.figures));
    }
}

SkedWindow Window(std::size_t station, const char* start, int minutes, int rating)
{
    SkedWindow w;
    w.Station = station;
    // The start must have the form 2026-12-16T23:50, as the parts are cut out at fixed places:
    // year at 0, month at 5, day at 8, hour at 11 and minute at 14.
    const UtcFields f{std::stoi(std::string(start, 4)),      std::stoi(std::string(start + 5, 2)),
                      std::stoi(std::string(start + 8, 2)),  std::stoi(std::string(start + 11, 2)),
                      std::stoi(std::string(start + 14, 2)), 0};
    w.Window.StartSecond = UtcSecondOf(f);
    w.Window.EndSecond = w.Window.StartSecond + minutes * 60;
    w.Rating = rating;
    return w;
}

TEST(SkedsTest, BestOfTheDayIsTheHighestRatingThenTheLongerThenTheEarlier)
{
    // Each station and day gives one window. The one from 23:50 lasts until 04:50 on the 17th but
    // belongs to the 16th, where its 75 loses to 80; counted on the 17th it would beat both 60s.
    // On the 17th the ratings tie and 120 minutes win over 90, and on the 18th the lengths tie
    // too, so 03:00 wins.
    const std::vector<SkedWindow> windows = {
        Window(0, "2026-12-16T01:00", 60, 70), Window(1, "2026-12-16T02:00", 60, 50),
        Window(0, "2026-12-16T12:00", 60, 80), Window(0, "2026-12-16T23:50", 300, 75),
        Window(0, "2026-12-17T03:00", 90, 60), Window(0, "2026-12-17T06:00", 120, 60),
        Window(0, "2026-12-18T03:00", 90, 60), Window(0, "2026-12-18T06:00", 90, 60),
    };
    const std::vector<SkedWindow> best = BestPerDay(windows);
    std::vector<std::string> chosen;
    for (const SkedWindow& w : best) {
        chosen.push_back(std::to_string(w.Station) + " " + FormatUtcSecond(w.Window.StartSecond));
    }
    // The result is in order of start, so station 1 with 50 comes before station 0 with 80 on the
    // same day: ratings compete only within a station.
    const std::vector<std::string> expected = {"1 2026-12-16T02:00:00Z", "0 2026-12-16T12:00:00Z",
                                               "0 2026-12-17T06:00:00Z", "0 2026-12-18T03:00:00Z"};
    EXPECT_EQ(expected, chosen);
}

} // namespace
