/*
 * Checks the arithmetic of the Doppler plan as plain functions, with no clock, rig or tuner state.
 * Range rates become whole-hertz shifts, a method turns shifts and sked into on-air receive and
 * transmit frequencies, and a conversion turns those into dial frequencies. Rounding to a step,
 * the choice of the coming transmit period and the method names are tested apart from that chain.
 * Most tests run a table of cases and trace the row, so a failure tells which one broke.
 */
#include <gtest/gtest.h>

#include "DopplerTestRates.h"
#include "radio/core/DopplerPlan.h"

namespace {

constexpr Hertz F = 1296000000;

// One row: the method's inputs, then the two dial frequencies expected after both the method and
// the conversions were applied.
struct MethodCase {
    const char* Name;
    DopplerMethod Method;
    Hertz Echo, Between, Shift;
    Conversion Receive, Transmit;
    Hertz ReceiveDial, TransmitDial;
};

TEST(DopplerPlan, EachMethodGivesItsDialFrequencies)
{
    // Its oscillator is zero, so the dial shows the air frequency; the loop below also takes a
    // zero receive oscillator as the sign to use F as the sked.
    const Conversion none;
    // 10368 MHz through a 144 MHz rig: LO 10224 MHz (dial = air - LO) or
    // 10512 MHz inverting (dial = LO - air).
    const Conversion up{10224000000, false};
    const Conversion inverted{10512000000, true};
    constexpr Hertz X = 10368000000;
    // With echo -2000 and between -1500, Full receives at F - 1500 and sends at F + 1500. Cfom
    // splits the echo in half, -2001 giving 1000 each way. DxEcho sends at its receive frequency
    // minus the echo: -1500 + 2000 = +500. CallDx receives on the sked and sends at +2000. The
    // shift is added to the transmit side alone, and Echo ignores it: 300 there still gives F.
    const MethodCase cases[] = {
        {"full", DopplerMethod::Full, -2000, -1500, 0, none, none, F - 1500, F + 1500},
        {"full with shift", DopplerMethod::Full, -2000, -1500, 1000, none, none, F - 1500, F + 2500},
        {"cfom", DopplerMethod::Cfom, -2000, -1500, 0, none, none, F - 1000, F + 1000},
        {"cfom odd echo truncates toward zero", DopplerMethod::Cfom, -2001, 0, 0, none, none, F - 1000, F + 1000},
        {"cfom odd positive echo", DopplerMethod::Cfom, 2001, 0, 0, none, none, F + 1000, F - 1000},
        {"echo", DopplerMethod::Echo, -2000, -1500, 300, none, none, F - 2000, F},
        {"dx-echo", DopplerMethod::DxEcho, -2000, -1500, 0, none, none, F - 1500, F + 500},
        {"dx-echo with shift", DopplerMethod::DxEcho, 1800, 700, -200, none, none, F + 700, F + 700 - 1800 - 200},
        {"call-dx", DopplerMethod::CallDx, -2000, -1500, 0, none, none, F, F + 2000},
        {"none", DopplerMethod::None, -2000, -1500, 0, none, none, F, F},
        {"none with shift", DopplerMethod::None, -2000, -1500, 500, none, none, F, F + 500},
        {"full, transverter", DopplerMethod::Full, -20000, -15000, 0, up, up, X - 15000 - up.LoHz,
         X + 15000 - up.LoHz},
        {"full, inverting transverter", DopplerMethod::Full, -20000, -15000, 1000, inverted, inverted,
         inverted.LoHz - (X - 15000), inverted.LoHz - (X + 15000 + 1000)},
        {"echo, inverting receive only", DopplerMethod::Echo, 16000, 9000, 0, inverted, up,
         inverted.LoHz - (X + 16000), X - up.LoHz},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const Hertz sked = c.Receive.LoHz != 0 ? X : F;
        const AirFrequencies air = MethodFrequencies(c.Method, sked, {c.Echo, c.Between}, c.Shift);
        // Each direction has its own conversion. In the last row the receive dial is 10512000000 -
        // 10368016000 = 143984000, while the transmit dial is 144000000.
        EXPECT_EQ(DialOf(air.Receive, c.Receive), c.ReceiveDial);
        EXPECT_EQ(DialOf(air.Transmit, c.Transmit), c.TransmitDial);
    }
}

// The negative rows matter: adding half a step and truncating would turn -15 into -10, not -20.
TEST(DopplerPlan, StepRoundsToNearestHalvesAwayFromZero)
{
    struct Case {
        Hertz Hz, Step, Expected;
    } const cases[] = {
        {1296000004, 10, 1296000000}, {1296000005, 10, 1296000010}, {1296000006, 10, 1296000010},
        {1296000015, 20, 1296000020}, {1296000009, 20, 1296000000}, {1296000010, 20, 1296000020},
        {1296000049, 100, 1296000000}, {1296000050, 100, 1296000100}, {1296000051, 1, 1296000051},
        {-15, 10, -20},  {-14, 10, -10}, {-50, 100, -100}, {0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Hz) + " step " + std::to_string(c.Step));
        EXPECT_EQ(RoundToStep(c.Hz, c.Step), c.Expected);
    }
}

