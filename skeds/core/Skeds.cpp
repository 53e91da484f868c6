/*
 * Finds the spans in which the own station and a listed one both have the Moon within their
 * elevation limits, and rates each. Find checks the request and hands it to ManySearch, whose Run
 * walks the span in coarse steps, computes the sky for all stations at each and follows an open or
 * closed state per station. A change of state is bisected to the second, and Finish then works out
 * the figures and rating of the closed window. Beams are kept in the planner between searches,
 * their cell averages within one search. BestPerDay thins a finished list.
 */
#include "skeds/core/Skeds.h"

#include "common/Constants.h"
#include "common/UtcSeconds.h"
#include "conditions/core/BeamSky.h"
#include "conditions/core/PathConditions.h"
#include "ephemeris/Ephemeris.h"
#include "ephemeris/EphemerisSteps.h"
#include "ephemeris/PreciseModel.h"

#include <erfa.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// Radians per degree: multiply to get radians, divide to get degrees.
constexpr double Rad = 1 / DegreesPerRadian;
// TT - UTC where the leap-second table has no answer, as the path conditions take it.
constexpr double FallbackTtMinusUtcSeconds = 69.184;

// Takes fractions of a second because the middle of a window may fall on a half. Floor, not
// truncation, keeps the fraction at zero or above before second 0 too: -0.5 becomes second -1 and
// 0.5.
UtcInstant InstantAt(double utcSecond)
{
    const double whole = std::floor(utcSecond);
    const DayAndFraction day = DayAndFractionOf(static_cast<long long>(whole), utcSecond - whole);
    return {day.DayNumber, day.Fraction};
}

// The sky of the own station (index 0 of places) and every listed one at one
// instant: for the classic series the Moon and the Sun once, then each
// station's horizon from them, by the very routines ComputeSky runs.
struct ManySky {
    Sky Geocentric; ///< Moon and Sun; Stations unused
    // Own station first, so listed station k is at k + 1.
    std::vector<MoonAtStation> Moon;
};

// The Moon and the Sun seen from the Earth's centre by the classic series,
// kept in the routines' state for the horizons that follow.
struct SeriesGeocentric {
    EphemerisState State;
    double MoonGha = 0;
    double MoonDeclination = 0;
    double SunGha = 0;
    double SunDeclination = 0;
};

// The routines pass their results through the shared state, so the order matters: each
// ComputeHourAngle works on the body computed just before it, and its result is copied out before
// the next body overwrites it.
void ComputeSeriesGeocentric(const UtcInstant& instant, SeriesGeocentric& out)
{
    EphemerisState& state = out.State;
    SetInstant(state, instant.DayNumber, instant.TimeOfDay);
    ComputeMoon(state);
    ComputeHourAngle(state);
    out.MoonGha = state.GreenwichHourAngle;
    out.MoonDeclination = state.Declination;
    ComputeSun(state);
    ComputeHourAngle(state);
    out.SunGha = state.GreenwichHourAngle;
    out.SunDeclination = state.Declination;
    // The horizon routine reads the body's place: the Moon's again. ComputeSun
    // leaves the Moon's distance as it was.
    state.GreenwichHourAngle = out.MoonGha;
    state.Declination = out.MoonDeclination;
}

// Writes the place and its horizon into the shared state, which is why geo is not const. The
// Moon's own position must still be in the state, as ComputeSeriesGeocentric leaves it; calls for
// several places can then follow one another.
MoonAtStation SeriesMoonAt(SeriesGeocentric& geo, const Station& place)
{
    EphemerisState& state = geo.State;
    state.WorkLatitude = place.Latitude;
    state.WorkLongitude = place.Longitude;
    ComputeHorizon(state);
    return {state.Azimuth, state.TopoElevation,
            StationToBodyDistance(state.TopoElevation, state.Distance, state.DegPerRad), 0};
}

