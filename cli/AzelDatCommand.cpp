// quelmar-cli azel-dat: keeps DIR/azel.dat current once a second, in the
// fixed-width layout that EME rotator and Doppler helpers read, until Ctrl-C
// or SIGTERM.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/ConditionsOptions.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "common/Errors.h"
#include "common/TextFile.h"
#include "conditions/core/AzelDat.h"
#include "ephemeris/PreciseModel.h"
#include "tracking/core/RotctldClient.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <ostream>
#include <signal.h>

// Writes azel.dat either once, for --at or --once, or in a loop that runs until a stop is
// requested. RunAzelDatCommand turns the arguments into a request, a setup and two stations, and
// packs them with the calculator and the target path into a Job. Each Job::WriteFor computes the
// conditions for one instant, formats them and writes the file. For the loop, SignalScope connects
// SIGINT and SIGTERM to a StopSignal through the global ActiveStop, so that signal must outlive
// the scope. Failures leave as UsageError or WorkError, which RunCli turns into an exit status.
int RunAzelDatCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

constexpr const char* FileName = "azel.dat";

// These come on top of the shared station, model and beam options. The entries with an empty
// second text, extra and once, are only tested with Has; dir and at have their values read.
constexpr OptionDefinition OwnOptions[] = {
    {"dir", "DIR", "the directory of azel.dat (must exist)"},
    {"extra", "", "add the fifth line: polarisation offset, MNR, degradation, echo spreads"},
    {"at", "TIME", "write the file once for this UTC instant and end"},
    {"once", "", "write the file once for now and end"},
};

constexpr std::string_view Description =
    "Keeps DIR/azel.dat current once a second for EME rotator and Doppler\n"
    "helpers: the Moon, the Sun and a source of station 1 (the own station), and\n"
    "the Doppler shifts between the stations and of the own echo at --freq\n"
    "(default 144 MHz, at most 99999) with their rates. Each write replaces the\n"
    "file whole (a temporary file renamed over it), so a reader never sees half a\n"
    "file. Ctrl-C or SIGTERM ends it; the file stays.";

constexpr std::string_view Examples =
    "  quelmar-cli azel-dat --dir ~/.local/share/WSJT-X --station1 JO32kt --station2 FN20qr --freq 1296\n"
    "  quelmar-cli azel-dat --dir /tmp --extra --hpbw 3 --tr 40 --model precise\n"
    "  quelmar-cli azel-dat --dir . --at 2026-12-16T18:30:15Z\n";

// Whether the own station transmits now. Nothing in the program knows that
// yet, so the file says R; a radio session's PTT or a schedule decides here
// once the program has one.
TransmitState CurrentTransmitState()
{
    return TransmitState::Receiving;
}

// A signal handler receives only the signal number, so the StopSignal has to be reachable through
// a global. Null means that no loop is running.
std::atomic<StopSignal*> ActiveStop{nullptr};

extern "C" void RequestAzelDatStop(int)
{
    // The pointer is loaded once, so the test and the call see the same value.
    if (StopSignal* stop = ActiveStop.load()) {
        stop->Request();
    }
}

// Ctrl-C and SIGTERM end the loop after the write in progress.
class SignalScope {
public:
    // The pointer is stored before the handlers are installed, so a signal that arrives right
    // after sigaction already finds its StopSignal. The previous actions are kept for the
    // destructor.
    explicit SignalScope(StopSignal& stop)
    {
        ActiveStop.store(&stop);
        // Value-initialised, so sa_flags is 0: the handler stays installed after the first signal,
        // and a second Ctrl-C just repeats the request.
        struct sigaction action {};
        action.sa_handler = RequestAzelDatStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &oldInt_);
        ::sigaction(SIGTERM, &action, &oldTerm_);
    }
    // The reverse order of the constructor: the old actions return first, then the pointer is
    // cleared.
    ~SignalScope()
    {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ActiveStop.store(nullptr);
    }
    // A copy would restore the old actions and clear ActiveStop a second time, while the first
    // scope may still need them.
    SignalScope(const SignalScope&) = delete;
    SignalScope& operator=(const SignalScope&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// Whole seconds since midnight UTC, with the fraction dropped: 18:30:15.7 gives 64800 + 1800 + 15
// = 66615.
long long SecondOfDay(const UtcTime& time)
{
    return time.Hour * 3600LL + time.Minute * 60LL + static_cast<long long>(std::floor(time.Second));
}

// Everything that stays the same from one write to the next; only the time changes.
struct Job {
    // Held by reference, so the calculator must outlive the Job. It also lets the const WriteFor
    // call functions that need a non-const calculator.
    ConditionsCalculator& calculator;
    SkyRequest request;
    ConditionsSetup setup;
    std::array<Station, 2> stations;
    std::string path;
    bool extra = false;

    void WriteFor(const UtcTime& time) const
    {
        const PathConditions c = ComputeRequestedConditions(calculator, request, ToInstant(time), stations, setup);
        double sunElevation = c.SkyNow.Stations[0].Sun.Elevation;
        // The Sun's elevation is raised by refraction here only when refraction is on and the
        // model is the precise one; otherwise the computed elevation goes to the file unchanged.
        if (request.Model.Refraction && request.Model.Model == EphemerisModel::Precise) {
            sunElevation += RefractionDegrees(sunElevation, request.HeightM);
        }
        AzelDatLine line;
        line.UtcSecond = SecondOfDay(time);
        line.FrequencyMHz = setup.FrequencyMHz;
        line.Transmit = CurrentTransmitState();
        line.Extra = extra;
        try {
            WriteTextFile(path, FormatAzelDat(c, sunElevation, line));
        } catch (const InOutError& error) {
            // Becomes a WorkError, the kind of failure Command.h promises. In the loop it also
            // ends the command at the first write that fails.
            throw WorkError(error.what());
        }
    }
};

} // namespace

int RunAzelDatCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    // One list serves both the parser and the help text, so the two cannot disagree about which
    // options exist.
    const std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions(), BeamOptionDefinitions()});
    const OptionValues values = ParseOptions(arguments, options);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli azel-dat --dir DIR [STATIONS] [MODEL] [--freq MHZ] [--extra] "
                                       "[--at TIME | --once]",
                                       Description, options, Examples});
        return ExitSuccess;
    }
    const std::optional<std::string> dir = values.Value("dir");
    if (!dir) {
        throw UsageError("--dir: needed (the directory of azel.dat)");
    }
    std::error_code error;
    // An absolute DIR replaces the working directory, as operator/ of std::filesystem::path does;
    // a relative one is taken from it.
    const std::filesystem::path directory = environment.WorkingDirectory / *dir;
    // The overload with an error code returns false instead of throwing, so a path that cannot be
    // examined ends in the same usage error as a missing one.
    if (!std::filesystem::is_directory(directory, error)) {
        throw UsageError("--dir: \"" + *dir + "\" is not a directory");
    }
    if (values.Has("at") && values.Has("once")) {
        throw UsageError("--once: not with --at (which writes once already)");
    }
    const SkyRequest request = ReadSkyRequest(values);
    // Without --freq there is nothing to check: ReadConditionsSetup then takes 144 MHz, which
    // fits.
    if (request.FrequencyMHz && *request.FrequencyMHz > AzelDatMaxFrequencyMHz) {
        throw UsageError("--freq: \"" + *values.Value("freq") + "\" does not fit azel.dat's field (at most 99999 MHz)");
    }
    const ConditionsSetup setup = ReadConditionsSetup(values, request);
    const std::optional<UtcTime> at =
        values.Has("at") ? std::optional<UtcTime>(ReadTime(values, "at", environment)) : std::nullopt;
    if (at) {
        CheckModelCovers(request, *at, "--at");
    }
    const std::array<Station, 2> stations = ResolveStations(values, environment);

    // Built once and shared by all writes of the loop.
    ConditionsCalculator calculator = MakeConditionsCalculator();
    const Job job{calculator, request, setup, stations, (directory / FileName).string(), values.Has("extra")};
    if (at) {
        job.WriteFor(*at);
        return ExitSuccess;
    }
    if (values.Has("once")) {
        job.WriteFor(environment.Now());
        return ExitSuccess;
    }

    // Declared before the scope, so it is destroyed after it: the handlers are gone before the
    // StopSignal is. The single writes above return earlier and leave signal handling untouched.
    StopSignal stop;
    SignalScope signals(stop);
    environment.Out << "Writing " << job.path << " every second; Ctrl-C or SIGTERM ends.\n" << std::flush;
    while (!stop.Requested()) {
        const UtcTime now = environment.Now();
        job.WriteFor(now);
        // To the next whole second of the clock.
        const double wait = 1 - (now.Second - std::floor(now.Second));
        // At second 15.25 the wait is 0.75. At 15.9995 only 0.0005 would be left, so a full second
        // is used instead of writing twice in quick succession. The clock is read anew in each
        // round, so a late wake-up does not add up. A false result ends the loop without another
        // write.
        if (!stop.Wait(wait > 0.001 ? wait : 1.0)) {
            break;
        }
    }
    return ExitSuccess;
}
