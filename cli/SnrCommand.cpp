// quelmar-cli snr: the link budget of an EME path from the settings file, the
// defaults and the options. It never writes the settings file.

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/SharedOptions.h"
#include "cli/TextColumns.h"
#include "common/Errors.h"
#include "common/TextFile.h"
#include "snr/core/LinkBudget.h"
#include "snr/core/RadarPathLoss.h"
#include "snr/core/SettingsFile.h"

#include <ostream>

// Builds a link budget in layers, computes its results and prints both as text or JSON. The
// defaults come first, then the settings file, then the options, each layer overwriting the one
// before. ApplyOptions runs twice: once on a throwaway budget to check the options before a file
// is touched, then on the budget that StartingBudget returns. The InputOptions table ties option
// names, JSON keys and budget fields together, so that ApplyOptions and Json walk the same inputs.
// Nothing is printed until the calculation has succeeded.
int RunSnrCommand(std::span<const std::string> arguments, CommandEnvironment& environment);

namespace {

// One option per input of the budget, in the settings file's order, with the
// key of its machine output.
struct InputOption {
    std::string_view Option;
    // Scripts that read the JSON depend on this key; renaming it changes the output format.
    std::string_view JsonKey;
    // A pointer to member, so that one row serves both for writing the input in ApplyOptions and
    // for reading it in Json.
    double LinkBudget::*Field;
};

// A new input needs a row here and one of the same option name in OptionList, or the parser won't
// know the option. Text takes its rows from LinkBudgetInputs instead. The order here is also the
// order of the JSON fields.
constexpr InputOption InputOptions[] = {
    {"path-loss", "path_loss_db", &LinkBudget::PathLoss},
    {"bandwidth", "bandwidth_hz", &LinkBudget::Bandwidth},
    {"noise-figure", "noise_figure_db", &LinkBudget::NoiseFigure},
    {"receive-gain", "receive_gain_dbi", &LinkBudget::ReceiveGain},
    {"receive-cable-loss", "receive_cable_loss_db", &LinkBudget::ReceiveCableLoss},
    {"antenna-temperature", "antenna_temperature_k", &LinkBudget::AntennaTemperature},
    {"transmit-power", "transmit_power_w", &LinkBudget::TransmitPower},
    {"transmit-gain", "transmit_gain_dbi", &LinkBudget::TransmitGain},
    {"transmit-cable-loss", "transmit_cable_loss_db", &LinkBudget::TransmitCableLoss},
};

constexpr OptionDefinition OptionList[] = {
    {"settings", "FILE", "settings file to start from (default SNData.Dat in the working directory, else the defaults)"},
    {"band", "144|432|1296|2304", "band in MHz: sets the path loss of that band from the band table"},
    {"freq", "MHZ", "any frequency, 1 to 300000 MHz: sets the path loss by the radar equation"},
    {"distance-km", "KM", "the Moon's distance for --freq, 340000 to 410000 km (default 356400, perigee)"},
    {"path-loss", "DB", "EME path loss at perigee, dB"},
    {"bandwidth", "HZ", "receiver IF bandwidth, Hz"},
    {"noise-figure", "DB", "pre-amplifier noise figure, dB"},
    {"receive-gain", "DBI", "receive antenna gain, dBi"},
    {"receive-cable-loss", "DB", "receive cable loss, dB"},
    {"antenna-temperature", "K", "antenna noise temperature, K"},
    {"transmit-power", "W", "transmitter output power, W"},
    {"transmit-gain", "DBI", "transmit antenna gain, dBi"},
    {"transmit-cable-loss", "DB", "transmit cable loss, dB"},
    {"format", "text|json", "output format (default text)"},
};

constexpr std::string_view Formats[] = {"text", "json"};

// The quoted losses can be checked against the formula: lambda squared in the divisor makes the
// loss grow by 20 log10 of the frequency ratio. From 144 to 1296 MHz the factor is 9, or 19.1 dB,
// which leads from 250.8 to 269.9; a further factor of 8 adds 18.1 dB and gives 287.9 at 10368 MHz
// after rounding.
constexpr std::string_view Description =
    "The signal-to-noise budget of an EME path, as the S/N window computes it.\n"
    "The inputs start from the settings file (--settings FILE, else SNData.Dat in\n"
    "the working directory, else the window's defaults); each option replaces one\n"
    "input, --band the path loss by the band table (and --path-loss after it).\n"
    "The settings file is never written.\n"
    "\n"
    "--freq takes any frequency and computes the path loss by the radar equation\n"
    "  L = 10 log10((4 pi)^3 r^4 / (lambda^2 eta pi R^2))\n"
    "with the Moon a sphere of radius R = 1737.4 km and mean reflectivity\n"
    "eta = 0.065, isotropic antennas, r the Moon's distance (--distance-km,\n"
    "default 356400 km, perigee): 250.8 dB at 144 MHz, 269.9 dB at 1296 MHz,\n"
    "287.9 dB at 10368 MHz. The band table of --band and the S/N window lies\n"
    "0.6 to 1.1 dB above these figures at its four bands.";

constexpr std::string_view Examples =
    "  quelmar-cli snr\n"
    "  quelmar-cli snr --band 1296 --transmit-power 500 --receive-gain 30.5\n"
    "  quelmar-cli snr --freq 10368 --distance-km 406700\n"
    "  quelmar-cli snr --settings ~/eme/SNData.Dat --bandwidth 50 --format json\n";

LinkBudget StartingBudget(const OptionValues& values, const CommandEnvironment& environment)
{
    // Whether the file was named decides how its absence is treated: a missing --settings file is
    // an error, a missing default file quietly means the defaults.
    const std::optional<std::string> named = values.Value("settings");
    if (named && named->empty()) {
        throw UsageError("--settings: needs a file name");
    }
    // An absolute --settings path replaces the working directory in this join; a relative one is
    // taken from it.
    const std::filesystem::path path = environment.WorkingDirectory / (named ? *named : std::string(SettingsFileName));
    std::optional<std::string> bytes;
    try {
        bytes = ReadTextFile(path.string());
    } catch (const InOutError& error) {
        // The option is mentioned only if the user gave it, since the default file can fail to be
        // read too.
        throw WorkError((named ? "--settings: " : "") + std::string(error.what()));
    }
    // The defaults are in place before ReadSettings gets the budget, and they are the whole answer
    // when there is no file.
    LinkBudget budget = DefaultLinkBudget();
    if (!bytes) {
        if (named) {
            throw WorkError("--settings: " + path.string() + ": no such settings file");
        }
        return budget;
    }
    const std::vector<SettingsProblem> problems = ReadSettings(*bytes, budget);
    // One bad entry stops the run, so no budget is computed from a half-accepted file. Of several
    // problems the first is reported, with its line and the caption of the input concerned.
    if (!problems.empty()) {
        const SettingsProblem& problem = problems.front();
        std::string message = path.string() + ", line " + std::to_string(problem.Line) + " ("
                              + LinkBudgetInputs.at(problem.Input).Caption + "): " + problem.Reason;
        if (!problem.Hint.empty()) {
            message += " (" + problem.Hint + ")";
        }
        throw WorkError(message);
    }
    return budget;
}

// The path loss of --freq at --distance-km by the radar equation; the band
// is named by the frequency.
void ApplyFrequency(const OptionValues& values, LinkBudget& budget)
{
    // Both numbers are read before either is judged, so --distance-km without --freq is refused
    // and not silently ignored. With neither, the budget is left as it was.
    const std::optional<double> distance = ReadNumber(values, "distance-km");
    const std::optional<double> freq = ReadNumber(values, "freq");
    if (!freq) {
        if (distance) {
            throw UsageError("--distance-km: needs --freq (the band table is for the perigee)");
        }
        return;
    }
    if (values.Has("band")) {
        throw UsageError("--freq: give either --band or --freq");
    }
    // Written as a negated "inside" test so that a NaN, for which comparisons are false, is
    // refused as well. The limits themselves are allowed.
    if (!(*freq >= 1 && *freq <= 300000)) {
        throw UsageError("--freq: \"" + *values.Value("freq") + "\" lies outside 1 to 300000 MHz (300 GHz)");
    }
    // The Moon's distance from the Earth's centre never leaves this span.
    if (distance && !(*distance >= 340000 && *distance <= 410000)) {
        throw UsageError("--distance-km: \"" + *values.Value("distance-km") + "\" lies outside 340000 to 410000 km");
    }
    // The name is replaced along with the loss, or the output would still show the band from the
    // settings file. With --freq 10368 --distance-km 406700 it reads "10368 MHz at 406700 km".
    budget.BandName = ShortestNumber(*freq) + " MHz";
    if (distance) {
        budget.BandName += " at " + ShortestNumber(*distance) + " km";
    }
    // By the formula in Description the loss grows with the fourth power of the distance: 406700
    // km instead of 356400 km adds 40 log10(1.141), about 2.3 dB.
    budget.PathLoss = RadarPathLossDb(*freq, distance.value_or(PathLossPerigeeKm));
}

void ApplyOptions(const OptionValues& values, LinkBudget& budget)
{
    // The order sets the precedence: --freq or --band first, the single inputs last, so
    // --path-loss wins over both. "--band 1296 --path-loss 270" keeps the band's name but
    // calculates with 270 dB.
    ApplyFrequency(values, budget);
    if (const auto band = values.Value("band")) {
        // The table is searched by full name, so the unit is added to the bare number: 1296
        // becomes "1296 MHz".
        const BandEntry* entry = FindBand(*band + " MHz");
        if (entry == nullptr) {
            throw UsageError("--band: \"" + *band + "\" is not a band of the table (144, 432, 1296 or 2304)");
        }
        budget.BandName = entry->Name;
        budget.PathLoss = entry->PathLoss;
    }
    for (const InputOption& input : InputOptions) {
        // An option that was not given leaves its field alone, which lets the value from the file
        // or the defaults show through.
        if (const auto value = ReadNumber(values, input.Option)) {
            budget.*input.Field = *value;
        }
    }
}

std::string Json(const LinkBudget& budget, const LinkBudgetResults& results)
{
    // Numbers are handed to the writer unrounded and without the local decimal separator, unlike
    // in Text.
    std::string out;
    JsonWriter json(out);
    json.BeginObject().Key("inputs").BeginObject();
    json.Field("band", budget.BandName);
    for (const InputOption& input : InputOptions) {
        json.Field(input.JsonKey, budget.*input.Field);
    }
    json.EndObject().Key("results").BeginObject();
    json.Field("transmit_power_dbw", results.TransmitPowerDbw);
    json.Field("total_noise_figure_db", results.TotalNoiseFigure);
    json.Field("receiver_temperature_k", results.ReceiverTemperature);
    json.Field("system_temperature_k", results.SystemTemperature);
    json.Field("noise_power_dbw", results.NoisePower);
    json.Field("eirp_dbw", results.Eirp);
    json.Field("received_signal_dbw", results.ReceivedSignal);
    json.Field("signal_to_noise_db", results.SignalToNoise);
    json.EndObject().EndObject();
    return out + "\n";
}

std::string Text(const LinkBudget& budget, const LinkBudgetResults& results, char separator)
{
    // Results to 0.01 as the window shows them; the inputs in decibels the
    // same, the others (Hz, K, W) as given.
    auto rounded = [separator](double value) { return RoundedNumberLocal(value, DecibelDecimals, separator); };
    TextColumns inputs;
    inputs.Row({"Band", budget.BandName});
    for (const LinkBudgetInput& input : LinkBudgetInputs) {
        const double value = budget.*input.Field;
        // The unit's prefix picks the format: dB and dBi get the fixed decimals, while Hz, K and W
        // keep their shortest form, so a bandwidth of 50 is not padded with zeros.
        const bool decibels = std::string_view(input.Unit).starts_with("dB");
        inputs.Row({input.Caption, decibels ? rounded(value) : ShortestNumberLocal(value, separator), input.Unit});
    }
    TextColumns out;
    out.Row({"Transmit power", rounded(results.TransmitPowerDbw), "dBW"});
    out.Row({"Total noise figure", rounded(results.TotalNoiseFigure), "dB"});
    out.Row({"Receiver temperature", rounded(results.ReceiverTemperature), "K"});
    out.Row({"System temperature", rounded(results.SystemTemperature), "K"});
    out.Row({"Noise power", rounded(results.NoisePower), "dBW"});
    out.Row({"EIRP", rounded(results.Eirp), "dBW"});
    out.Row({"Received signal", rounded(results.ReceivedSignal), "dBW"});
    out.Row({"Signal to noise", rounded(results.SignalToNoise), "dB"});
    return inputs.Text() + "\n" + out.Text();
}

} // namespace

