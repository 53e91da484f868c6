// quelmar-cli skeds: its formats against the skeds core, its filters and
// errors, and its calendar file read back by an independent iCalendar reader
// (Debian's python3-icalendar).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "CliRun.h"
#include "common/Calendar.h"
#include "conditions/core/SkyMap.h"
#include "skeds/core/SkedFormat.h"
#include "skeds/core/Skeds.h"

namespace {

// A note that needs every kind of escaping and, long and full of three-octet
// characters, folding that would cut through one.
const std::string Note = "sked Tue, Thu; 144.120 \"JT65B\" \\ Grüße — "
                         "€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€";

// Doubles each quote inside the text and wraps the whole in quotes, so the comma and the quotes of
// Note stay inside one CSV field: "JT65B" within it becomes ""JT65B"".
std::string CsvQuoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

// The station list that both sides start from: SetUp writes these bytes to the sandbox and the
// tests hand the same bytes to ParseStationList. The rows differ on purpose: K1ABC has just a
// locator and the note, vk2zz is in lower case with its own elevation limits, frequency, beam and
// receiver temperature, and ZS6X sets just a beam of 20 degrees.
std::string ListBytes()
{
    return "call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,receiver_temp_k,note\r\n"
           "K1ABC,FN42,,,,,,,,"
           + CsvQuoted(Note)
           + "\r\n"
             "vk2zz,QF56,,,10,60,432,3.5,40,\r\n"
             "ZS6X,KG33,,,,,,20,,\r\n";
}

// Start of the command line in every test here. CoreWindows repeats the same station, date and
// span as numbers, so a change in one needs the same change in the other.
const std::vector<std::string> Base{"skeds", "--station1", "JO32kt", "--from", "2026-12-20", "--days", "3"};

// Appends the test's options to a copy of Base, which itself stays unchanged.
std::vector<std::string> Args(std::vector<std::string> more)
{
    std::vector<std::string> all = Base;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The same run through the core.
std::vector<SkedWindow> CoreWindows(const std::vector<ListedStation>& list)
{
    // The numbers restate Base. JO32kt is taken at the centre of its square: 50 + 2 + 19 x 2.5' +
    // 1.25' gives 52.8125 north, and 6 + 10 x 5' + 2.5' gives 6.875 east. Longitude counts
    // positive to the west, hence the minus sign.
    SkedRequest request;
    request.Own = {52.8125, -6.875, 0};
    request.StartSecond = SecondOfDay(DayNumberFromCivil(2026, 12, 20));
    request.SpanSeconds = 3 * 86400;
    SkedPlanner planner(TheSkyMap());
    return planner.Find(request, list);
}

// GoogleTest builds a new fixture for each test, so each one gets its own sandbox with a new
// Stations.csv and no files from another test. Runs within one test share the directory.
class SkedsCommandTest : public testing::Test {
protected:
    void SetUp() override { sandbox_.WriteFile("Stations.csv", ListBytes()); }
    CliSandbox sandbox_;
};

// Runs the command once per format and compares it with the core called directly on the same list.
// CSV and text are compared as whole outputs, JSON by its keys.
TEST_F(SkedsCommandTest, CsvAndJsonAreTheCoresWindows)
{
    const StationList list = ParseStationList(ListBytes());
    const std::vector<SkedWindow> windows = CoreWindows(list.Stations);
    // Keeps the comparisons from passing on an empty or nearly empty result.
    ASSERT_GE(windows.size(), 6u);

    const CliResult csv = sandbox_.Run(Args({"--format", "csv"}));
    ASSERT_EQ(0, csv.Status) << csv.Err;
    // Position 0 means that the output begins with this header. It is spelled out because the next
    // check uses the core's own formatter, and a renamed column would change both of its sides
    // alike.
    EXPECT_EQ(0u, csv.Out.find("call,locator,start,end,duration_minutes,max_moon_el1,max_moon_el2,best_dgrd_db1,"
                               "best_dgrd_db2,mnr_mid_db,min_sun_deg,rating\n"));
    EXPECT_EQ(FormatSkedsCsv(windows, list.Stations), csv.Out);

    const CliResult json = sandbox_.Run(Args({"--format", "json"}));
    ASSERT_EQ(0, json.Status) << json.Err;
    const nlohmann::json parsed = nlohmann::json::parse(json.Out);
    ASSERT_EQ(windows.size(), parsed.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // A window holds the index of its station in the list, not the call itself, so the list it
        // was found with is needed to name it.
        EXPECT_EQ(list.Stations[windows[i].Station].Call, parsed[i]["call"]);
        EXPECT_EQ(windows[i].Rating, parsed[i]["rating"]);
        EXPECT_EQ(FormatUtcSecond(windows[i].Window.StartSecond), parsed[i]["start"]);
    }
    // Relies on the first window belonging to K1ABC, the one station with a note. The note must
    // come back unchanged through CSV quoting, parsing and JSON escaping.
    EXPECT_EQ(Note, parsed[0]["note"]);

    // No --format here: text is the default.
    const CliResult text = sandbox_.Run(Args({}));
    ASSERT_EQ(0, text.Status) << text.Err;
    EXPECT_EQ(FormatSkedsText(windows, list.Stations), text.Out);
}

// Each filter is compared with the same selection made here from the core's unfiltered windows.
TEST_F(SkedsCommandTest, FiltersByCallRatingAndDay)
{
    const StationList list = ParseStationList(ListBytes());
    const std::vector<SkedWindow> all = CoreWindows(list.Stations);

    // --call is repeatable and takes either case; the list keeps its order.
    const CliResult two = sandbox_.Run(Args({"--call", "VK2ZZ", "--call=k1abc", "--format", "json"}));
    ASSERT_EQ(0, two.Status) << two.Err;
    std::size_t expectedTwo = 0;
    for (const SkedWindow& w : all) {
        // The comparison adds 1 for each window of the two wanted stations and 0 for those of
        // ZS6X.
        expectedTwo += list.Stations[w.Station].Call != "ZS6X";
    }
    const nlohmann::json parsedTwo = nlohmann::json::parse(two.Out);
    EXPECT_EQ(expectedTwo, parsedTwo.size());
    for (const auto& w : parsedTwo) {
        EXPECT_NE("ZS6X", w["call"]);
    }

    // --min-rating between the lowest and the highest.
    int lowest = 100;
    // The two start values are the ends of the rating scale, so the first window replaces them
    // unless it lies at an end itself.
    int highest = 0;
    for (const SkedWindow& w : all) {
        lowest = std::min(lowest, w.Rating);
        highest = std::max(highest, w.Rating);
    }
    // With equal ratings no bar could separate the windows, and the check below would show
    // nothing.
    ASSERT_LT(lowest, highest);
    // Rounded up so that the bar lies above the lowest rating and not above the highest. With 40
    // and 41 it is 82 / 2 = 41, which drops the 40; rounded down it would be 40 and keep every
    // window.
    const int bar = (lowest + highest + 1) / 2;
    const CliResult rated = sandbox_.Run(Args({"--min-rating", std::to_string(bar), "--format", "json"}));
    ASSERT_EQ(0, rated.Status) << rated.Err;
    const nlohmann::json parsedRated = nlohmann::json::parse(rated.Out);
    const auto expectedRated =
        std::count_if(all.begin(), all.end(), [bar](const SkedWindow& w) { return w.Rating >= bar; });
    EXPECT_EQ(static_cast<std::size_t>(expectedRated), parsedRated.size());
    for (const auto& w : parsedRated) {
        EXPECT_GE(w["rating"].get<int>(), bar);
    }

    const CliResult best = sandbox_.Run(Args({"--best-per-day", "--format", "csv"}));
    ASSERT_EQ(0, best.Status) << best.Err;
    EXPECT_EQ(FormatSkedsCsv(BestPerDay(all), list.Stations), best.Out);
    // Makes sure that the option had something to drop; otherwise an ignored --best-per-day would
    // pass the comparison above.
    EXPECT_LT(BestPerDay(all).size(), all.size());
}

// Bad lines of a list are reported on standard error while the run goes on with the good ones and
// ends with status 0.
TEST_F(SkedsCommandTest, NamesEachBadLineAndListsTheRest)
{
    sandbox_.WriteFile("mine.csv", "call,locator,min_el\nG4AAA,IO91,5\nG4BBB,IO9,5\nG4CCC,IO92,95\nG4AAA,IO93,0\n");
    const CliResult r = sandbox_.Run(Args({"--stations", "mine.csv", "--format", "csv"}));
    ASSERT_EQ(0, r.Status) << r.Err;
    EXPECT_NE(std::string::npos, r.Err.find("mine.csv, line 3, locator: 'IO9' is not a Maidenhead locator"));
    EXPECT_NE(std::string::npos, r.Err.find("mine.csv, line 4, min_el: '95' lies outside -5 to 90 degrees"));
    EXPECT_NE(std::string::npos, r.Err.find("mine.csv, line 5, call: G4AAA is listed already on line 2"));
    // The line break before the call ties the match to the start of a row, and IO91 shows that the
    // first of the two G4AAA lines is the one in use.
    EXPECT_NE(std::string::npos, r.Out.find("\nG4AAA,IO91,"));
    EXPECT_EQ(std::string::npos, r.Out.find("G4BBB"));
}

// Status 2 stands for a fault in the command line, status 1 for a list that cannot be read. In
// both cases standard output must stay empty.
TEST_F(SkedsCommandTest, RefusesWhatItCannotDo)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        // A part that standard error must contain. An empty text is found in any output, so the
        // directory case checks the status and the empty output alone.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no days", Args({"--days", "0"}), 2, "--days"},
        {"more than a year", Args({"--days", "367"}), 2, "--days"},
        {"part of a day", Args({"--days", "1.5"}), 2, "--days"},
        {"rating above 100", Args({"--min-rating", "101"}), 2, "--min-rating"},
        {"call not listed", Args({"--call", "DL1XX"}), 2, "--call: DL1XX is not in Stations.csv"},
        {"call without a call", Args({"--call"}), 2, "--call: needs a call"},
        {"unknown format", Args({"--format", "xml"}), 2, "--format"},
        {"force alone", Args({"--force"}), 2, "--force: only with --output"},
        {"own minimum too low", Args({"--min-elevation1", "-6"}), 2, "--min-elevation1"},
        {"no beam", Args({"--hpbw1", "0"}), 2, "--hpbw1"},
        {"unknown option", Args({"--station2", "FN20"}), 2, "--station2"},
        {"no such list", Args({"--stations", "none.csv"}), 1, "no station list none.csv"},
        {"list is a directory", Args({"--stations", "."}), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult r = sandbox_.Run(c.args);
        EXPECT_EQ(c.status, r.Status);
        EXPECT_NE(std::string::npos, r.Err.find(c.message)) << r.Err;
        EXPECT_EQ("", r.Out);
    }
}

// An existing file survives a plain --output byte for byte and is replaced with --force. The
// content follows --format, not the file's ending: the last run writes CSV into skeds.ics.
TEST_F(SkedsCommandTest, OutputRefusesAnExistingFileUnlessForced)
{
    const CliResult first = sandbox_.Run(Args({"--format", "ics", "--output", "skeds.ics"}));
    ASSERT_EQ(0, first.Status) << first.Err;
    EXPECT_EQ("", first.Out);
    // Text the command would not write itself, so that any change to the file shows.
    sandbox_.WriteFile("skeds.ics", "mine");
    const CliResult refused = sandbox_.Run(Args({"--format", "csv", "--output", "skeds.ics"}));
    EXPECT_EQ(1, refused.Status);
    std::ifstream kept(sandbox_.Directory() / "skeds.ics");
    EXPECT_EQ("mine", std::string(std::istreambuf_iterator<char>(kept), {}));
    const CliResult forced = sandbox_.Run(Args({"--format", "csv", "--output", "skeds.ics", "--force"}));
    ASSERT_EQ(0, forced.Status) << forced.Err;
    std::ifstream replaced(sandbox_.Directory() / "skeds.ics");
    EXPECT_EQ(sandbox_.Run(Args({"--format", "csv"})).Out, std::string(std::istreambuf_iterator<char>(replaced), {}));
}

// Reads an iCalendar file with python3-icalendar and prints what it found as
// JSON. A missing module ends the script with an error, which fails the test.
constexpr const char* Reader = R"(import icalendar, json, sys
with open(sys.argv[1], 'rb') as f:
    cal = icalendar.Calendar.from_ical(f.read())
events = []
for e in cal.walk('VEVENT'):
    start = e.decoded('DTSTART')
    end = e.decoded('DTEND')
    events.append({'uid': str(e['UID']), 'start': start.strftime('%Y-%m-%dT%H:%M:%SZ'),
                   'end': end.strftime('%Y-%m-%dT%H:%M:%SZ'),
                   'utc': start.utcoffset() is not None and start.utcoffset().total_seconds() == 0
                          and str(start.tzinfo) == 'UTC' and end.utcoffset().total_seconds() == 0,
                   'stamp': e.decoded('DTSTAMP').strftime('%Y-%m-%dT%H:%M:%SZ'),
                   'summary': str(e['SUMMARY']), 'description': str(e['DESCRIPTION'])})
print(json.dumps({'version': str(cal['VERSION']), 'prodid': str(cal['PRODID']), 'events': events}))
)";

