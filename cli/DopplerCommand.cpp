// quelmar-cli doppler: keeps a transceiver on frequency through the rig
// daemon, until Ctrl-C or SIGTERM; or, with --dry-run, prints what it would set.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/StopOnSignals.h"
#include "common/UtcSeconds.h"
#include "radio/core/DopplerSession.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ostream>

int RunDopplerCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

constexpr OptionDefinition OwnOptions[] = {
    {"rig", "HOST[:PORT]", "the rig daemon (rigctld; port 4532 when not given)"},
    {"rig-tx", "HOST[:PORT]", "a second rig daemon that transmits (its VFO gets the transmit frequency; --split is ignored)"},
    {"method", "NAME", "full, cfom, echo, dx-echo, call-dx or none (default full)"},
    {"tx-shift", "HZ", "added to the transmit frequency on the air (default 0)"},
    {"split", "MODE", "rig (the rig's own split), one-vfo or none (receive only); default rig"},
    {"step", "HZ", "the rig's tuning step: 1, 10, 20 or 100 (default 1)"},
    {"period", "S", "transmit/receive period: 7.5, 15, 30, 60, 120 or 300 (else PTT polling)"},
    {"tx-first", "", "we transmit in the first (even) periods"},
    {"tx-second", "", "we transmit in the second (odd) periods"},
    {"lo-rx", "MHZ", "the receive transverter's local oscillator"},
    {"lo-tx", "MHZ", "the transmit transverter's local oscillator"},
    {"invert-rx", "", "the receive transverter inverts (dial = LO - air)"},
    {"invert-tx", "", "the transmit transverter inverts (dial = LO - air)"},
    {"dry-run", "", "no daemon: one CSV line a second, time,rx_hz,tx_hz"},
    {"at", "TIME", "with --dry-run: start at this UTC time and step a second a line without waiting"},
    {"count", "N", "with --dry-run: stop after N lines"},
};

constexpr std::string_view ModelHelp = "ephemeris model (default precise)";

constexpr std::string_view Description =
    "Keeps a transceiver on frequency through Hamlib's rig daemon (rigctld), with\n"
    "F the sked frequency on the air (--freq), D_echo the own-echo Doppler and\n"
    "D_btw the Doppler between the stations (both at F, to 1 Hz), S the shift:\n"
    "  full     Full Doppler to DX Grid: receive F + D_btw, transmit F - D_btw + S\n"
    "  cfom     Constant frequency on Moon: receive F + D_echo/2, transmit F - D_echo/2 + S\n"
    "  echo     Own Echo: receive F + D_echo, transmit F\n"
    "  dx-echo  On DX Echo: receive F + D_btw, transmit F + D_btw - D_echo + S (tracked\n"
    "           continuously; WSJT-X keeps the DX's echo Doppler of the moment it was chosen)\n"
    "  call-dx  Call DX: receive F, transmit F - D_echo + S\n"
    "  none     receive F, transmit F + S\n"
    "Station 1 is ours, station 2 the DX. The dial frequencies go through the\n"
    "transverters (dial = air - LO, or LO - air inverted) and are rounded to the\n"
    "step. Without --period the PTT is polled and the transmit frequency is\n"
    "frozen while transmitting; with it the transmit frequency is set 2 s before\n"
    "our period with the Doppler of its middle. --split one-vfo needs --period.\n"
    "A receive dial turned by hand (more than the step and 10 Hz) moves F by as\n"
    "much. One line per frequency set on stdout; messages on stderr. Ctrl-C or\n"
    "SIGTERM leaves the rig on the receive frequency and exits 0.";

constexpr std::string_view Examples =
    "  quelmar-cli doppler --rig localhost --freq 1296.05 --method full --station1 JO32kt --station2 FN20qr\n"
    "  quelmar-cli doppler --rig localhost:4532 --freq 10368.1 --lo-rx 10224 --lo-tx 10224 --step 10\n"
    "  quelmar-cli doppler --dry-run --at 2026-12-20T10:00:00Z --count 5 --freq 1296 --station1 JO32kt\n";

