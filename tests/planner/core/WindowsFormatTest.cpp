/*
 * Checks how a list of common windows is written as CSV, as JSON and as a text table. The tests
 * share two windows built by hand in TwoWindows, so no search and no sky is involved and the
 * expected texts can be spelled out. CSV rows are compared in full, JSON is parsed back and
 * compared by value, and the table is checked for its marks, rounding and alignment. One window
 * has path conditions and the other has none, which shows how each machine-readable format writes
 * a missing figure.
 */
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "common/Calendar.h"
#include "planner/core/WindowsFormat.h"

namespace {

// Builds one window cut at the start and one cut at the end, so each mark appears once. Some
// values need all their digits: -0.30000000000000004 is a different double from -0.3, and a writer
// that rounds would turn one into the other.
std::vector<CommonWindow> TwoWindows()
{
    const long long day = SecondOfDay(DayNumberFromCivil(2025, 3, 1));
    CommonWindow a;
    a.StartSecond = day;
    // 10830 s, which is 180.5 minutes. The second window lasts 61141 s, a duration in minutes that
    // has no finite decimal form.
    a.EndSecond = day + 3 * 3600 + 30;
    a.CutAtStart = true;
    a.MaxMoonElevation = {12.345678901234567, -0.1};
    a.DistanceKm = 370123.456789;
    a.ExtraPathLossDb = ExtraPathLossDb(a.DistanceKm);
    a.MinSeparation = 95.5;
    a.BestDgrdDb = {-0.30000000000000004, 0.25};
    a.MnrMidDb = 25;
    // b was found without path conditions.
    CommonWindow b;
    b.StartSecond = day + 86400 + 7 * 3600 + 59;
    b.EndSecond = day + 2 * 86400;
    b.CutAtEnd = true;
    b.MaxMoonElevation = {45, 33.25};
    b.DistanceKm = 404000;
    b.ExtraPathLossDb = ExtraPathLossDb(b.DistanceKm);
    b.MinSeparation = 0.000123;
    return {a, b};
}

// Splits at line ends without keeping them. A final newline adds no extra entry, while a blank
// line inside the text stays as an empty string, and the line counts in the tests rely on both.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(WindowsFormatTest, CsvHeaderTimesAndExactNumbers)
{
    const std::vector<std::string> lines = Lines(FormatWindowsCsv(TwoWindows()));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("start,end,duration_minutes,max_moon_el1,max_moon_el2,distance_km,extra_path_loss_db,min_separation,cut,"
              "best_dgrd_db1,best_dgrd_db2,mnr_mid_db",
              lines[0]);
    EXPECT_EQ("2025-03-01T00:00:00Z,2025-03-01T03:00:30Z,180.5,12.345678901234567,-0.1,370123.456789,"
                  + ExactNumber(ExtraPathLossDb(370123.456789)) + ",95.5,start,-0.30000000000000004,0.25,25",
              lines[1]);
    // The three missing conditions become empty fields, so the row ends in commas and keeps its
    // column count.
    EXPECT_EQ("2025-03-02T07:00:59Z,2025-03-03T00:00:00Z,1019.0166666666667,45,33.25,404000,"
                  + ExactNumber(ExtraPathLossDb(404000)) + ",0.000123,end,,,",
              lines[2]);
    // The loss column above is built with ExactNumber on the expected side as well, so those
    // comparisons cannot show lost digits. Reading the number back and getting the same double
    // does.
    EXPECT_EQ(ExtraPathLossDb(404000), std::stod(ExactNumber(ExtraPathLossDb(404000))));
    // An empty list still gives the header line.
    EXPECT_EQ(std::string(WindowsCsvHeader) + "\n", FormatWindowsCsv({}));
}

// The cut column says which edges of the span cut the window; the path
// conditions follow it.
TEST(WindowsFormatTest, CsvCutColumn)
{
    const struct {
        bool atStart;
        bool atEnd;
        // The end of the whole CSV text from the separation onwards, including the final newline.
        const char* ending;
    } cases[] = {{false, false, ",95.5,,-0.30000000000000004,0.25,25\n"},
                 {true, false, ",95.5,start,-0.30000000000000004,0.25,25\n"},
                 {false, true, ",95.5,end,-0.30000000000000004,0.25,25\n"},
                 {true, true, ",95.5,both,-0.30000000000000004,0.25,25\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        CommonWindow w = TwoWindows()[0];
        w.CutAtStart = c.atStart;
        w.CutAtEnd = c.atEnd;
        const std::string csv = FormatWindowsCsv({w});
        const std::string_view ending(c.ending);
        // Without this check a shorter text would make the unsigned subtraction below wrap round,
        // and substr would throw.
        ASSERT_GE(csv.size(), ending.size());
        EXPECT_EQ(ending, std::string_view(csv).substr(csv.size() - ending.size())) << csv;
        const std::vector<std::string> lines = Lines(csv);
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), std::count(lines[1].begin(), lines[1].end(), ','))
            << "as many columns as the header";
    }
}

