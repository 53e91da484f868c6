// quelmar-cli conditions and azel-dat: the figures against the core's, the
// output forms, the errors, azel.dat byte for byte and its replacement whole.

#include "CliRun.h"

#include "cli/UtcTime.h"
#include "conditions/core/PathConditions.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>

// The process test hands this to posix_spawn so that the child inherits the test's environment.
// POSIX leaves the declaration to the program.
extern char** environ;

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The same two places as StationValues below, in command-line form. The core counts longitude
// positive to the west, so 6.396E becomes -6.396 there and 74.625W stays 74.625. Change both
// together, or the comparisons with the core fail.
const std::vector<std::string> Stations = {"--station1", "52.812N,6.396E", "--station2", "40.729N,74.625W"};
const std::array<Station, 2> StationValues{Station{52.812, -6.396, 0}, Station{40.729, 74.625, 0}};

// Puts the tail behind the head, so the subcommand stays the first argument and both stations
// follow the options unless a test passes another tail.
std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail = Stations)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Computes the expected figures straight from the calculator, without option parsing or output
// formatting. A mismatch therefore points at the command line's handling; an error within the core
// would show on both sides alike, and only the literal figures in the azel.dat test could reveal
// it.
PathConditions CoreConditions(const UtcTime& time, EphemerisModel model, const ConditionsSetup& setup)
{
    ModelOptions options;
    options.Model = model;
    ConditionsCalculator calculator(TheSkyMap());
    return calculator.Compute(options, ToInstant(time), StationValues, setup);
}

TEST(ConditionsCommandTest, JsonHasTheKeysAndTheCoresFigures)
{
    CliSandbox sandbox;
    // Beamwidth and receiver temperature differ between the stations, so a swap of station 1 and 2
    // on the way to the output would show.
    const CliResult result =
        sandbox.Run(Args({"conditions", "--at", "2026-12-16T18:30:15Z", "--model", "precise", "--freq", "1296",
                          "--hpbw1", "3", "--hpbw2", "7.5", "--tr1", "40", "--tr2", "80", "--format", "json"}));
    // Stops here on failure with the error text, because json::parse would throw on output that is
    // not JSON.
    ASSERT_EQ(result.Status, 0) << result.Err;
    const json j = json::parse(result.Out);
    for (const char* key :
         {"time", "model", "freq_mhz", "stations", "doppler_between_hz", "doppler_between_rate_hz_min",
          "spread_between_hz", "pol_offset_deg", "mnr_db", "moon_sun_deg"}) {
        EXPECT_TRUE(j.contains(key)) << key;
    }
    EXPECT_EQ(j["time"], "2026-12-16T18:30:15Z");
    EXPECT_EQ(j["model"], "precise");
    // Must hold before the loop below indexes both entries.
    ASSERT_EQ(j["stations"].size(), 2u);

    ConditionsSetup setup;
    setup.FrequencyMHz = 1296;
    // Each pair is beamwidth, then receiver temperature, as given by --hpbw1 3 --tr1 40 and
    // --hpbw2 7.5 --tr2 80.
    setup.Stations = {StationSetup{3, 40}, StationSetup{7.5, 80}};
    const PathConditions core = CoreConditions({2026, 12, 16, 18, 30, 15, ""}, EphemerisModel::Precise, setup);
    for (std::size_t i = 0; i < 2; ++i) {
        const json& s = j["stations"][i];
        for (const char* key :
             {"lat", "lon_west", "moon", "echo_delay_s", "doppler_echo_hz", "doppler_echo_rate_hz_min",
              "parallactic_deg", "hpbw_deg", "receiver_temp_k", "sky_temp_k", "moon_fill", "antenna_temp_k",
              "cold_temp_k", "dgrd_db", "spread_echo_hz"}) {
            EXPECT_TRUE(s.contains(key)) << key;
        }
        for (const char* key : {"az", "el", "distance_km"}) {
            EXPECT_TRUE(s["moon"].contains(key)) << key;
        }
        const StationConditions& c = core.Stations[i];
        // EXPECT_DOUBLE_EQ tolerates only a few units in the last place, so the JSON has to carry
        // the doubles at full precision. Figures rounded for display would fail here.
        EXPECT_DOUBLE_EQ(s["moon"]["az"].get<double>(), c.Moon.Azimuth);
        EXPECT_DOUBLE_EQ(s["echo_delay_s"].get<double>(), c.EchoDelayS);
        EXPECT_DOUBLE_EQ(s["doppler_echo_rate_hz_min"].get<double>(), c.DopplerEchoRateHzMin);
        EXPECT_DOUBLE_EQ(s["sky_temp_k"].get<double>(), c.SkyK);
        EXPECT_DOUBLE_EQ(s["dgrd_db"].get<double>(), c.DgrdDb);
        EXPECT_DOUBLE_EQ(s["spread_echo_hz"].get<double>(), c.SpreadEchoHz);
        EXPECT_DOUBLE_EQ(s["hpbw_deg"].get<double>(), setup.Stations[i].BeamwidthDeg);
        EXPECT_DOUBLE_EQ(s["receiver_temp_k"].get<double>(), setup.Stations[i].ReceiverK);
    }
    EXPECT_DOUBLE_EQ(j["pol_offset_deg"].get<double>(), core.PolOffsetDeg);
    EXPECT_DOUBLE_EQ(j["mnr_db"].get<double>(), core.MnrDb);
    EXPECT_DOUBLE_EQ(j["spread_between_hz"].get<double>(), core.SpreadBetweenHz);
    EXPECT_DOUBLE_EQ(j["moon_sun_deg"].get<double>(), core.MoonSunDeg);
}

