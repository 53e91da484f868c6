// quelmar-cli track: points a rotator at the Moon through the rotator daemon,
// until Ctrl-C or SIGTERM (or one move with --once).

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/StopOnSignals.h"
#include "tracking/core/TrackingSession.h"
#include "wsjtx/core/Following.h"
#include "wsjtx/core/WsjtxSocket.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// ReadTrackRequest looks these names up, and the defaults told here are literals there: interval
// 2, deadband 0.5, min-elevation 0, settle 60, period 60 and pending-periods 2. A change on one
// side has to be made on the other, or the help tells a wrong default.
constexpr OptionDefinition OwnOptions[] = {
    {"rotctld", "HOST[:PORT]", "the rotator daemon (port 4533 when not given)"},
    {"track-station", "1|2", "the station whose rotator is driven (default 1)"},
    {"interval", "S", "seconds between updates (default 2)"},
    {"deadband", "DEG", "move only when the Moon is more than this from the last command (default 0.5)"},
    {"min-elevation", "DEG", "below this the rotator holds or parks (default 0)"},
    {"park", "AZ,EL", "where to go while the Moon is below the minimum elevation (default: hold)"},
    {"park-on-exit", "", "go to the park position after stopping on Ctrl-C or SIGTERM"},
    {"settle", "S", "seconds the rotator may take to arrive before it is reported (default 60)"},
    {"dry-run", "", "print the commands instead of connecting"},
    {"once", "", "one move (or none within the deadband), then exit"},
    {"follow-wsjtx", "[HOST:PORT]",
     "move only in WSJT-X's quiet seconds, station 2 its DX grid (default 127.0.0.1:2237)"},
    {"interface", "NAME", "the network interface to join WSJT-X's multicast group on (default lo)"},
    {"move-seconds", "A-B", "without WSJT-X, move only from second A to the end of second B of each period"},
    {"period", "S", "the period of --move-seconds, and of a WSJT-X mode that gives none (default 60)"},
    {"pending-periods", "N", "a move waiting longer than this many periods goes anyway (default 2)"},
};

// WithDefaultWsjtx puts this after a bare --follow-wsjtx; the option's help text repeats the
// address.
constexpr std::string_view DefaultWsjtx = "127.0.0.1:2237";

// Takes the place of the shared --model help, because ReadTrackRequest chooses the precise model
// when --model is absent.
constexpr std::string_view ModelHelp = "ephemeris model (default precise)";

constexpr std::string_view Description = "Points a rotator at the Moon through the rotator daemon (rotctld): every\n"
                                         "interval the Moon's azimuth and elevation for the tracked station, and a\n"
                                         "move when it has left the deadband. The rotator's limits are read at\n"
                                         "connect; a travel wider than a turn is used without unwinding in mid-pass,\n"
                                         "and unwound only while the Moon is below the horizon. A refused or lost\n"
                                         "connection is tried again with growing pauses up to 30 s, for as long as\n"
                                         "the command runs; the position is read every 3 s even while nothing\n"
                                         "moves, so a daemon that has gone away is told within seconds. Limits\n"
                                         "that cannot be used (not finite, minimum not below maximum, beyond\n"
                                         "10000 degrees) are told, and nothing moves until a reconnect reads usable\n"
                                         "ones. One line per move on stdout: UTC time, the Moon's azimuth and\n"
                                         "elevation, the commanded and the reported position. Ctrl-C or SIGTERM\n"
                                         "stops the rotator (and parks it with --park-on-exit), at once even while\n"
                                         "a reply is awaited; so does a stdout that cannot be written (exit 1).\n"
                                         "With --follow-wsjtx the rotator moves only in the quiet part of each\n"
                                         "T/R period of WSJT-X (from the signal's end + 3 s until 1 s before the\n"
                                         "next period), never while it transmits, and station 2 is the DX grid\n"
                                         "once it has held 2 s; until WSJT-X's first Status, and without it, the\n"
                                         "rotator moves in the --move-seconds of each --period, or at any time.\n"
                                         "A move kept waiting --pending-periods periods goes anyway (FT8 and FT4\n"
                                         "leave no gap), and says so.";

constexpr std::string_view Examples =
    "  quelmar-cli track --rotctld localhost\n"
    "  quelmar-cli track --rotctld 192.168.1.20:4533 --station1 JO32kt --park 180,0 --min-elevation 5\n"
    "  quelmar-cli track --dry-run --once --station1 52.812N,6.396E --model series\n"
    "  quelmar-cli track --rotctld localhost --follow-wsjtx --track-station 1\n"
    "  quelmar-cli track --rotctld localhost --move-seconds 50-59 --period 60\n";

