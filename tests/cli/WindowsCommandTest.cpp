// quelmar-cli windows: its formats against the planner core, its errors, and
// the program run as a process.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "CliRun.h"
#include "common/Calendar.h"
#include "conditions/core/PathConditions.h"
#include "planner/core/CommonWindows.h"
#include "planner/core/WindowsFormat.h"

// Handed to posix_spawn so that the child runs with the environment of the test program. POSIX
// leaves the declaration to the user.
extern char** environ;

namespace {

// --station1 52.812N,6.396E --station2 40.5N,74.25W as the command reads them.
const std::array<Station, 2> Stations{Station{52.812, -6.396, 0}, Station{40.5, 74.25, 0}};
const std::vector<std::string> StationArgs{"--station1", "52.812N,6.396E", "--station2", "40.5N,74.25W"};

// Puts the subcommand first and the stations last, so a case spells out only the options it is
// about. Args({}) is a complete command line that leaves the rest to the defaults.
std::vector<std::string> Args(std::vector<std::string> own)
{
    own.insert(own.begin(), "windows");
    own.insert(own.end(), StationArgs.begin(), StationArgs.end());
    return own;
}

// The request the command is expected to build from its options: from midnight UTC of the date,
// over whole days, so 3 days are 259200 s. The step has to be the command's own, since the tests
// compare the resulting texts character by character.
PlanRequest Request(int year, int month, int day, long long days, double min1, double min2)
{
    PlanRequest r;
    r.Stations = Stations;
    r.MinElevation = {min1, min2};
    r.StartSecond = SecondOfDay(DayNumberFromCivil(year, month, day));
    r.SpanSeconds = days * 86400;
    r.StepSeconds = ListSearchStepSeconds;
    return r;
}

// Runs the command and the planner core side by side on the same question and compares the texts.
// The last case gives no --from yet expects 16 December 2026, so it holds only while the sandbox's
// today is that date.
TEST(WindowsCommandTest, FormatsGiveTheCoreWindows)
{
    CliSandbox sandbox;
    // Each case states its question twice: args for the command, request and setup for the core. A
    // change to one side needs the same change to the other. format must match the --format in
    // args, or text where none is given, as it picks the comparison below.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        PlanRequest request;
        const char* format;
        ConditionsSetup setup;
    } const cases[] = {
        {"csv, one minimum, defaults: 144 MHz, 10 degrees, 50 K",
         Args({"--from", "2026-12-16", "--days", "3", "--min-elevation", "10", "--format", "csv"}),
         Request(2026, 12, 16, 3, 10, 10), "csv", ConditionsSetup{144, {StationSetup{10, 50}, StationSetup{10, 50}}}},
        {"csv, beams and receivers of both",
         Args(
             {"--from", "2026-12-16", "--days", "1", "--freq", "1296", "--hpbw", "3", "--tr", "30", "--format", "csv"}),
         Request(2026, 12, 16, 1, 0, 0), "csv", ConditionsSetup{1296, {StationSetup{3, 30}, StationSetup{3, 30}}}},
        {"json, two minima, each station's beam and receiver",
         Args({"--from", "2026-12-16", "--days", "2", "--min-elevation1", "5", "--min-elevation2", "-2.5", "--freq",
               "432", "--hpbw", "12", "--hpbw2", "20", "--tr1", "60", "--tr2", "80", "--format", "json"}),
         Request(2026, 12, 16, 2, 5, -2.5), "json", ConditionsSetup{432, {StationSetup{12, 60}, StationSetup{20, 80}}}},
        {"text, defaults: today and 7 days", Args({}), Request(2026, 12, 16, 7, 0, 0), "text", ConditionsSetup{}},
    };
    ConditionsCalculator calculator(TheSkyMap());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = sandbox.Run(c.args);
        EXPECT_EQ(0, result.Status) << result.Err;
        EXPECT_EQ("", result.Err);
        // Has to live until the search is done, which gets only its address.
        const PreparedSetup prepared = calculator.Prepare(c.setup);
        // The text shows no conditions.
        const std::vector<CommonWindow> windows =
            FindCommonWindows(c.request, std::string_view(c.format) == "text" ? nullptr : &prepared);
        // Two empty lists would agree without showing anything, and windows[0] below needs an
        // element.
        ASSERT_FALSE(windows.empty());
        const std::string format = c.format;
        if (format == "csv") {
            EXPECT_EQ(FormatWindowsCsv(windows), result.Out);
        } else if (format == "json") {
            // The expected text further down comes from FormatWindowsJson, so comparing with it
            // alone would not notice a wrong key or a value of the wrong station. A few fields are
            // therefore read by name first; index 1 of the core's arrays is station 2.
            const nlohmann::json doc = nlohmann::json::parse(result.Out);
            ASSERT_EQ(windows.size(), doc.size());
            EXPECT_EQ(FormatUtcSecond(windows[0].StartSecond), doc[0]["start"].get<std::string>());
            EXPECT_NEAR(windows[0].MaxMoonElevation[1], doc[0]["max_moon_el2"].get<double>(), 1e-12) << "deg";
            EXPECT_EQ(windows[0].BestDgrdDb[1], doc[0]["best_dgrd_db2"].get<double>()) << "dB";
            EXPECT_EQ(FormatWindowsJson(windows), result.Out);
        } else {
            EXPECT_EQ(FormatWindowsText(windows), result.Out);
        }
    }
}