TEST(ConditionsCommandTest, CsvIsTheFlatFormAndTextHasUnits)
{
    CliSandbox sandbox;
    // Both runs use the same instant and the same defaults, so each CSV column can be checked
    // against the JSON value it flattens.
    const CliResult jsonRun = sandbox.Run(Args({"conditions", "--at", "2026-12-16T18:30Z", "--format", "json"}));
    const CliResult csv = sandbox.Run(Args({"conditions", "--at", "2026-12-16T18:30Z", "--format", "csv"}));
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    std::istringstream lines(csv.Out);
    std::string header;
    std::string row;
    std::string more;
    std::getline(lines, header);
    std::getline(lines, row);
    EXPECT_FALSE(std::getline(lines, more)) << "one row only";
    // Splits at every comma and knows no quoting. An empty last field is dropped: "a,b," gives two
    // fields, which the size comparison below would then report.
    auto split = [](const std::string& line) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        return fields;
    };
    const auto names = split(header);
    const auto values = split(row);
    // The loop uses one index for both vectors, so unequal lengths must end the test first.
    ASSERT_EQ(names.size(), values.size());
    const auto j = json::parse(jsonRun.Out);
    // Every number of the JSON under its flat name: station fields end in
    // the station's number, the moon's in moon_<key><n>.
    std::size_t matched = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string& name = names[k];
        // NaN marks a column for which no JSON number was found; such a column is not compared and
        // not counted.
        double expected = NAN;
        const char last = name.back();
        // The whole name is tried before a final digit is taken as a station number.
        if (j.contains(name) && j[name].is_number()) {
            expected = j[name].get<double>();
        } else if (last == '1' || last == '2') {
            // The digit selects the station: sky_temp_k2 ends in '2', '2' - '1' is 1, so the value
            // is stations[1]["sky_temp_k"].
            const json& s = j["stations"][static_cast<std::size_t>(last - '1')];
            const std::string key = name.substr(0, name.size() - 1);
            // The station's own keys go first because moon_fill belongs to the station, although
            // it starts with "moon_". A name such as moon_az1 is not found here; it loses its
            // five-letter prefix below and is read from stations[0]["moon"]["az"].
            if (s.contains(key)) {
                expected = s[key].get<double>();
            } else if (key.rfind("moon_", 0) == 0 && s["moon"].contains(key.substr(5))) {
                expected = s["moon"][key.substr(5)].get<double>();
            }
        }
        if (!std::isnan(expected)) {
            EXPECT_DOUBLE_EQ(std::stod(values[k]), expected) << name;
            ++matched;
        }
    }
    // A misspelled or additional column finds no number and leaves the count short, so the test
    // fails even though the loop skipped it.
    EXPECT_EQ(matched, names.size() - 2) << "all but time and model";
    // The loop sees only columns that are present. These names are asked for outright, so that
    // dropping one from the output is noticed.
    for (const char* name : {"sky_temp_k1", "sky_temp_k2", "dgrd_db1", "dgrd_db2", "mnr_db", "pol_offset_deg"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }

    const CliResult text = sandbox.Run(Args({"conditions", "--at", "2026-12-16T18:30Z"}));
    ASSERT_EQ(text.Status, 0) << text.Err;
    std::istringstream textLines(text.Out);
    // The unit has to stand at the end of the line, with nothing but white space after it. The
    // last alternatives let the lines for time and model pass.
    const std::regex unit(R"((deg|km|s|Hz|Hz/min|K|%|dB|MHz|UTC|\(ERFA\)|series)\s*$)");
    int figures = 0;
    for (std::string line; std::getline(textLines, line);) {
        // Blank lines and the heading over the station columns carry no unit.
        if (line.empty() || line.find("Station 1") != std::string::npos) {
            continue;
        }
        EXPECT_TRUE(std::regex_search(line, unit)) << line;
        ++figures;
    }
    // Without a lower bound, empty or nearly empty text would pass the loop above.
    EXPECT_GE(figures, 25);
    // Degradation shown with its sign.
    EXPECT_TRUE(std::regex_search(text.Out, std::regex(R"(Degradation \(Dgrd\)\s+[-+]\d+\.\d dB)"))) << text.Out;
}

