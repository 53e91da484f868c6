// quelmar-cli track: points a rotator at the Moon through the rotator daemon,
// until Ctrl-C or SIGTERM (or one move with --once).

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/StopOnSignals.h"
#include "tracking/core/TrackingSession.h"

#include <cerrno>
#include <cstring>
#include <ostream>

int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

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
};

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
                                         "a reply is awaited; so does a stdout that cannot be written (exit 1).";

constexpr std::string_view Examples =
    "  quelmar-cli track --rotctld localhost\n"
    "  quelmar-cli track --rotctld 192.168.1.20:4533 --station1 JO32kt --park 180,0 --min-elevation 5\n"
    "  quelmar-cli track --dry-run --once --station1 52.812N,6.396E --model series\n";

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
    return RoundedNumberLocal(value, AngleDecimals, '.');
}

// What the command line asks for.
struct TrackRequest {
    bool DryRun = false;
    std::optional<HostAndPort> Daemon;
    int Which = 0; ///< the tracked station, 0 or 1
    SkyRequest Sky;
    TrackerSettings Tracker;
    SessionSettings Session;
};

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
    if (session.ParkOnExit && !tracker.Park)
        throw UsageError("--park-on-exit needs --park AZ,EL");
    return request;
}

// The lines of a session: moves on stdout, the rest on stderr. A write to
// stdout that fails (the reader has gone) stops the session.
class TrackOutput {
public:
    TrackOutput(CommandEnvironment& environment, StopSignal& stop)
        : environment_(environment)
        , stop_(stop)
    {
    }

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
        if (failed_)
            return;
        errno = 0;
        environment_.Out << line << std::endl;
        if (!environment_.Out) {
            cause_ = errno != 0 ? std::strerror(errno) : "write failed";
            failed_ = true;
            stop_.Request();
        }
    }
    // Why stdout could not be written; empty while it could.
    std::string Failure() const
    {
        return failed_ ? "cannot write to the standard output (" + cause_ + "); tracking stopped" : "";
    }

private:
    void Tell(const std::string& message) { environment_.Err << "quelmar-cli: track: " << message << std::endl; }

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

} // namespace

int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitionsWithoutFrequency()});
    for (OptionDefinition& option : options)
        if (option.Name == "model")
            option.Help = ModelHelp;
    const OptionValues values = ParseOptions(arguments, options);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli track --rotctld HOST[:PORT] [--track-station 1|2] [STATIONS] "
                                       "[MODEL] [--interval S] [--deadband DEG] [--min-elevation DEG] "
                                       "[--park AZ,EL] [--park-on-exit] [--settle S] [--dry-run] [--once]",
                                       Description, options, Examples});
        return ExitSuccess;
    }

    const TrackRequest request = ReadTrackRequest(values);
    const std::array<Station, 2> stations = ResolveStations(values, environment);
    auto moon = [&] {
        const UtcTime now = environment.Now();
        CheckModelCovers(request.Sky, now, "the present time");
        const MoonAtStation m = ComputeRequestedSky(request.Sky, ToInstant(now), stations).Stations[request.Which].Moon;
        return AzEl{m.Azimuth, m.Elevation};
    };
    // A model that cannot serve is told before anything connects.
    moon();

    StopSignal stop;
    StopOnSignals signals(stop);
    TrackOutput output(environment, stop);
    const SessionObserver observer = output.Observer();
    Tracker tracker(request.Tracker);
    std::string failure;
    if (request.DryRun) {
        DryRunRotator rotator([&output](const std::string& command) { output.Write("would send: " + command); });
        failure = RunTrackingSession(tracker, rotator, moon, request.Session, stop, observer);
    } else {
        RotctldClient client(request.Daemon->Host, request.Daemon->Port, ClientTimeouts{}, &stop);
        failure = RunTrackingSession(tracker, client, moon, request.Session, stop, observer);
    }
    if (!failure.empty())
        throw WorkError(failure);
    if (!output.Failure().empty())
        throw WorkError(output.Failure());
    return ExitSuccess;
}