// Fills just the four angles, so that the series and the precise model share one formula for the
// separation.
double SeriesSeparation(const SeriesGeocentric& geo)
{
    Sky sky;
    sky.MoonGha = geo.MoonGha;
    sky.MoonDeclination = geo.MoonDeclination;
    sky.SunGha = geo.SunGha;
    sky.SunDeclination = geo.SunDeclination;
    return GeocentricSeparation(sky);
}

// Fills out for one instant; the caller passes the same object at each step, so its vector is not
// allocated anew.
void ManySkyAt(const ModelOptions& options, const UtcInstant& instant, const std::vector<Station>& places, ManySky& out)
{
    out.Moon.resize(places.size());
    if (options.Model == EphemerisModel::Series) {
        SeriesGeocentric geo;
        ComputeSeriesGeocentric(instant, geo);
        out.Geocentric.MoonGha = geo.MoonGha;
        out.Geocentric.MoonDeclination = geo.MoonDeclination;
        out.Geocentric.MoonDistanceKm = geo.State.Distance;
        out.Geocentric.SunGha = geo.SunGha;
        out.Geocentric.SunDeclination = geo.SunDeclination;
        for (std::size_t i = 0; i < places.size(); ++i) {
            out.Moon[i] = SeriesMoonAt(geo, places[i]);
        }
        return;
    }
    // The precise model takes stations two at a time.
    for (std::size_t i = 0; i < places.size(); i += 2) {
        // With an odd number of places the last is paired with place 0: five places run as (0,1),
        // (2,3), (4,0). Place 0 is then computed and stored a second time, for the same instant.
        const std::size_t j = i + 1 < places.size() ? i + 1 : 0;
        const Sky sky = ComputeSky(options, instant, {places[i], places[j]});
        if (i == 0) {
            out.Geocentric = sky;
        }
        out.Moon[i] = sky.Stations[0].Moon;
        out.Moon[j] = sky.Stations[1].Moon;
    }
}

// A beam's sky with every cell average kept once computed: the prepared band
// covers the Moon's reach, but the interpolation's neighbours near its edge
// are averaged cell by cell on each call, which a year of instants would
// repeat thousands of times. The same arithmetic as BeamSky::At.
class KeptBeam {
public:
    explicit KeptBeam(std::shared_ptr<const BeamSky> beam)
        : beam_(std::move(beam))
        , kept_(static_cast<std::size_t>(SkyMap::Rows) * SkyMap::Columns, std::numeric_limits<double>::quiet_NaN())
    {
    }

    const BeamSky& Beam() const { return *beam_; }

    // Bilinear interpolation between four cell centres, which lie at half degrees. Right ascension
    // wraps round: 0.2 gives x = -0.3, base column -1 and fx = 0.7, so the last column counts 30
    // percent and the first 70.
    double At(double rightAscension, double declination)
    {
        const double x = std::fmod(rightAscension, 360.0) - 0.5;
        const double y = declination + 89.5;
        const double columnBase = std::floor(x);
        // There is no row beyond a pole. The base stops one short of the last row so that row0 + 1
        // exists, and the clamp of fy makes the outermost half degree take the edge row's value:
        // at -90, y is -0.5 and fy becomes 0.
        const double rowBase = std::clamp(std::floor(y), 0.0, static_cast<double>(SkyMap::Rows - 2));
        const double fx = x - columnBase;
        const double fy = std::clamp(y - rowBase, 0.0, 1.0);
        const int row0 = static_cast<int>(rowBase);
        const int column0 = Wrap(static_cast<int>(columnBase));
        const int column1 = Wrap(column0 + 1);
        const double bottom = (1 - fx) * Cell(row0, column0) + fx * Cell(row0, column1);
        const double top = (1 - fx) * Cell(row0 + 1, column0) + fx * Cell(row0 + 1, column1);
        return (1 - fy) * bottom + fy * top;
    }

private:
    // C++ gives a negative remainder for a negative column, hence the second addition and
    // remainder.
    static int Wrap(int column) { return ((column % SkyMap::Columns) + SkyMap::Columns) % SkyMap::Columns; }