TEST(ConditionsCommandTest, UsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        // The option that the error message has to name. Where --hpbw 10 is valid and --hpbw2 91
        // is not, the message must name the station's own option.
        const char* names;
    } const cases[] = {
        {{"--hpbw", "0"}, "--hpbw"},    {{"--hpbw", "90.5"}, "--hpbw"},
        {{"--hpbw1", "-3"}, "--hpbw1"}, {{"--hpbw", "10", "--hpbw2", "91"}, "--hpbw2"},
        {{"--tr", "-1"}, "--tr"},       {{"--tr2", "-0.5"}, "--tr2"},
        {{"--freq", "0.9"}, "--freq"},  {{"--freq", "300001"}, "--freq"},
        {{"--hpbw", "wide"}, "--hpbw"}, {{"--format", "xml"}, "--format"},
    };
    CliSandbox sandbox;
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"conditions"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // Both stations are appended to each case, so the option under test is the only thing
        // wrong with the command line.
        const CliResult result = sandbox.Run(Args(arguments));
        EXPECT_EQ(result.Status, 2) << c.arguments.front();
        EXPECT_NE(result.Err.find(c.names), std::string::npos) << result.Err;
        // A refused command must print nothing to stdout, so that no reader takes part of a result
        // for a whole one.
        EXPECT_TRUE(result.Out.empty());
    }
    // The edges are accepted.
    EXPECT_EQ(sandbox.Run(Args({"conditions", "--hpbw", "90", "--tr", "0", "--freq", "300000"})).Status, 0);
}

