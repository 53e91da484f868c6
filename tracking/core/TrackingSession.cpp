#include "tracking/core/TrackingSession.h"

#include "hamlib/core/Backoff.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

class SteadyClock final : public SessionClock {
public:
    double Now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool Wait(const StopSignal& stop, double seconds) override
    {
        if (stop.Requested())
            return false;
        return seconds <= 0 || stop.Wait(seconds);
    }
};

// Tells the user about the connection only when what there is to say changes.
class ConnectionReporter {
public:
    explicit ConnectionReporter(const SessionObserver& observer) : observer_(observer) {}

    void Report(bool connected, const std::string& message)
    {
        if (message == last_)
            return;
        last_ = message;
        if (observer_.Connection)
            observer_.Connection(connected, message);
    }

private:
    const SessionObserver& observer_;
    std::string last_;
};

// One run of RunTrackingSession, in steps: connect, serve the connection
// (ticks and readings of the position), take a lost connection, finish.
class Session {
public:
    Session(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon, const SessionSettings& settings,
            const StopSignal& stop, const SessionObserver& observer, SessionClock& clock)
        : tracker_(tracker)
        , link_(link)
        , moon_(moon)
        , settings_(settings)
        , stop_(stop)
        , observer_(observer)
        , clock_(clock)
        , reporter_(observer)
        , backoff_(settings.FirstBackoffSeconds, settings.MaxBackoffSeconds)
    {
    }

    std::string Run()
    {
        while (!Ended()) {
            if (Connect() && !Serve())
                Lost();
        }
        Finish();
        return failure_;
    }

private:
    bool Ended() const { return stop_.Requested() || onceDone_ || !failure_.empty(); }

    // Waits out the back-off and doubles it for the next attempt.
    void WaitBackoff()
    {
        if (clock_.Wait(stop_, backoff_.Next()))
            backoff_.Waited();
    }

    bool Connect()
    {
        if (link_.Open(error_))
            return true;
        if (!stop_.Requested()) {
            reporter_.Report(false, "cannot connect to " + link_.Name() + ": " + error_ + "; trying again");
            WaitBackoff();
        }
        return false;
    }

    // Ticks every interval and reads the position between ticks when the
    // tracker asks. False when the connection is lost; true when the session
    // ends (stopped, done once, or failed).
    bool Serve()
    {
        if (!Drain(tracker_.Connected()))
            return false;
        double nextTick = clock_.Now();
        for (;;) {
            // Connected means the rotator has answered, not merely that a
            // socket was accepted: a daemon that takes connections and never
            // replies gives one message, not one per attempt.
            if (tracker_.Idle())
                reporter_.Report(true, "connected to " + link_.Name());
            if (Ended())
                return true;
            const double wake = std::min(nextTick, tracker_.NextPollSeconds().value_or(nextTick));
            if (!clock_.Wait(stop_, wake - clock_.Now()))
                return true;
            const double now = clock_.Now();
            // A move the user asks for goes at once, not an interval later.
            if (TakeRequests())
                nextTick = now;
            if (now < nextTick) {
                if (!ReadPosition())
                    return false;
                continue;
            }
            // A late tick is not made up for: the next one is an interval on.
            nextTick = std::max(nextTick + settings_.IntervalSeconds, now);
            if (!Tick())
                return false;
        }
    }

    // One tick: the Moon, the tracker's commands. False when the connection
    // is lost (a Moon that cannot be computed ends the session instead).
    bool Tick()
    {
        AzEl position;
        try {
            position = moon_();
        } catch (const std::exception& e) {
            failure_ = std::string("cannot compute the Moon's position: ") + e.what();
            return true;
        }
        const bool known = tracker_.Idle();
        const std::optional<RotatorCommand> command = tracker_.Tick(clock_.Now(), position);
        if (!Flush() || !Drain(command))
            return false;
        lastMoon_ = position;
        if (observer_.Tick)
            observer_.Tick(position, tracker_.Reported());
        if (known) {
            // A tick with the rotator known: the connection works.
            backoff_.Reset();
            onceDone_ = settings_.Once;
        }
        return true;
    }

    // Hands the user's requests to the tracker; true when there were any.
    bool TakeRequests()
    {
        if (!settings_.Requests)
            return false;
        const std::vector<ManualRequest> requests = settings_.Requests();
        for (const ManualRequest& request : requests) {
            if (request.Target)
                tracker_.Hold(*request.Target);
            else
                tracker_.Follow();
        }
        return !requests.empty();
    }

    // The position read between ticks, as the tracker asks.
    bool ReadPosition()
    {
        const std::optional<RotatorCommand> command = tracker_.Poll(clock_.Now());
        if (!command)
            return true;
        if (!Drain(command))
            return false;
        if (observer_.Tick && lastMoon_)
            observer_.Tick(*lastMoon_, tracker_.Reported());
        return true;
    }

    // Sends the command and what follows from its replies; false when the
    // connection is gone. A stop ends the wait for a reply.
    bool Drain(std::optional<RotatorCommand> command)
    {
        while (command) {
            std::optional<RotatorReply> reply = link_.Exchange(*command, error_, true);
            if (!reply)
                return false;
            command = tracker_.Reply(*reply, clock_.Now());
            if (!Flush())
                return false;
        }
        return true;
    }

    // Passes the tracker's events on; false when one says the stream is lost.
    bool Flush()
    {
        bool healthy = true;
        for (const TrackerEvent& event : tracker_.TakeEvents()) {
            if (observer_.Event)
                observer_.Event(event);
            if (event.Kind == TrackerEventKind::ProtocolError) {
                healthy = false;
                error_ = event.Message;
            }
        }
        return healthy;
    }

    void Lost()
    {
        tracker_.Disconnected();
        link_.Close();
        if (stop_.Requested()) {
            // The stop cut a wait for a reply: no stop command can follow.
            reporter_.Report(false, "connection to " + link_.Name() + " closed: " + error_
                                        + "; the rotator was not told to stop");
            return;
        }
        reporter_.Report(false, "connection to " + link_.Name() + " lost: " + error_ + "; reconnecting");
        WaitBackoff();
    }

    // On a stop, the tracker's exit commands while the connection stands.
    void Finish()
    {
        if (!link_.IsOpen())
            return;
        if (stop_.Requested()) {
            tracker_.Disconnected();
            for (const RotatorCommand& command : tracker_.ExitCommands(settings_.ParkOnExit)) {
                std::string error;
                if (!link_.Exchange(command, error, false)) {
                    reporter_.Report(false, "while stopping, " + link_.Name() + ": " + error);
                    break;
                }
            }
        }
        link_.Close();
        reporter_.Report(false, "disconnected from " + link_.Name());
    }

    Tracker& tracker_;
    RotatorLink& link_;
    const std::function<AzEl()>& moon_;
    const SessionSettings& settings_;
    const StopSignal& stop_;
    const SessionObserver& observer_;
    SessionClock& clock_;
    ConnectionReporter reporter_;
    ReconnectBackoff backoff_;
    std::string error_;
    std::string failure_;
    bool onceDone_ = false;
    std::optional<AzEl> lastMoon_;
};

} // namespace

std::string RunTrackingSession(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon,
                               const SessionSettings& settings, const StopSignal& stop, const SessionObserver& observer,
                               SessionClock& clock)
{
    return Session(tracker, link, moon, settings, stop, observer, clock).Run();
}

std::string RunTrackingSession(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon,
                               const SessionSettings& settings, const StopSignal& stop, const SessionObserver& observer)
{
    SteadyClock clock;
    return RunTrackingSession(tracker, link, moon, settings, stop, observer, clock);
}