    double Cell(int row, int column)
    {
        double& kept = kept_[static_cast<std::size_t>(row) * SkyMap::Columns + static_cast<std::size_t>(column)];
        if (std::isnan(kept)) {
            kept = beam_->AtCellCentre(row, column);
        }
        return kept;
    }

    std::shared_ptr<const BeamSky> beam_;
    std::vector<double> kept_;
};

// The Earth's orientation at an instant as the path conditions take it.
struct Frame {
    double GmstDeg = 0;
    double Precession[3][3]{};
};

// Gives sidereal time in degrees and the precession matrix, both the same for every station, so
// one Frame serves a whole coarse step.
Frame FrameAt(const ModelOptions& options, const UtcInstant& instant)
{
    PreciseTime time;
    try {
        time = PreciseTimeOf(options, instant);
    } catch (const std::invalid_argument&) {
        // The precise model must not run on a guessed time scale, so its error goes on. The series
        // goes on with UTC in place of UT1 and the fixed TT offset.
        if (options.Model == EphemerisModel::Precise) {
            throw;
        }
        time.JdWhole = JulianDateOfDayZero + instant.DayNumber;
        time.Ut1Fraction = instant.TimeOfDay;
        time.TtFraction = instant.TimeOfDay + FallbackTtMinusUtcSeconds / SecondsPerDay;
    }
    Frame frame;
    frame.GmstDeg = eraGmst06(time.JdWhole, time.Ut1Fraction, time.JdWhole, time.TtFraction) / Rad;
    eraPmat06(time.JdWhole, time.TtFraction, frame.Precession);
    return frame;
}

// Dgrd of one station as ConditionsCalculator::Compute gives it: the Moon's
// topocentric direction of date, precessed to J2000, through the beam.
double DgrdOf(Frame frame, const Station& station, const MoonAtStation& moon, KeptBeam& kept, double receiverK)
{
    // Frame comes by value because the ERFA call below takes a matrix that is not const.
    const double phi = station.Latitude * Rad;
    const double az = moon.Azimuth * Rad;
    const double el = moon.Elevation * Rad;
    // Azimuth runs from north through east and the hour angle grows westward. A Moon on the
    // eastern horizon, azimuth 90 and elevation 0, gives atan2(-1, 0), an hour angle of -90
    // degrees.
    const double hourAngle = std::atan2(-std::sin(az) * std::cos(el),
                                        std::cos(phi) * std::sin(el) - std::sin(phi) * std::cos(el) * std::cos(az));
    // Rounding can push the sum a hair past 1 near a pole, where asin would return NaN; the clamp
    // prevents that.
    const double declination =
        std::asin(std::clamp(std::sin(phi) * std::sin(el) + std::cos(phi) * std::cos(el) * std::cos(az), -1.0, 1.0));
    // Longitude counts west as positive, so subtracting it turns Greenwich sidereal time into
    // local.
    const double rightAscension = (frame.GmstDeg - station.Longitude) - hourAngle / Rad;
    double dateVector[3];
    eraS2c(rightAscension * Rad, declination, dateVector);
    double j2000Vector[3];
    // The matrix leads from J2000 to the date, so its transpose is applied to go back.
    eraTrxp(frame.Precession, dateVector, j2000Vector);
    double ra = 0;
    double dec = 0;
    eraC2s(j2000Vector, &ra, &dec);
    const BeamSky& beam = kept.Beam();
    const double skyK = kept.At(eraAnp(ra) / Rad, dec / Rad);
    // The Moon covers part of the beam and hides the sky behind it, so the two temperatures are
    // mixed by that share. A fill of 0.25 takes three quarters of the sky and one quarter of the
    // Moon.
    const double fill = MoonFill(SemiDiameterDeg(moon.DistanceKm), beam.BeamwidthDeg());
    const double antennaK = (1 - fill) * skyK + fill * MoonTemperatureK;
    return conditions::DegradationDb(antennaK, beam.ColdK(), receiverK, moon.DistanceKm);
}