// Reads a numeric option and holds it to its range; the fallback of an absent option is returned
// unchecked. The upper bound is allowed, the lower one only with lowIncluded: --interval, from 0
// to 3600 without the 0, takes 0.5 and 3600 but refuses 0 with "must be more than 0 and at most
// 3600".
double NumberWithin(const OptionValues& values, std::string_view name, double fallback, double low, double high,
                    bool lowIncluded)
{
    const std::optional<double> value = ReadNumber(values, name);
    if (!value)
        return fallback;
    if (*value > high || *value < low || (!lowIncluded && *value == low))
        throw UsageError("--" + std::string(name) + ": \"" + *values.Value(name) + "\" "
                         + (lowIncluded ? "lies outside " + ShortestNumber(low) + " to "
                                        : "must be more than " + ShortestNumber(low) + " and at most ")
                         + ShortestNumber(high));
    return *value;
}

// Form and range are tested one after the other so that each has its own message: 800,0 is read as
// a pair and then refused for its azimuth.
AzEl ReadPark(const std::string& text)
{
    const std::optional<AzEl> park = ReadParkPosition(text);
    if (!park)
        throw UsageError("--park: \"" + text + "\" is not AZ,EL (for example 180,0)");
    if (!ParkPositionInRange(*park))
        throw UsageError("--park: \"" + text + "\" is outside azimuth -360 to 720, elevation -90 to 180");
    return *park;
}

// An angle of a move line, to 0.01 degree as the rotator is commanded.
std::string Degrees(double value)
{
    // The point is fixed, whatever the locale, so that scripts can read the move lines.
    return RoundedNumberLocal(value, AngleDecimals, '.');
}

// What the command line asks for.
struct TrackRequest {
    bool DryRun = false;
    // Set whenever DryRun is false, because ReadTrackRequest refuses the command line otherwise;
    // RunTrackCommand dereferences it on that ground. A dry run may have it too, but does not
    // connect to it.
    std::optional<HostAndPort> Daemon;
    int Which = 0; ///< the tracked station, 0 or 1
    SkyRequest Sky;
    TrackerSettings Tracker;
    SessionSettings Session;
    std::optional<WsjtxAddress> Wsjtx; ///< --follow-wsjtx
    GateSettings Gate;
    bool Gated = false; ///< --follow-wsjtx or --move-seconds
};

// Turns the parsed options into a request and opens nothing, so a wrong value or combination ends
// in a UsageError before a socket or the rotator is touched.
TrackRequest ReadTrackRequest(const OptionValues& values)
{
    TrackRequest request;
    request.DryRun = values.Has("dry-run");
    if (const std::optional<std::string> address = values.Value("rotctld")) {
        request.Daemon = ParseHostAndPort(*address);
        if (!request.Daemon)
            throw UsageError("--rotctld: \"" + *address + "\" is not HOST or HOST:PORT (port 1 to 65535)");
    } else if (!request.DryRun) {
        throw UsageError("--rotctld HOST[:PORT] is needed (or --dry-run)");
    }

    if (const std::optional<std::string> station = values.Value("track-station")) {
        if (*station != "1" && *station != "2")
            throw UsageError("--track-station: \"" + *station + "\" is neither 1 nor 2");
        request.Which = *station == "2" ? 1 : 0;
    }

    request.Sky = ReadSkyRequest(values);
    // Has to follow ReadSkyRequest, whose own choice of model it overwrites when the user named
    // none.
    if (!values.Has("model"))
        request.Sky.Model.Model = EphemerisModel::Precise;

    TrackerSettings& tracker = request.Tracker;
    tracker.DeadbandDeg = NumberWithin(values, "deadband", 0.5, 0, 45, true);
    tracker.MinElevationDeg = NumberWithin(values, "min-elevation", 0, -90, 90, true);
    tracker.SettleSeconds = NumberWithin(values, "settle", 60, 0, 86400, false);
    if (const std::optional<std::string> park = values.Value("park"))
        tracker.Park = ReadPark(*park);
    SessionSettings& session = request.Session;
    session.IntervalSeconds = NumberWithin(values, "interval", 2, 0, 3600, false);
    session.Once = values.Has("once");
    session.ParkOnExit = values.Has("park-on-exit");
    // Tested once Park has been read: without a position there would be nowhere to go on exit.
    if (session.ParkOnExit && !tracker.Park)
        throw UsageError("--park-on-exit needs --park AZ,EL");

    if (const std::optional<std::string> address = values.Value("follow-wsjtx")) {
        request.Wsjtx = ParseWsjtxAddress(*address);
        if (!request.Wsjtx)
            throw UsageError("--follow-wsjtx: \"" + *address
                             + "\" is not HOST:PORT (an IPv4 address, port 1 to 65535)");
        if (const std::optional<std::string> name = values.Value("interface"))
            request.Wsjtx->Interface = *name;
    } else if (values.Has("interface")) {
        // Refused because the name is used for WSJT-X's socket alone and would otherwise be
        // dropped without a word.
        throw UsageError("--interface needs --follow-wsjtx");
    }
    GateSettings& gate = request.Gate;
    // The period is read before --move-seconds, which is checked against it: 50-59 suits a period
    // of 60 s but reaches past one of 30 s.
    gate.PeriodSeconds = NumberWithin(values, "period", 60, 0, 3600, false);
    gate.PendingPeriods = NumberWithin(values, "pending-periods", 2, 0, 1000, true);
    if (const std::optional<std::string> seconds = values.Value("move-seconds")) {
        gate.MoveSeconds = ReadMoveSeconds(*seconds, gate.PeriodSeconds);
        if (!gate.MoveSeconds)
            throw UsageError("--move-seconds: \"" + *seconds
                             + "\" is not A-B with whole seconds from 0 below the period ("
                             + ShortestNumber(gate.PeriodSeconds) + " s)");
    }
    // --period and --pending-periods alone do not set this; the tracker then gets no gate, and
    // moves are not tied to the clock.
    request.Gated = request.Wsjtx || gate.MoveSeconds;
    return request;
}

