/*
 * Checks how the station list is parsed, what it says about faulty input, and that written lists
 * read back the same. Most cases go straight from bytes to stations and messages, without a file;
 * the file name enters only when a message is formatted. The later tests write to directories of
 * their own under the temporary directory, which they clear before and after use. They tell a file
 * that is absent, which gives no list, from one that cannot be used, which throws.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "skeds/core/StationList.h"

namespace {

const std::string Header = "call,locator,lat,lon_west,min_el,max_el,freq_mhz,hpbw_deg,receiver_temp_k,note\n";

// A case lists everything expected, so an empty messages list means that the bytes must be read
// without any remark.
struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> calls;    ///< the stations read, in order
    std::vector<std::string> messages; ///< each message as formatted, in order
};

TEST(StationListTest, ReadsGoodLinesAndSkipsEachBadOneWithItsPlace)
{
    // A fault in the header ends the reading with no station, while a fault in a data line costs
    // that line alone, so several cases put a good line after the bad one. An open quote must not
    // swallow the next line either. Two remarks cost nothing: an unknown column, and a locator
    // that disagrees with lat and lon_west. JO62 covers 52 to 53 north and 12 to 14 east, so 53.2
    // and 14.5 lie in the next cell and pass, while 48.1 is too far off.
    const std::vector<ReadCase> cases = {
        {"locator alone", Header + "dl7xyz,JO62qm,,,,,,,,\n", {"DL7XYZ"}, {}},
        {"lat and lon", Header + "K1ABC,,42.5,71.25,5,60,1296,3.5,40,big dish\n", {"K1ABC"}, {}},
        {"optional columns left out", "call,locator\nG4AAA,IO91wm\nG4BBB,IO92\n", {"G4AAA", "G4BBB"}, {}},
        {"columns in any order and any case", "Locator,CALL\nJO32kt,PA0XX\n", {"PA0XX"}, {}},
        {"byte order mark and CR LF",
         "\xEF\xBB\xBF"
         "call,locator\r\nOH2AA,KP20\r\n",
         {"OH2AA"},
         {}},
        {"quoted note with commas and quotes",
         Header + "W5ZZ,EM12,,,,,,,,\"sked, 144 \"\"JT65\"\", Tue\"\n",
         {"W5ZZ"},
         {}},
        {"blank lines pass", "call,locator\n\nJA1AA,PM95\n  \n", {"JA1AA"}, {}},
        {"bad locator",
         Header + "X1X,JO6,,,,,,,,\nOK1AA,JO70,,,,,,,,\n",
         {"OK1AA"},
         {"Stations.csv, line 2, locator: 'JO6' is not a Maidenhead locator of 4, 6 or 8 characters; the line is "
          "skipped"}},
        {"no place",
         Header + "X1X,,,,,,,,,\n",
         {},
         {"Stations.csv, line 2, locator: no place: give a locator, or lat and lon_west; the line is skipped"}},
        {"lat without lon",
         Header + "X1X,,10,,,,,,,\n",
         {},
         {"Stations.csv, line 2, lon_west: lat and lon_west go together: give both or neither; the line is skipped"}},
        {"number with a comma",
         Header + "X1X,JO62,\"52,1\",13,,,,,,\n",
         {},
         {"Stations.csv, line 2, lat: '52,1' is not a number ('.' as the decimal point); the line is skipped"}},
        {"min_el out of range",
         Header + "X1X,JO62,,,-6,,,,,\n",
         {},
         {"Stations.csv, line 2, min_el: '-6' lies outside -5 to 90 degrees; the line is skipped"}},
        {"max below min",
         Header + "X1X,JO62,,,30,20,,,,\n",
         {},
         {"Stations.csv, line 2, max_el: '20' lies below min_el '30'; the line is skipped"}},
        {"beamwidth zero",
         Header + "X1X,JO62,,,,,,0,,\n",
         {},
         {"Stations.csv, line 2, hpbw_deg: '0' lies outside above 0 to 90 degrees; the line is skipped"}},
        {"frequency out of range",
         Header + "X1X,JO62,,,,,0.5,,,\n",
         {},
         {"Stations.csv, line 2, freq_mhz: '0.5' lies outside 1 to 300000 MHz; the line is skipped"}},
        {"negative receiver",
         Header + "X1X,JO62,,,,,,,-1,\n",
         {},
         {"Stations.csv, line 2, receiver_temp_k: '-1' lies outside 0 to 1000000 K; the line is skipped"}},
        {"no call", Header + ",JO62,,,,,,,,\n", {}, {"Stations.csv, line 2, call: no call; the line is skipped"}},
        {"call with a blank",
         Header + "DL 1,JO62,,,,,,,,\n",
         {},
         {"Stations.csv, line 2, call: 'DL 1' is not a call (letters, digits and '/'); the line is skipped"}},
        {"too many fields",
         "call,locator\nX1X,JO62,extra\nY1Y,JO62\n",
         {"Y1Y"},
         {"Stations.csv, line 2: 3 fields where the header names 2; the line is skipped"}},
        {"header with no place column",
         "call,note\nX1X,\"open\nY1Y,ok\n",
         {},
         {"Stations.csv, line 1: the header names neither a locator column nor lat and lon_west; no station is read"}},
        {"unclosed quote in a data line",
         "call,locator,note\nX1X,JO62,\"open\nY1Y,JO62,ok\n",
         {"Y1Y"},
         {"Stations.csv, line 2: a quoted field has no closing quote; the line is skipped"}},
        {"duplicate call in either case",
         "call,locator\nSM2CEW,KP15\nsm2cew,KP16\n",
         {"SM2CEW"},
         {"Stations.csv, line 3, call: SM2CEW is listed already on line 2; the line is skipped"}},
        {"not UTF-8",
         "call,locator,note\nX1X,JO62,caf\xE9\nY1Y,JO62,caf\xC3\xA9\n",
         {"Y1Y"},
         {"Stations.csv, line 2: the line is not UTF-8 text; the line is skipped"}},
        {"no call column",
         "locator\nJO62\n",
         {},
         {"Stations.csv, line 1: the header names no call column (call,locator,lat,lon_west,...); no station is read"}},
        {"column named twice",
         "call,locator,call\n",
         {},
         {"Stations.csv, line 1, call: the column is named twice; no station is read"}},
        {"unknown column is a warning",
         "call,locator,power\nX1X,JO62,1500\n",
         {"X1X"},
         {"Stations.csv, line 1, power: unknown column, ignored"}},
        {"empty file", "", {}, {"Stations.csv: the file is empty: a header line is needed; no station is read"}},
        {"locator far from lat and lon",
         Header + "X1X,JO62,48.1,-11.6,,,,,,\n",
         {"X1X"},
         {"Stations.csv, line 2, locator: JO62 lies more than one of its cells away from lat 48.1, lon_west -11.6; "
          "lat and lon_west are used"}},
        {"locator next to its own cell is fine", Header + "X1X,JO62,53.2,-14.5,,,,,,\n", {"X1X"}, {}},
    };
    // The parser does not stop at the first fault, so stations and messages are both compared in
    // full and in order.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StationList list = ParseStationList(c.bytes);
        std::vector<std::string> calls;
        for (const ListedStation& s : list.Stations) {
            calls.push_back(s.Call);
        }
        std::vector<std::string> messages;
        for (const StationListMessage& m : list.Messages) {
            messages.push_back(m.Format("Stations.csv"));
        }
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(c.messages, messages);
    }
}

TEST(StationListTest, TakesLatAndLonOverTheLocatorAndDefaultsTheRest)
{
    // The longitude shows which source was used: the centre of FN42 is at 71 west, while the line
    // gives 71.25. The latitude would be 42.5 either way.
    const StationList list = ParseStationList(Header + "K1ABC,FN42,42.5,71.25,,,,,,\nPA0XX,JO32kt,,,,,,,,\n");
    ASSERT_EQ(2u, list.Stations.size());
    const ListedStation& a = list.Stations[0];
    EXPECT_DOUBLE_EQ(42.5, a.Latitude);
    EXPECT_DOUBLE_EQ(71.25, a.LongitudeWest);
    EXPECT_DOUBLE_EQ(0, a.MinElevation);
    EXPECT_DOUBLE_EQ(90, a.MaxElevation);
    // The frequency has no default number; it stays unset, unlike the beamwidth and the receiver
    // temperature.
    EXPECT_FALSE(a.FrequencyMHz.has_value());
    EXPECT_DOUBLE_EQ(10, a.BeamwidthDeg);
    EXPECT_DOUBLE_EQ(50, a.ReceiverK);
    // JO32kt: the centre of the subsquare, 52.8125 N, 6.875 E.
    EXPECT_NEAR(52.8125, list.Stations[1].Latitude, 1e-9);
    // East is negative here, so 6.875 E is read as -6.875.
    EXPECT_NEAR(-6.875, list.Stations[1].LongitudeWest, 1e-9);
}

TEST(StationListTest, WritesWhatItReadsBack)
{
    // The three lines cover a place given by locator, by both and by numbers alone. The notes hold
    // what a writer must quote or keep: a comma, doubled quotes, a character beyond ASCII and
    // blanks at the ends.
    const StationList list =
        ParseStationList(Header
                         + "PA0XX,JO32kt,,,,,,,,\n"
                           "K1ABC,FN42,42.5,71.25,-5,75.5,1296,2.4,35.5,\"sked, Tue; \"\"JT65\"\" — 73\"\n"
                           "VK2ZZ,,-33.9,-151.2,10,90,,20,80,  padded note  \n");
    ASSERT_EQ(3u, list.Stations.size());
    // A line skipped or remarked on here would make the round trip below prove less than it seems
    // to.
    ASSERT_TRUE(list.Messages.empty());
    const StationList again = ParseStationList(StationListBytes(list.Stations));
    EXPECT_TRUE(again.Messages.empty());
    // Whole stations are compared, so the written text must keep how a place was given as well as
    // its numbers.
    EXPECT_EQ(list.Stations, again.Stations);

    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "skeds_station_list";
    // A file left by a broken run would spoil the check that reading an absent file gives nothing.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / StationListFileName).string();
    // An absent list is a normal state and comes back as an empty optional, so a caller has to
    // test for it before using the value.
    EXPECT_FALSE(ReadStationList(path).has_value());
    WriteStationList(path, list.Stations);
    const std::optional<StationList> fromFile = ReadStationList(path);
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(list.Stations, fromFile->Stations);
    std::filesystem::remove_all(dir);
}

TEST(StationListTest, KeepsToTheDataFileRules)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "skeds_station_rules";
    std::filesystem::remove_all(dir);
    // A directory takes the name of the file. The path then exists but can be neither read nor
    // written as a file, whatever rights the test runs with.
    std::filesystem::create_directories(dir / "Stations.csv");
    EXPECT_THROW(ReadStationList((dir / "Stations.csv").string()), InOutError);
    EXPECT_THROW(WriteStationList((dir / "Stations.csv").string(), {}), InOutError);
    const std::string big = (dir / "big.csv").string();
    {
        // Each station has its own call, X0 to X3999, and a valid locator, so neither duplicates
        // nor bad lines come into it and only the size of the file is left to refuse.
        std::vector<ListedStation> many(4000);
        for (std::size_t i = 0; i < many.size(); ++i) {
            many[i].Call = "X" + std::to_string(i);
            many[i].Locator = "JO62";
        }
        // Writing has to succeed, since an exception here would fail the test: the limit applies
        // to reading.
        WriteStationList(big, many);
    }
    // A file over the limit throws as a whole; no shortened list is returned.
    EXPECT_THROW(ReadStationList(big), InOutError);
    std::filesystem::remove_all(dir);
}

} // namespace