struct Point {
    long long Second = 0;
    std::array<double, 2> Elevation{};
    double Separation = 0;
    std::array<double, 2> Dgrd{}; ///< filled for the coarse points inside a window
};

// A window of one listed station being followed through the coarse pass.
struct OpenWindow {
    bool Open = false;
    CommonWindow Window;
    std::vector<Point> Inside; ///< coarse points strictly after the start
};

// One search over one list. It keeps references to the request and the list, so both must outlive
// it, and its state is used up by a single Run.
class ManySearch {
public:
    ManySearch(const SkedRequest& request, SkedPlanner& planner, const std::vector<ListedStation>& list)
        : request_(request)
        , list_(list)
    {
        options_ = request.Options;
        // Limits are thus compared with elevations free of refraction. Range rates are not read in
        // this search, so they are left out.
        options_.Refraction = false;
        options_.RangeRates = false;
        places_.push_back(request.Own);
        for (const ListedStation& s : list) {
            places_.push_back({s.Latitude, s.LongitudeWest, request.ListHeightM});
            // A station may have a frequency of its own, so the own beam too is looked up per
            // station; stations with equal figures share one KeptBeam.
            const double f = s.FrequencyMHz.value_or(request.FrequencyMHz);
            ownBeams_.push_back(Kept(planner.Beam(f, request.OwnBeamwidthDeg)));
            listBeams_.push_back(Kept(planner.Beam(f, s.BeamwidthDeg)));
        }
        open_.resize(list.size());
    }

