#include "tracking/core/TrackingSession.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

using SteadyClock = std::chrono::steady_clock;

double Now()
{
    return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count();
}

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

} // namespace

std::string RunTrackingSession(Tracker& tracker, RotatorLink& link, const std::function<AzEl()>& moon,
                               const SessionSettings& settings, const StopSignal& stop,
                               const SessionObserver& observer)
{
    ConnectionReporter reporter(observer);
    double backoff = settings.FirstBackoffSeconds;
    std::string failure;
    bool onceDone = false;

    // Passes the tracker's events on; false when one says the stream is lost.
    auto flush = [&](std::string& error) {
        bool healthy = true;
        for (const TrackerEvent& event : tracker.TakeEvents()) {
            if (observer.Event)
                observer.Event(event);
            if (event.Kind == TrackerEventKind::ProtocolError) {
                healthy = false;
                error = event.Message;
            }
        }
        return healthy;
    };

    while (!stop.Requested() && !onceDone && failure.empty()) {
        std::string error;
        if (!link.Open(error)) {
            if (stop.Requested())
                break;
            reporter.Report(false, "cannot connect to " + link.Name() + ": " + error + "; trying again");
            if (!stop.Wait(backoff))
                break;
            backoff = std::min(backoff * 2, settings.MaxBackoffSeconds);
            continue;
        }
        bool lost = false;
        // Sends the command and what follows from its replies; false when
        // the connection is gone.
        auto drain = [&](std::optional<RotatorCommand> command) {
            while (command) {
                std::optional<RotatorReply> reply = link.Exchange(*command, error, false);
                if (!reply)
                    return false;
                command = tracker.Reply(*reply, Now());
                if (!flush(error))
                    return false;
            }
            return true;
        };

        lost = !drain(tracker.Connected());
        double nextTick = Now();
        while (!lost) {
            // Connected means the rotator has answered, not merely that a
            // socket was accepted: a daemon that takes connections and never
            // replies gives one message, not one per attempt.
            if (tracker.Idle())
                reporter.Report(true, "connected to " + link.Name());
            if (stop.Requested() || onceDone)
                break;
            if (!stop.Wait(nextTick - Now()))
                break;
            // A late tick is not made up for: the next one is an interval on.
            nextTick = std::max(nextTick + settings.IntervalSeconds, Now());
            AzEl position;
            try {
                position = moon();
            } catch (const std::exception& e) {
                failure = std::string("cannot compute the Moon's position: ") + e.what();
                break;
            }
            const bool known = tracker.Idle();
            std::optional<RotatorCommand> command = tracker.Tick(Now(), position);
            lost = !flush(error) || !drain(command);
            if (lost)
                break;
            if (observer.Tick)
                observer.Tick(position, tracker.Reported());
            if (known) {
                // A tick with the rotator known: the connection works.
                backoff = settings.FirstBackoffSeconds;
                onceDone = settings.Once;
            }
        }

        if (lost) {
            tracker.Disconnected();
            link.Close();
            if (stop.Requested())
                break;
            reporter.Report(false, "connection to " + link.Name() + " lost: " + error + "; reconnecting");
            if (!stop.Wait(backoff))
                break;
            backoff = std::min(backoff * 2, settings.MaxBackoffSeconds);
        }
    }

    if (link.IsOpen()) {
        if (stop.Requested()) {
            tracker.Disconnected();
            for (const RotatorCommand& command : tracker.ExitCommands(settings.ParkOnExit)) {
                std::string error;
                if (!link.Exchange(command, error, false)) {
                    reporter.Report(false, "while stopping, " + link.Name() + ": " + error);
                    break;
                }
            }
        }
        link.Close();
        reporter.Report(false, "disconnected from " + link.Name());
    }
    return failure;
}
