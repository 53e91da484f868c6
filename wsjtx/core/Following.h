#pragma once

#include "wsjtx/core/WsjtxMessage.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What Quelmar follows of WSJT-X, free of I/O: the DX station's locator as
// station 2, the transmit state and the T/R period. The caller hands in
// the messages with the time they came (seconds on any steady clock) and
// sends what the follower asks (a Replay to a newly heard sender). The
// windows and the command line read the same state.

// The T/R period the mode implies when the Status leaves it out, seconds:
// FT8 15, FT4 7.5, JT4/JT9/JT65 60; nothing for any other mode.
std::optional<double> PeriodOfMode(std::string_view mode);

// How long a transmission of the mode lasts within its period, seconds;
// nothing for a mode Quelmar does not know (or that sends throughout, as
// MSK144 does).
std::optional<double> SignalSecondsOf(std::string_view mode, double periodSeconds);

// A 4- or 6-character Maidenhead locator ("JO32", "JO32kt", either case).
bool IsGrid(std::string_view grid);
// The grid's centre: latitude and longitude (east positive), degrees. A
// 4-character grid is taken at its square's centre.
struct GridCentre {
    double LatitudeDeg = 0;
    double LongitudeDeg = 0;
};
std::optional<GridCentre> CentreOfGrid(std::string_view grid);

struct FollowSettings {
    double GridSettleSeconds = 2;      ///< a new DX grid holds this long unchanged before it is taken
    double FallbackPeriodSeconds = 60; ///< the period of a mode that neither sends nor implies one (--period)
};

// The state read from one sender's Status messages.
struct WsjtxState {
    std::string Id;
    std::string Mode;
    std::string DxCall;
    bool TxEnabled = false;
    bool Transmitting = false;
    double PeriodSeconds = 60;
    bool PeriodFromFallback = false; ///< neither the Status nor the mode gave the period
    std::optional<double> SignalSeconds;
};

class WsjtxFollower {
public:
    explicit WsjtxFollower(FollowSettings settings = {})
        : settings_(settings)
    {
    }

    // A message received at `nowSeconds`. Returns the datagram to send back
    // to its sender, if any: a Replay on the first Heartbeat from an id, so
    // that a WSJT-X already running tells its state at once.
    std::optional<std::vector<std::uint8_t>> Receive(const WsjtxMessage& message, double nowSeconds);

    // The DX grid taken as station 2, after it has held for the settle time;
    // a null or empty grid keeps the one before. Nothing before a first one.
    std::optional<std::string> Station2Grid(double nowSeconds);

    // The state of the last Status; nothing before one arrives ("waiting for
    // WSJT-X status": everything runs as without WSJT-X) and after a Close.
    const std::optional<WsjtxState>& State() const { return state_; }

    // What the user should be told since the last call, oldest first.
    std::vector<std::string> TakeNotices();

private:
    void TakeStatus(const std::string& id, const WsjtxStatus& status, double nowSeconds);

    FollowSettings settings_;
    std::map<std::string, bool> heard_; // ids whose Heartbeat was answered
    std::optional<WsjtxState> state_;
    std::optional<std::string> grid_;      // station 2 as taken
    std::optional<std::string> candidate_; // a new grid waiting for the settle time
    double candidateSince_ = 0;
    std::vector<std::string> notices_;
};

// When the rotator may move within each T/R period: from Start to End
// seconds after the period's start (End below Start: across the boundary
// into the next period).
struct MoveWindow {
    double StartSeconds = 0;
    double EndSeconds = 0;
};

// "50-59": from second 50 to the end of second 59 of each period; "55-4"
// runs across the boundary. Nothing for another text or seconds beyond the
// period.
std::optional<MoveWindow> ReadMoveSeconds(std::string_view text, double periodSeconds);

// The quiet part of a period of the mode: from the signal's length + 3 s
// after the period's start (the echo's 2.5 s and the timing offset) to 1 s
// before the next. Nothing when the mode leaves no such gap (FT8, FT4) or its
// signal length is unknown.
std::optional<MoveWindow> QuietWindow(double signalSeconds, double periodSeconds);

// Whether `utcSeconds` (seconds of any UTC count that starts on a period
// boundary, such as since midnight) falls in the window of each period.
bool InWindow(const MoveWindow& window, double periodSeconds, double utcSeconds);

struct GateSettings {
    std::optional<MoveWindow> MoveSeconds; ///< without WSJT-X (or for a mode without a gap), --move-seconds
    double PeriodSeconds = 60;             ///< --period, with MoveSeconds
    double PendingPeriods = 2;             ///< a move waits at most this many periods, then goes anyway
};

enum class GateAnswer {
    Move,       ///< in the quiet seconds (or nothing restricts the moves)
    Wait,       ///< not now: transmitting, or outside the quiet seconds
    MoveAnyway, ///< pending too long: moves outside the quiet seconds
};

// Decides when the rotator moves: asked each time a move is wanted. With
// WSJT-X's state, never while Transmitting and otherwise in the quiet part
// of its period; without it, in the --move-seconds of --period, or at any
// time when none are given. A move refused for longer than PendingPeriods
// periods goes anyway (never while Transmitting); the notice says so.
class RotatorGate {
public:
    explicit RotatorGate(GateSettings settings)
        : settings_(settings)
    {
    }

    // `state`: WSJT-X's, or nothing without it (or before its first Status).
    GateAnswer Ask(double utcSeconds, const std::optional<WsjtxState>& state);

    // Why the last answer was MoveAnyway, in words; empty otherwise.
    const std::string& Notice() const { return notice_; }

private:
    GateSettings settings_;
    std::optional<double> pendingSince_;
    double lastAsked_ = 0;
    std::string notice_;
};