// The lines of a session: moves on stdout, the rest on stderr. A write to
// stdout that fails (the reader has gone) stops the session.
class TrackOutput {
public:
    // Keeps references to both arguments, so the environment and the stop signal must outlive this
    // object.
    TrackOutput(CommandEnvironment& environment, StopSignal& stop)
        : environment_(environment)
        , stop_(stop)
    {
    }

    // Connects the session's callbacks to this object. They capture this, so the observer must not
    // be used after the TrackOutput is gone. The connection flag is ignored, since the message
    // already says what happened.
    SessionObserver Observer()
    {
        SessionObserver observer;
        observer.Connection = [this](bool, const std::string& message) { Tell(message); };
        observer.Event = [this](const TrackerEvent& event) {
            if (event.Kind == TrackerEventKind::Moved)
                Write(MoveLine(event));
            else
                Tell(event.Message);
        };
        return observer;
    }

    void Write(const std::string& line)
    {
        // After the first failure nothing more is written, so cause_ keeps the reason of that
        // first failure.
        if (failed_)
            return;
        // Cleared so that an errno left by an earlier call is not reported as the cause of this
        // write.
        errno = 0;
        // std::endl flushes, so a reader on a pipe gets each line at once and a closed pipe shows
        // up in the stream test right below, not many lines later.
        environment_.Out << line << std::endl;
        if (!environment_.Out) {
            cause_ = errno != 0 ? std::strerror(errno) : "write failed";
            failed_ = true;
            // Asks the session to end instead of throwing from inside its callback;
            // RunTrackCommand turns Failure() into the error once the session has returned.
            stop_.Request();
        }
    }
    // Why stdout could not be written; empty while it could.
    std::string Failure() const
    {
        return failed_ ? "cannot write to the standard output (" + cause_ + "); tracking stopped" : "";
    }

    void Tell(const std::string& message) { environment_.Err << "quelmar-cli: track: " << message << std::endl; }

private:
    // The time is read when the line is built, so it is the time of the report, not that of the
    // Moon's position. "none" stands for a rotator position that was not reported.
    std::string MoveLine(const TrackerEvent& event) const
    {
        std::string line = FormatIsoUtcMilliseconds(environment_.Now()) + "  moon az " + Degrees(event.Moon.Azimuth)
                           + " el " + Degrees(event.Moon.Elevation) + "  commanded az "
                           + Degrees(event.Commanded.Azimuth) + " el " + Degrees(event.Commanded.Elevation)
                           + "  reported ";
        if (event.Reported)
            line += "az " + Degrees(event.Reported->Azimuth) + " el " + Degrees(event.Reported->Elevation);
        else
            line += "none";
        return line;
    }

    CommandEnvironment& environment_;
    StopSignal& stop_;
    bool failed_ = false;
    std::string cause_;
};

