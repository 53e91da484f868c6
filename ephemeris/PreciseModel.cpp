/*
 * Turns a UTC instant into the time scales the precise model runs on, vets the options and
 * stations, and gives the refraction for an elevation. ComputePreciseSky checks its inputs, then
 * has PreciseTimeOf build the time from TtMinusUtcSeconds, which rests on UtcDateOf, where the
 * year range is enforced. No state is kept between calls, and unacceptable input ends in
 * std::invalid_argument. RefractionDegrees stands apart from that path.
 */
#include "ephemeris/PreciseModel.h"

#include "common/Constants.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr double TtMinusTai = 32.184;
constexpr int FirstYear = 1800;
constexpr int LastYear = 2200;
constexpr double MaxDut1 = 0.9;
constexpr double LowestHeight = -500;
constexpr double HighestHeight = 9000;

std::string Number(double value)
{
    // Stream formatting drops trailing zeros, so 0.95 reads "0.95" in a message where
    // std::to_string would give "0.950000".
    std::ostringstream text;
    text << value;
    return text.str();
}

[[noreturn]] void Reject(const std::string& what, const std::string& range, double got)
{
    throw std::invalid_argument(what + " must be within " + range + " (got " + Number(got) + ")");
}

struct CalendarDate {
    int Year;
    int Month;
    int Day;
    double Fraction;
};

CalendarDate UtcDateOf(const UtcInstant& instant)
{
    // Tested first because a NaN compares false with every bound and could slip through a range
    // test.
    if (!std::isfinite(instant.DayNumber) || !std::isfinite(instant.TimeOfDay)) {
        throw std::invalid_argument("the instant is not a number");
    }
    CalendarDate date{};
    // The date goes in as two parts, so the time of day is not rounded against the large Julian
    // date. Day 36526 with 0.5 gives 1 Jan 2000, Fraction 0.5.
    const int status = eraJd2cal(JulianDateOfDayZero + instant.DayNumber, instant.TimeOfDay, &date.Year, &date.Month,
                                 &date.Day, &date.Fraction);
    // On a failed conversion the year is not usable, so the message avoids quoting it.
    if (status != 0 || date.Year < FirstYear || date.Year > LastYear) {
        const std::string year = status != 0 ? std::string("far outside") : "in " + std::to_string(date.Year);
        throw std::invalid_argument("the precise model covers the years 1800 to 2200 only (the instant is " + year
                                    + ")");
    }
    return date;
}

// Delta T = TT - UT in seconds before 1960 from Espenak and Meeus's
// polynomials (fitted to the historical record; within a second of it).
double DeltaTBefore1960(double year)
{
    // Each branch counts t from its own epoch, so coefficients and epoch belong together. In the
    // last one t is negative before 1950.
    if (year < 1860) {
        const double t = year - 1800;
        return 13.72 - 0.332447 * t + 0.0068612 * t * t + 0.0041116 * std::pow(t, 3) - 0.00037436 * std::pow(t, 4)
               + 0.0000121272 * std::pow(t, 5) - 0.0000001699 * std::pow(t, 6) + 0.000000000875 * std::pow(t, 7);
    }
    if (year < 1900) {
        const double t = year - 1860;
        return 7.62 + 0.5737 * t - 0.251754 * t * t + 0.01680668 * std::pow(t, 3) - 0.0004473624 * std::pow(t, 4)
               + std::pow(t, 5) / 233174;
    }
    if (year < 1920) {
        const double t = year - 1900;
        return -2.79 + 1.494119 * t - 0.0598939 * t * t + 0.0061966 * std::pow(t, 3) - 0.000197 * std::pow(t, 4);
    }
    if (year < 1941) {
        const double t = year - 1920;
        return 21.20 + 0.84493 * t - 0.076100 * t * t + 0.0020936 * std::pow(t, 3);
    }
    const double t = year - 1950;
    return 29.07 + 0.407 * t - t * t / 233 + std::pow(t, 3) / 2547;
}

} // namespace

