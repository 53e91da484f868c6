// quelmar-cli snr: the budget's start values (file, defaults), each option
// replacing its field, the band table, the results against the core, the
// settings file left alone, and the errors.

#include "CliRun.h"

#include "snr/core/LinkBudget.h"
#include "snr/core/SettingsFile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;

constexpr double Same = 1e-12; // shortest round-trip text: exact, the tolerance only labels it

// Reads the inputs echoed in the JSON back into the core's type, so that they can be compared
// field by field with the budget a case expects.
LinkBudget InputsOf(const json& out)
{
    const json& in = out["inputs"];
    LinkBudget b;
    b.BandName = in["band"].get<std::string>();
    b.PathLoss = in["path_loss_db"].get<double>();
    b.Bandwidth = in["bandwidth_hz"].get<double>();
    b.NoiseFigure = in["noise_figure_db"].get<double>();
    b.ReceiveGain = in["receive_gain_dbi"].get<double>();
    b.ReceiveCableLoss = in["receive_cable_loss_db"].get<double>();
    b.AntennaTemperature = in["antenna_temperature_k"].get<double>();
    b.TransmitPower = in["transmit_power_w"].get<double>();
    b.TransmitGain = in["transmit_gain_dbi"].get<double>();
    b.TransmitCableLoss = in["transmit_cable_loss_db"].get<double>();
    return b;
}

// Goes through the core's own table of inputs by member pointer, so an input added there is
// compared without a change here. The band name is not among those numbers and is compared
// separately.
void ExpectSameInputs(const LinkBudget& a, const LinkBudget& b)
{
    EXPECT_EQ(a.BandName, b.BandName);
    for (const LinkBudgetInput& input : LinkBudgetInputs) {
        EXPECT_NEAR(a.*input.Field, b.*input.Field, Same) << input.Caption;
    }
}