int RunSnrCommand(std::span<const std::string> arguments, CommandEnvironment& environment)
{
    const OptionValues values = ParseOptions(arguments, OptionList);
    if (values.Has("help")) {
        environment.Out << FormatHelp({"quelmar-cli snr [--settings FILE] [--band 144|432|1296|2304 | --freq MHZ "
                                       "[--distance-km KM]] [INPUTS] "
                                       "[--format text|json]",
                                       Description, OptionList, Examples});
        return ExitSuccess;
    }
    const std::string format = ReadFormat(values, Formats, "text");
    // Check every option before any file is read.
    LinkBudget probe;
    // The probe can start without values from a file because ApplyOptions sets fields and never
    // depends on their earlier contents. With --freq 0.5 and a missing settings file, the user
    // hears about the frequency first.
    ApplyOptions(values, probe);

    LinkBudget budget = StartingBudget(values, environment);
    // The same options again, now over the file's values; they must come after StartingBudget to
    // take precedence.
    ApplyOptions(values, budget);
    LinkBudgetResults results{};
    try {
        // Inputs for which the budget can't be evaluated surface here as FloatingPointError and
        // become a WorkError carrying the reason.
        results = ComputeLinkBudgetValues(budget);
    } catch (const FloatingPointError& error) {
        throw WorkError(std::string("the link budget has no value: ") + error.what());
    }
    // Only the text form uses the environment's decimal separator; the JSON does not vary with it.
    environment.Out << (format == "json" ? Json(budget, results) : Text(budget, results, environment.DecimalSeparator));
    return ExitSuccess;
}