// 1 January 1970 in the program's day numbers.
constexpr long long DaysTo1970 = 25569;

// Megahertz as typed, to the hertz.
Hertz MegahertzToHertz(double mhz)
{
    // Rounded, not cut off: 1296.05 has no exact binary form, and a product just under 1296050000
    // would otherwise lose a hertz.
    return static_cast<Hertz>(std::llround(mhz * 1e6));
}

// Nothing when the option is absent, which the caller may accept; text that is given but does not
// parse is always a UsageError.
std::optional<HostAndPort> ReadRigAddress(const OptionValues& values, std::string_view name)
{
    const std::optional<std::string> text = values.Value(name);
    if (!text)
        return std::nullopt;
    std::optional<HostAndPort> address = ParseRigAddress(*text);
    if (!address)
        throw UsageError("--" + std::string(name) + ": \"" + *text + "\" is not HOST or HOST:PORT (port 1 to 65535)");
    return address;
}

// The options after all checks. Rig may be empty only in a dry run, and without Count the dry run
// has no last line.
struct DopplerRequest {
    bool DryRun = false;
    std::optional<HostAndPort> Rig;
    std::optional<HostAndPort> TransmitRig;
    SkyRequest Sky;
    TunerSettings Tuner;
    std::optional<long long> Count;
};

