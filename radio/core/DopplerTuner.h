#pragma once

#include "radio/core/DopplerPlan.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Keeping a transceiver on frequency, without I/O: told the time, the rig's
// PTT and what its receive dial reads, it says which dial frequencies to set.
// The session (DopplerSession.h) carries the commands to the daemon and
// hands back what the rig holds afterwards.

// How the transmit frequency reaches the rig.
enum class SplitMode {
    Rig,       ///< the rig's own split: the transmit frequency on its other VFO
    OneVfo,    ///< one VFO: the transmit frequency set just before transmitting, the receive one restored after
    None,      ///< receive only: no transmit frequency at all
    SecondRig, ///< a second rig (or daemon) that transmits
};

std::string_view SplitName(SplitMode split); ///< "rig", "one-vfo", "none", "second-rig"

struct TunerSettings {
    Hertz SkedHz = 1296000000;                 ///< F, the sked frequency on the air, Hz
    DopplerMethod Method = DopplerMethod::Full;
    Hertz ShiftHz = 0;                         ///< S, added to the transmit frequency on the air, Hz
    SplitMode Split = SplitMode::Rig;
    Hertz StepHz = 1;                          ///< the rig's tuning step, Hz (1, 10, 20 or 100)
    Conversion Receive;                        ///< the receive transverter
    Conversion Transmit;                       ///< the transmit transverter
    std::optional<Schedule> Periods;           ///< a fixed transmit/receive schedule; none: PTT alone tells
    bool ChangeWhileTransmitting = false;      ///< set frequencies while transmitting too
};

// What is wrong with the settings in words ("one VFO needs a schedule ..."), or empty.
std::string CheckTunerSettings(const TunerSettings& settings);

// The Moon's range rates at the two stations at an instant, km/s.
using RangeRateSource = std::function<std::array<double, 2>(UtcSecond)>;

enum class TuneTarget {
    Receive,  ///< the receive dial (the rig's VFO)
    Transmit, ///< the transmit dial: split VFO, the single VFO before transmitting, or the second rig
};

struct TuneAction {
    TuneTarget Target = TuneTarget::Receive;
    Hertz DialHz = 0; ///< what to set, Hz
};

// The figures of the moment, for display.
struct TunerFigures {
    Hertz SkedHz = 0;             ///< F, Hz (changed by the operator's dial)
    DopplerShifts Shifts;         ///< at F, Hz
    std::optional<Hertz> Receive; ///< the receive dial as last set and read back, Hz
    std::optional<Hertz> Transmit;///< the transmit dial as last set and read back, Hz
    bool Transmitting = false;    ///< as last known (PTT, else the schedule)
};

class DopplerTuner {
public:
    // Raises std::invalid_argument with CheckTunerSettings' text for settings that cannot work.
    DopplerTuner(TunerSettings settings, RangeRateSource rates);

    // What to set now, receive before transmit; empty when nothing needs it.
    std::vector<TuneAction> Update(UtcSecond now);

    // The PTT as polled: true while transmitting; nothing when the rig
    // cannot tell (said once, and the schedule, if any, tells instead).
    void PttSeen(std::optional<bool> down, UtcSecond now);
    // A reading of the receive dial that was not just set: the operator may
    // have turned it (then F moves by as much and it is said).
    void ReceiveRead(Hertz dialHz, UtcSecond now);
    // An action was carried out; the rig holds `heldHz` (read back, else
    // the value set).
    void Done(const TuneAction& action, Hertz heldHz, UtcSecond now);
    // The connection was lost: what the transmit side holds is unknown.
    void Disconnected();

    // Messages for the user since the last call.
    std::vector<std::string> TakeMessages();

    // The dial frequencies the session wants at t: receive for t; transmit
    // for the middle of the coming transmit period with a schedule, else for t.
    Hertz ReceiveDialAt(UtcSecond t) const;
    Hertz TransmitDialAt(UtcSecond t) const;
    TunerFigures Figures(UtcSecond t) const;
    const TunerSettings& Settings() const { return settings_; }
    // Whether the single VFO holds the transmit frequency now.
    bool HoldingTransmit() const { return holding_; }
    bool Transmitting(UtcSecond now) const;

private:
    DopplerShifts ShiftsAt(UtcSecond t) const;
    AirFrequencies AirAt(UtcSecond t) const;
    bool KnobWatched(UtcSecond now) const;
    void UpdateOneVfo(UtcSecond now, std::vector<TuneAction>& actions);
    void UpdateTransmit(UtcSecond now, bool frozen, std::vector<TuneAction>& actions);

    TunerSettings settings_;
    RangeRateSource rates_;
    Hertz sked_;                         ///< F now, Hz
    std::optional<bool> ptt_;            ///< last polled; nothing: not known
    bool pttUnknownSaid_ = false;
    double pttUpAt_ = -1e300;            ///< when PTT was last seen going up, s
    std::optional<Hertz> receiveHeld_;   ///< the receive dial as the rig holds it, Hz
    std::optional<Hertz> transmitHeld_;  ///< the transmit dial as the rig holds it, Hz
    double receiveSetAt_ = -1e300;       ///< s
    double transmitSetAt_ = -1e300;      ///< s
    std::optional<std::int64_t> transmitPeriod_; ///< the transmit period the split frequency was made for
    // One VFO: holding the transmit frequency for a period.
    bool holding_ = false;
    bool pttDownWhileHolding_ = false;
    double holdEnd_ = 0;                 ///< the end of the held transmit period, s
    std::optional<std::int64_t> heldPeriod_;
    bool transmittingOnReceiveSaid_ = false;
    std::vector<std::string> messages_;
};
