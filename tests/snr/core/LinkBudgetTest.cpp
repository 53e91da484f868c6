/*
 * Pins the link budget arithmetic down by value. ComputeLinkBudgetValues is run once on the
 * defaults with each step compared to a known figure, then on altered budgets. The altered runs
 * come from two tables whose rows hold a lambda that edits a fresh default budget, so rows cannot
 * influence one another. Rows of the first table compare the outcome with fixed figures or with
 * the unaltered run, while rows of the second expect a FloatingPointError. A last test covers the
 * two decibel conversions on their own.
 */
#include "snr/core/LinkBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "common/Errors.h"

namespace {

// Doubling a power or a bandwidth shifts its decibel figure by this amount, about 3.0103 and not a
// round 3, which matters at the 1e-9 tolerances below.
const double ThreeDecibels = 10.0 * std::log10(2.0);

TEST(LinkBudgetTest, DefaultInputsFollowTheWorkedExampleStepByStep)
{
    const LinkBudgetResults r = ComputeLinkBudgetValues(DefaultLinkBudget());
    const double tol = 1e-6;
    // The figures chain: 750 W gives 28.75 dBW, adding 22.1 gain and taking off 0.5 cable loss
    // gives the Eirp of 50.35, and taking off 251.5 path loss and adding 22.1 gain gives -179.05.
    // On the noise side 1.5 + 0.2 = 1.7 dB becomes (10^0.17 - 1) * 290 = 138.94, plus 170 from the
    // antenna. The last line is received signal minus noise power.
    EXPECT_NEAR(r.TransmitPowerDbw, 28.750613, tol);
    EXPECT_NEAR(r.TotalNoiseFigure, 1.7, 1e-12);
    EXPECT_NEAR(r.ReceiverTemperature, 138.941433, tol);
    EXPECT_NEAR(r.SystemTemperature, 308.941433, tol);
    EXPECT_NEAR(r.NoisePower, -180.692148, tol);
    EXPECT_NEAR(r.Eirp, 50.350613, tol);
    EXPECT_NEAR(r.ReceivedSignal, -179.049387, tol);
    EXPECT_NEAR(r.SignalToNoise, 1.642760, tol);
}

// Each case changes the defaults and checks the steps that must move (or
// must not) against the unchanged computation.
struct VariationCase {
    const char* name;
    std::function<void(LinkBudget&)> change;
    std::function<void(const LinkBudgetResults& base, const LinkBudgetResults& r)> check;
};

TEST(LinkBudgetTest, InputVariations)
{
    const VariationCase cases[] = {
        {"no noise figure and no cable loss",
         [](LinkBudget& in) { in.NoiseFigure = 0.0; in.ReceiveCableLoss = 0.0; },
         [](const LinkBudgetResults&, const LinkBudgetResults& r) {
             // A total of 0 dB is a ratio of 1, so the receiver adds nothing and only the
             // antenna's default 170 remains.
             EXPECT_NEAR(r.ReceiverTemperature, 0.0, 1e-9);
             EXPECT_NEAR(r.SystemTemperature, 170.0, 1e-9);
         }},
        {"doubled bandwidth",
         [](LinkBudget& in) { in.Bandwidth = 400.0; },
         [](const LinkBudgetResults& base, const LinkBudgetResults& r) {
             // Noise power grows with bandwidth, so the ratio falls by exactly what the noise
             // gains; the transmit side must not move.
             EXPECT_NEAR(r.NoisePower - base.NoisePower, ThreeDecibels, 1e-9);
             EXPECT_NEAR(r.SignalToNoise - base.SignalToNoise, -ThreeDecibels, 1e-9);
             EXPECT_NEAR(r.TransmitPowerDbw, base.TransmitPowerDbw, 1e-12);
         }},
        {"doubled transmit power",
         [](LinkBudget& in) { in.TransmitPower = 1500.0; },
         [](const LinkBudgetResults& base, const LinkBudgetResults& r) {
             EXPECT_NEAR(r.TransmitPowerDbw - base.TransmitPowerDbw, ThreeDecibels, 1e-9);
             EXPECT_NEAR(r.SignalToNoise - base.SignalToNoise, ThreeDecibels, 1e-9);
             EXPECT_NEAR(r.NoisePower, base.NoisePower, 1e-12);
         }},
        {"receive cable loss 1.2 dB acts only through the noise",
         [](LinkBudget& in) { in.ReceiveCableLoss = 1.2; },
         [](const LinkBudgetResults& base, const LinkBudgetResults& r) {
             // The total noise figure becomes 1.5 + 1.2 = 2.7 dB, which gives about 250.01 for the
             // receiver and 420.01 with the antenna. The received signal must stay put, or the
             // loss would be counted twice.
             EXPECT_NEAR(r.SystemTemperature, 420.01, 0.005);
             EXPECT_NEAR(r.SignalToNoise, 0.31, 0.005);
             EXPECT_NEAR(r.TransmitPowerDbw, 28.75, 0.005);
             EXPECT_NEAR(r.ReceivedSignal, base.ReceivedSignal, 1e-12);
         }},
        {"1296 MHz path loss",
         [](LinkBudget& in) { in.PathLoss = 270.5; },
         [](const LinkBudgetResults& base, const LinkBudgetResults& r) {
             EXPECT_NEAR(r.SignalToNoise, -17.36, 0.005);
             // The path loss rises from 251.5 to 270.5, and those 19 dB pass straight through to
             // the result.
             EXPECT_NEAR(r.SignalToNoise - base.SignalToNoise, -19.0, 1e-9);
         }},
        {"antenna temperature enters unattenuated by the cable",
         [](LinkBudget& in) { in.AntennaTemperature = 1000.0; in.ReceiveCableLoss = 3.0; },
         [](const LinkBudgetResults&, const LinkBudgetResults& r) {
             // If the 3 dB cable loss were applied to the antenna temperature, the difference
             // would be near 501 instead of 1000.
             EXPECT_NEAR(r.SystemTemperature - r.ReceiverTemperature, 1000.0, 1e-9);
         }},
        {"negative gains, losses and noise figures enter the sums unchanged",
         [](LinkBudget& in) { in.NoiseFigure = -1.0; in.ReceiveGain = -3.0; in.TransmitCableLoss = -2.0; },
         [](const LinkBudgetResults&, const LinkBudgetResults& r) {
             // Here -1.0 + 0.2 = -0.8 dB is a ratio below 1, so the receiver temperature turns
             // negative. The sum with the antenna's 170 is still about 121.2, so the logarithm has
             // a value and no error is raised.
             EXPECT_NEAR(r.TotalNoiseFigure, -0.8, 1e-12);
             EXPECT_NEAR(r.ReceiverTemperature, -48.788506, 1e-6);
             EXPECT_NEAR(r.Eirp, 52.850613, 1e-6);
             EXPECT_NEAR(r.SignalToNoise, -16.893916, 1e-6);
         }},
    };

    // Computed once and only read by the checks, so every row is measured against the same
    // unaltered result.
    const LinkBudgetResults base = ComputeLinkBudgetValues(DefaultLinkBudget());
    for (const VariationCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBudget in = DefaultLinkBudget();
        c.change(in);
        c.check(base, ComputeLinkBudgetValues(in));
    }
}

struct FailureCase {
    const char* name;
    std::function<void(LinkBudget&)> change;
    // Only the text of this error is compared, so it serves as a label for the kind of failure.
    FloatingPointError expected;
};

TEST(LinkBudgetTest, StepsWithoutAValueRaiseTheFloatingPointError)
{
    // A logarithm of zero counts as division by zero and one of a negative number as an invalid
    // operation. An antenna at -200 leaves about -61 after adding 138.94, hence invalid, while
    // three zeros make the sum exactly 0. The overflow rows exceed the range of a double at
    // different steps: 10^400, a product near 1e600 before the small constant, and 1.7e308 added
    // twice.
    const FailureCase cases[] = {
        {"no transmit power", [](LinkBudget& in) { in.TransmitPower = 0.0; },
         FloatingPointError::DivisionByZero()},
        {"negative transmit power", [](LinkBudget& in) { in.TransmitPower = -5.0; },
         FloatingPointError::InvalidOperation()},
        {"no bandwidth", [](LinkBudget& in) { in.Bandwidth = 0.0; },
         FloatingPointError::DivisionByZero()},
        {"negative bandwidth", [](LinkBudget& in) { in.Bandwidth = -200.0; },
         FloatingPointError::InvalidOperation()},
        {"antenna temperature below minus the receiver temperature",
         [](LinkBudget& in) { in.AntennaTemperature = -200.0; },
         FloatingPointError::InvalidOperation()},
        {"system temperature exactly zero",
         [](LinkBudget& in) { in.NoiseFigure = 0.0; in.ReceiveCableLoss = 0.0; in.AntennaTemperature = 0.0; },
         FloatingPointError::DivisionByZero()},
        {"huge noise figure", [](LinkBudget& in) { in.NoiseFigure = 4000.0; },
         FloatingPointError::Overflow()},
        {"noise product beyond the reals",
         [](LinkBudget& in) { in.Bandwidth = 1e300; in.AntennaTemperature = 1e300; },
         FloatingPointError::Overflow()},
        {"sum of gains beyond the reals",
         [](LinkBudget& in) { in.TransmitGain = 1.7e308; in.ReceiveGain = 1.7e308; },
         FloatingPointError::Overflow()},
    };

    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBudget in = DefaultLinkBudget();
        c.change(in);
        try {
            ComputeLinkBudgetValues(in);
            // Reached only when the call returns normally. The failure is not fatal, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error raised";
        } catch (const FloatingPointError& error) {
            EXPECT_EQ(std::string(error.what()), std::string(c.expected.what()));
        }
    }
}

TEST(LinkBudgetTest, DecibelConversionsAreInverse)
{
    const double cases[] = {-30.0, -0.8, 0.0, 1.7, 3.0, 27.0};
    for (double db : cases) {
        SCOPED_TRACE(db);
        EXPECT_NEAR(RatioToDecibels(DecibelsToRatio(db)), db, 1e-12);
    }
    // Fixed points are needed as well, since a pair of conversions sharing the same wrong factor
    // would still undo each other.
    EXPECT_NEAR(DecibelsToRatio(10.0), 10.0, 1e-12);
    EXPECT_NEAR(RatioToDecibels(100.0), 20.0, 1e-12);
}

} // namespace