// Turns the options into a request or throws UsageError before any connection is made. The order
// matters in places: --rig-tx is applied after --split, and CheckTunerSettings runs once every
// tuner field has its final value.
DopplerRequest ReadDopplerRequest(const OptionValues& values)
{
    DopplerRequest request;
    request.DryRun = values.Has("dry-run");
    request.Rig = ReadRigAddress(values, "rig");
    request.TransmitRig = ReadRigAddress(values, "rig-tx");
    if (!request.Rig && !request.DryRun)
        throw UsageError("--rig HOST[:PORT] is needed (or --dry-run)");
    // Both options steer only the dry run's loop, so with a real rig they are refused and not
    // silently ignored.
    if (!request.DryRun && (values.Has("at") || values.Has("count")))
        throw UsageError(std::string("--") + (values.Has("at") ? "at" : "count") + " goes with --dry-run only");

    request.Sky = ReadSkyRequest(values);
    // The model is replaced only when --model was not typed, so an explicit choice stands. The
    // help text of the option is changed to match in RunDopplerCommand.
    if (!values.Has("model"))
        request.Sky.Model.Model = EphemerisModel::Precise;
    if (!request.Sky.FrequencyMHz)
        throw UsageError("--freq MHZ, the sked frequency, is needed");

    // A reference into the request: the assignments below fill request.Tuner itself, and an option
    // left out keeps the default of TunerSettings.
    TunerSettings& tuner = request.Tuner;
    tuner.SkedHz = MegahertzToHertz(*request.Sky.FrequencyMHz);
    if (const std::optional<std::string> method = values.Value("method")) {
        const std::optional<DopplerMethod> known = MethodFromName(*method);
        if (!known)
            throw UsageError("--method: \"" + *method + "\" is not a method (full, cfom, echo, dx-echo, call-dx, none)");
        tuner.Method = *known;
    }
    if (const std::optional<double> shift = ReadNumber(values, "tx-shift")) {
        // Fractions are refused because the shift is stored in whole hertz: 12.5 gives an error
        // and does not become 12. The range check keeps the cast below within bounds.
        if (std::fabs(*shift) > 1e6 || *shift != std::floor(*shift))
            throw UsageError("--tx-shift: \"" + *values.Value("tx-shift") + "\" is not whole hertz within +-1000000");
        tuner.ShiftHz = static_cast<Hertz>(*shift);
    }
    if (const std::optional<std::string> split = values.Value("split")) {
        if (*split == "rig")
            tuner.Split = SplitMode::Rig;
        else if (*split == "one-vfo")
            tuner.Split = SplitMode::OneVfo;
        else if (*split == "none")
            tuner.Split = SplitMode::None;
        else
            throw UsageError("--split: \"" + *split + "\" is not rig, one-vfo or none");
    }
    // Overrides whatever --split chose. As --split has been read by now, a misspelt mode is still
    // reported even though its value would not be used.
    if (request.TransmitRig)
        tuner.Split = SplitMode::SecondRig;
    if (const std::optional<double> step = ReadNumber(values, "step")) {
        // Exact comparison of doubles is right here, since these small whole numbers are
        // represented exactly; 10.0 and 1e1 pass as 10.
        if (*step != 1 && *step != 10 && *step != 20 && *step != 100)
            throw UsageError("--step: \"" + *values.Value("step") + "\" is not 1, 10, 20 or 100 Hz");
        tuner.StepHz = static_cast<Hertz>(*step);
    }
    const bool first = values.Has("tx-first");
    const bool second = values.Has("tx-second");
    if (const std::optional<double> period = ReadNumber(values, "period")) {
        if (!IsAllowedPeriod(*period))
            throw UsageError("--period: \"" + *values.Value("period") + "\" is not 7.5, 15, 30, 60, 120 or 300 s");
        // Equal covers two cases: neither flag given, and both given. After this test, first alone
        // tells which periods are ours.
        if (first == second)
            throw UsageError("--period needs one of --tx-first and --tx-second");
        tuner.Periods = Schedule{*period, first};
    } else if (first || second) {
        // Without a period there is no even or odd, so a lone flag is an error.
        throw UsageError(std::string("--") + (first ? "tx-first" : "tx-second") + " needs --period S");
    }
    // One pass for each transverter, receive then transmit. The third element points into tuner,
    // so the loop body writes the settings directly.
    for (const auto& [name, invert, conversion] :
         {std::tuple{"lo-rx", "invert-rx", &tuner.Receive}, std::tuple{"lo-tx", "invert-tx", &tuner.Transmit}}) {
        if (const std::optional<double> lo = ReadNumber(values, name)) {
            // Zero is refused as well, because LoHz == 0 means further down that no oscillator was
            // given.
            if (!(*lo > 0 && *lo <= 300000))
                throw UsageError("--" + std::string(name) + ": \"" + *values.Value(name)
                                 + "\" lies outside 0 to 300000 MHz");
            conversion->LoHz = MegahertzToHertz(*lo);
        }
        conversion->Inverted = values.Has(invert);
        // An inverted dial is LO - air, which would be negative for every frequency on the air if
        // LO were 0.
        if (conversion->Inverted && conversion->LoHz == 0)
            throw UsageError("--" + std::string(invert) + " needs --" + name + " MHZ");
    }
    // An empty text means that the settings are accepted. The prefix names the option for one-vfo,
    // where the combination with other options is what can fail.
    if (const std::string problem = CheckTunerSettings(tuner); !problem.empty())
        throw UsageError((tuner.Split == SplitMode::OneVfo ? "--split one-vfo: " : "") + problem);
    if (const std::optional<double> count = ReadNumber(values, "count")) {
        // The upper bound comes before the cast to long long, and the floor test refuses counts
        // such as 2.5.
        if (!(*count >= 1 && *count <= 1e9) || *count != std::floor(*count))
            throw UsageError("--count: \"" + *values.Value("count") + "\" is not a whole number from 1");
        request.Count = static_cast<long long>(*count);
    }
    return request;
}

// Seconds since 1970 and the program's UTC seconds (from 1899).
long long ProgramSecond(UtcSecond t)
{
    // Floor and not a plain cast, which would round times before 1970 towards zero and so to the
    // wrong second. The offset is 25569 * 86400 = 2209161600 s, too large for a 32-bit int, hence
    // the long long constant.
    return static_cast<long long>(std::floor(t)) + DaysTo1970 * 86400;
}

UtcSecond UtcSecondOfTime(const UtcTime& time)
{
    const UtcInstant instant = ToInstant(time);
    // The epoch is taken off the day number before multiplying. Day 25570 at a TimeOfDay of 0.5
    // gives 86400 + 43200 = 129600 s.
    return (instant.DayNumber - static_cast<double>(DaysTo1970)) * 86400 + instant.TimeOfDay * 86400;
}