TEST(WindowsCommandTest, StartAtAnInstantCutsTheFirstWindow)
{
    CliSandbox sandbox;
    // 2026-12-16 at 20:00 lies inside that evening's window.
    const CliResult result = sandbox.Run(Args({"--from", "2026-12-16T20:00:00Z", "--days", "1", "--format", "json"}));
    // A failed run may print no JSON at all, and parse would then throw; stopping here shows the
    // program's own message instead.
    ASSERT_EQ(0, result.Status) << result.Err;
    const nlohmann::json doc = nlohmann::json::parse(result.Out);
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ("2026-12-16T20:00:00Z", doc[0]["start"].get<std::string>());
    EXPECT_TRUE(doc[0]["cut_at_start"].get<bool>());

    const CliResult csv = sandbox.Run(Args({"--from", "2026-12-16T20:00:00Z", "--days", "1", "--format", "csv"}));
    ASSERT_EQ(0, csv.Status) << csv.Err;
    // Skips the header line. With no line break at all, find gives npos and adding 1 wraps to 0,
    // so the header itself would be taken and the checks below would fail.
    const std::size_t first = csv.Out.find('\n') + 1;
    const std::string line = csv.Out.substr(first, csv.Out.find('\n', first) - first);
    // rfind with position 0 can match only at the beginning, so this asks whether the line starts
    // with the instant.
    EXPECT_EQ(0u, line.rfind("2026-12-16T20:00:00Z,", 0)) << line;
    // The commas on both sides demand a whole field that reads start, the CSV counterpart of
    // cut_at_start.
    EXPECT_NE(std::string::npos, line.find(",start,")) << line;
}

// A usage error gives status 2, nothing on stdout and exactly one message on stderr. The span's
// end decides at the calendar's limit: one day from 9999-12-31 would end in year 10000 and is
// refused, while one day from 9999-12-30 ends at midnight of the 31st and is accepted.
TEST(WindowsCommandTest, UsageErrors)
{
    CliSandbox sandbox;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } const cases[] = {
        {Args({"--days", "0"}), "quelmar-cli: --days: \"0\" is not a whole number of days from 1 to 366\n"},
        {Args({"--days", "367"}), "quelmar-cli: --days: \"367\" is not a whole number of days from 1 to 366\n"},
        {Args({"--days", "1.5"}), "quelmar-cli: --days: \"1.5\" is not a whole number of days from 1 to 366\n"},
        {Args({"--min-elevation", "-5.1"}), "quelmar-cli: --min-elevation: \"-5.1\" lies outside -5 to 90 degrees\n"},
        {Args({"--min-elevation1", "90.5"}), "quelmar-cli: --min-elevation1: \"90.5\" lies outside -5 to 90 degrees\n"},
        {Args({"--min-elevation2", "-90"}), "quelmar-cli: --min-elevation2: \"-90\" lies outside -5 to 90 degrees\n"},
        {Args({"--from", "9999-12-31", "--days", "1"}), "quelmar-cli: --days: the span would run past 9999-12-31\n"},
        {Args({"--from", "9999-12-25T12:00", "--days", "7"}),
         "quelmar-cli: --days: the span would run past 9999-12-31\n"},
        {Args({"--from=", "--days", "1"}),
         "quelmar-cli: --from: \"\" is not a UTC date or time (YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS][Z] or YYYY-MM-DD "
         "HH:MM[:SS])\n"},
        {Args({"--from", "2026-12"}),
         "quelmar-cli: --from: \"2026-12\" is not a UTC date or time (YYYY-MM-DD, YYYY-MM-DDTHH:MM[:SS][Z] or "
         "YYYY-MM-DD HH:MM[:SS])\n"},
        {Args({"--from", "2026-02-29"}), "quelmar-cli: --from: \"2026-02-29\" is not a date of the calendar\n"},
        {Args({"--min-elevation", "5", "--min-elevation2", "10"}),
         "quelmar-cli: --min-elevation: give it alone or --min-elevation1/--min-elevation2, not both\n"},
        {Args({"--freq", "0.5"}), "quelmar-cli: --freq: \"0.5\" lies outside 1 to 300000 MHz (300 GHz)\n"},
        {Args({"--hpbw", "0"}), "quelmar-cli: --hpbw: \"0\" must be more than 0 and at most 90 degrees\n"},
        {Args({"--hpbw2", "90.5"}), "quelmar-cli: --hpbw2: \"90.5\" must be more than 0 and at most 90 degrees\n"},
        {Args({"--tr1", "-1"}), "quelmar-cli: --tr1: \"-1\" is negative (kelvin, 0 or more)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult result = sandbox.Run(c.args);
        EXPECT_EQ(2, result.Status);
        EXPECT_EQ("", result.Out);
        EXPECT_EQ(c.message, result.Err);
    }
    // Edges of the ranges are accepted.
    for (const std::vector<std::string>& args :
         {Args({"--days", "366", "--min-elevation", "90", "--format", "csv"}),
          Args({"--days", "1", "--min-elevation", "-5", "--format", "csv"}),
          Args({"--from", "9999-12-30", "--days", "1", "--format", "csv"})}) {
        const CliResult result = sandbox.Run(args);
        EXPECT_EQ(0, result.Status) << result.Err;
        // Only the header is compared, since a minimum of 90 degrees can leave no window to list.
        EXPECT_EQ(0u, result.Out.rfind(WindowsCsvHeader, 0));
    }
}

