/*
 * Works out how warm the sky looks through a Gaussian beam, so that a lookup near the Moon's path
 * reads four prepared averages instead of summing over the map. The constructor does the heavy
 * work in a fixed order: cell temperatures at the frequency, beam averages near the ecliptic, then
 * the coldest average and the cold reference built on it. At interpolates between results of
 * AtCellCentre, which takes a prepared average or falls back to DirectAverage. The constructor and
 * DirectAverage use the same limit and weights, so a change to one has to be made in the other.
 */
#include "conditions/core/BeamSky.h"

#include "common/Constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr double Rad = 1 / DegreesPerRadian;
constexpr int Rows = SkyMap::Rows;
constexpr int Columns = SkyMap::Columns;
// Cells prepared: all the Moon can reach, with room for the four cell
// centres around it.
constexpr double PreparedBandDeg = 7;
// Cells T_min is taken from.
constexpr double MoonBandDeg = 6.5;
// Cell centres exactly 2 theta away (a whole number of degrees) count as
// inside whatever the rounding of the angle between them.
constexpr double EdgeToleranceDeg = 1e-9;

// Angle between two directions from their declinations and the difference of
// their right ascensions, degrees (haversine: exact near 0 as near 180).
double AngleBetween(double declination1, double declination2, double deltaRightAscension)
{
    const double sinHalfDec = std::sin((declination2 - declination1) * Rad / 2);
    const double sinHalfRa = std::sin(deltaRightAscension * Rad / 2);
    const double h =
        sinHalfDec * sinHalfDec + std::cos(declination1 * Rad) * std::cos(declination2 * Rad) * sinHalfRa * sinHalfRa;
    // Rounding can push h just above 1 for nearly opposite directions, and asin would then give
    // NaN; the clamp prevents that.
    return 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0))) / Rad;
}

std::size_t CellIndex(int row, int column)
{
    return static_cast<std::size_t>(row) * Columns + column;
}

int WrapColumn(int column)
{
    // The remainder of a negative column is negative, so Columns is added before the second
    // remainder: with 360 columns, -1 becomes 359 and 360 becomes 0.
    return ((column % Columns) + Columns) % Columns;
}

} // namespace

double MoonFill(double semiDiameterDeg, double beamwidthDeg)
{
    const double ratio = semiDiameterDeg / beamwidthDeg;
    // expm1 keeps the digits that 1 - exp(x) would lose when the disc is much smaller than the
    // beam. With s = 0.25 and theta = 10 the exponent is about -0.00173 and so is the fill, sign
    // turned; with s half of theta the fill is exactly one half in theory.
    return -std::expm1(-4 * std::numbers::ln2 * ratio * ratio);
}

double SemiDiameterDeg(double distanceKm)
{
    return std::asin(MoonRadiusKm / distanceKm) / Rad;
}

double EclipticLatitudeJ2000(double rightAscension, double declination)
{
    const double e = ObliquityJ2000Deg * Rad;
    const double d = declination * Rad;
    return std::asin(std::sin(d) * std::cos(e) - std::cos(d) * std::sin(e) * std::sin(rightAscension * Rad)) / Rad;
}