// Reads in binary mode so that the comparison covers every byte. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AzelDatCommandTest, WritesTheLinesByteForByte)
{
    CliSandbox sandbox;
    // The relative --dir is taken from the sandbox's directory. The subdirectory has to exist
    // beforehand, since a missing one is a usage error.
    std::filesystem::create_directory(sandbox.Directory() / "helper");
    const CliResult result = sandbox.Run(
        Args({"azel-dat", "--dir", "helper", "--at", "2026-12-16T18:30:15Z", "--freq", "432.9", "--extra"}));
    ASSERT_EQ(result.Status, 0) << result.Err;
    // The frequency field is cut to whole megahertz, not rounded: 432.9 gives 432. The last line,
    // Pol, is the one that --extra adds.
    EXPECT_EQ(ReadFile(sandbox.Directory() / "helper/azel.dat"),
              "18:30:15,204.1, 31.9,Moon\n"
              "18:30:15,266.8,-27.3,Sun\n"
              "18:30:15,  0.0,  0.0,Source\n"
              "  432,   494.0,   -2.56,   -74.0,   -3.14,Doppler, R\n"
              "    59.2,     6.5,    -1.9,     9.2,     7.9,Pol\n");

    // Without --extra four lines; --once takes the clock's instant.
    sandbox.Now = {2025, 3, 1, 3, 7, 59.9, "9"};
    ASSERT_EQ(sandbox.Run(Args({"azel-dat", "--dir", "helper", "--once", "--freq", "432.9"})).Status, 0);
    // The seconds are cut as well: 59.9 is written as 59 and does not carry over to 03:08:00.
    EXPECT_EQ(ReadFile(sandbox.Directory() / "helper/azel.dat"),
              "03:07:59, 43.6,-31.7,Moon\n"
              "03:07:59, 60.9,-29.1,Sun\n"
              "03:07:59,  0.0,  0.0,Source\n"
              "  432,   -55.0,    2.76,   518.0,    2.62,Doppler, R\n");
    // A new file took the old one's name: readers holding the old one open
    // never see it change under them.
    struct stat before {};
    // The inode number tells a replaced file from one rewritten in place, which would keep its
    // number.
    ASSERT_EQ(::stat((sandbox.Directory() / "helper/azel.dat").c_str(), &before), 0);
    ASSERT_EQ(sandbox.Run(Args({"azel-dat", "--dir", "helper", "--once", "--freq", "432.9"})).Status, 0);
    struct stat after {};
    ASSERT_EQ(::stat((sandbox.Directory() / "helper/azel.dat").c_str(), &after), 0);
    // The old file still exists while its replacement is being written, so the two cannot share an
    // inode number.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Nothing else is left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Directory() / "helper"),
                            std::filesystem::directory_iterator()),
              1);
}

// The Doppler fields are the core's shifts rounded half away from zero to
// whole hertz, the rates to 0.01 Hz/min, for any instant.
TEST(AzelDatCommandTest, FieldsAreTheCoresFiguresRounded)
{
    CliSandbox sandbox;
    const UtcTime times[] = {{2026, 12, 16, 0, 0, 0, ""},
                             {2026, 12, 20, 6, 0, 0, ""},
                             {2027, 1, 3, 12, 0, 0, ""},
                             {2027, 2, 1, 19, 45, 0, ""}};
    for (const UtcTime& time : times) {
        // The instant goes to the command as text and to the core as a value, so both compute for
        // the same moment.
        const std::string at = FormatIsoUtc(time);
        ASSERT_EQ(sandbox.Run(Args({"azel-dat", "--dir", ".", "--at", at, "--freq", "10368.7"})).Status, 0);
        const std::string file = ReadFile(sandbox.Directory() / "azel.dat");
        ConditionsSetup setup;
        setup.FrequencyMHz = 10368.7;
        // The command gets no --model here, so its default has to agree with the series model.
        const PathConditions c = CoreConditions(time, EphemerisModel::Series, setup);
        char line[128];
        // The sign is taken off, the amount rounded by floor(x + 0.5) and the sign put back: -2.5
        // becomes 3, then -3.0. A plain %.0f would round an exact half to the even neighbour, 2. A
        // small negative shift such as -0.3 is written as -0.0, since copysign keeps the sign of
        // zero.
        std::snprintf(
            line, sizeof line, "10368,%8.1f,%8.2f,%8.1f,%8.2f,Doppler, R\n",
            std::copysign(std::floor(std::abs(c.DopplerBetweenHz) + 0.5), c.DopplerBetweenHz),
            c.DopplerBetweenRateHzMin,
            std::copysign(std::floor(std::abs(c.Stations[0].DopplerEchoHz) + 0.5), c.Stations[0].DopplerEchoHz),
            c.Stations[0].DopplerEchoRateHzMin);
        // The expected line ends in its newline, so nothing may follow the label on that line.
        EXPECT_NE(file.find(line), std::string::npos) << at << "\n" << file << line;
        // Moon, Sun, Source and Doppler: four lines, as --extra is not given.
        EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 4);
    }
}

