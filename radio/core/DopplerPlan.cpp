/*
 * Turns a sked frequency and the Moon's range rates into whole-hertz frequencies, and a clock time
 * into numbered transmit and receive periods. Data runs from ShiftsAt through MethodFrequencies to
 * the air frequencies, then through DialOf and RoundToStep to a dial setting. The schedule
 * functions rest on PeriodIndex, which turns a time into a period number, and PeriodStart, which
 * turns the number back into a time. No state is kept between calls.
 */
#include "radio/core/DopplerPlan.h"

#include "ephemeris/Sky.h"

#include <array>
#include <cmath>

namespace {

struct MethodNames {
    DopplerMethod Method;
    std::string_view Name;
    std::string_view Label;
};

// The three lookups below scan this table; a method without a row would read as "none" and could
// not be found by name.
constexpr std::array<MethodNames, 6> Names = {{
    {DopplerMethod::Full, "full", "Full Doppler to DX Grid"},
    {DopplerMethod::Cfom, "cfom", "Constant frequency on Moon"},
    {DopplerMethod::Echo, "echo", "Own Echo"},
    {DopplerMethod::DxEcho, "dx-echo", "On DX Echo"},
    {DopplerMethod::CallDx, "call-dx", "Call DX"},
    {DopplerMethod::None, "none", "No Doppler"},
}};

Hertz RoundHertz(double hz)
{
    return static_cast<Hertz>(std::llround(hz));
}

} // namespace

std::string_view MethodName(DopplerMethod method)
{
    for (const MethodNames& names : Names)
        if (names.Method == method)
            return names.Name;
    return "none";
}

std::string_view MethodLabel(DopplerMethod method)
{
    for (const MethodNames& names : Names)
        if (names.Method == method)
            return names.Label;
    return "No Doppler";
}

std::optional<DopplerMethod> MethodFromName(std::string_view name)
{
    for (const MethodNames& names : Names)
        if (names.Name == name)
            return names.Method;
    return std::nullopt;
}

DopplerShifts ShiftsAt(Hertz skedHz, double rangeRate1KmS, double rangeRate2KmS)
{
    const double mhz = static_cast<double>(skedHz) / 1e6;
    return {RoundHertz(DopplerEchoHz(mhz, rangeRate1KmS)),
            RoundHertz(DopplerBetweenHz(mhz, rangeRate1KmS, rangeRate2KmS))};
}

AirFrequencies MethodFrequencies(DopplerMethod method, Hertz skedHz, const DopplerShifts& shifts, Hertz shiftHz)
{
    const Hertz f = skedHz;
    const Hertz echo = shifts.Echo;
    const Hertz between = shifts.Between;
    switch (method) {
    case DopplerMethod::Full: return {f + between, f - between + shiftHz};
    // With Echo = -3001 the half is -1500: receive on F - 1500, transmit on F + 1500 + S.
    case DopplerMethod::Cfom: return {f + echo / 2, f - echo / 2 + shiftHz};
    // The transmit shift is left out here, so the call goes out on exactly F.
    case DopplerMethod::Echo: return {f + echo, f};
    case DopplerMethod::DxEcho: return {f + between, f + between - echo + shiftHz};
    case DopplerMethod::CallDx: return {f, f - echo + shiftHz};
    case DopplerMethod::None: break;
    }
    return {f, f + shiftHz};
}

Hertz DialOf(Hertz airHz, const Conversion& conversion)
{
    return conversion.Inverted ? conversion.LoHz - airHz : airHz - conversion.LoHz;
}

Hertz AirChangeOf(Hertz dialChangeHz, const Conversion& conversion)
{
    return conversion.Inverted ? -dialChangeHz : dialChangeHz;
}

Hertz RoundToStep(Hertz hz, Hertz stepHz)
{
    if (stepHz <= 1)
        return hz;
    // Rounding the magnitude keeps both signs alike: with a step of 10, 15 gives 20 and -15 gives
    // -20.
    const Hertz magnitude = hz < 0 ? -hz : hz;
    const Hertz rounded = (magnitude + stepHz / 2) / stepHz * stepHz;
    return hz < 0 ? -rounded : rounded;
}

std::int64_t PeriodIndex(const Schedule& schedule, UtcSecond t)
{
    return static_cast<std::int64_t>(std::floor(t / schedule.PeriodSeconds));
}

bool IsTransmitPeriod(const Schedule& schedule, std::int64_t period)
{
    // Testing against 0 also works for negative periods, where an odd number leaves -1.
    const bool even = period % 2 == 0;
    return even == schedule.TransmitFirst;
}

bool ScheduledTransmitting(const Schedule& schedule, UtcSecond t)
{
    return IsTransmitPeriod(schedule, PeriodIndex(schedule, t));
}

std::int64_t ComingTransmitPeriod(const Schedule& schedule, UtcSecond t)
{
    // With T = 60 and the even periods ours, t = 57 gives period 0, still ours, while t = 59 looks
    // at 61 s, in period 1, and so gives 2.
    const std::int64_t period = PeriodIndex(schedule, t + 2);
    return IsTransmitPeriod(schedule, period) ? period : period + 1;
}

UtcSecond PeriodStart(const Schedule& schedule, std::int64_t period)
{
    return static_cast<double>(period) * schedule.PeriodSeconds;
}

UtcSecond PeriodMiddle(const Schedule& schedule, std::int64_t period)
{
    return PeriodStart(schedule, period) + schedule.PeriodSeconds / 2;
}

bool IsAllowedPeriod(double seconds)
{
    // Exact comparison works because 7.5 and the whole numbers have exact binary values.
    for (double allowed : {7.5, 15.0, 30.0, 60.0, 120.0, 300.0})
        if (seconds == allowed)
            return true;
    return false;
}