BeamSky::BeamSky(std::shared_ptr<const SkyMap> map, double frequencyMHz, double beamwidthDeg)
    : map_(std::move(map))
    , frequencyMHz_(frequencyMHz)
    , beamwidthDeg_(beamwidthDeg)
{
    if (!map_) {
        throw std::invalid_argument("a beam needs a sky map");
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(beamwidthDeg > 0 && beamwidthDeg <= 90)) {
        throw std::invalid_argument("the beamwidth must be above 0 and at most 90 degrees");
    }
    if (!(frequencyMHz >= 1 && frequencyMHz <= 300000)) {
        throw std::invalid_argument("the frequency must be within 1 to 300000 MHz");
    }

    cellK_.resize(static_cast<std::size_t>(Rows) * Columns);
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            cellK_[CellIndex(row, column)] = map_->TemperatureAt(row, column, frequencyMHz);
        }
    }

    // Each row three times over, so that a window of the row starting at any
    // column from -360 to 359 is contiguous: padded[row][Columns + c] = T(c).
    std::vector<double> padded(static_cast<std::size_t>(Rows) * 3 * Columns);
    for (int row = 0; row < Rows; ++row) {
        for (int copy = 0; copy < 3; ++copy) {
            std::copy_n(cellK_.begin() + static_cast<std::ptrdiff_t>(CellIndex(row, 0)), Columns,
                        padded.begin() + static_cast<std::ptrdiff_t>((row * 3 + copy) * Columns));
        }
    }

    // NaN marks a cell as not prepared; AtCellCentre tests for it, so a prepared average must
    // never be NaN.
    averageK_.assign(cellK_.size(), std::numeric_limits<double>::quiet_NaN());
    const double limit = 2 * beamwidthDeg + EdgeToleranceDeg;
    const double beamScale = -4 * std::numbers::ln2 / (beamwidthDeg * beamwidthDeg);
    std::vector<double> weights(Columns / 2 + 1);
    std::vector<double> sum(Columns);
    double coldest = std::numeric_limits<double>::infinity();

    for (int row = 0; row < Rows; ++row) {
        const double declination = SkyMap::CentreDeclination(row);
        // The runs of prepared columns in this row: [first, last).
        std::vector<std::pair<int, int>> runs;
        // The band can cross a row in separate stretches. A stretch that passes through column 0
        // is split into two runs, which does no harm because the columns are summed independently.
        for (int column = 0; column < Columns;) {
            auto inBand = [&](int c) {
                return std::abs(EclipticLatitudeJ2000(SkyMap::CentreRightAscension(c), declination)) <= PreparedBandDeg;
            };
            if (!inBand(column)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < Columns && inBand(column)) {
                ++column;
            }
            runs.emplace_back(first, column);
        }
        if (runs.empty()) {
            continue;
        }

        std::fill(sum.begin(), sum.end(), 0.0);
        // One weight sum serves the whole row: the offsets and weights are the same for each of
        // its columns, and only the temperatures under them shift.
        double weightSum = 0;
        for (int source = 0; source < Rows; ++source) {
            const double sourceDeclination = SkyMap::CentreDeclination(source);
            if (std::abs(sourceDeclination - declination) > limit) {
                continue;
            }
            // Weights by the difference of right ascension, 0 to 180 degrees;
            // the angle grows with it, so the included ones are 0 .. reach.
            const double solidAngle = std::cos(sourceDeclination * Rad);
            int reach = -1;
            for (int k = 0; k <= Columns / 2; ++k) {
                const double rho = AngleBetween(declination, sourceDeclination, k);
                if (rho > limit) {
                    break;
                }
                weights[static_cast<std::size_t>(k)] = std::exp(beamScale * rho * rho) * solidAngle;
                reach = k;
            }
            if (reach < 0) {
                continue;
            }
            // Offsets -reach .. reach, the cell opposite (180) once only.
            const int lowest = reach == Columns / 2 ? -(Columns / 2 - 1) : -reach;
            // Points at column 0 of the middle copy, so that first + k may run below 0 or past the
            // last column and still land on the right cell in a neighbouring copy.
            const double* sourceRow = padded.data() + static_cast<std::size_t>(source) * 3 * Columns + Columns;
            for (int k = lowest; k <= reach; ++k) {
                const double w = weights[static_cast<std::size_t>(std::abs(k))];
                weightSum += w;
                for (const auto& [first, last] : runs) {
                    const double* in = sourceRow + first + k;
                    double* out = sum.data() + first;
                    for (int c = 0; c < last - first; ++c) {
                        out[c] += w * in[c];
                    }
                }
            }
        }
        for (const auto& [first, last] : runs) {
            for (int column = first; column < last; ++column) {
                const double average = sum[static_cast<std::size_t>(column)] / weightSum;
                averageK_[CellIndex(row, column)] = average;
                // The minimum is taken from the narrower band only; the prepared cells outside it
                // are there for interpolation and must not lower the reference.
                if (std::abs(EclipticLatitudeJ2000(SkyMap::CentreRightAscension(column), declination)) <= MoonBandDeg) {
                    coldest = std::min(coldest, average);
                }
            }
        }
    }
    minimumK_ = coldest;
    // At perigee the semi-diameter is about 0.279 degrees, so a 10 degree beam is filled to about
    // 0.002 and the cold reference stays close to the coldest sky.
    const double fill0 = MoonFill(SemiDiameterDeg(PerigeeKm), beamwidthDeg);
    coldK_ = (1 - fill0) * minimumK_ + fill0 * MoonTemperatureK;
}

