#pragma once

#include "tracking/core/RotctldProtocol.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rules that point a rotator at the Moon, free of I/O. The caller hands
// in the time, the Moon's position and the rotator's replies; the tracker
// answers with the next command to send, at most one in flight, and leaves
// what the user should hear in its events.
//
// A connection starts with the rotator's limits (\dump_state) and its
// position (p); only then does a tick command a move, and only within limits
// that can be used. After every move the position is read back, and polled
// on later ticks until the rotator has arrived; between ticks Poll() reads
// it every PollSeconds, so that a daemon gone away is noticed.

struct TrackerSettings {
    double DeadbandDeg = 0.5;       ///< move only when the target is more than this from the last command, degrees
    double MinElevationDeg = 0;     ///< below this the Moon is not followed, degrees
    std::optional<AzEl> Park;       ///< where to go while the Moon is below MinElevationDeg; hold when empty
    double SettleSeconds = 60;      ///< how long the rotator may take to come within twice the deadband, seconds
    double PollSeconds = 3;         ///< the position is read at least this often while connected, seconds
};

enum class TrackerEventKind {
    Limits,         ///< the rotator's limits were read (or assumed)
    Moved,          ///< a move was commanded and its position read back
    Holding,        ///< the Moon went below the minimum elevation: holding or parking
    Resumed,        ///< the Moon came above the minimum elevation: tracking again
    Unwinding,      ///< the Moon is below the horizon: the cable wrap is taken back
    NotFollowing,   ///< the rotator is still away from the commanded position after the settle time
    Following,      ///< a rotator that did not follow has arrived after all
    RotatorError,   ///< the daemon answered a command with an error status
    ProtocolError,  ///< a reply that makes no sense: the connection should be renewed
    UnusableLimits, ///< the rotator's limits cannot be used: no move until a reconnect reads usable ones
    Manual,         ///< the user sent the rotator to a position of their own, or back to the Moon
};

struct TrackerEvent {
    TrackerEventKind Kind = TrackerEventKind::Moved;
    std::string Message;           ///< the event in words, for the user
    AzEl Moon;                     ///< the Moon at the tick that caused it
    AzEl Commanded;                ///< the position last commanded (Moved, NotFollowing)
    std::optional<AzEl> Reported;  ///< the rotator's position read back, when it answered
};

// Which of the equivalent azimuths (a + k 360) within the rotator's travel
// to use.
enum class WrapRule {
    NearestTo,   ///< nearest to a reference azimuth: no turn through a full circle
    Unwound,     ///< nearest to the middle of the travel: the most room either way
};

// The azimuth to command for a direction `azimuth` (any value) on a rotator
// with these limits: the equivalent within [MinAzimuth, MaxAzimuth] chosen by
// the rule, or, when the travel is narrower than a turn and has no
// equivalent, the limit nearer to the direction.
double ChooseAzimuth(double azimuth, const RotatorLimits& limits, WrapRule rule, double reference);

// How far two rotator positions point apart, degrees: the great-circle angle,
// or the azimuth difference alone for an azimuth-only rotator.
double PointingDistance(const AzEl& a, const AzEl& b, bool azimuthOnly);

// The largest limit the tracker takes from a rotator, degrees: a travel of
// many turns, yet positions that print in a few digits.
inline constexpr double MaxLimitDeg = 1e4;

// What makes these limits unusable, in words ("azimuth 10 to 10 leaves no
// travel"); nothing when they can be used: finite, within ±MaxLimitDeg, each
// minimum below its maximum (the elevation's only for a rotator that moves
// in elevation).
std::optional<std::string> LimitsProblem(const RotatorLimits& limits);

// The park position as the user types it, "180,0" or " 180 , 0 ": azimuth
// and elevation, degrees; nothing for any other text. The window and the
// command line word the refusal each in its own terms.
std::optional<AzEl> ReadParkPosition(std::string_view text);
// Whether a park position lies within azimuth -360 to 720, elevation -90 to
// 180.
bool ParkPositionInRange(const AzEl& park);

class Tracker {
public:
    explicit Tracker(TrackerSettings settings);

    // A connection was made: forget what the rotator said before and start
    // by reading its limits.
    RotatorCommand Connected();

    // The connection is gone; nothing is in flight any more.
    void Disconnected();