std::string TimeText(UtcSecond t)
{
    return IsoUtcText(ProgramSecond(t));
}

// The session's lines: one per frequency set on stdout, the rest on stderr.
// A write to stdout that fails stops the session.
class DopplerOutput {
public:
    // Holds references only: the environment and the stop signal must outlive this object.
    DopplerOutput(CommandEnvironment& environment, StopSignal& stop)
        : environment_(environment)
        , stop_(stop)
    {
    }

    // The callbacks capture this, so the output must live as long as the observer is in use. The
    // clock is copied into the Tuned callback and read when a frequency is set, which makes the
    // printed time that of the report.
    DopplerObserver Observer(const std::function<UtcSecond()>& utc)
    {
        DopplerObserver observer;
        observer.Connection = [this](bool, const std::string& message) { Tell(message); };
        observer.Message = [this](const std::string& message) { Tell(message); };
        // The line shows both the dial frequency asked for and the one held by the rig, so that a
        // rig that rounds or refuses a setting can be seen.
        observer.Tuned = [this, utc](const TuneAction& action, Hertz held, const TunerFigures& figures) {
            Write(TimeText(utc()) + (action.Target == TuneTarget::Receive ? "  rx " : "  tx ")
                  + std::to_string(action.DialHz) + " Hz  read back " + std::to_string(held) + " Hz  echo "
                  + std::to_string(figures.Shifts.Echo) + " Hz  between " + std::to_string(figures.Shifts.Between)
                  + " Hz");
        };
        return observer;
    }

    bool Write(const std::string& line)
    {
        // After one failure nothing more is tried, and the first cause is kept for Failure().
        if (failed_)
            return false;
        // Cleared first, so that an errno left by some earlier call is not reported as the cause
        // of this failure.
        errno = 0;
        // endl flushes each line, so a failure shows at the line that caused it and a reader at
        // the other end of a pipe sees the line at once.
        environment_.Out << line << std::endl;
        if (!environment_.Out) {
            cause_ = errno != 0 ? std::strerror(errno) : "write failed";
            failed_ = true;
            // The session knows nothing of stdout; this request is how a failed write reaches it.
            stop_.Request();
        }
        return !failed_;
    }
    // Empty while all writes have succeeded, which is what the command tests before it returns
    // success.
    std::string Failure() const
    {
        return failed_ ? "cannot write to the standard output (" + cause_ + "); stopped" : "";
    }

private:
    void Tell(const std::string& message) { environment_.Err << "quelmar-cli: doppler: " << message << std::endl; }

    CommandEnvironment& environment_;
    StopSignal& stop_;
    bool failed_ = false;
    std::string cause_;
};

UtcSecond WallClock(const CommandEnvironment& environment)
{
    return UtcSecondOfTime(environment.Now());
}

} // namespace

int RunDopplerCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    std::vector<OptionDefinition> options =
        JoinOptions({OwnOptions, StationOptionDefinitions(), ModelOptionDefinitions()});
    // The shared definition of --model states another default than this command uses, so only the
    // text in the local copy of the list is replaced.
    for (OptionDefinition& option : options)
        if (option.Name == "model")
            option.Help = ModelHelp;
    const OptionValues values = ParseOptions(arguments, options);
    // Answered before the request is read, since --help alone would otherwise fail for want of
    // --rig and --freq.
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli doppler --rig HOST[:PORT] --freq MHZ [--method NAME] [--tx-shift HZ] "
                                       "[--split rig|one-vfo|none] [--rig-tx HOST[:PORT]] [--step HZ] "
                                       "[--period S --tx-first|--tx-second] [--lo-rx MHZ] [--lo-tx MHZ] "
                                       "[--invert-rx] [--invert-tx] [STATIONS] [MODEL] "
                                       "[--dry-run [--at TIME] [--count N]]",
                                       Description, options, Examples});
        return ExitSuccess;
    }

    const DopplerRequest request = ReadDopplerRequest(values);
    const std::array<Station, 2> stations = ResolveStations(values, environment);
    // The range rates of the Moon from station 1 and station 2, in that order, at time t. The
    // lambda refers to request and stations, so both must outlive the tuner that calls it.
    const RangeRateSource rates = [&](UtcSecond t) {
        const double whole = std::floor(t);
        // Whole seconds and the fraction go in separately, so the fraction of a second is not lost
        // in a sum with billions of seconds.
        const DayAndFraction day = DayAndFractionOf(ProgramSecond(t), t - whole);
        const Sky sky = ComputeRequestedSky(request.Sky, {day.DayNumber, day.Fraction}, stations);
        return std::array<double, 2>{sky.Stations[0].Moon.RangeRateKmS, sky.Stations[1].Moon.RangeRateKmS};
    };
    const UtcTime start = values.Has("at") ? ReadTime(values, "at", environment) : environment.Now();
    CheckModelCovers(request.Sky, start, values.Has("at") ? "--at" : "the present time");
    DopplerTuner tuner(request.Tuner, rates);
    // A model that cannot serve is told before anything connects.
    rates(UtcSecondOfTime(start));

    // Declared before the signal handler, the output and the rig clients, which all refer to it
    // and are therefore destroyed first.
    StopSignal stop;
    StopOnSignals signals(stop);
    DopplerOutput output(environment, stop);
    if (request.DryRun) {
        // In receive-only operation the tx_hz column stays but is empty, so every line has three
        // fields.
        const bool transmits = request.Tuner.Split != SplitMode::None;
        if (!output.Write("time,rx_hz,tx_hz"))
            throw WorkError(output.Failure());
        // Cut to the whole second, as the lines are one second apart and print no fraction.
        UtcSecond t = std::floor(UtcSecondOfTime(start));
        for (long long line = 0; !request.Count || line < *request.Count; ++line) {
            // The first line is printed at once for the starting second. With --at no pass ever
            // waits, and t is advanced at the end of the loop.
            if (!values.Has("at") && line > 0) {
                // In real time: the next whole second of the wall clock.
                t = std::floor(WallClock(environment)) + 1;
                // The clock is read a second time and may have passed t by then, so the wait is
                // held at zero or more. False from Wait ends the listing.
                if (!stop.Wait(std::max(0.0, t - WallClock(environment))))
                    break;
            }
            // With --at there is no wait that could notice a stop, so an endless listing is
            // interrupted here.
            if (stop.Requested())
                break;
            const std::string tx = transmits ? std::to_string(tuner.TransmitDialAt(t)) : "";
            // A failed write only leaves the loop; the error is thrown after it, in the place
            // shared with the rig session.
            if (!output.Write(TimeText(t) + "," + std::to_string(tuner.ReceiveDialAt(t)) + "," + tx))
                break;
            if (values.Has("at"))
                t += 1;
        }
    } else {
        DopplerSessionSettings settings;
        settings.Utc = [&environment] { return WallClock(environment); };
        // Made from the same clock that the session gets, so the printed times and the tuning
        // agree.
        const DopplerObserver observer = output.Observer(settings.Utc);
        RigctldClient rig(request.Rig->Host, request.Rig->Port, ClientTimeouts{}, &stop);
        // Stays empty without --rig-tx; the session then gets a null pointer and works with one
        // rig. ReadDopplerRequest has set SplitMode::SecondRig in exactly the other case.
        std::optional<RigctldClient> transmitRig;
        if (request.TransmitRig)
            transmitRig.emplace(request.TransmitRig->Host, request.TransmitRig->Port, ClientTimeouts{}, &stop);
        RunDopplerSession(tuner, rig, transmitRig ? &*transmitRig : nullptr, settings, stop, observer);
    }
    // A stop caused by a failed write ends the session just as Ctrl-C does. This test tells the
    // two apart, so that only the latter exits with success.
    if (!output.Failure().empty())
        throw WorkError(output.Failure());
    return ExitSuccess;
}
