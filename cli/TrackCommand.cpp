// quelmar-cli track: points a rotator at the Moon through the rotator daemon,
// until Ctrl-C or SIGTERM (or one move with --once).

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "tracking/core/TrackingSession.h"

#include <atomic>
#include <csignal>
#include <ostream>

#include <signal.h>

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

constexpr std::string_view Description =
    "Points a rotator at the Moon through the rotator daemon (rotctld): every\n"
    "interval the Moon's azimuth and elevation for the tracked station, and a\n"
    "move when it has left the deadband. The rotator's limits are read at\n"
    "connect; a travel wider than a turn is used without unwinding in mid-pass,\n"
    "and unwound only while the Moon is below the horizon. A refused or lost\n"
    "connection is tried again with growing pauses up to 30 s, for as long as\n"
    "the command runs. One line per move on stdout: UTC time, the Moon's\n"
    "azimuth and elevation, the commanded and the reported position.\n"
    "Ctrl-C or SIGTERM stops the rotator (and parks it with --park-on-exit).";

constexpr std::string_view Examples =
    "  quelmar-cli track --rotctld localhost\n"
    "  quelmar-cli track --rotctld 192.168.1.20:4533 --station1 JO32kt --park 180,0 --min-elevation 5\n"
    "  quelmar-cli track --dry-run --once --station1 52.812N,6.396E --model series\n";

// The stop of the running command, for the signal handlers.
std::atomic<StopSignal*> ActiveStop{nullptr};

extern "C" void RequestStopOnSignal(int)
{
    if (StopSignal* stop = ActiveStop.load())
        stop->Request();
}

// Ctrl-C and SIGTERM end the session while the command runs.
class SignalScope {
public:
    explicit SignalScope(StopSignal& stop)
    {
        ActiveStop.store(&stop);
        struct sigaction action {};
        action.sa_handler = RequestStopOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~SignalScope()
    {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ActiveStop.store(nullptr);
    }
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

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
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        throw UsageError("--park: \"" + text + "\" is not AZ,EL (for example 180,0)");
    const double azimuth = ParseCliNumber("--park", text.substr(0, comma));
    const double elevation = ParseCliNumber("--park", text.substr(comma + 1));
    if (azimuth < -360 || azimuth > 720 || elevation < -90 || elevation > 180)
        throw UsageError("--park: \"" + text + "\" is outside azimuth -360 to 720, elevation -90 to 180");
    return {azimuth, elevation};
}

std::string Degrees(double value)
{
    return FormatDegrees(value);
}

} // namespace

int RunTrackCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    std::vector<OptionDefinition> options = JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions()});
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

    const bool dryRun = values.Has("dry-run");
    std::optional<HostAndPort> daemon;
    if (const std::optional<std::string> address = values.Value("rotctld")) {
        daemon = ParseHostAndPort(*address);
        if (!daemon)
            throw UsageError("--rotctld: \"" + *address + "\" is not HOST or HOST:PORT (port 1 to 65535)");
    } else if (!dryRun) {
        throw UsageError("--rotctld HOST[:PORT] is needed (or --dry-run)");
    }

    int which = 0;
    if (const std::optional<std::string> station = values.Value("track-station")) {
        if (*station != "1" && *station != "2")
            throw UsageError("--track-station: \"" + *station + "\" is neither 1 nor 2");
        which = *station == "2" ? 1 : 0;
    }

    SkyRequest request = ReadSkyRequest(values);
    if (!values.Has("model"))
        request.Model.Model = EphemerisModel::Precise;

    TrackerSettings trackerSettings;
    trackerSettings.DeadbandDeg = NumberWithin(values, "deadband", 0.5, 0, 45, true);
    trackerSettings.MinElevationDeg = NumberWithin(values, "min-elevation", 0, -90, 90, true);
    trackerSettings.SettleSeconds = NumberWithin(values, "settle", 60, 0, 86400, false);
    if (const std::optional<std::string> park = values.Value("park"))
        trackerSettings.Park = ReadPark(*park);
    SessionSettings settings;
    settings.IntervalSeconds = NumberWithin(values, "interval", 2, 0, 3600, false);
    settings.Once = values.Has("once");
    settings.ParkOnExit = values.Has("park-on-exit");
    if (settings.ParkOnExit && !trackerSettings.Park)
        throw UsageError("--park-on-exit needs --park AZ,EL");

    const std::array<Station, 2> stations = ResolveStations(values, environment);
    auto moon = [&] {
        const UtcTime now = environment.Now();
        CheckModelCovers(request, now, "the present time");
        const MoonAtStation m = ComputeRequestedSky(request, ToInstant(now), stations).Stations[which].Moon;
        return AzEl{m.Azimuth, m.Elevation};
    };
    // A model that cannot serve is told before anything connects.
    moon();

    std::ostream& out = environment.Out;
    std::ostream& err = environment.Err;
    SessionObserver observer;
    observer.Connection = [&err](bool, const std::string& message) {
        err << "quelmar-cli: track: " << message << std::endl;
    };
    observer.Event = [&](const TrackerEvent& event) {
        if (event.Kind == TrackerEventKind::Moved) {
            out << FormatIsoUtc(environment.Now()) << "  moon az " << Degrees(event.Moon.Azimuth) << " el "
                << Degrees(event.Moon.Elevation) << "  commanded az " << Degrees(event.Commanded.Azimuth) << " el "
                << Degrees(event.Commanded.Elevation) << "  reported ";
            if (event.Reported)
                out << "az " << Degrees(event.Reported->Azimuth) << " el " << Degrees(event.Reported->Elevation);
            else
                out << "none";
            out << std::endl;
        } else {
            err << "quelmar-cli: track: " << event.Message << std::endl;
        }
    };

    StopSignal stop;
    SignalScope signals(stop);
    Tracker tracker(trackerSettings);
    std::string failure;
    if (dryRun) {
        DryRunRotator rotator([&out](const std::string& command) { out << "would send: " << command << std::endl; });
        failure = RunTrackingSession(tracker, rotator, moon, settings, stop, observer);
    } else {
        RotctldClient client(daemon->Host, daemon->Port, ClientTimeouts{}, &stop);
        failure = RunTrackingSession(tracker, client, moon, settings, stop, observer);
    }
    if (!failure.empty())
        throw WorkError(failure);
    return ExitSuccess;
}