// Follows WSJT-X on a thread of its own: the messages go to the follower,
// a Replay back to a newly heard sender. The session's thread asks the gate
// and takes the notices.
class WsjtxFollowing {
public:
    // Opens the socket before the thread starts, so a failure reaches the caller as WorkError with
    // no thread to join. The first notice is added without the lock because no other thread exists
    // yet.
    WsjtxFollowing(const WsjtxAddress& address, const GateSettings& gate)
        : follower_(FollowSettings{2, gate.PeriodSeconds})
        , gate_(gate)
    {
        std::string error;
        if (!socket_.Open(address, error))
            throw WorkError(error);
        notices_.push_back("listening for WSJT-X on " + address.Host + ":" + std::to_string(address.Port)
                           + "; waiting for WSJT-X status");
        thread_ = std::thread([this] { Listen(); });
    }
    ~WsjtxFollowing()
    {
        // The flag comes before the join, or Listen would loop on and the join would not return.
        // The wait is about the timeout of one Receive, and the join keeps the thread from using
        // members that are being destroyed.
        stopping_.store(true);
        thread_.join();
    }
    WsjtxFollowing(const WsjtxFollowing&) = delete;
    WsjtxFollowing& operator=(const WsjtxFollowing&) = delete;

    // Whether the rotator may move at `utcSeconds`; the reason for a move
    // that goes anyway is among the notices.
    bool MayMove(double utcSeconds)
    {
        // The lock covers the follower's state and the gate's answer together, so a message cannot
        // change the state between the two.
        std::lock_guard lock(mutex_);
        const GateAnswer answer = gate_.Ask(utcSeconds, follower_.State());
        if (answer == GateAnswer::MoveAnyway)
            notices_.push_back(gate_.Notice());
        // MoveAnyway counts as leave to move, just as a normal yes does; only Wait holds the
        // rotator back.
        return answer != GateAnswer::Wait;
    }

    // Uses the same steady clock that Listen stamps messages with. Mixing in the wall clock would
    // make the time a grid has been held meaningless.
    std::optional<std::string> Station2Grid()
    {
        std::lock_guard lock(mutex_);
        return follower_.Station2Grid(SteadySeconds());
    }

    std::vector<std::string> TakeNotices()
    {
        std::lock_guard lock(mutex_);
        // The follower's news is put after what this class has noted itself, and the swap hands
        // everything over and leaves notices_ empty, so no notice is told twice.
        for (std::string& notice : follower_.TakeNotices())
            notices_.push_back(std::move(notice));
        std::vector<std::string> notices;
        notices.swap(notices_);
        return notices;
    }

private:
    // Seconds from an arbitrary start, good for differences alone. Setting the system clock does
    // not shift them, unlike the UTC seconds given to MayMove.
    static double SteadySeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // The thread's loop: wait for a datagram, parse it, give it to the follower and send back an
    // answer if there is one. It ends when stopping_ is set or the socket reports an error.
    void Listen()
    {
        while (!stopping_.load()) {
            std::string error;
            // Received outside the lock, so the session's thread is not held up while nothing
            // arrives. The short timeout lets the loop look at stopping_ again.
            const std::optional<WsjtxDatagramIn> in = socket_.Receive(0.2, error);
            std::lock_guard lock(mutex_);
            // A socket error ends following for good. It is left as a notice because an exception
            // leaving the thread would end the program.
            if (!error.empty()) {
                notices_.push_back(error + "; no longer following WSJT-X");
                return;
            }
            if (!in)
                continue;
            const std::optional<WsjtxMessage> message = ParseWsjtxDatagram(in->Bytes, error);
            if (!message) {
                // One bad datagram is told and skipped; the next one is read as usual.
                notices_.push_back("unreadable datagram from " + in->Sender + ": " + error);
                continue;
            }
            if (const std::optional<std::vector<std::uint8_t>> answer = follower_.Receive(*message, SteadySeconds()))
                socket_.SendTo(*answer, *in);
        }
    }

    WsjtxSocket socket_;
    // Guards follower_, gate_ and notices_, which both threads use. After the constructor socket_
    // belongs to the listening thread alone and needs no lock.
    std::mutex mutex_;
    WsjtxFollower follower_;
    RotatorGate gate_;
    std::vector<std::string> notices_;
    // Atomic because the destructor sets it and the loop reads it without the mutex.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The seconds of the UTC day, which every T/R period divides.
double SecondsOfDay(const UtcTime& time)
{
    // 12:00:50.5 gives 43250.5, which is 50.5 s into a 60 s period.
    return time.Hour * 3600.0 + time.Minute * 60.0 + time.Second;
}

// --follow-wsjtx without a value takes the default address.
std::vector<std::string> WithDefaultWsjtx(std::span<const std::string> arguments)
{
    std::vector<std::string> all(arguments.begin(), arguments.end());
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == "--follow-wsjtx" && (i + 1 == all.size() || all[i + 1].starts_with("--")))
            all.insert(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::string(DefaultWsjtx));
    return all;
}

} // namespace