    std::vector<SkedWindow> Run()
    {
        std::vector<SkedWindow> found;
        ManySky now;
        // The state at the previous coarse point, per station. A window that opens and closes
        // between two neighbouring points leaves no trace, so the step sets the length from which
        // one is sure to be found.
        std::vector<char> wasOpen(list_.size(), 0);
        bool first = true;
        long long previous = 0;
        const auto visit = [&](long long second) {
            ManySkyAt(options_, InstantAt(static_cast<double>(second)), places_, now);
            const double separation = GeocentricSeparation(now.Geocentric);
            // Filled by the first station that needs it at this step and shared by the rest; steps
            // with no open window do without it.
            std::optional<Frame> frame;
            for (std::size_t k = 0; k < list_.size(); ++k) {
                const Point p{second, {now.Moon[0].Elevation, now.Moon[k + 1].Elevation}, separation};
                const bool isOpen = Open(k, p);
                OpenWindow& w = open_[k];
                // There is no earlier point to bisect from: a window already open begins at the
                // start of the span and is marked as cut.
                if (first) {
                    if (isOpen) {
                        Start(k, second, true);
                    }
                } else if (isOpen != static_cast<bool>(wasOpen[k])) {
                    long long lo = previous;
                    long long hi = second;
                    // Throughout, lo has the old state and hi the new one, until they are one
                    // second apart. So hi is the first second of the new state and lo the last of
                    // the old: a window starts at hi or ends at lo, and both its edges are inside
                    // it. A step of 600 seconds takes about ten halvings. This needs At to agree
                    // with the coarse pass at the same second.
                    while (hi - lo > 1) {
                        const long long mid = lo + (hi - lo) / 2;
                        (Open(k, At(k, mid)) == static_cast<bool>(wasOpen[k]) ? lo : hi) = mid;
                    }
                    if (isOpen) {
                        Start(k, hi, false);
                    } else {
                        w.Window.EndSecond = lo;
                        found.push_back(Finish(k));
                    }
                }
                // A coarse point strictly inside an open window.
                if (isOpen && w.Open && second > w.Window.StartSecond) {
                    if (!frame) {
                        frame = FrameAt(options_, InstantAt(static_cast<double>(second)));
                    }
                    Point inside = p;
                    inside.Dgrd = {DgrdOf(*frame, places_[0], now.Moon[0], *ownBeams_[k], request_.OwnReceiverK),
                                   DgrdOf(*frame, places_[k + 1], now.Moon[k + 1], *listBeams_[k], list_[k].ReceiverK)};
                    w.Inside.push_back(inside);
                }
                wasOpen[k] = isOpen;
            }
            first = false;
            previous = second;
        };
        // Stops short of the end, which is then visited once by itself whether or not the step
        // divides the span: 1000 seconds by 300 gives 0, 300, 600, 900 and 1000. The step must be
        // positive for the loop to end.
        for (long long s = 0; s < request_.SpanSeconds; s += request_.StepSeconds) {
            visit(request_.StartSecond + s);
        }
        visit(request_.StartSecond + request_.SpanSeconds);
        for (std::size_t k = 0; k < list_.size(); ++k) {
            if (open_[k].Open) {
                open_[k].Window.EndSecond = request_.StartSecond + request_.SpanSeconds;
                open_[k].Window.CutAtEnd = true;
                // The last coarse point is the end itself.
                if (!open_[k].Inside.empty() && open_[k].Inside.back().Second == open_[k].Window.EndSecond) {
                    open_[k].Inside.pop_back();
                }
                found.push_back(Finish(k));
            }
        }
        // Windows were added as they closed, not as they began. Ordering by start and then station
        // makes the result independent of that.
        std::stable_sort(found.begin(), found.end(), [](const SkedWindow& a, const SkedWindow& b) {
            return a.Window.StartSecond != b.Window.StartSecond ? a.Window.StartSecond < b.Window.StartSecond
                                                                : a.Station < b.Station;
        });
        return found;
    }

private:
    KeptBeam* Kept(const std::shared_ptr<const BeamSky>& beam)
    {
        // The raw pointer is a sound key because each KeptBeam holds its beam alive, so the
        // address cannot be reused. The objects sit behind unique_ptr, so pointers handed out stay
        // valid as the map grows.
        std::unique_ptr<KeptBeam>& kept = kept_[beam.get()];
        if (!kept) {
            kept = std::make_unique<KeptBeam>(beam);
        }
        return kept.get();
    }

    // The limits themselves count as open. The own station has a lower limit only, a listed one an
    // upper one as well.
    bool Open(std::size_t k, const Point& p) const
    {
        const ListedStation& s = list_[k];
        return p.Elevation[0] >= request_.OwnMinElevation && p.Elevation[1] >= s.MinElevation
               && p.Elevation[1] <= s.MaxElevation;
    }

    Sky PairSky(std::size_t k, double second) const
    {
        return ComputeSky(options_, InstantAt(second), {places_[0], places_[k + 1]});
    }

    // The classic series needs the Moon and the Sun once for both stations:
    // the same routines as ComputeSky, so the same figures, at half the cost.
    Point At(std::size_t k, long long second) const
    {
        if (options_.Model == EphemerisModel::Series) {
            SeriesGeocentric geo;
            ComputeSeriesGeocentric(InstantAt(static_cast<double>(second)), geo);
            return {second,
                    {SeriesMoonAt(geo, places_[0]).Elevation, SeriesMoonAt(geo, places_[k + 1]).Elevation},
                    SeriesSeparation(geo)};
        }
        const Sky sky = PairSky(k, static_cast<double>(second));
        return {second, {sky.Stations[0].Moon.Elevation, sky.Stations[1].Moon.Elevation}, GeocentricSeparation(sky)};
    }

    void Start(std::size_t k, long long second, bool cut)
    {
        OpenWindow& w = open_[k];
        // Clears the coarse points and figures of this station's previous window.
        w = {};
        w.Open = true;
        w.Window.StartSecond = second;
        w.Window.CutAtStart = cut;
    }

