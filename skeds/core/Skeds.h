#pragma once

#include "conditions/core/SkyMap.h"
#include "ephemeris/Sky.h"
#include "planner/core/CommonWindows.h"
#include "skeds/core/StationList.h"

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class BeamSky;

// Skeds with many stations: the common Moon windows of the own station with
// each listed station over a span of days, found as the Planner finds those
// of two stations (a coarse search every step, each edge bisected to the
// second), each window described by its degradation at both ends, the
// polarisation loss at its middle and the Sun's distance, and rated.
//
// The coarse search computes the Moon once per instant and each station's
// view of it from that; the edges and extremes of one window are those of the
// Planner's two-station search, so a listed station's windows equal the
// Planner's for the own station and that one.

struct SkedRequest {
    ModelOptions Options;       ///< model and DUT1; refraction is not used (elevations are geometric)
    Station Own;                ///< the own station (height used by the precise model)
    double OwnMinElevation = 0; ///< degrees, -5 to 90
    double OwnBeamwidthDeg = DefaultListBeamwidthDeg; ///< degrees, (0, 90]
    double OwnReceiverK = DefaultListReceiverK;       ///< K, >= 0
    double ListHeightM = 0;                           ///< the listed stations' height, metres (precise model)
    double FrequencyMHz = 144;                        ///< for a listed station without its own, MHz
    long long StartSecond = 0;                        ///< UTC seconds from day number 0
    long long SpanSeconds = 86400;                    ///< > 0; its last second is included
    int StepSeconds = 300;                            ///< the search step, 1 to MaxSearchStepSeconds
};

// What the rating is formed from.
struct RatingFigures {
    std::array<double, 2> MeanDgrdDb{0, 0}; ///< mean degradation per station over the window, dB
    double MnrMidDb = 0;                    ///< polarisation non-reciprocity at the window's middle, dB
    double MinSunDeg = 180;                 ///< smallest geocentric Moon-Sun angle, degrees
    double BeamwidthDeg = 10;               ///< the larger of the two stations' beamwidths, degrees
    double DurationMinutes = 0;             ///< the window's length, minutes
};

// The penalty in dB:
//   max(0, -(Dm1 + Dm2) / 2) + 0.25 MNR + S + L,
//   S = 10 clamp((3 theta - sun) / (1.5 theta), 0, 1),
//   L = 3 clamp((60 - minutes) / 60, 0, 1).
double RatingPenaltyDb(const RatingFigures& figures);

// round(clamp(100 - 10 P, 0, 100)), halves up: every 10 points below 100 are
// one dB of penalty.
int SkedRating(const RatingFigures& figures);

struct SkedWindow {
    std::size_t Station = 0;                ///< index into the list
    CommonWindow Window;                    ///< as the Planner gives it
    std::array<double, 2> BestDgrdDb{0, 0}; ///< highest Dgrd per station within the window, dB
    std::array<double, 2> MeanDgrdDb{0, 0}; ///< mean of Dgrd at start, end and every step between, dB
    double MnrMidDb = 0;                    ///< at the window's middle, dB
    double FrequencyMHz = 0;                ///< the path's frequency, MHz
    int Rating = 0;                         ///< 0 to 100
};

// Finds and rates skeds; keeps the beam-averaged sky of every (f, theta) it
// has met, theta rounded to 0.1 degree. Not for several threads at once.
class SkedPlanner {
public:
    explicit SkedPlanner(std::shared_ptr<const SkyMap> map);

    // The windows of the own station with every listed station, in order of
    // start (then of the list). std::invalid_argument for a request out of
    // range or an instant the model refuses.
    std::vector<SkedWindow> Find(const SkedRequest& request, const std::vector<ListedStation>& stations);

    // The beam average for (f, theta), theta rounded to 0.1 degree.
    std::shared_ptr<const BeamSky> Beam(double frequencyMHz, double beamwidthDeg);

private:
    std::shared_ptr<const SkyMap> map_;
    std::map<std::pair<double, long>, std::shared_ptr<const BeamSky>> beams_;
};

// The best window of each station on each UTC day (the date of its start):
// the highest rating, then the longer, then the earlier. In order of start.
std::vector<SkedWindow> BestPerDay(const std::vector<SkedWindow>& windows);

// The UTC day number of a UTC second (days from day number 0).
long long UtcDayOf(long long utcSecond);
