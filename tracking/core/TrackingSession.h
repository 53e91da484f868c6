#pragma once

#include "tracking/core/RotctldClient.h"
#include "tracking/core/Tracker.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What the user asks of the rotator while the session runs.
struct ManualRequest {
    std::optional<AzEl> Target; ///< where to go and stay (Go to, Park now); nothing: follow the Moon again
};

struct SessionSettings {
    double IntervalSeconds = 2;      ///< between ticks, seconds
    double FirstBackoffSeconds = 1;  ///< the first wait before connecting again, doubled after each failure
    double MaxBackoffSeconds = 30;   ///< the longest wait between attempts
    bool Once = false;               ///< end after the first tick with a known rotator (one move at most)
    bool ParkOnExit = false;         ///< on a stop, go to the park position after stopping the rotator
    // The user's requests since the last call, oldest first; called on the
    // session's thread whenever it wakes. Empty: none come.
    std::function<std::vector<ManualRequest>()> Requests;
};

// What the session tells its user. Every member may be empty.
struct SessionObserver {
    std::function<void(const TrackerEvent&)> Event;
    // The connection changed: connected or not, and the message for it.
    std::function<void(bool connected, const std::string& message)> Connection;
    // After each tick and its replies, and after each reading of the
    // position between ticks: the Moon of the last tick, and the rotator's
    // position as last read back (none before it has answered).
    std::function<void(const AzEl& moon, const std::optional<AzEl>& rotator)> Tick;
};

// The session's time: a steady clock in seconds, and the waits between
// ticks and between attempts to connect. Tests hand in one that jumps
// instead of waiting.
class SessionClock {
public:
    virtual ~SessionClock() = default;
    virtual double Now() = 0;
    // Waits `seconds` (not at all for none or less); false when a stop was
    // requested.
    virtual bool Wait(const StopSignal& stop, double seconds) = 0;
};

// Tracks until `stop` is requested (or, with Once, until the first tick is
// done): connects, reconnecting after a refused or lost connection with
// back-off and never giving up; ticks every interval with the Moon from
// `moon` (called on the session's thread); reads the position between ticks
// as the tracker asks, so that a daemon that has gone away is noticed; sends
// what the tracker asks. A stop ends a wait for a reply at once (after a
// short grace for one under way); then the tracker's exit commands are
// sent, if the connection still stands, and it is closed. Returns an empty
// text, or the reason it could not go on (the Moon source failed).
std::string RunTrackingSession(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon,
                               const SessionSettings& settings, const StopSignal& stop, const SessionObserver& observer,
                               SessionClock& clock);
// The same on std::chrono::steady_clock, with waits that a stop ends at once.
std::string RunTrackingSession(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon,
                               const SessionSettings& settings, const StopSignal& stop,
                               const SessionObserver& observer);
