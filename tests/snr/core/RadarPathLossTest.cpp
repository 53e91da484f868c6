// The path loss by the radar equation at a table of frequencies and
// distances, and how it stands to the band table.

#include "snr/core/RadarPathLoss.h"

#include "snr/core/LinkBudget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RadarPathLoss, FrequenciesAndDistances)
{
    const struct {
        const char* Name;
        double FrequencyMHz;
        double DistanceKm;
        double ExpectedDb;
        double Tolerance;
    } cases[] = {
        // The figures EME operators quote, to their 0.1 dB.
        {"144 MHz at perigee", 144, 356400, 250.8, 0.05},
        {"1296 MHz at perigee", 1296, 356400, 269.9, 0.05},
        {"10368 MHz at perigee", 10368, 356400, 287.9, 0.05},
        // Worked by hand from the formula, to 1e-3 dB.
        {"432 MHz at perigee", 432, 356400, 260.328, 1e-3},
        {"2304 MHz at perigee", 2304, 356400, 274.868, 1e-3},
        {"144 MHz at apogee", 144, 406700, 253.079, 1e-3},
        {"1296 MHz at the mean distance", 1296, 384400, 271.185, 1e-3},
        {"50 MHz at perigee", 50, 356400, 241.598, 1e-3},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(RadarPathLossDb(c.FrequencyMHz, c.DistanceKm), c.ExpectedDb, c.Tolerance) << c.Name;
    }
}

TEST(RadarPathLoss, PerigeeIsTheDefaultAndTheLawsHold)
{
    EXPECT_NEAR(RadarPathLossDb(1296), RadarPathLossDb(1296, 356400), 1e-12) << "default distance";
    // r^4: twice the distance, 40 log10 2 dB more; lambda^-2: twice the frequency, 20 log10 2 dB more.
    EXPECT_NEAR(RadarPathLossDb(432, 2 * 356400) - RadarPathLossDb(432), 40 * std::log10(2.0), 1e-9) << "distance";
    EXPECT_NEAR(RadarPathLossDb(2 * 432) - RadarPathLossDb(432), 20 * std::log10(2.0), 1e-9) << "frequency";
}

TEST(RadarPathLoss, BandTableLiesSlightlyAbove)
{
    // The window's band table stays as it always was; this keeps the help's
    // statement of the difference (0.6 to 1.1 dB) true.
    const struct {
        const char* Band;
        double FrequencyMHz;
    } bands[] = {{"144 MHz", 144}, {"432 MHz", 432}, {"1296 MHz", 1296}, {"2304 MHz", 2304}};
    for (const auto& band : bands) {
        const BandEntry* entry = FindBand(band.Band);
        ASSERT_NE(entry, nullptr) << band.Band;
        const double above = entry->PathLoss - RadarPathLossDb(band.FrequencyMHz);
        EXPECT_GE(above, 0.55) << band.Band;
        EXPECT_LE(above, 1.15) << band.Band;
    }
}

} // namespace