TEST(DopplerPlan, ShiftsAreRoundedToWholeHertzAtTheSkedFrequency)
{
    // 0.3 km/s receding at 1296 MHz: echo -2 f v / c = -2593.7 Hz.
    const DopplerShifts shifts = ShiftsAt(F, 0.3, 0.1);
    // A positive rate means receding and lowers the frequency. The echo counts the first station's
    // 0.3 km/s twice; the figure between the stations uses the sum, 0.4 km/s.
    EXPECT_EQ(shifts.Echo, -2594);
    EXPECT_EQ(shifts.Between, -1729); // -1729.16
    const DopplerShifts approaching = ShiftsAt(F, -0.3, -0.1);
    EXPECT_EQ(approaching.Echo, 2594);
    EXPECT_EQ(approaching.Between, 1729);
}

// The period looked at is the one in force 2 s from now, or the next of ours if that one is not
// ours. At 57.9 s this is 59.9, still the first period, middle 30. At 58 s it is 60, a receive
// period, so the choice moves on to 120-180 s, middle 150. With 7.5 s periods, 5.5 s reaches the
// boundary and gives 15-22.5 s, middle 18.75.
TEST(DopplerPlan, MidPeriodRuleLooksTwoSecondsAheadForTheComingTransmitPeriod)
{
    struct Case {
        const char* Name;
        double Period;
        bool First;
        double Offset;   ///< seconds after 10:00:00
        double MidOffset; ///< the middle of the coming transmit period, seconds after 10:00:00
    } const cases[] = {
        {"inside our period", 60, true, 30, 30},
        {"just over 2 s before its end", 60, true, 57.9, 30},
        {"2 s before its end: the next of ours", 60, true, 58, 150},
        {"in the receive period", 60, true, 70, 150},
        {"2 s before ours begins", 60, true, 118, 150},
        {"second half ours, 2 s before it", 60, false, 58, 90},
        {"second half ours, before that", 60, false, 10, 90},
        {"7.5 s periods", 7.5, true, 5.4, 3.75},
        {"7.5 s periods, 2 s before the boundary", 7.5, true, 5.5, 18.75},
        {"300 s periods", 300, false, 299, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Schedule schedule{c.Period, c.First};
        const std::int64_t period = ComingTransmitPeriod(schedule, TenOClock + c.Offset);
        EXPECT_TRUE(IsTransmitPeriod(schedule, period));
        EXPECT_DOUBLE_EQ(PeriodMiddle(schedule, period) - TenOClock, c.MidOffset);
    }
}

TEST(DopplerPlan, MethodNamesRoundTrip)
{
    // The list is written by hand, so a method added to the enum is not covered until it is added
    // here.
    for (DopplerMethod method : {DopplerMethod::Full, DopplerMethod::Cfom, DopplerMethod::Echo, DopplerMethod::DxEcho,
                                 DopplerMethod::CallDx, DopplerMethod::None}) {
        SCOPED_TRACE(std::string(MethodName(method)));
        EXPECT_EQ(MethodFromName(MethodName(method)), method);
    }
    EXPECT_EQ(MethodLabel(DopplerMethod::Cfom), "Constant frequency on Moon");
    // An unknown name gives a result that tests false; the enumerator's own spelling is not
    // accepted as a name.
    EXPECT_FALSE(MethodFromName("Full"));
}

} // namespace