    // A tick at `nowSeconds` (any steady clock) with the Moon where the model
    // puts it. Returns the command to send, if any. Nothing while a reply is
    // awaited or the rotator is not yet known.
    std::optional<RotatorCommand> Tick(double nowSeconds, const AzEl& moon);

    // The reply to the command last returned. Returns the next command, if
    // any (the read-back after a move, the position after the limits).
    std::optional<RotatorCommand> Reply(const RotatorReply& reply, double nowSeconds);

    // Commands that end tracking: stop, then the park position when asked
    // and one is set.
    std::vector<RotatorCommand> ExitCommands(bool park) const;

    // A reading of the position when none was made for PollSeconds and no
    // reply is awaited: a rotator daemon that has gone away is noticed
    // even while nothing moves. Nothing otherwise.
    std::optional<RotatorCommand> Poll(double nowSeconds);
    // When the next Poll is due, on the clock of the calls (none before
    // the rotator is known).
    std::optional<double> NextPollSeconds() const;

    // A position of the user's own (Go to, Park now): commanded at the next
    // tick, within the limits, and held there, the Moon not followed, until
    // Follow().
    void Hold(const AzEl& target);
    // Back to the Moon (and the minimum elevation's rules) at the next tick.
    void Follow();
    std::optional<AzEl> Held() const { return held_; }

    // Consulted at a tick that wants a move (`nowSeconds` as the tick's):
    // false keeps the move pending, to be asked again at the next tick, so
    // that the rotator moves only when the gate allows (the quiet seconds
    // of a digital mode's period). None: every move goes at once.
    void SetMoveGate(std::function<bool(double nowSeconds)> gate) { gate_ = std::move(gate); }

    // The events since the last call, oldest first.
    std::vector<TrackerEvent> TakeEvents();

    // The limits and position are known and no reply is awaited.
    bool Idle() const;
    // A reply is awaited.
    bool Awaiting() const { return awaiting_.has_value(); }

    const TrackerSettings& Settings() const { return settings_; }
    std::optional<RotatorLimits> Limits() const { return limits_; }
    // The limits read cannot be used: nothing moves until a reconnect.
    bool LimitsUnusable() const { return limitsUnusable_; }
    std::optional<AzEl> Reported() const { return reported_; }
    std::optional<AzEl> Commanded() const { return commanded_; }

private:
    AzEl Fit(const AzEl& direction, WrapRule rule, double reference) const;
    std::optional<RotatorCommand> Move(const AzEl& target, double nowSeconds, const AzEl& moon);
    void CheckArrival(double nowSeconds);
    std::optional<AzEl> TargetFor(const AzEl& moon, const std::optional<AzEl>& present, bool& unwind) const;
    void ReportHolding(bool below);
    std::optional<RotatorCommand> ReplyToDumpState(const RotatorReply& reply);
    std::optional<RotatorCommand> ReplyToPosition(const RotatorReply& reply, double nowSeconds);
    std::optional<RotatorCommand> ReplyToMove(const RotatorReply& reply);
    void ReplyToStop(const RotatorReply& reply);
    void Emit(TrackerEventKind kind, std::string message);

    TrackerSettings settings_;
    std::optional<RotatorLimits> limits_;
    std::optional<AzEl> reported_;
    std::optional<AzEl> commanded_;
    std::optional<CommandKind> awaiting_;
    bool ready_ = false;              // limits read and the first position reply in
    bool arrived_ = true;             // the rotator is within twice the deadband of the command
    bool notFollowingReported_ = false;
    bool limitsUnusable_ = false;        // the limits read cannot be used
    bool positionErrorReported_ = false; // told once until a position is read again
    std::optional<double> positionRead_; // when the position was last asked for and answered
    bool moveLinePending_ = false;    // the next position reply completes a Moved event
    std::optional<bool> holding_;     // below the minimum elevation at the last tick
    std::optional<AzEl> held_;        // the user's own position, followed instead of the Moon
    double moveTime_ = 0;
    AzEl lastMoon_;
    std::function<bool(double)> gate_; // when moves may go; none: always
    std::vector<TrackerEvent> events_;
};

// "123.4" with one decimal and '.' as the decimal point: the positions in the
// tracker's messages.
std::string FormatDegrees(double degrees);