    // For the two edges of a window, which bisection may place between coarse points, where no
    // Dgrd has been computed.
    std::array<double, 2> DgrdAt(std::size_t k, long long second)
    {
        const UtcInstant instant = InstantAt(static_cast<double>(second));
        const Sky sky = ComputeSky(options_, instant, {places_[0], places_[k + 1]});
        const Frame frame = FrameAt(options_, instant);
        return {DgrdOf(frame, places_[0], sky.Stations[0].Moon, *ownBeams_[k], request_.OwnReceiverK),
                DgrdOf(frame, places_[k + 1], sky.Stations[1].Moon, *listBeams_[k], list_[k].ReceiverK)};
    }

    // Closes the window of station k and works out its figures; the start and end must be set
    // before.
    SkedWindow Finish(std::size_t k)
    {
        OpenWindow& w = open_[k];
        w.Open = false;
        CommonWindow& c = w.Window;
        // A coarse point at the end itself is the end.
        while (!w.Inside.empty() && w.Inside.back().Second >= c.EndSecond) {
            w.Inside.pop_back();
        }
        std::vector<Point> candidates{At(k, c.StartSecond)};
        candidates.insert(candidates.end(), w.Inside.begin(), w.Inside.end());
        // A window of one second has a single point, not a start and an end.
        if (c.EndSecond != c.StartSecond) {
            candidates.push_back(At(k, c.EndSecond));
        }
        for (std::size_t i = 0; i < 2; ++i) {
            c.MaxMoonElevation[i] = Extreme(k, candidates, [i](const Point& p) { return p.Elevation[i]; });
        }
        // The smallest separation is found as the largest of its negative, so one search serves
        // both.
        c.MinSeparation = -Extreme(k, candidates, [](const Point& p) { return -p.Separation; });
        const double middle = (static_cast<double>(c.StartSecond) + static_cast<double>(c.EndSecond)) / 2;
        const Sky mid = PairSky(k, middle);
        c.DistanceKm = mid.MoonDistanceKm;
        c.ExtraPathLossDb = ExtraPathLossDb(c.DistanceKm);

        SkedWindow out;
        out.Station = k;
        out.Window = c;
        out.FrequencyMHz = list_[k].FrequencyMHz.value_or(request_.FrequencyMHz);
        std::array<double, 2> sum{0, 0};
        // Lower than any real figure, so the first value replaces it.
        std::array<double, 2> best{-1e300, -1e300};
        int count = 0;
        const auto add = [&](const std::array<double, 2>& d) {
            for (std::size_t i = 0; i < 2; ++i) {
                sum[i] += d[i];
                best[i] = std::max(best[i], d[i]);
            }
            ++count;
        };
        add(DgrdAt(k, c.StartSecond));
        for (const Point& p : w.Inside) {
            add(p.Dgrd);
        }
        if (c.EndSecond != c.StartSecond) {
            add(DgrdAt(k, c.EndSecond));
        }
        for (std::size_t i = 0; i < 2; ++i) {
            out.BestDgrdDb[i] = best[i];
            // A plain mean over the start, the coarse points and the end, not weighted by the time
            // between them. The start is always added, so count is at least 1.
            out.MeanDgrdDb[i] = sum[i] / count;
        }
        const double p1 = conditions::ParallacticAngle(places_[0].Latitude, mid.Stations[0].Moon.Azimuth,
                                                       mid.Stations[0].Moon.Elevation);
        const double p2 = conditions::ParallacticAngle(places_[k + 1].Latitude, mid.Stations[1].Moon.Azimuth,
                                                       mid.Stations[1].Moon.Elevation);
        out.MnrMidDb = conditions::MnrDb(conditions::PolarisationOffset(p1, p2));
        RatingFigures figures;
        figures.MeanDgrdDb = out.MeanDgrdDb;
        figures.MnrMidDb = out.MnrMidDb;
        figures.MinSunDeg = c.MinSeparation;
        // The wider of the two beams picks up the Sun first, so it sets the distance asked for in
        // the rating.
        figures.BeamwidthDeg = std::max(ownBeams_[k]->Beam().BeamwidthDeg(), listBeams_[k]->Beam().BeamwidthDeg());
        figures.DurationMinutes = c.DurationMinutes();
        out.Rating = SkedRating(figures);
        w.Inside.clear();
        w.Inside.shrink_to_fit();
        return out;
    }