// The program as a process.
class WindowsProcessTest : public ::testing::Test {
protected:
    // Status stays -1 if the program could not be started or was ended by a signal, which no exit
    // code can be mistaken for.
    struct Result {
        int Status = -1;
        std::string Out;
        std::string Err;
    };

    // Starts the built program in the sandbox directory, waits for it and returns its exit code
    // and both outputs. Output goes to files, so the child cannot stall on a full pipe while the
    // test sits in waitpid.
    Result Run(std::vector<std::string> arguments)
    {
        const std::string out = (sandbox_.Directory() / "out.txt").string();
        const std::string err = (sandbox_.Directory() / "err.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // O_TRUNC lets a second Run of the same test start from empty files.
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The actions are carried out in the order added, so the output files are opened before
        // the change of directory. The program is started after it, so a relative QUELMAR_CLI_PATH
        // would be looked up from the sandbox.
        posix_spawn_file_actions_addchdir_np(&actions, sandbox_.Directory().c_str());
        // Must come before the pointers are collected: inserting moves the strings and would leave
        // earlier pointers dangling.
        arguments.insert(arguments.begin(), QUELMAR_CLI_PATH);
        std::vector<char*> argv;
        for (std::string& a : arguments) {
            argv.push_back(a.data());
        }
        // The argument list ends with a null pointer, not with a count.
        argv.push_back(nullptr);
        pid_t pid = 0;
        Result result;
        const int spawned = posix_spawn(&pid, QUELMAR_CLI_PATH, &actions, nullptr, argv.data(), environ);
        // Released before the result is looked at, so both ways out are covered.
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            // ASSERT and FAIL return without a value and would not compile in a function that
            // returns a Result.
            ADD_FAILURE() << "cannot start " << QUELMAR_CLI_PATH;
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Out = Read(out);
        result.Err = Read(err);
        return result;
    }

    // A file that cannot be opened reads as empty text, so an empty output means something only
    // together with Status. Binary mode keeps line ends as they were written.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // GoogleTest builds a new fixture for every test, so no test sees the files of another.
    CliSandbox sandbox_;
};

// The date is given because the process reads a real clock. ConditionsSetup{} and minima of 0
// stand for the command's defaults, so changing a default there breaks this comparison.
TEST_F(WindowsProcessTest, CsvOnStdout)
{
    const Result result = Run(Args({"--from", "2026-12-16", "--days", "2", "--format", "csv"}));
    EXPECT_EQ(0, result.Status);
    EXPECT_EQ("", result.Err);
    ConditionsCalculator calculator(TheSkyMap());
    const PreparedSetup defaults = calculator.Prepare(ConditionsSetup{});
    EXPECT_EQ(FormatWindowsCsv(FindCommonWindows(Request(2026, 12, 16, 2, 0, 0), &defaults)), result.Out);
}

TEST_F(WindowsProcessTest, UsageErrorOnStderrWithStatusTwo)
{
    const Result result = Run(Args({"--from", "2026-12-16", "--days", "400"}));
    EXPECT_EQ(2, result.Status);
    EXPECT_EQ("", result.Out);
    EXPECT_EQ("quelmar-cli: --days: \"400\" is not a whole number of days from 1 to 366\n", result.Err);
}

} // namespace