int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitionsWithoutFrequency()});
    for (OptionDefinition& option : options)
        if (option.Name == "model")
            option.Help = ModelHelp;
    const OptionValues values = ParseOptions(WithDefaultWsjtx(arguments), options);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli track --rotctld HOST[:PORT] [--track-station 1|2] [STATIONS] "
                                       "[MODEL] [--interval S] [--deadband DEG] [--min-elevation DEG] "
                                       "[--park AZ,EL] [--park-on-exit] [--settle S] [--dry-run] [--once] "
                                       "[--follow-wsjtx [HOST:PORT]] [--interface NAME] [--move-seconds A-B] "
                                       "[--period S] [--pending-periods N]",
                                       Description, options, Examples});
        return ExitSuccess;
    }

    // Options are checked before stations are resolved and the WSJT-X socket is opened.
    const TrackRequest request = ReadTrackRequest(values);
    std::array<Station, 2> stations = ResolveStations(values, environment);
    // Declared ahead of the tracker and the observer, whose callbacks reach it by reference, so
    // that it outlives them. Empty without --follow-wsjtx.
    std::unique_ptr<WsjtxFollowing> wsjtx;
    if (request.Wsjtx)
        wsjtx = std::make_unique<WsjtxFollowing>(*request.Wsjtx, request.Gate);
    // Gives the Moon's direction at the present time, worked out afresh at each call. A DX grid
    // replaces station 2 in the shared array and stays there until another grid is found; the
    // longitude changes sign because the grid's centre and Station count it in opposite
    // directions. It throws when the model does not cover the present time.
    auto moon = [&] {
        const UtcTime now = environment.Now();
        CheckModelCovers(request.Sky, now, "the present time");
        // Station 2 is the DX station WSJT-X works, once its grid is known.
        if (wsjtx)
            if (const std::optional<GridCentre> dx = CentreOfGrid(wsjtx->Station2Grid().value_or("")))
                stations[1] = Station{dx->LatitudeDeg, -dx->LongitudeDeg, 0};
        const MoonAtStation m = ComputeRequestedSky(request.Sky, ToInstant(now), stations).Stations[request.Which].Moon;
        return AzEl{m.Azimuth, m.Elevation};
    };
    // A model that cannot serve is told before anything connects.
    moon();

    // Comes before the signal handling, the output and the client, which all refer to it, so it is
    // destroyed after them.
    StopSignal stop;
    StopOnSignals signals(stop);
    TrackOutput output(environment, stop);
    SessionObserver observer = output.Observer();
    Tracker tracker(request.Tracker);
    if (request.Gated) {
        RotatorGate plain(request.Gate);
        // The plain gate is copied into the lambda because the local one ends with this block, and
        // the lambda is mutable so that the copy can change from one question to the next. The
        // tracker's own argument is unused: the gate goes by the UTC second of the day.
        tracker.SetMoveGate([&, plain](double) mutable {
            const double utc = SecondsOfDay(environment.Now());
            if (wsjtx)
                return wsjtx->MayMove(utc);
            // No WSJT-X state is passed here, so the clock and the gate settings decide.
            const GateAnswer answer = plain.Ask(utc, std::nullopt);
            if (answer == GateAnswer::MoveAnyway)
                output.Tell(plain.Notice());
            return answer != GateAnswer::Wait;
        });
    }
    // The listening thread does not write to the streams itself; its notices wait here, which
    // keeps lines from two threads from mixing.
    if (wsjtx) {
        // WSJT-X's news is told after each tick, on the session's thread.
        observer.Tick = [&](const AzEl&, const std::optional<AzEl>&) {
            for (const std::string& notice : wsjtx->TakeNotices())
                output.Tell(notice);
        };
    }
    std::string failure;
    if (request.DryRun) {
        // Commands go through TrackOutput, so a closed stdout stops a dry run as it stops a real
        // one.
        DryRunRotator rotator([&output](const std::string& command) { output.Write("would send: " + command); });
        failure = RunTrackingSession(tracker, rotator, moon, request.Session, stop, observer);
    } else {
        // The client gets the stop signal as well, so that a stop can break off a wait for the
        // daemon.
        RotctldClient client(request.Daemon->Host, request.Daemon->Port, ClientTimeouts{}, &stop);
        failure = RunTrackingSession(tracker, client, moon, request.Session, stop, observer);
    }
    // The session's own failure is told first; a failed stdout is reported only when the session
    // returned without one.
    if (!failure.empty())
        throw WorkError(failure);
    if (!output.Failure().empty())
        throw WorkError(output.Failure());
    return ExitSuccess;
}
