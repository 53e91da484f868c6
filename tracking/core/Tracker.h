#pragma once

#include "tracking/core/RotctldProtocol.h"

#include <optional>
#include <string>
#include <vector>

// The rules that point a rotator at the Moon, free of I/O. The caller hands
// in the time, the Moon's position and the rotator's replies; the tracker
// answers with the next command to send, at most one in flight, and leaves
// what the user should hear in its events.
//
// A connection starts with the rotator's limits (\dump_state) and its
// position (p); only then does a tick command a move. After every move the
// position is read back, and polled on later ticks until the rotator has
// arrived.

struct TrackerSettings {
    double DeadbandDeg = 0.5;       ///< move only when the target is more than this from the last command, degrees
    double MinElevationDeg = 0;     ///< below this the Moon is not followed, degrees
    std::optional<AzEl> Park;       ///< where to go while the Moon is below MinElevationDeg; hold when empty
    double SettleSeconds = 60;      ///< how long the rotator may take to come within twice the deadband, seconds
};

enum class TrackerEventKind {
    Limits,       ///< the rotator's limits were read (or assumed)
    Moved,        ///< a move was commanded and its position read back
    Holding,      ///< the Moon went below the minimum elevation: holding or parking
    Resumed,      ///< the Moon came above the minimum elevation: tracking again
    Unwinding,    ///< the Moon is below the horizon: the cable wrap is taken back
    NotFollowing, ///< the rotator is still away from the commanded position after the settle time
    Following,    ///< a rotator that did not follow has arrived after all
    RotatorError, ///< the daemon answered a command with an error status
    ProtocolError,///< a reply that makes no sense: the connection should be renewed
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

    // The events since the last call, oldest first.
    std::vector<TrackerEvent> TakeEvents();

    // The limits and position are known and no reply is awaited.
    bool Idle() const;
    // A reply is awaited.
    bool Awaiting() const { return awaiting_.has_value(); }

    const TrackerSettings& Settings() const { return settings_; }
    std::optional<RotatorLimits> Limits() const { return limits_; }
    std::optional<AzEl> Reported() const { return reported_; }
    std::optional<AzEl> Commanded() const { return commanded_; }

private:
    AzEl Fit(const AzEl& direction, WrapRule rule, double reference) const;
    std::optional<RotatorCommand> Move(const AzEl& target, double nowSeconds, const AzEl& moon);
    void CheckArrival(double nowSeconds);
    void Emit(TrackerEventKind kind, std::string message);

    TrackerSettings settings_;
    std::optional<RotatorLimits> limits_;
    std::optional<AzEl> reported_;
    std::optional<AzEl> commanded_;
    std::optional<CommandKind> awaiting_;
    bool ready_ = false;              // limits read and the first position reply in
    bool arrived_ = true;             // the rotator is within twice the deadband of the command
    bool notFollowingReported_ = false;
    bool moveLinePending_ = false;    // the next position reply completes a Moved event
    std::optional<bool> holding_;     // below the minimum elevation at the last tick
    double moveTime_ = 0;
    AzEl lastMoon_;
    std::vector<TrackerEvent> events_;
};

// "123.4" with one decimal and '.' as the decimal point: the positions in the
// tracker's messages.
std::string FormatDegrees(double degrees);