    // The Planner's search for the largest value of f between the first and
    // last candidate: the best candidate's neighbours bracket it, a ternary
    // search narrows the bracket.
    template <typename F>
    double Extreme(std::size_t k, const std::vector<Point>& candidates, F f) const
    {
        // Starts from candidates in time order with at least one among them. At an edge of the
        // window the bracket has one side only.
        std::size_t best = 0;
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            if (f(candidates[i]) > f(candidates[best])) {
                best = i;
            }
        }
        long long lo = candidates[best == 0 ? 0 : best - 1].Second;
        long long hi = candidates[std::min(best + 1, candidates.size() - 1)].Second;
        double value = f(candidates[best]);
        // Each round drops a third: with 0 and 1200, m1 is 400 and m2 is 800, and the side beyond
        // the lower value goes. This relies on a single peak in the bracket, yet value keeps the
        // best seen, so the result is never below the best candidate.
        while (hi - lo > 2) {
            const long long m1 = lo + (hi - lo) / 3;
            const long long m2 = hi - (hi - lo) / 3;
            const double f1 = f(At(k, m1));
            const double f2 = f(At(k, m2));
            value = std::max({value, f1, f2});
            if (f1 < f2) {
                lo = m1;
            } else {
                hi = m2;
            }
        }
        // At most three seconds are left, too few to divide in three, so each is tried.
        for (long long s = lo; s <= hi; ++s) {
            value = std::max(value, f(At(k, s)));
        }
        return value;
    }

    const SkedRequest& request_;
    const std::vector<ListedStation>& list_;
    ModelOptions options_;
    std::vector<Station> places_;
    std::map<const BeamSky*, std::unique_ptr<KeptBeam>> kept_; ///< one per distinct (f, theta)
    std::vector<KeptBeam*> ownBeams_;
    std::vector<KeptBeam*> listBeams_;
    std::vector<OpenWindow> open_;
};

} // namespace

// Sums the drawbacks in dB. Dgrd is negative when worse, so means of -2 and -3 cost 2.5; a
// positive mean earns nothing. MNR counts a quarter. The beamwidth must be above zero, as it
// divides.
double RatingPenaltyDb(const RatingFigures& f)
{
    const double theta = f.BeamwidthDeg;
    const double dgrd = std::max(0.0, -(f.MeanDgrdDb[0] + f.MeanDgrdDb[1]) / 2);
    // No cost from three beamwidths off the Sun, the full 10 dB from one and a half. With a beam
    // of 10 degrees and the Sun at 20, (30 - 20) / 15 gives 6.7 dB.
    const double sun = 10 * std::clamp((3 * theta - f.MinSunDeg) / (1.5 * theta), 0.0, 1.0);
    // An hour or more costs nothing, half an hour 1.5 dB.
    const double shortness = 3 * std::clamp((60 - f.DurationMinutes) / 60, 0.0, 1.0);
    return dgrd + 0.25 * f.MnrMidDb + sun + shortness;
}

int SkedRating(const RatingFigures& figures)
{
    // Each dB costs ten points, so 10 dB or more rates 0. A penalty of 1.75 leaves 82.5 points,
    // which rounds to 83.
    const double points = std::clamp(100 - 10 * RatingPenaltyDb(figures), 0.0, 100.0);
    // Halves up; a hair of tolerance so that figures given in tenths that
    // land on a half are not pushed below it by binary rounding.
    return static_cast<int>(std::floor(points + 0.5 + 1e-9));
}