double TtMinusUtcSeconds(const UtcInstant& instant)
{
    const CalendarDate date = UtcDateOf(instant);
    // Uses mid-month, so the value is constant within a month: June 1955 gives 1955.458 and about
    // 31.23 s.
    if (date.Year < 1960) {
        // The decimal year, as the polynomials take it.
        const double year = date.Year + (date.Month - 0.5) / 12;
        return DeltaTBefore1960(year);
    }
    double taiMinusUtc = 0;
    // Status 1 ("dubious year") only says the table may be out of date.
    if (eraDat(date.Year, date.Month, date.Day, date.Fraction, &taiMinusUtc) < 0) {
        throw std::invalid_argument("no TAI - UTC for this date");
    }
    // For 1 Jan 2000, 32 + 32.184 = 64.184 s.
    return taiMinusUtc + TtMinusTai;
}

PreciseTime PreciseTimeOf(const ModelOptions& options, const UtcInstant& instant)
{
    // The negated comparison also rejects NaN.
    if (!(std::abs(options.Dut1Seconds) <= MaxDut1)) {
        Reject("DUT1", "-0.9 to +0.9 s", options.Dut1Seconds);
    }
    const double ttMinusUtc = TtMinusUtcSeconds(instant);
    PreciseTime time;
    // The fractions are not carried into JdWhole: near midnight TtFraction can exceed 1 and
    // Ut1Fraction can fall below 0.
    time.JdWhole = JulianDateOfDayZero + instant.DayNumber;
    time.Ut1Fraction = instant.TimeOfDay + options.Dut1Seconds / SecondsPerDay;
    time.TtFraction = instant.TimeOfDay + ttMinusUtc / SecondsPerDay;
    return time;
}

void CheckPreciseInputs(const ModelOptions& options, const std::array<Station, 2>& stations)
{
    if (!(std::abs(options.Dut1Seconds) <= MaxDut1)) {
        Reject("DUT1", "-0.9 to +0.9 s", options.Dut1Seconds);
    }
    for (const Station& station : stations) {
        if (!(station.Height >= LowestHeight && station.Height <= HighestHeight)) {
            Reject("the station height", "-500 to 9000 m", station.Height);
        }
        if (!(std::abs(station.Latitude) <= 90)) {
            Reject("the latitude", "-90 to +90 degrees", station.Latitude);
        }
        if (!std::isfinite(station.Longitude)) {
            throw std::invalid_argument("the longitude is not a number");
        }
    }
}

Sky ComputePreciseSky(const ModelOptions& options, const UtcInstant& instant, const std::array<Station, 2>& stations)
{
    // Runs before the time conversion, so a bad station is reported ahead of a bad date.
    CheckPreciseInputs(options, stations);
    return ComputePreciseSkyAt(options, PreciseTimeOf(options, instant), stations);
}

double RefractionDegrees(double trueElevation, double heightMetres)
{
    // Also returns 0 for NaN, and keeps h + 5.11 at 4.11 or more in the division below.
    if (!(trueElevation >= -1)) {
        return 0;
    }
    constexpr double rad = std::numbers::pi / 180;
    const double h = trueElevation;
    // At h = 0 the angle is 2.016 degrees, giving 28.98 arc-minutes; at sea level the scale 0.9858
    // makes that 0.476 degrees.
    const double arcMinutes = 1.02 / std::tan((h + 10.3 / (h + 5.11)) * rad);
    const double pressure = 1013.25 * std::pow(1 - 2.25577e-5 * heightMetres, 5.25588);
    const double temperature = 15 - 0.0065 * heightMetres;
    const double scale = (pressure / 1010) * (283 / (273 + temperature));
    // Close to 90 degrees the angle passes the vertical and its tangent turns negative, hence the
    // floor at zero.
    return std::max(0.0, arcMinutes * scale / 60);
}