double BeamSky::DirectAverage(double rightAscension, double declination) const
{
    const double limit = 2 * beamwidthDeg_ + EdgeToleranceDeg;
    const double beamScale = -4 * std::numbers::ln2 / (beamwidthDeg_ * beamwidthDeg_);
    const int ownRow = SkyMap::RowOf(declination);
    const int ownColumn = SkyMap::ColumnOf(rightAscension);
    double sum = 0;
    double weightSum = 0;
    for (int row = 0; row < Rows; ++row) {
        const double sourceDeclination = SkyMap::CentreDeclination(row);
        // The row and cell that hold the direction are exempt from the limit: their centre can be
        // half a degree away in declination, which is more than 2 theta for a beam narrower than
        // 0.25 degrees.
        if (std::abs(sourceDeclination - declination) > limit && row != ownRow) {
            continue;
        }
        const double solidAngle = std::cos(sourceDeclination * Rad);
        for (int column = 0; column < Columns; ++column) {
            const double rho =
                AngleBetween(declination, sourceDeclination, SkyMap::CentreRightAscension(column) - rightAscension);
            if (rho > limit && !(row == ownRow && column == ownColumn)) {
                continue;
            }
            const double w = std::exp(beamScale * rho * rho) * solidAngle;
            sum += w * cellK_[CellIndex(row, column)];
            weightSum += w;
        }
    }
    return sum / weightSum;
}

double BeamSky::AtCellCentre(int row, int column) const
{
    // A cell outside the prepared band is summed afresh on each call and not stored, which keeps
    // the object unchanged after construction.
    const double prepared = averageK_[CellIndex(row, column)];
    if (!std::isnan(prepared)) {
        return prepared;
    }
    return DirectAverage(SkyMap::CentreRightAscension(column), SkyMap::CentreDeclination(row));
}

double BeamSky::At(double rightAscension, double declination) const
{
    // Centres lie half a degree into their cells, so x counts columns from the first centre. Right
    // ascension 0.25 gives x = -0.25, base -1 and fx = 0.75: a quarter of column 359 and three
    // quarters of column 0. A negative right ascension works as well, since WrapColumn brings the
    // base back into range.
    const double x = std::fmod(rightAscension, 360.0) - 0.5;
    const double y = declination + 89.5;
    const double columnBase = std::floor(x);
    // The base stops one row short of the last so that row0 + 1 exists. Beyond the outermost
    // centres fy is clamped and the edge row's value is held: declination 89.8 gives y = 179.3,
    // base 178 and fy = 1.
    const double rowBase = std::clamp(std::floor(y), 0.0, static_cast<double>(Rows - 2));
    const double fx = x - columnBase;
    const double fy = std::clamp(y - rowBase, 0.0, 1.0);
    const int row0 = static_cast<int>(rowBase);
    const int column0 = WrapColumn(static_cast<int>(columnBase));
    const int column1 = WrapColumn(column0 + 1);
    const double bottom = (1 - fx) * AtCellCentre(row0, column0) + fx * AtCellCentre(row0, column1);
    const double top = (1 - fx) * AtCellCentre(row0 + 1, column0) + fx * AtCellCentre(row0 + 1, column1);
    return (1 - fy) * bottom + fy * top;
}