// Writes the script into the directory, runs it on the file and parses the JSON it prints. On
// failure it returns a null value, which callers catch with is_object(). It uses ADD_FAILURE
// because the ASSERT macros return without a value and do not compile in a function that returns
// one.
nlohmann::json ReadCalendar(const std::filesystem::path& directory, const std::string& file)
{
    {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Python opens it.
        std::ofstream(directory / "reader.py") << Reader;
    }
    const std::string command =
        "/usr/bin/python3 '" + (directory / "reader.py").string() + "' '" + (directory / file).string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    // Reads to the end before pclose, so that the script can finish printing however long its
    // output is.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // An uncaught Python exception, such as a failed import or a file the parser rejects, ends the
    // script with a status other than 0.
    if (status != 0) {
        ADD_FAILURE() << "python3-icalendar could not read " << file << " (is python3-icalendar installed?)";
        return {};
    }
    return nlohmann::json::parse(out);
}

// Checks that each lead octet is followed by its number of continuation octets. A fold through a
// character fails on both sides: the first line ends too early, and the next goes on with an octet
// that cannot lead.
bool ValidUtf8(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        // Plain char may be signed, and then octets from 0x80 up would be negative and pass the
        // test for ASCII.
        const auto c = static_cast<unsigned char>(text[i]);
        // Number of octets that must follow, read from the high bits. The euro sign is E2 82 AC:
        // E2 & F0 is E0, so 2. An octet that cannot lead, such as 82, falls through to 9.
        const std::size_t extra = c < 0x80             ? 0
                                  : (c & 0xE0) == 0xC0 ? 1
                                  : (c & 0xF0) == 0xE0 ? 2
                                  : (c & 0xF8) == 0xF0 ? 3
                                                       : 9;
        // A character cut off at the end fails here: for E2 82 alone, 0 + 2 reaches the size of 2.
        if (extra == 9 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
            if (extra != 0) {
                return false;
            }
        }
        for (std::size_t k = 1; k <= extra; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}

// Takes the CSV output as the expected windows and checks the calendar twice, first as raw octets
// for its line rules, then as events read by the Python library.
TEST_F(SkedsCommandTest, CalendarIsReadByAnIndependentReader)
{
    const CliResult csv = sandbox_.Run(Args({"--format", "csv"}));
    ASSERT_EQ(0, csv.Status) << csv.Err;
    std::vector<std::vector<std::string>> rows;
    {
        std::istringstream lines(csv.Out);
        std::string line;
        std::getline(lines, line); // header
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream cells(line);
            // A plain split at commas is enough because the CSV output has no note column. Used
            // below are column 0, the call, 2 and 3, start and end, and 11, the rating.
            for (std::string cell; std::getline(cells, cell, ',');) {
                fields.push_back(cell);
            }
            rows.push_back(fields);
        }
    }
    ASSERT_GE(rows.size(), 6u);

    // Two runs with the clock moved between them: the stamps must follow the clock while the UIDs
    // stay the same.
    sandbox_.Now = {2026, 12, 16, 18, 30, 0, ""};
    ASSERT_EQ(0, sandbox_.Run(Args({"--format", "ics", "--output", "a.ics"})).Status);
    sandbox_.Now = {2026, 12, 17, 7, 5, 9, ""};
    ASSERT_EQ(0, sandbox_.Run(Args({"--format", "ics", "--output", "b.ics"})).Status);

    // Every physical line: CR LF, at most 75 octets, whole UTF-8 characters.
    std::ifstream in(sandbox_.Directory() / "a.ics", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::size_t folded = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t crlf = bytes.find("\r\n", at);
        ASSERT_NE(std::string::npos, crlf) << "the file ends with CR LF";
        // The line without its CR LF, since the limit of 75 octets does not count the line break.
        const std::string line = bytes.substr(at, crlf - at);
        EXPECT_EQ(std::string::npos, line.find('\n')) << "no bare LF";
        EXPECT_LE(line.size(), 75u) << line;
        EXPECT_TRUE(ValidUtf8(line)) << "a fold splits a character: " << line;
        // A leading blank marks the continuation of a folded line.
        folded += line.starts_with(' ');
        at = crlf + 2;
    }
    // Without a folded line the checks on length and split characters would prove little.
    EXPECT_GT(folded, 0u);

    const nlohmann::json a = ReadCalendar(sandbox_.Directory(), "a.ics");
    const nlohmann::json b = ReadCalendar(sandbox_.Directory(), "b.ics");
    ASSERT_TRUE(a.is_object());
    ASSERT_TRUE(b.is_object());
    EXPECT_EQ("2.0", a["version"]);
    EXPECT_NE(std::string::npos, a["prodid"].get<std::string>().find("Quelmar"));
    // Events are compared with the CSV rows by index, so both formats must list the windows in the
    // same order.
    ASSERT_EQ(rows.size(), a["events"].size());
    ASSERT_EQ(rows.size(), b["events"].size());
    std::set<std::string> uids;
    int notes = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::json& e = a["events"][i];
        SCOPED_TRACE(rows[i][0] + " " + rows[i][2]);
        EXPECT_TRUE(e["utc"].get<bool>());
        EXPECT_EQ(rows[i][2], e["start"]);
        EXPECT_EQ(rows[i][3], e["end"]);
        EXPECT_EQ("2026-12-16T18:30:00Z", e["stamp"]);
        EXPECT_EQ("2026-12-17T07:05:09Z", b["events"][i]["stamp"]);
        EXPECT_EQ("EME sked window " + rows[i][0] + " (rating " + rows[i][11] + ")", e["summary"]);
        const std::string start = rows[i][2];
        // The start without its separators, as the UID has it: 2026-12-20T05:10:00Z becomes
        // 20261220T051000Z.
        std::string compact;
        for (char c : start) {
            if (c != '-' && c != ':') {
                compact += c;
            }
        }
        EXPECT_EQ(rows[i][0] + "-" + compact + "-JO32kt@quelmar", e["uid"]);
        // Calendar programs recognise an event by its UID, so a stable one lets a later export
        // update the entry instead of adding a second.
        EXPECT_EQ(e["uid"], b["events"][i]["uid"]) << "the same window keeps its UID";
        uids.insert(e["uid"].get<std::string>());
        if (rows[i][0] == "K1ABC") {
            const std::string description = e["description"];
            // The note closes the description, after escaping and folding have been undone by the
            // reader.
            EXPECT_EQ(Note, description.substr(description.size() - Note.size()));
            ++notes;
        }
    }
    EXPECT_EQ(rows.size(), uids.size()) << "UIDs are unique";
    EXPECT_GT(notes, 0) << "the station with the note has windows";
}

} // namespace
