#pragma once

#include <array>
#include <limits>
#include <string>
#include <vector>

#include "conditions/core/PathConditions.h"
#include "ephemeris/Sky.h"

// Common Moon windows of two stations: the intervals in which the Moon stands
// at or above each station's minimum elevation at the same time, and the
// elevation curves a chart of them plots. Plain C++ over ComputeSky, so it
// works with either ephemeris model.
//
// Time is counted in whole UTC seconds from day number 0 (30 Dec 1899, 0 h);
// the search finds every edge to the second.

// The Moon's distance at perigee that the extra path loss is measured against, km.
inline constexpr double PerigeeDistanceKm = 356400;

// The longest step the search accepts, seconds: the Moon's elevation changes
// slowly enough that no window of interest is shorter.
inline constexpr int MaxSearchStepSeconds = 600;

// The search step of the lists people read, seconds: the Planner's (its
// chart's plot step) and the command line's. One step for both, so that they
// find the same windows to the last digit, a window shorter than a step
// included.
inline constexpr int ListSearchStepSeconds = 60;

struct PlanRequest {
    ModelOptions Options;
    std::array<Station, 2> Stations{};
    std::array<double, 2> MinElevation{0, 0}; ///< per station, degrees
    long long StartSecond = 0;                ///< first second of the span, UTC seconds from day number 0
    long long SpanSeconds = 7 * 86400;        ///< length of the span, seconds, > 0; its last second is included
    int StepSeconds = 300;                    ///< search step, 1 to MaxSearchStepSeconds
};

struct CommonWindow {
    long long StartSecond = 0; ///< first second with the Moon at or above both minima, UTC seconds
    long long EndSecond = 0;   ///< last such second, UTC seconds
    bool CutAtStart = false;   ///< the window was already open at the span's first second
    bool CutAtEnd = false;     ///< the window is still open at the span's last second
    std::array<double, 2> MaxMoonElevation{0, 0}; ///< highest Moon elevation per station within the window, degrees
    double DistanceKm = 0;      ///< the Moon's geocentric distance at the window's middle, km
    double ExtraPathLossDb = 0; ///< 40 log10(DistanceKm / PerigeeDistanceKm), dB
    double MinSeparation = 0;   ///< smallest geocentric Moon-Sun angle within the window, degrees
    /// The highest degradation per station over the window's first and last
    /// second and every whole multiple of the search step between, dB; NaN
    /// when the search was asked for no conditions.
    std::array<double, 2> BestDgrdDb{std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::quiet_NaN()};
    double MnrMidDb = std::numeric_limits<double>::quiet_NaN(); ///< MNR at the window's middle, dB; NaN likewise

    double DurationMinutes() const { return static_cast<double>(EndSecond - StartSecond) / 60; }
};

// One plotted instant: where each station sees the Moon.
struct PlotSample {
    long long Second = 0;               ///< UTC seconds from day number 0
    std::array<double, 2> Elevation{};  ///< the Moon's elevation per station, degrees
    std::array<double, 2> Azimuth{};    ///< the Moon's azimuth per station, degrees
    std::array<double, 2> RangeRateKmS{}; ///< station-Moon range rate per station, km/s
    InstantConditions Conditions;         ///< when the plan was asked for them
};

struct Plan {
    std::vector<PlotSample> Samples; ///< from the span's first second to its last, every plot step
    std::vector<CommonWindow> Windows;
};

// Raises std::invalid_argument for a span of 0 or less, a step outside 1 to
// MaxSearchStepSeconds, or a minimum elevation that is not a finite number;
// lets the model's own errors through.
void ValidatePlanRequest(const PlanRequest& request);

// The common windows within the span, in time order; with conditions, each
// window's best degradations and MNR at its middle as well.
std::vector<CommonWindow> FindCommonWindows(const PlanRequest& request, const PreparedSetup* conditions = nullptr);

// The chart's samples every plotStepSeconds (1 to MaxSearchStepSeconds) over
// the span, its last second included, and the common windows found from those
// samples (the plot step serves as the search step). With conditions, each
// sample's degradations, offset and MNR, and each window's as
// FindCommonWindows gives them.
Plan ComputePlan(const PlanRequest& request, int plotStepSeconds, const PreparedSetup* conditions = nullptr);

// The seconds a window's best degradation is taken from: its first and last
// and every whole multiple of stepSeconds between, in order.
std::vector<long long> DegradationSeconds(const CommonWindow& window, int stepSeconds);

// The instant of the middle of a window, where its distance and MNR are taken.
UtcInstant MiddleInstant(const CommonWindow& window);

// Which of sampleCount evenly spaced samples a curve drawn over `columns`
// pixel columns needs: one per column, the first and the last sample always,
// in order. Every sample when they are no more than that (or columns < 1).
// The samples themselves stay as they are: this thins what is drawn only.
std::vector<std::size_t> DrawnSamples(std::size_t sampleCount, int columns);

// 40 log10(distanceKm / PerigeeDistanceKm), dB.
double ExtraPathLossDb(double distanceKm);

// Great-circle angle between the Moon and the Sun seen from the Earth's
// centre, from their Greenwich hour angles and declinations, degrees [0, 180].
double GeocentricSeparation(const Sky& sky);

// The instant of a UTC second as the ephemeris takes it.
UtcInstant InstantOfSecond(long long utcSecond);

// The UTC second of day number dayNumber at 0 h.
long long SecondOfDay(double dayNumber);

// "YYYY-MM-DDTHH:MM:SSZ".
std::string FormatUtcSecond(long long utcSecond);
