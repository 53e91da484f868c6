/*
 * Checks the search for the times when the Moon stands high enough at both stations at once,
 * against a reference that computes the sky at each second. BruteForce builds the reference from a
 * PlanRequest, ExpectSameWindows compares it with what FindCommonWindows returns, and
 * ExpectBruteForceAtEveryStep repeats this for three search steps, since the step must not change
 * the result. ComputePlan is held to the same sky and search. The WindowConditionsTest group does
 * likewise for the path conditions, with ConditionsCalculator as the reference. Times are whole
 * UTC seconds, and a window includes both of its end seconds.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Calendar.h"
#include "planner/core/CommonWindows.h"

namespace {

constexpr long long Day = 86400;

// Gives 00:00:00 UTC of the date; tests add the time of day to it, so SecondOfDate(2023, 11, 20) +
// 30 is 00:00:30.
long long SecondOfDate(int year, int month, int day)
{
    return SecondOfDay(DayNumberFromCivil(year, month, day));
}

// The common windows by looking at every second of the span.
std::vector<CommonWindow> BruteForce(const PlanRequest& r)
{
    std::vector<CommonWindow> windows;
    bool open = false;
    CommonWindow w;
    // The last second belongs to the span, so a span of 2 * Day takes 172801 skies, one more than
    // its length in seconds.
    const long long last = r.StartSecond + r.SpanSeconds;
    for (long long s = r.StartSecond; s <= last; ++s) {
        const Sky sky = ComputeSky(r.Options, InstantOfSecond(s), r.Stations);
        const double e1 = sky.Stations[0].Moon.Elevation;
        const double e2 = sky.Stations[1].Moon.Elevation;
        // An elevation equal to the minimum counts as up, and both stations must be up in the same
        // second.
        const bool now = e1 >= r.MinElevation[0] && e2 >= r.MinElevation[1];
        if (now && !open) {
            // Clears what the previous window left in w. The maxima and the separation start from
            // this second's values, so no artificial start value can survive into the result.
            w = {};
            w.StartSecond = s;
            w.CutAtStart = s == r.StartSecond;
            w.MaxMoonElevation = {e1, e2};
            w.MinSeparation = GeocentricSeparation(sky);
        }
        // Moving EndSecond along while both are up leaves it at the last second inside the window,
        // not at the first second outside.
        if (now) {
            w.EndSecond = s;
            w.MaxMoonElevation = {std::max(w.MaxMoonElevation[0], e1), std::max(w.MaxMoonElevation[1], e2)};
            w.MinSeparation = std::min(w.MinSeparation, GeocentricSeparation(sky));
        }
        // Here open still tells the state one second earlier, so it must be updated only after
        // this test. A window closes either at the first second with the Moon too low, or at the
        // last second of the span with the Moon still up; now tells the two apart and so becomes
        // CutAtEnd.
        if (open && (!now || s == last)) {
            w.CutAtEnd = now;
            windows.push_back(w);
        }
        open = now;
    }
    for (CommonWindow& x : windows) {
        // The distance is taken at the middle of the window, which can fall on a half second:
        // edges 86400 and 86403 give 86401.5, that is day 1 and 1.5 / 86400 of a day. Using floor
        // keeps the fraction from 0 to below 1 for seconds before zero as well.
        const double middle = (static_cast<double>(x.StartSecond) + static_cast<double>(x.EndSecond)) / 2;
        const double day = std::floor(middle / Day);
        x.DistanceKm = ComputeSky(r.Options, {day, (middle - day * Day) / Day}, r.Stations).MoonDistanceKm;
        // The factor is 40, not 20, because an echo's loss grows with the fourth power of the
        // distance: out and back each count with the square.
        x.ExtraPathLossDb = 40 * std::log10(x.DistanceKm / 356400);
    }
    return windows;
}

// Compares two window lists in order. Edges and cut flags must agree exactly, while the computed
// figures may differ by rounding. The edges are compared as UTC text, so a failure prints readable
// times.
void ExpectSameWindows(const std::vector<CommonWindow>& expected, const std::vector<CommonWindow>& actual)
{
    // Stops this helper before the loop could index past the shorter list. It returns from the
    // helper only, so the caller still goes on to its next step.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("window " + std::to_string(i) + " from " + FormatUtcSecond(expected[i].StartSecond));
        const CommonWindow& e = expected[i];
        const CommonWindow& a = actual[i];
        EXPECT_EQ(FormatUtcSecond(e.StartSecond), FormatUtcSecond(a.StartSecond));
        EXPECT_EQ(FormatUtcSecond(e.EndSecond), FormatUtcSecond(a.EndSecond));
        EXPECT_EQ(e.CutAtStart, a.CutAtStart);
        EXPECT_EQ(e.CutAtEnd, a.CutAtEnd);
        EXPECT_NEAR(e.MaxMoonElevation[0], a.MaxMoonElevation[0], 1e-6) << "deg, station 1";
        EXPECT_NEAR(e.MaxMoonElevation[1], a.MaxMoonElevation[1], 1e-6) << "deg, station 2";
        EXPECT_NEAR(e.DistanceKm, a.DistanceKm, 1e-6) << "km";
        EXPECT_NEAR(e.ExtraPathLossDb, a.ExtraPathLossDb, 1e-9) << "dB";
        EXPECT_NEAR(e.MinSeparation, a.MinSeparation, 1e-6) << "deg";
    }
}

// Stations: longitude west positive.
constexpr Station Europe{50.0, -10.0, 0};
// Europe at -10.0 and NearEurope at -16.4 therefore lie east of Greenwich, and NorthAmerica at
// 71.1 lies west.
constexpr Station NearEurope{48.2, -16.4, 0};
constexpr Station Australia{-33.9, -151.2, 0};
constexpr Station NorthAmerica{42.4, 71.1, 0};
// Near a pole the Moon's declination alone decides whether it rises. At 80 N it stays up while the
// declination is above 90 - 80 = 10 degrees, at 78.2 N above 11.8, and at 80 S it stays down above
// 10. The 24 degrees of the January 2025 cases leave a wide margin over parallax.
constexpr Station HighNorth{80.0, -15.0, 0};
constexpr Station Svalbard{78.2, -15.6, 0};
constexpr Station HighSouth{-80.0, 120.0, 0};

// One search to run: the two stations with their minimum elevations in degrees, then the first
// second and the length of the span in seconds.
struct Case {
    const char* name;
    std::array<Station, 2> stations;
    std::array<double, 2> minElevation;
    long long start;
    long long span;
    // The count guards against empty agreement: two empty lists would compare equal and prove
    // nothing.
    int expectedCount; ///< -1: at least one, otherwise exactly this many
};

// 10 to 12 January 2025 the Moon stands more than 24 degrees north: it never
// sets at 80 N and never rises at 80 S.
const Case Cases[] = {
    {"near stations", {Europe, NearEurope}, {0, 0}, SecondOfDate(2024, 3, 5), 2 * Day, -1},
    {"far stations", {Europe, Australia}, {0, 0}, SecondOfDate(2024, 3, 5), 2 * Day, -1},
    {"across the Atlantic at 15 degrees", {Europe, NorthAmerica}, {15, 15}, SecondOfDate(2023, 11, 20), 2 * Day, -1},
    {"different minima", {NorthAmerica, Europe}, {0, 15}, SecondOfDate(2023, 11, 20), 2 * Day, -1},
    {"never sets at high latitude", {HighNorth, Svalbard}, {0, 0}, SecondOfDate(2025, 1, 10), 2 * Day, 1},
    {"never sets at one end", {HighNorth, Europe}, {0, 0}, SecondOfDate(2025, 1, 10), 2 * Day, -1},
    {"never rises", {HighSouth, Europe}, {0, 0}, SecondOfDate(2025, 1, 10), 2 * Day, 0},
    // Starts and ends at odd seconds of the day, inside windows.
    {"cut by the span", {Europe, NearEurope}, {0, 0}, SecondOfDate(2024, 3, 5) + 12 * 3600 + 17, Day + 7, -1},
};

// Scans the span once and reuses the result for the three steps, as BruteForce never reads
// StepSeconds. Any difference between steps is therefore the search's own.
void ExpectBruteForceAtEveryStep(const Case& c, const ModelOptions& options)
{
    SCOPED_TRACE(c.name);
    PlanRequest request;
    request.Options = options;
    request.Stations = c.stations;
    request.MinElevation = c.minElevation;
    request.StartSecond = c.start;
    request.SpanSeconds = c.span;
    const std::vector<CommonWindow> expected = BruteForce(request);
    if (c.expectedCount >= 0) {
        EXPECT_EQ(static_cast<std::size_t>(c.expectedCount), expected.size());
    } else {
        EXPECT_FALSE(expected.empty());
    }
    // 247 divides neither an hour nor a day, so its grid drifts against whole minutes. 600 is the
    // longest step the search takes, as RequestErrors expects 601 to be refused, and so the one
    // most likely to jump over a short window or gap.
    for (int step : {60, 247, 600}) {
        SCOPED_TRACE("step " + std::to_string(step) + " s");
        request.StepSeconds = step;
        ExpectSameWindows(expected, FindCommonWindows(request));
    }
}

TEST(CommonWindowsTest, EqualBruteForceAtEveryStep)
{
    for (const Case& c : Cases) {
        ExpectBruteForceAtEveryStep(c, {});
    }
}

// The same search over the precise model, one day per case to keep the scan short.
TEST(CommonWindowsTest, EqualBruteForceWithThePreciseModel)
{
    ModelOptions precise;
    precise.Model = EphemerisModel::Precise;
    // A single sky on one of the case dates shows whether the precise model can be used here. An
    // invalid_argument skips the test with the model's own message; another kind of exception
    // still fails it.
    try {
        ComputeSky(precise, InstantOfSecond(SecondOfDate(2024, 3, 5)), {Europe, NearEurope});
    } catch (const std::invalid_argument& e) {
        GTEST_SKIP() << e.what();
    }
    const Case cases[] = {
        {"near stations", {Europe, NearEurope}, {0, 0}, SecondOfDate(2024, 3, 5), Day, -1},
        {"far stations at 15 degrees", {Europe, NorthAmerica}, {15, 15}, SecondOfDate(2023, 11, 20) + 3 * 3600 + 1, Day,
         -1},
        {"never sets", {HighNorth, Svalbard}, {0, 0}, SecondOfDate(2025, 1, 10), Day, 1},
        {"never rises", {HighSouth, Europe}, {0, 0}, SecondOfDate(2025, 1, 10), Day, 0},
    };
    for (const Case& c : cases) {
        ExpectBruteForceAtEveryStep(c, precise);
    }
}

// The span's edges cut open windows, and say so.
TEST(CommonWindowsTest, CutFlagsFollowTheSpan)
{
    PlanRequest request;
    request.Stations = {HighNorth, Svalbard};
    // The span runs from 01:00 to 07:00 on a day when the Moon does not set at either station, so
    // the one window has to equal the span.
    request.StartSecond = SecondOfDate(2025, 1, 10) + 3600;
    request.SpanSeconds = 6 * 3600;
    const std::vector<CommonWindow> windows = FindCommonWindows(request);
    ASSERT_EQ(1u, windows.size());
    EXPECT_TRUE(windows[0].CutAtStart);
    EXPECT_TRUE(windows[0].CutAtEnd);
    EXPECT_EQ(request.StartSecond, windows[0].StartSecond);
    EXPECT_EQ(request.StartSecond + request.SpanSeconds, windows[0].EndSecond);
    // The duration is end minus start, 21600 s or 360 minutes; the end second, though inside the
    // window, adds nothing.
    EXPECT_NEAR(360.0, windows[0].DurationMinutes(), 1e-9) << "minutes";
}

// Ties a chart to its two sources: its samples to ComputeSky at the same seconds, its windows to
// FindCommonWindows.
TEST(CommonWindowsTest, PlanSamplesAreTheSkyAndItsWindowsTheSearch)
{
    PlanRequest request;
    request.Stations = {Europe, NorthAmerica};
    request.StartSecond = SecondOfDate(2023, 11, 20) + 30;
    request.SpanSeconds = 2 * Day + 45;
    const Plan plan = ComputePlan(request, 60);

    // The span is 172845 s. Steps of 60 s from its start give 2881 samples up to 172800 s, and one
    // more sits on the span's end, only 45 s after the one before.
    ASSERT_EQ(static_cast<std::size_t>(2 * 24 * 60 + 2), plan.Samples.size());
    EXPECT_EQ(request.StartSecond, plan.Samples.front().Second);
    EXPECT_EQ(request.StartSecond + request.SpanSeconds, plan.Samples.back().Second);
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, plan.Samples.size() - 1}) {
        SCOPED_TRACE(i);
        const PlotSample& sample = plan.Samples[i];
        // The samples carry range rates although the request did not ask for them, so the sky they
        // are compared with has to. Setting this on a copy leaves the request as it was for the
        // search below.
        ModelOptions withRates = request.Options;
        withRates.RangeRates = true;
        const Sky sky = ComputeSky(withRates, InstantOfSecond(sample.Second), request.Stations);
        for (std::size_t st = 0; st < 2; ++st) {
            EXPECT_NEAR(sky.Stations[st].Moon.Elevation, sample.Elevation[st], 1e-12) << "deg";
            EXPECT_NEAR(sky.Stations[st].Moon.Azimuth, sample.Azimuth[st], 1e-12) << "deg";
            EXPECT_NEAR(sky.Stations[st].Moon.RangeRateKmS, sample.RangeRateKmS[st], 1e-12) << "km/s";
        }
    }
    EXPECT_EQ(60, plan.Samples[1].Second - plan.Samples[0].Second);

    // The plan was made before this change, so the comparison also shows that its windows do not
    // depend on the step set here.
    request.StepSeconds = 600;
    ExpectSameWindows(FindCommonWindows(request), plan.Windows);
    EXPECT_FALSE(plan.Windows.empty());
}

// Each row breaks one rule and keeps the other values valid, so a missing check cannot hide behind
// another. NaN has a row of its own because it is neither below nor above a limit, and a plain
// range comparison can let it through.
TEST(CommonWindowsTest, RequestErrors)
{
    struct Bad {
        const char* name;
        long long span;
        int step;
        double min1;
        int plotStep;
    } const cases[] = {
        {"empty span", 0, 300, 0, 60},
        {"negative span", -5, 300, 0, 60},
        {"step zero", Day, 0, 0, 60},
        {"step too long", Day, 601, 0, 60},
        {"minimum not a number", Day, 300, std::nan(""), 60},
        {"minimum above the zenith", Day, 300, 90.5, 60},
        {"plot step too long", Day, 300, 0, 601},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        PlanRequest request;
        request.StartSecond = SecondOfDate(2024, 1, 1);
        request.SpanSeconds = c.span;
        request.StepSeconds = c.step;
        request.MinElevation = {c.min1, 0};
        // The plot step is an argument of ComputePlan, not part of the request. In the row with
        // 601 the request itself is valid, so only ComputePlan has something to refuse.
        if (c.plotStep <= MaxSearchStepSeconds) {
            EXPECT_THROW(FindCommonWindows(request), std::invalid_argument);
        }
        EXPECT_THROW(ComputePlan(request, c.plotStep), std::invalid_argument);
    }
}

// The model's refusal of an instant reaches the caller from whichever part of
// a long chart met it.
TEST(CommonWindowsTest, ModelRefusalReachesTheCaller)
{
    PlanRequest request;
    request.Options.Model = EphemerisModel::Precise;
    request.StartSecond = SecondOfDate(2300, 1, 1);
    request.SpanSeconds = 7 * Day;
    // No skip is needed where the precise model cannot be used at all, as that is reported with
    // the same exception type.
    EXPECT_THROW(ComputePlan(request, 60), std::invalid_argument);
    EXPECT_THROW(FindCommonWindows(request), std::invalid_argument);
}

TEST(CommonWindowsTest, ExtraPathLossAgainstPerigee)
{
    EXPECT_NEAR(0.0, ExtraPathLossDb(356400), 1e-12) << "dB at perigee";
    // The usual EME figure: about 2.3 dB more at apogee.
    EXPECT_NEAR(2.29, ExtraPathLossDb(406700), 0.01) << "dB at apogee";
    // Doubling the distance multiplies the loss by 16, about 12.04 dB; 0.30103 is log10 of 2,
    // rounded.
    EXPECT_NEAR(40 * 0.30103, ExtraPathLossDb(2 * 356400), 1e-4) << "dB at twice the distance";
}

// The angle between Moon and Sun seen from the Earth's centre, on cases that can be worked out by
// hand. Hour angles 355 and 5 are 10 degrees apart, not 350, and at the pole the hour angle of 123
// has no effect. The 1e-9 tolerance is strict for 0 and 180 degrees: there an arc cosine turns a
// single rounding step of its argument into about 1e-6 degree.
TEST(CommonWindowsTest, GeocentricSeparation)
{
    struct Sep {
        const char* name;
        double moonGha, moonDec, sunGha, sunDec, expected;
    } const cases[] = {
        {"same place", 100, 10, 100, 10, 0},          {"quarter along the equator", 10, 0, 100, 0, 90},
        {"across zero hour angle", 355, 0, 5, 0, 10}, {"pole to equator", 0, 90, 123, 0, 90},
        {"opposite", 0, 20, 180, -20, 180},           {"declination only", 50, 23, 50, -5, 28},
    };
    for (const Sep& c : cases) {
        SCOPED_TRACE(c.name);
        Sky sky;
        sky.MoonGha = c.moonGha;
        sky.MoonDeclination = c.moonDec;
        sky.SunGha = c.sunGha;
        sky.SunDeclination = c.sunDec;
        EXPECT_NEAR(c.expected, GeocentricSeparation(sky), 1e-9) << "deg";
    }
}

// A week of one-minute samples drawn over 1000 pixel columns: a point per
// column, evenly spaced, the span's ends kept; fewer samples all drawn.
TEST(CommonWindowsTest, DrawnSamplesOnePerColumn)
{
    // N columns have N + 1 edges, hence 1001 points for 1000 columns. A week has 10080 steps, so
    // points lie 10 or 11 samples apart (10.08 on average); a day has 1440, so 1 or 2 apart. With
    // 1002 samples just one is left out.
    const struct {
        const char* name;
        std::size_t samples;
        int columns;
        std::size_t drawn;
    } cases[] = {
        {"a week over 1000 columns", 7 * 1440 + 1, 1000, 1001},
        {"a day over 1000 columns", 1441, 1000, 1001},
        {"one more sample than columns: all", 1001, 1000, 1001},
        {"two more", 1002, 1000, 1001},
        {"no columns: all", 500, 0, 500},
        {"no samples", 0, 800, 0},
        {"one sample", 1, 800, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::size_t> drawn = DrawnSamples(c.samples, c.columns);
        ASSERT_EQ(c.drawn, drawn.size());
        if (drawn.empty()) {
            continue;
        }
        EXPECT_EQ(0u, drawn.front());
        EXPECT_EQ(c.samples - 1, drawn.back());
        // The lower limit of 1 avoids dividing by zero for a single sample, where the loop below
        // has nothing to compare.
        const double spacing =
            static_cast<double>(c.samples - 1) / static_cast<double>(std::max<std::size_t>(1, drawn.size() - 1));
        for (std::size_t i = 1; i < drawn.size(); ++i) {
            // Strictly rising indices mean no sample is drawn twice, and they keep the unsigned
            // difference on the next line from wrapping round.
            ASSERT_LT(drawn[i - 1], drawn[i]) << i;
            EXPECT_NEAR(spacing, static_cast<double>(drawn[i] - drawn[i - 1]), 1.0) << i << " samples apart";
        }
    }
}

TEST(CommonWindowsTest, UtcTexts)
{
    struct Text {
        long long second;
        const char* expected;
    } const cases[] = {
        {SecondOfDate(2000, 1, 1), "2000-01-01T00:00:00Z"},
        {SecondOfDate(2024, 2, 29) + Day - 1, "2024-02-29T23:59:59Z"},
        {SecondOfDate(2025, 12, 31) + 13 * 3600 + 7 * 60 + 9, "2025-12-31T13:07:09Z"},
        {SecondOfDate(1899, 12, 29) + 60, "1899-12-29T00:01:00Z"},
    };
    for (const Text& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.expected, FormatUtcSecond(c.second));
        const UtcInstant at = InstantOfSecond(c.second);
        // Day number and fraction of a day add up to the second again. Adding them in one double
        // costs the fraction some digits, so a small tolerance replaces equality.
        EXPECT_NEAR(static_cast<double>(c.second), (at.DayNumber + at.TimeOfDay) * Day, 1e-4) << "s";
        EXPECT_GE(at.TimeOfDay, 0.0);
        EXPECT_LT(at.TimeOfDay, 1.0);
    }
}

} // namespace

// The path conditions of the windows and the samples.

TEST(WindowConditionsTest, DegradationSecondsAreEdgesAndWholeSteps)
{
    // The grid is counted from second zero, not from the window's start: with a step of 60, a
    // window from 125 goes on to 180, not to 185. Both edges are included, and an edge already on
    // the grid appears once.
    struct Case {
        const char* name;
        long long start;
        long long end;
        int step;
        std::vector<long long> expected;
    } const cases[] = {
        {"edges off the grid", 125, 370, 60, {125, 180, 240, 300, 360, 370}},
        {"edges on the grid, each once", 120, 360, 60, {120, 180, 240, 300, 360}},
        {"shorter than a step", 125, 170, 60, {125, 170}},
        {"one second", 200, 200, 60, {200}},
        {"a step of one second", 10, 13, 1, {10, 11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommonWindow w;
        w.StartSecond = c.start;
        w.EndSecond = c.end;
        EXPECT_EQ(c.expected, DegradationSeconds(w, c.step));
    }
}

// What the conditions core gives at an instant, the reference the windows'
// and the samples' figures are checked against.
PathConditions Reference(ConditionsCalculator& calculator, const PlanRequest& r, double utcSecond,
                         const ConditionsSetup& setup)
{
    // Splits the second as BruteForce does, so the half second in the middle of a window can be
    // asked for too.
    const double day = std::floor(utcSecond / Day);
    return calculator.Compute(r.Options, {day, (utcSecond - day * Day) / Day}, r.Stations, setup);
}

TEST(WindowConditionsTest, WindowsAndSamplesGiveTheConditionsCoreFigures)
{
    ConditionsCalculator calculator(TheSkyMap());
    ConditionsSetup setup;
    setup.FrequencyMHz = 1296;
    setup.Stations = {StationSetup{3, 40}, StationSetup{8, 120}};
    const PreparedSetup prepared = calculator.Prepare(setup);
    for (EphemerisModel model : {EphemerisModel::Series, EphemerisModel::Precise}) {
        SCOPED_TRACE(model == EphemerisModel::Series ? "series" : "precise");
        PlanRequest r;
        r.Options.Model = model;
        r.Options.Refraction = true; // the conditions are geometric whatever the elevation shown
        r.Stations = {Station{52.812, -6.396, 0}, Station{40.5, 74.25, 0}};
        r.MinElevation = {10, 5};
        // From 10:00:30: the span's grid and the whole minutes differ.
        r.StartSecond = SecondOfDate(2026, 12, 16) + 10 * 3600 + 30;
        r.SpanSeconds = Day + 3600;
        r.StepSeconds = ListSearchStepSeconds;
        const std::vector<CommonWindow> windows = FindCommonWindows(r, &prepared);
        ASSERT_FALSE(windows.empty());
        for (const CommonWindow& w : windows) {
            SCOPED_TRACE(FormatUtcSecond(w.StartSecond));
            // Lower than any real figure in dB, so the first instant replaces it; the best figure
            // is the largest.
            std::array<double, 2> best{-1e9, -1e9};
            long long s = w.StartSecond;
            while (true) {
                const PathConditions c = Reference(calculator, r, static_cast<double>(s), setup);
                for (std::size_t i = 0; i < 2; ++i) {
                    best[i] = std::max(best[i], c.Stations[i].DgrdDb);
                }
                if (s == w.EndSecond) {
                    break;
                }
                // Visits the instants DegradationSeconds lists for a step of 60: the start, each
                // whole minute, the end. From 125 the next is (125 / 60 + 1) * 60 = 180. Taking
                // the minimum makes the walk land exactly on EndSecond, which the test above needs
                // to leave the loop.
                s = std::min(w.EndSecond, (s / 60 + 1) * 60);
            }
            // Equality without tolerance holds only if the search computes the same instants
            // through the same arithmetic as Reference. A NaN left in the window would fail too,
            // since it equals nothing.
            EXPECT_EQ(best[0], w.BestDgrdDb[0]) << "dB";
            EXPECT_EQ(best[1], w.BestDgrdDb[1]) << "dB";
            const double middle = (static_cast<double>(w.StartSecond) + static_cast<double>(w.EndSecond)) / 2;
            EXPECT_EQ(Reference(calculator, r, middle, setup).MnrDb, w.MnrMidDb) << "dB";
        }

        // The chart's samples, and its windows as the search gives them.
        r.StartSecond = SecondOfDate(2026, 12, 16);
        r.SpanSeconds = Day;
        const Plan plan = ComputePlan(r, ListSearchStepSeconds, &prepared);
        // Checks a selection beginning with the first sample; the last one need not be among them.
        for (std::size_t k = 0; k < plan.Samples.size(); k += 97) {
            const PlotSample& sample = plan.Samples[k];
            const PathConditions c = Reference(calculator, r, static_cast<double>(sample.Second), setup);
            EXPECT_EQ(c.Stations[0].DgrdDb, sample.Conditions.DgrdDb[0]) << k;
            EXPECT_EQ(c.Stations[1].DgrdDb, sample.Conditions.DgrdDb[1]) << k;
            EXPECT_EQ(c.PolOffsetDeg, sample.Conditions.PolOffsetDeg) << k;
            EXPECT_EQ(c.MnrDb, sample.Conditions.MnrDb) << k;
        }
        const std::vector<CommonWindow> searched = FindCommonWindows(r, &prepared);
        ASSERT_EQ(searched.size(), plan.Windows.size());
        for (std::size_t i = 0; i < searched.size(); ++i) {
            EXPECT_EQ(searched[i].BestDgrdDb, plan.Windows[i].BestDgrdDb) << i;
            EXPECT_EQ(searched[i].MnrMidDb, plan.Windows[i].MnrMidDb) << i;
        }
    }
}

// Without a prepared setup the search still finds windows, but their condition figures are NaN,
// the mark for missing. It has to be tested with isnan, as NaN is unequal even to itself.
TEST(WindowConditionsTest, NoConditionsAskedLeavesThemMissing)
{
    PlanRequest r;
    r.Stations = {Station{52.812, -6.396, 0}, Station{40.5, 74.25, 0}};
    r.StartSecond = SecondOfDate(2026, 12, 16);
    r.SpanSeconds = Day;
    r.StepSeconds = ListSearchStepSeconds;
    const std::vector<CommonWindow> windows = FindCommonWindows(r);
    ASSERT_FALSE(windows.empty());
    EXPECT_TRUE(std::isnan(windows[0].BestDgrdDb[0]));
    EXPECT_TRUE(std::isnan(windows[0].MnrMidDb));
}