TEST(AzelDatCommandTest, UsageErrors)
{
    CliSandbox sandbox;
    struct Case {
        std::vector<std::string> arguments;
        const char* names;
    } const cases[] = {
        {{"azel-dat"}, "--dir"},
        {{"azel-dat", "--dir", "missing"}, "--dir"},
        {{"azel-dat", "--dir", ".", "--freq", "100000"}, "--freq"},
        {{"azel-dat", "--dir", ".", "--hpbw", "0"}, "--hpbw"},
        {{"azel-dat", "--dir", ".", "--once", "--at", "2026-12-16"}, "--once"},
    };
    for (const Case& c : cases) {
        // The sandbox is empty, so the directory "missing" does not exist. The other cases use the
        // sandbox's own directory.
        const CliResult result = sandbox.Run(Args(c.arguments));
        EXPECT_EQ(result.Status, 2) << c.arguments.back();
        EXPECT_NE(result.Err.find(c.names), std::string::npos) << result.Err;
    }
    // The frequency field is five characters wide, so 99999 is the largest whole number that fits;
    // 100000 is refused above.
    EXPECT_EQ(sandbox.Run(Args({"azel-dat", "--dir", ".", "--once", "--freq", "99999"})).Status, 0);
}

// The program as a process at the real clock: a reader polling the file
// meanwhile sees either no file yet or a whole one, the file follows the
// clock, and Ctrl-C or SIGTERM ends it with status 0 and no temporary file.
TEST(AzelDatCommandTest, ReaderNeverSeesAPartialFileAndASignalEndsIt)
{
    // The line breaks in the raw string are part of the pattern, and regex_match needs the whole
    // text to fit. A file cut off at any point, even before its last newline, is therefore
    // rejected. With no --freq given the command writes 144.
    const std::regex whole(R"(\d\d:\d\d:\d\d,[ \d.-]{5},[ \d.-]{5},Moon
\d\d:\d\d:\d\d,[ \d.-]{5},[ \d.-]{5},Sun
\d\d:\d\d:\d\d,  0\.0,  0\.0,Source
  144,[ \d.-]{8},[ \d.-]{8},[ \d.-]{8},[ \d.-]{8},Doppler, R
)");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        CliSandbox sandbox;
        const std::string dir = sandbox.Directory().string();
        // The first entry is the program's own name, as argv[0] requires.
        const std::vector<std::string> arguments = {QUELMAR_CLI_PATH, "azel-dat", "--dir",      dir,
                                                    "--station1",     "JO32kt",   "--station2", "FN20qr"};
        std::vector<char*> pointers;
        for (const std::string& a : arguments) {
            // The pointers refer to the strings in arguments, which must stay alive and unchanged
            // until posix_spawn returns. The cast only satisfies its signature; the strings are
            // not written to.
            pointers.push_back(const_cast<char*>(a.c_str()));
        }
        // posix_spawn finds the end of the argument list by this null pointer.
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Discards the child's stdout to keep it out of the test log. The mode 0 has no effect
        // without O_CREAT.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        // posix_spawn returns an error number rather than setting errno, so success is exactly 0.
        ASSERT_EQ(posix_spawn(&pid, QUELMAR_CLI_PATH, &actions, nullptr, pointers.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        int reads = 0;
        std::set<std::string> seen;
        // A window of 2.5 s spans at least two changes of the second, enough for two different
        // time stamps below. The steady clock keeps its length if the system clock is set
        // meanwhile.
        const auto end = std::chrono::steady_clock::now() + 2500ms;
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream in(sandbox.Directory() / "azel.dat", std::ios::binary);
            // The child may not have written its first file yet. The loop tries again without
            // sleeping, since frequent reads are the likeliest to catch a half-written file.
            if (!in) {
                continue;
            }
            std::stringstream text;
            text << in.rdbuf();
            ++reads;
            ASSERT_TRUE(std::regex_match(text.str(), whole)) << text.str();
            // The first eight characters are the Moon line's HH:MM:SS, so the set counts the
            // different seconds seen.
            seen.insert(text.str().substr(0, 8));
        }
        // Shows that the file was really read many times, so that the absence of a partial one
        // means something.
        EXPECT_GT(reads, 10);
        EXPECT_GE(seen.size(), 2u) << "the file follows the clock";

        ASSERT_EQ(::kill(pid, signal), 0);
        int status = 0;
        // Waits for the child to end, so that the directory listed below can no longer change.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // False if the signal itself killed the process; the command has to catch it and exit by
        // itself. The exit status is meaningful only in that case.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(sandbox.Directory())) {
            names.push_back(entry.path().filename().string());
        }
        // The finished file stays after the exit, and nothing else may lie beside it.
        EXPECT_EQ(names, std::vector<std::string>{"azel.dat"});
    }
}

} // namespace