SkedPlanner::SkedPlanner(std::shared_ptr<const SkyMap> map)
    : map_(std::move(map))
{
}

std::shared_ptr<const BeamSky> SkedPlanner::Beam(double frequencyMHz, double beamwidthDeg)
{
    // Widths are rounded to a tenth of a degree so that near-equal ones share a beam: 2.54 and 2.5
    // both give 25. At least one tenth is kept, so the width cannot become zero. The frequency has
    // to match exactly.
    const long tenths = std::max(1L, std::lround(beamwidthDeg * 10));
    auto& beam = beams_[{frequencyMHz, tenths}];
    if (!beam) {
        beam = std::make_shared<const BeamSky>(map_, frequencyMHz, static_cast<double>(tenths) / 10);
    }
    return beam;
}

// Throws std::invalid_argument for a frequency or noise temperature out of range. Beams made here
// stay in the planner, so a later search with the same figures is spared that work.
std::vector<SkedWindow> SkedPlanner::Find(const SkedRequest& request, const std::vector<ListedStation>& stations)
{
    PlanRequest check;
    check.Options = request.Options;
    check.StartSecond = request.StartSecond;
    check.SpanSeconds = request.SpanSeconds;
    check.StepSeconds = request.StepSeconds;
    check.MinElevation = {request.OwnMinElevation, 0};
    ValidatePlanRequest(check);
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(request.FrequencyMHz >= 1 && request.FrequencyMHz <= 300000)) {
        throw std::invalid_argument("the frequency must be within 1 to 300000 MHz");
    }
    if (!(request.OwnReceiverK >= 0) || !std::isfinite(request.OwnReceiverK)) {
        throw std::invalid_argument("the receiver noise temperature must not be negative");
    }
    if (request.Options.Model == EphemerisModel::Precise) {
        // The place at 0, 0 stands for the listed stations, which all use the one list height.
        CheckPreciseInputs(request.Options, {request.Own, Station{0, 0, request.ListHeightM}});
    }
    ManySearch search(request, *this, stations);
    return search.Run();
}

// Division truncates toward zero, so a negative remainder needs one day less: second -1 is on day
// -1, and -86400, with no remainder, is day -1 as well.
long long UtcDayOf(long long utcSecond)
{
    const long long day = utcSecond / 86400;
    return utcSecond % 86400 < 0 ? day - 1 : day;
}

// Keeps one window per station and UTC day, counted by its start, so one that runs past midnight
// belongs to the day it began. The higher rating wins, then the longer window, then the earlier
// start.
std::vector<SkedWindow> BestPerDay(const std::vector<SkedWindow>& windows)
{
    std::map<std::pair<std::size_t, long long>, std::size_t> best;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const SkedWindow& w = windows[i];
        // The map holds indices into windows; emplace leaves an entry that is already there as it
        // is, and the two are then compared.
        const auto [it, fresh] = best.emplace(std::pair{w.Station, UtcDayOf(w.Window.StartSecond)}, i);
        if (fresh) {
            continue;
        }
        const SkedWindow& held = windows[it->second];
        const long long length = w.Window.EndSecond - w.Window.StartSecond;
        const long long heldLength = held.Window.EndSecond - held.Window.StartSecond;
        if (w.Rating > held.Rating || (w.Rating == held.Rating && length > heldLength)
            || (w.Rating == held.Rating && length == heldLength && w.Window.StartSecond < held.Window.StartSecond)) {
            it->second = i;
        }
    }
    std::vector<std::size_t> chosen;
    for (const auto& entry : best) {
        chosen.push_back(entry.second);
    }
    // The map is ordered by station and day; sorting the indices brings back the order of the
    // input.
    std::sort(chosen.begin(), chosen.end());
    std::vector<SkedWindow> out;
    for (std::size_t i : chosen) {
        out.push_back(windows[i]);
    }
    return out;
}