// Each case states which budget the command should arrive at from file, defaults and options. The
// inputs are then compared with it and the results with the core's calculation for it.
TEST(SnrCommand, StartValuesAndOptions)
{
    // The content of SNData.Dat in the cases that write one. Its band, path loss, power and
    // bandwidth are set here, and the remaining fields keep their defaults.
    LinkBudget fromFile = DefaultLinkBudget();
    fromFile.BandName = "432 MHz";
    fromFile.PathLoss = 261;
    fromFile.TransmitPower = 1000;
    fromFile.Bandwidth = 50;

    const struct {
        const char* Name;
        bool WriteFile;
        std::vector<std::string> Options;
        // A function, so that each case can build its budget from fromFile or from the defaults.
        // Some hold fromFile by reference, which must therefore live as long as the table.
        std::function<LinkBudget()> Expected;
    } cases[] = {
        {"no file: the defaults", false, {}, [] { return DefaultLinkBudget(); }},
        {"the working directory's file", true, {}, [&] { return fromFile; }},
        {"each option replaces one field", true,
         {"--path-loss", "250", "--bandwidth", "2500", "--noise-figure", "0.5", "--receive-gain", "30",
          "--receive-cable-loss", "0.1", "--antenna-temperature", "200", "--transmit-power", "100",
          "--transmit-gain", "31", "--transmit-cable-loss", "1.5"},
         [&] {
             // These nine options cover each numeric input. The band name stays 432 MHz from the
             // file, since --path-loss changes the loss and not the name.
             LinkBudget b = fromFile;
             b.PathLoss = 250, b.Bandwidth = 2500, b.NoiseFigure = 0.5, b.ReceiveGain = 30, b.ReceiveCableLoss = 0.1;
             b.AntennaTemperature = 200, b.TransmitPower = 100, b.TransmitGain = 31, b.TransmitCableLoss = 1.5;
             return b;
         }},
        {"band sets name and path loss", true, {"--band", "2304"},
         [&] {
             LinkBudget b = fromFile;
             // Name and loss come from the band table together; the power of 1000 W and the
             // bandwidth of 50 Hz must still be the file's.
             b.BandName = "2304 MHz", b.PathLoss = 276.0;
             return b;
         }},
        {"path loss given beside the band wins", false, {"--band", "1296", "--path-loss", "271"},
         [] {
             LinkBudget b = DefaultLinkBudget();
             // The band still gives its name, while the loss of 271 dB comes from the command
             // line.
             b.BandName = "1296 MHz", b.PathLoss = 271;
             return b;
         }},
        {"another settings file", true, {"--settings", "other.dat"},
         [] {
             LinkBudget b = DefaultLinkBudget();
             // SNData.Dat with its 1000 W is present as well. The expected 5 W on top of defaults
             // shows that the named file takes its place and the two are not mixed.
             b.BandName = "144 MHz", b.TransmitPower = 5;
             return b;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new directory per case, so that a settings file from one case cannot supply the start
        // values of the next.
        CliSandbox sandbox;
        if (c.WriteFile) {
            sandbox.WriteFile("SNData.Dat", SettingsFileBytes(fromFile));
        }
        LinkBudget other = DefaultLinkBudget();
        other.TransmitPower = 5;
        // Written in each case though just one names it, which also shows that a file of another
        // name is not picked up by itself.
        sandbox.WriteFile("other.dat", SettingsFileBytes(other));

        std::vector<std::string> args = {"snr", "--format", "json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliResult result = sandbox.Run(args);
        ASSERT_EQ(result.Status, 0) << result.Err;
        const json out = json::parse(result.Out);
        const LinkBudget expected = c.Expected();
        ExpectSameInputs(InputsOf(out), expected);

        // Computed from the expected budget and not from the inputs the command printed, so a
        // wrong input cannot hide behind results that agree with it.
        const LinkBudgetResults r = ComputeLinkBudgetValues(expected);
        const json& got = out["results"];
        // Pins the number of results, so that a new one cannot appear in the output without a
        // check here.
        EXPECT_EQ(got.size(), 8u);
        EXPECT_NEAR(got["transmit_power_dbw"].get<double>(), r.TransmitPowerDbw, Same);
        EXPECT_NEAR(got["total_noise_figure_db"].get<double>(), r.TotalNoiseFigure, Same);
        EXPECT_NEAR(got["receiver_temperature_k"].get<double>(), r.ReceiverTemperature, Same);
        EXPECT_NEAR(got["system_temperature_k"].get<double>(), r.SystemTemperature, Same);
        EXPECT_NEAR(got["noise_power_dbw"].get<double>(), r.NoisePower, Same);
        EXPECT_NEAR(got["eirp_dbw"].get<double>(), r.Eirp, Same);
        EXPECT_NEAR(got["received_signal_dbw"].get<double>(), r.ReceivedSignal, Same);
        EXPECT_NEAR(got["signal_to_noise_db"].get<double>(), r.SignalToNoise, Same);

        // The settings file is never written.
        if (c.WriteFile) {
            std::ifstream in(sandbox.Directory() / "SNData.Dat", std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            EXPECT_EQ(bytes.str(), SettingsFileBytes(fromFile));
        } else {
            // A run on the defaults must not create the settings file either.
            EXPECT_FALSE(std::filesystem::exists(sandbox.Directory() / "SNData.Dat"));
        }
    }
}

// The expected losses hang together. From 144 to 10368 MHz the factor is 72, and 20 log10(72) =
// 37.147 dB turns 250.786 into 287.933. From 356400 to 406700 km, 40 log10(406700 / 356400) =
// 2.293 dB gives 253.079. The table's 251.5 dB for 144 MHz stays apart from the equation's value.
TEST(SnrCommand, FrequencyByRadarEquation)
{
    const struct {
        const char* Name;
        std::vector<std::string> Options;
        std::string Band;
        double PathLossDb;
    } cases[] = {
        {"a band of the table by the equation", {"--freq", "144"}, "144 MHz", 250.786},
        {"a band the table lacks", {"--freq", "10368"}, "10368 MHz", 287.933},
        {"a fraction of a MHz", {"--freq", "1296.1"}, "1296.1 MHz", 269.871 + 20 * std::log10(1296.1 / 1296)},
        {"at another distance", {"--freq", "144", "--distance-km", "406700"}, "144 MHz at 406700 km", 253.079},
        {"path loss given beside it wins", {"--freq", "144", "--path-loss", "252"}, "144 MHz", 252},
        {"the band table is left as it is", {"--band", "144"}, "144 MHz", 251.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        std::vector<std::string> args = {"snr", "--format", "json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliResult result = sandbox.Run(args);
        ASSERT_EQ(result.Status, 0) << result.Err;
        const json out = json::parse(result.Out);
        // The distance joins the band text when it is given on the command line; with the default
        // distance the text is the frequency alone.
        EXPECT_EQ(out["inputs"]["band"].get<std::string>(), c.Band);
        // The tolerance fits expected values written to three decimals.
        EXPECT_NEAR(out["inputs"]["path_loss_db"].get<double>(), c.PathLossDb, 1e-3);
    }
}

// The help gives the formula and its constants to the user, so a change to either in the
// calculation has to reach this text too.
TEST(SnrCommand, HelpStatesTheRadarEquation)
{
    CliSandbox sandbox;
    const CliResult result = sandbox.Run({"snr", "--help"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    for (const char* part : {"--freq MHZ", "--distance-km KM", "L = 10 log10((4 pi)^3 r^4 / (lambda^2 eta pi R^2))",
                             "R = 1737.4 km", "eta = 0.065", "default 356400 km", "0.6 to 1.1 dB above"}) {
        EXPECT_NE(result.Out.find(part), std::string::npos) << part;
    }
}

// Captions come from the core's table, so an input that the text output leaves out fails by name.
TEST(SnrCommand, TextNamesEveryInputAndResultWithItsUnit)
{
    CliSandbox sandbox;
    // Text for people uses the user's decimal separator, hence the 251,50 expected below.
    sandbox.DecimalSeparator = ',';
    const CliResult result = sandbox.Run({"snr"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    for (const LinkBudgetInput& input : LinkBudgetInputs) {
        EXPECT_NE(result.Out.find(input.Caption), std::string::npos) << input.Caption;
    }
    for (const char* line : {"Path Loss (Perigee)          251,50   dB", "Signal to noise", "Noise power"}) {
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << "\n" << result.Out;
    }
}

// Text for people to 0.01 dB (and K) as the window shows the results; JSON
// keeps every digit.
TEST(SnrCommand, TextRoundsAsTheWindow)
{
    // The same budget is printed once as text and once as JSON. The full values from the JSON,
    // rounded here, must be what the text shows.
    CliSandbox sandbox;
    // Both values have more than two decimals, so rounding is visible: 40.123 must appear as 40.12
    // and the loss of 287.933 dB as 287.93.
    const std::vector<std::string> common = {"snr", "--freq", "10368", "--receive-gain", "40.123"};
    const CliResult text = sandbox.Run(common);
    std::vector<std::string> asJson = common;
    asJson.insert(asJson.end(), {"--format", "json"});
    const CliResult js = sandbox.Run(asJson);
    ASSERT_EQ(text.Status, 0) << text.Err;
    ASSERT_EQ(js.Status, 0) << js.Err;
    const json out = json::parse(js.Out);
    const struct {
        const char* Label;
        double Value;
        const char* Unit;
    } rows[] = {
        {"Path Loss (Perigee)", out["inputs"]["path_loss_db"].get<double>(), "dB"},
        {"Receive Antenna Gain", 40.123, "dBi"},
        {"Transmit power", out["results"]["transmit_power_dbw"].get<double>(), "dBW"},
        {"System temperature", out["results"]["system_temperature_k"].get<double>(), "K"},
        {"Noise power", out["results"]["noise_power_dbw"].get<double>(), "dBW"},
        {"Signal to noise", out["results"]["signal_to_noise_db"].get<double>(), "dB"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.2f", row.Value);
        const std::size_t at = text.Out.find(row.Label);
        ASSERT_NE(at, std::string::npos) << text.Out;
        // Cuts out the rest of the line from the label on, so that a value in another row cannot
        // satisfy the check.
        const std::string line = text.Out.substr(at, text.Out.find('\n', at) - at);
        // The blanks on both sides keep 40.12 from matching inside a longer number such as 140.12
        // or 40.123.
        EXPECT_NE(line.find(" " + std::string(cell) + " "), std::string::npos) << line;
        // The blank before the unit belongs to the check, and the unit must end the line: a row in
        // dBW does not pass as dB.
        EXPECT_TRUE(line.ends_with(std::string(" ") + row.Unit)) << line;
    }
    // As given: the inputs in other units.
    EXPECT_NE(text.Out.find(" 750 "), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find(" 287.93 "), std::string::npos) << text.Out;
    // 287.933 has seven characters, so more than eight means at least five decimals.
    EXPECT_GT(out["inputs"]["path_loss_db"].dump().size(), 8u) << "JSON at full precision";
}

// Status, empty standard output and the whole of standard error are compared. Status 2 means the
// command line is at fault, status 1 that a file or the calculation failed. The last case gives
// both a bad band and a bad file and expects the band's message: options are checked before the
// file is read.
TEST(SnrCommand, Errors)
{
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    } cases[] = {
        {"band not in the table", {"snr", "--band", "50"}, 2,
         "quelmar-cli: --band: \"50\" is not a band of the table (144, 432, 1296 or 2304)\n"},
        {"band with its unit", {"snr", "--band", "144 MHz"}, 2,
         "quelmar-cli: --band: \"144 MHz\" is not a band of the table (144, 432, 1296 or 2304)\n"},
        {"comma in a number", {"snr", "--bandwidth", "2,5"}, 2,
         "quelmar-cli: --bandwidth: \"2,5\" is not a number: use '.' as the decimal point (\"2.5\")\n"},
        {"format of another command", {"snr", "--format", "csv"}, 2,
         "quelmar-cli: --format: \"csv\" is not a format of this command (text, json)\n"},
        {"station option", {"snr", "--station1", "JO32"}, 2, "quelmar-cli: --station1: unknown option\n"},
        {"no transmit power: no value", {"snr", "--transmit-power", "0"}, 1,
         "quelmar-cli: the link budget has no value: Floating point division by zero\n"},
        {"negative bandwidth: no value", {"snr", "--bandwidth", "-1"}, 1,
         "quelmar-cli: the link budget has no value: Invalid floating point operation\n"},
        {"no such settings file", {"snr", "--settings", "none.dat"}, 1,
         "quelmar-cli: --settings: $DIR/none.dat: no such settings file\n"},
        {"bad settings file", {"snr", "--settings", "bad.dat"}, 1,
         "quelmar-cli: $DIR/bad.dat, line 3 (Receiver IF Bandwidth): Invalid numeric input: '2,5' (a decimal point is "
         "needed)\n"},
        {"settings file is a directory", {"snr", "--settings", "folder"}, 1,
         "quelmar-cli: --settings: Cannot open file $DIR/folder: Is a directory\n"},
        {"settings file without a name", {"snr", "--settings="}, 2, "quelmar-cli: --settings: needs a file name\n"},
        {"band and frequency", {"snr", "--band", "144", "--freq", "144"}, 2,
         "quelmar-cli: --freq: give either --band or --freq\n"},
        {"frequency beyond the radio bands", {"snr", "--freq", "400000"}, 2,
         "quelmar-cli: --freq: \"400000\" lies outside 1 to 300000 MHz (300 GHz)\n"},
        {"distance without frequency", {"snr", "--distance-km", "384400"}, 2,
         "quelmar-cli: --distance-km: needs --freq (the band table is for the perigee)\n"},
        {"distance in metres", {"snr", "--freq", "144", "--distance-km", "384400000"}, 2,
         "quelmar-cli: --distance-km: \"384400000\" lies outside 340000 to 410000 km\n"},
        {"bad option before a bad file", {"snr", "--settings", "bad.dat", "--band", "6"}, 2,
         "quelmar-cli: --band: \"6\" is not a band of the table (144, 432, 1296 or 2304)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        sandbox.WriteFile("bad.dat", "144 MHz\r\n 2.51500000000000E+0002\r\n2,5\r\n");
        // A name that exists but cannot be read as a file, for the directory case.
        std::filesystem::create_directory(sandbox.Directory() / "folder");
        const CliResult result = sandbox.Run(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out, "");
        std::string expected = c.Err;
        // The sandbox path is not known when the table is written, so $DIR stands for it. One
        // replacement is enough because no message holds it twice.
        if (const auto at = expected.find("$DIR"); at != std::string::npos) {
            expected.replace(at, 4, sandbox.Directory().string());
        }
        EXPECT_EQ(result.Err, expected);
    }
}

} // namespace
