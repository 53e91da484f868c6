#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The arithmetic of radio Doppler tuning, without state: which frequencies
// each method puts on the air, the transverter conversion, the rig's tuning
// step and the transmit/receive schedule. All frequencies are whole hertz.

using Hertz = std::int64_t;

// How the receive and transmit frequencies follow the Moon.
enum class DopplerMethod {
    Full,   ///< full Doppler to the DX: the DX hears us and sends to us on F
    Cfom,   ///< constant frequency on the Moon: every signal reaches the Moon on F
    Echo,   ///< own echo: we call on F and listen on our echo
    DxEcho, ///< on the DX's echo: the DX calls on F and listens to his own echo; we land there
    CallDx, ///< we tuned to the DX by hand; our echo lands where we listen
    None,   ///< no correction
};

// The command-line name ("full", "cfom", "echo", "dx-echo", "call-dx", "none").
std::string_view MethodName(DopplerMethod method);
// The label operators know from WSJT-X ("Full Doppler to DX Grid", ...; "No Doppler" for none).
std::string_view MethodLabel(DopplerMethod method);
std::optional<DopplerMethod> MethodFromName(std::string_view name);

// The Doppler shifts at the sked frequency, each rounded to 1 Hz.
struct DopplerShifts {
    Hertz Echo = 0;    ///< own echo (station 1's signal back at station 1), Hz
    Hertz Between = 0; ///< station 1's signal heard at station 2 (either way round), Hz
};

// The shifts at `skedHz` for the Moon's range rates at the two stations (km/s,
// positive while the Moon recedes), rounded half away from zero.
DopplerShifts ShiftsAt(Hertz skedHz, double rangeRate1KmS, double rangeRate2KmS);

// The frequencies on the air, before any transverter.
struct AirFrequencies {
    Hertz Receive = 0;  ///< Hz
    Hertz Transmit = 0; ///< Hz, with the transmit shift
};

// The table of the methods: F the sked frequency, S the transmit shift. For
// cfom the half of the echo is the integer division truncated toward zero.
AirFrequencies MethodFrequencies(DopplerMethod method, Hertz skedHz, const DopplerShifts& shifts, Hertz shiftHz);

// A transverter between the rig and the air. LO 0 and not inverted: none.
struct Conversion {
    Hertz LoHz = 0;        ///< the local oscillator, Hz
    bool Inverted = false; ///< dial = LO - air (else dial = air - LO)
};

// The dial frequency for an air frequency.
Hertz DialOf(Hertz airHz, const Conversion& conversion);
// The air frequency's change for a change of the dial (the sign flips when inverted).
Hertz AirChangeOf(Hertz dialChangeHz, const Conversion& conversion);

// `hz` to the nearest multiple of `stepHz`, halves away from zero.
Hertz RoundToStep(Hertz hz, Hertz stepHz);

// A fixed transmit/receive schedule: periods of T counted from 00:00:00 UTC,
// the first (even-numbered) ones ours or the second (odd-numbered) ones.
struct Schedule {
    double PeriodSeconds = 60; ///< T, seconds
    bool TransmitFirst = true; ///< we transmit in the even periods
};

// Seconds since 1970-01-01 00:00:00 UTC (every day 86400 s: the periods
// restart at each midnight, which every allowed period divides).
using UtcSecond = double;

// The number of the period holding t, counted from 1970.
std::int64_t PeriodIndex(const Schedule& schedule, UtcSecond t);
bool IsTransmitPeriod(const Schedule& schedule, std::int64_t period);
// Whether the schedule has us transmitting at t.
bool ScheduledTransmitting(const Schedule& schedule, UtcSecond t);
// The transmit period the transmit frequency is being made for at t: the one
// holding t + 2 s when that is ours, else the next of ours.
std::int64_t ComingTransmitPeriod(const Schedule& schedule, UtcSecond t);
UtcSecond PeriodStart(const Schedule& schedule, std::int64_t period);
// The middle of a period, whose Doppler a whole transmission gets.
UtcSecond PeriodMiddle(const Schedule& schedule, std::int64_t period);

// Allowed periods: 7.5, 15, 30, 60, 120 and 300 s.
bool IsAllowedPeriod(double seconds);