// Reads the JSON back instead of comparing text, so key order and spacing are free. The cut is two
// booleans here, where the CSV has one column.
TEST(WindowsFormatTest, JsonKeysAndValues)
{
    const std::vector<CommonWindow> windows = TwoWindows();
    const nlohmann::json doc = nlohmann::json::parse(FormatWindowsJson(windows));
    ASSERT_TRUE(doc.is_array());
    ASSERT_EQ(2u, doc.size());
    const char* keys[] = {"start", "end", "duration_minutes", "max_moon_el1", "max_moon_el2", "distance_km",
                          "extra_path_loss_db", "min_separation", "cut_at_start", "cut_at_end",
                          "best_dgrd_db1", "best_dgrd_db2", "mnr_mid_db"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& o = doc[i];
        // Together with the loop below this fixes the key set: as many members as listed names,
        // and each name present, leaves no room for an extra key.
        EXPECT_EQ(std::size(keys), o.size());
        for (const char* key : keys) {
            EXPECT_TRUE(o.contains(key)) << key;
        }
        const CommonWindow& w = windows[i];
        EXPECT_EQ(FormatUtcSecond(w.StartSecond), o["start"].get<std::string>());
        EXPECT_EQ(FormatUtcSecond(w.EndSecond), o["end"].get<std::string>());
        EXPECT_NEAR(w.DurationMinutes(), o["duration_minutes"].get<double>(), 1e-12) << "min";
        EXPECT_NEAR(w.MaxMoonElevation[0], o["max_moon_el1"].get<double>(), 1e-12) << "deg";
        EXPECT_NEAR(w.MaxMoonElevation[1], o["max_moon_el2"].get<double>(), 1e-12) << "deg";
        EXPECT_NEAR(w.DistanceKm, o["distance_km"].get<double>(), 1e-9) << "km";
        EXPECT_NEAR(w.ExtraPathLossDb, o["extra_path_loss_db"].get<double>(), 1e-12) << "dB";
        EXPECT_NEAR(w.MinSeparation, o["min_separation"].get<double>(), 1e-12) << "deg";
        EXPECT_EQ(w.CutAtStart, o["cut_at_start"].get<bool>());
        EXPECT_EQ(w.CutAtEnd, o["cut_at_end"].get<bool>());
        // JSON has no NaN, so missing conditions are written as null. They are tested with is_null
        // because reading a null as a double throws.
        if (i == 0) {
            EXPECT_EQ(w.BestDgrdDb[0], o["best_dgrd_db1"].get<double>()) << "dB";
            EXPECT_EQ(w.BestDgrdDb[1], o["best_dgrd_db2"].get<double>()) << "dB";
            EXPECT_EQ(w.MnrMidDb, o["mnr_mid_db"].get<double>()) << "dB";
        } else {
            EXPECT_TRUE(o["best_dgrd_db1"].is_null());
            EXPECT_TRUE(o["best_dgrd_db2"].is_null());
            EXPECT_TRUE(o["mnr_mid_db"].is_null());
        }
    }
    // An empty list must still be a valid document, as parse throws on empty text.
    EXPECT_TRUE(nlohmann::json::parse(FormatWindowsJson({})).empty());
}

TEST(WindowsFormatTest, TextMarksCutWindows)
{
    const std::vector<std::string> lines = Lines(FormatWindowsText(TwoWindows()));
    // A heading, two rows, a blank line and one explanation for each kind of mark.
    ASSERT_EQ(6u, lines.size());
    // The first 44 characters hold the start mark, a time of 20 characters, two spaces, the second
    // time and the end mark. An absent mark is a space, so the times stay in line.
    EXPECT_EQ("<2025-03-01T00:00:00Z  2025-03-01T03:00:30Z ", lines[1].substr(0, 44));
    EXPECT_NE(std::string::npos, lines[1].find("  180.5"));
    EXPECT_NE(std::string::npos, lines[1].find("  370123  "));
    EXPECT_EQ(" 2025-03-02T07:00:59Z  2025-03-03T00:00:00Z>", lines[2].substr(0, 44));
    // The marks explained below the table.
    EXPECT_EQ("", lines[3]);
    EXPECT_EQ("< the window was open already at the span's start and is cut there", lines[4]);
    EXPECT_EQ("> the window is still open at the span's end and is cut there", lines[5]);
    EXPECT_EQ("No common window in the span.\n", FormatWindowsText({}));
    std::vector<CommonWindow> uncut = TwoWindows();
    uncut[0].CutAtStart = false;
    uncut[1].CutAtEnd = false;
    // With no marks left, the blank line goes as well, leaving the heading and two rows.
    EXPECT_EQ(3u, Lines(FormatWindowsText(uncut)).size()) << "no marks, no explanation";
}

// Each heading sits over its column: the times' headings where the times
// begin, the figures' headings ending where their digits end; angles to
// 0.01 degree.
TEST(WindowsFormatTest, TextHeadingsSitOverTheirColumns)
{
    const std::vector<std::string> lines = Lines(FormatWindowsText(TwoWindows()));
    ASSERT_GE(lines.size(), 2u);
    const std::string& heading = lines[0];
    const std::string& row = lines[1];
    EXPECT_EQ(heading.find("Start (UTC)"), row.find("2025-03-01T00:00:00Z"));
    EXPECT_EQ(heading.find("End (UTC)"), row.find("2025-03-01T03:00:30Z"));
    const struct {
        const char* Heading;
        const char* Figure;
    } columns[] = {
        {"Minutes", "180.5"},      {"Max el 1", "12.35"},      {"Max el 2", "-0.10"},
        {"Distance km", "370123"}, {"Extra loss dB", " 0.66"}, {"Moon-Sun deg", "95.50"},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.Heading);
        const std::size_t h = heading.find(c.Heading);
        const std::size_t f = row.find(c.Figure);
        // A text that is not found gives npos, and adding a length to that would wrap round to a
        // meaningless column.
        ASSERT_NE(h, std::string::npos) << heading;
        ASSERT_NE(f, std::string::npos) << row;
        // Right alignment is checked by comparing where heading and figure end, as their lengths
        // differ.
        EXPECT_EQ(h + std::string_view(c.Heading).size(), f + std::string_view(c.Figure).size()) << heading << "\n"
                                                                                                 << row;
    }
}

} // namespace
