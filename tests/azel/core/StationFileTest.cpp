/*
 * Pins the station file's byte format and the behaviour of its two readers, one that throws at the
 * first bad number and one that carries on and collects a message. Parsing is tested on strings:
 * written bytes go back in through the readers, together with hand-made inputs whose line ends,
 * blanks and numbers vary. The tests on disk run loading and saving against a scratch directory,
 * with a missing file, a directory, a named pipe and a write that fails. Values come in fours:
 * latitude and longitude of station 1, then of station 2.
 */
#include "azel/core/StationFile.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>

#include "FileSizeLimit.h"
#include "ScratchDirectory.h"
#include "common/Errors.h"

namespace {

// Lies outside latitude and longitude alike and differs from the 0 that a missing line yields, so
// a place the reader left alone can be told from one it set. NaN would not do, since EXPECT_NEAR
// fails on it.
constexpr double Untouched = -999.0;

// Receives what a reader stores. places() hands out pointers into this very object, so the object
// has to outlive the read, and a copy would not be what the pointers reach.
struct Targets {
    StationValues values{Untouched, Untouched, Untouched, Untouched};
    StationTargets places() { return {&values[0], &values[1], &values[2], &values[3]}; }
};

} // namespace

TEST(StationFile, WritesFourNumberLinesOfHundredBytes)
{
    // The inputs cover two digits before the point, a negative, a negative exponent and zero. A
    // line is a sign column (blank when not negative), one digit, the point, 14 decimals and a
    // six-character exponent: 23 characters, with CR LF 25, and four lines make 100.
    const std::string bytes = StationFileBytes({48.1375, -10.5, 0.125, 0.0});
    EXPECT_EQ(bytes,
              " 4.81375000000000E+0001\r\n"
              "-1.05000000000000E+0001\r\n"
              " 1.25000000000000E-0001\r\n"
              " 0.00000000000000E+0000\r\n");
    EXPECT_EQ(bytes.size(), 100u);
}

TEST(StationFile, ReadsWhatTheFileHolds)
{
    struct Case {
        const char* name;
        std::string bytes;
        StationValues expected;
    };
    // A line ends at CR, so four numbers parted by LF are one line: 50 is read, the rest is text
    // after a blank, and the three missing lines read as 0. The byte 0x1A ends the input, which
    // drops the 14 behind it. Its literal is split in two because a hex escape takes in the hex
    // digits that follow and would swallow the 14.
    const Case cases[] = {
        {"as written", StationFileBytes({50, -10, -33.5, 151.25}), {50, -10, -33.5, 151.25}},
        {"two lines leave station 2 at zero", " 5.00000000000000E+0001\r\n-1.00000000000000E+0001\r\n",
         {50, -10, 0, 0}},
        {"LF alone ends no line", "50\n-10\n12\n13\n", {50, 0, 0, 0}},
        {"empty file", "", {0, 0, 0, 0}},
        {"hand-written: indented, plain decimals, text after a blank",
         "  48.1375 home\r\n4.81375E1\r\n\t-0.5 south\r\n+7e-1\r\n", {48.1375, 48.1375, -0.5, 0.7}},
        {"end-of-file character", "12\r\n13\r\n\x1a" "14\r\n", {12, 13, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New targets for each case: a 0 expected for a missing line must have been stored by this
        // read, or -999 would still stand there.
        Targets targets;
        ReadStationValues(c.bytes, targets.places());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(targets.values[i], c.expected[i], 1e-12) << "value " << i;
        }
    }
}

TEST(StationFile, BadNumberKeepsTheValuesBeforeItAndLeavesTheRest)
{
    struct Case {
        const char* name;
        std::string bytes;
        StationValues expected;
    };
    const Case cases[] = {
        {"decimal comma on line 2", "50\r\n-10,5\r\n1\r\n2\r\n", {50, Untouched, Untouched, Untouched}},
        {"word on line 1", "north\r\n1\r\n2\r\n3\r\n", {Untouched, Untouched, Untouched, Untouched}},
        {"two points on line 4", "1\r\n2\r\n3\r\n4.5.6\r\n", {1, 2, 3, Untouched}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Targets targets;
        EXPECT_THROW(ReadStationValues(c.bytes, targets.places()), InOutError);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(targets.values[i], c.expected[i], 1e-12) << "value " << i;
        }
    }
}

// The reader that goes on past bad lines reads a sound file exactly as the
// plain reader does.
TEST(StationFileContents, SoundFileReadsAsThePlainReaderReadsIt)
{
    // The last input mixes blank lines, a doubled CR, several numbers on a line and an end without
    // CR. The test asks only that both readers agree, so it states no expected values.
    const std::string cases[] = {
        StationFileBytes({50, -10, -33.5, 151.25}),
        " 5.00000000000000E+0001\r\n-1.00000000000000E+0001\r\n",
        "50\n-10\n12\n13\n",
        "",
        "  48.1375 home\r\n4.81375E1\r\n\t-0.5 south\r\n+7e-1\r\n",
        "12\r\n13\r\n\x1a" "14\r\n",
        "\r\n\r\n  \r\n1\r\r\n2 3 4\r\n\r\n5",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        Targets plain;
        ReadStationValues(bytes, plain.places());
        const StationFileContents contents = ParseStationFile(bytes, "EMEData.Dat");
        // Complete also for the short and the empty input: a missing line counts as a 0 from the
        // file, not as a gap.
        EXPECT_TRUE(contents.Complete());
        EXPECT_TRUE(contents.fileExists);
        EXPECT_EQ(contents.problem, "");
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(contents.values[i], plain.values[i], 0.0) << "value " << i;
        }
    }
}

// A bad line costs only its own value: it keeps the default, is not marked
// as the file's, and the message names the file, the line, what is wrong and
// what follows.
TEST(StationFileContents, BadLinesKeepTheirDefaultsAndAreNamed)
{
    // What a bad line of station 1 falls back to; station 2's defaults are 0 and 0.
    const double homeLat = StationHome.Latitude;
    const double homeLon = StationHome.Longitude;
    struct Case {
        const char* name;
        std::string bytes;
        StationValues values;
        std::array<bool, 4> fromFile;
        std::string problem;
    };
    const Case cases[] = {
        {"decimal comma on line 2", "48.1375 home\r\n11,5\r\n-33.9\r\n151.2\r\n", {48.1375, homeLon, -33.9, 151.2},
         {true, false, true, true},
         "EMEData.Dat, line 2: '11,5' is not a number (a decimal point is needed). Station 1's longitude keeps its "
         "default; EMEData.Dat is left as it is until you enter it."},
        {"blank lines count, only CR ends a line", "\r\n\r\n50\r\nx\n9\r\n", {50, homeLon, 0, 0},
         {true, false, true, true},
         "EMEData.Dat, line 4: 'x' is not a number. Station 1's longitude keeps its default; EMEData.Dat is left as "
         "it is until you enter it."},
        {"both of station 2", "1\r\n2\r\n3,25\r\n4.5.6\r\n", {1, 2, 0, 0}, {true, true, false, false},
         "EMEData.Dat, line 3: '3,25' is not a number (a decimal point is needed). EMEData.Dat, line 4: '4.5.6' is not "
         "a number. Station 2 keeps its defaults; EMEData.Dat is left as it is until you enter them."},
        {"one value of each station", "north\r\n2\r\n3\r\n1,5.5\r\n", {homeLat, 2, 3, 0}, {false, true, true, false},
         "EMEData.Dat, line 1: 'north' is not a number. EMEData.Dat, line 4: '1,5.5' is not a number. Station 1's "
         "latitude and station 2's longitude keep their defaults; EMEData.Dat is left as it is until you enter them."},
        {"all four", "a\r\nb\r\nc\r\nd\r\n", {homeLat, homeLon, 0, 0}, {false, false, false, false},
         "EMEData.Dat, line 1: 'a' is not a number. EMEData.Dat, line 2: 'b' is not a number. EMEData.Dat, line 3: "
         "'c' is not a number. EMEData.Dat, line 4: 'd' is not a number. Station 1 and station 2 keep their "
         "defaults; EMEData.Dat is left as it is until you enter them."},
        {"beyond the range of a double", "1e999\r\n1\r\n2\r\n3\r\n", {homeLat, 1, 2, 3}, {false, true, true, true},
         "EMEData.Dat, line 1: '1e999' is not a number. Station 1's latitude keeps its default; EMEData.Dat is left "
         "as it is until you enter it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StationFileContents contents = ParseStationFile(c.bytes, "EMEData.Dat");
        // Station 2's default is 0, the same as a missing line gives, so the values alone could
        // not show which of the two happened.
        EXPECT_EQ(contents.fromFile, c.fromFile);
        EXPECT_FALSE(contents.Complete());
        EXPECT_EQ(contents.problem, c.problem);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(contents.values[i], c.values[i], 1e-12) << "value " << i;
        }
    }
}

// A value that reads as a number but is no place on the Earth is named with
// its line; values within the limits, and missing lines, are no problem.
TEST(StationFileContents, ValuesOutOfRangeAreNamedWithTheirLine)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string problem;
    } cases[] = {
        {"all within", "90\r\n-180\r\n-90\r\n180\r\n", ""},
        {"missing lines read as 0", "45\r\n", ""},
        {"latitude 95", "95\r\n1\r\n2\r\n3\r\n",
         "EMEData.Dat, line 1: station 1's latitude 95 lies outside -90 to 90 degrees"},
        {"latitude 1e300", "1\r\n2\r\n1e300\r\n3\r\n",
         "EMEData.Dat, line 3: station 2's latitude 1e+300 lies outside -90 to 90 degrees"},
        {"longitude 400 after blank lines", "\r\n1\r\n400\r\n2\r\n3\r\n",
         "EMEData.Dat, line 3: station 1's longitude 400 lies outside -180 to 180 degrees"},
        {"the first of two", "1\r\n200\r\n3\r\n-180.5\r\n",
         "EMEData.Dat, line 2: station 1's longitude 200 lies outside -180 to 180 degrees"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The range check works on parsed contents, so these must keep the line each value came
        // from.
        EXPECT_EQ(StationValuesOutOfRange(ParseStationFile(c.bytes, "EMEData.Dat"), "EMEData.Dat"), c.problem);
    }
}

TEST(StationFileContents, WithheldSaveNamesWhatIsMissing)
{
    struct Case {
        std::array<bool, 4> missing;
        const char* message;
    };
    // The flags mark what is missing, the reverse of fromFile. Verb and pronoun follow different
    // counts: station 2 as a whole takes 'was' as one name, yet 'Enter them', as two values are
    // wanted.
    const Case cases[] = {
        {{false, true, false, false},
         "EMEData.Dat was not written: station 1's longitude was not read from it and has not been entered. Enter it "
         "to save the stations."},
        {{false, false, true, true},
         "EMEData.Dat was not written: station 2 was not read from it and has not been entered. Enter them to save "
         "the stations."},
        {{true, false, true, false},
         "EMEData.Dat was not written: station 1's latitude and station 2's latitude were not read from it and have "
         "not been entered. Enter them to save the stations."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(StationFileWithheld(c.missing, "EMEData.Dat"), c.message);
    }
}

TEST(StationFile, WrittenValuesComeBackToFifteenDigits)
{
    const StationValues values{48.1375123456789, -179.999999999999, 1.23456789012345e-5, 89.9999999999999};
    Targets targets;
    ReadStationValues(StationFileBytes(values), targets.places());
    for (std::size_t i = 0; i < 4; ++i) {
        // One digit and 14 decimals round by at most 5e-15 of the value, so the tolerance is
        // relative. A fixed 1e-12 would let the value near 1e-5 lose about half its digits.
        EXPECT_NEAR(targets.values[i], values[i], std::abs(values[i]) * 1e-14) << "value " << i;
    }
}

// Gives each test a scratch directory of its own, since GoogleTest builds a new fixture object per
// test. The assertion in SetUp keeps the test body from running when the directory is not usable.
class StationFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }
    std::string path() const { return dir.PathOf(StationFileName); }
    ScratchDirectory dir;
};

TEST_F(StationFileOnDisk, MissingFileLoadsNothing)
{
    Targets targets;
    // A missing file is an answer, not an error: false, no exception, and the places keep what
    // they held.
    EXPECT_FALSE(LoadStationFile(path(), targets.places()));
    for (double value : targets.values) {
        EXPECT_NEAR(value, Untouched, 0.0);
    }
}

TEST_F(StationFileOnDisk, SavedFileLoadsBack)
{
    SaveStationFile(path(), {52.812, -6.3962, 0, 0});
    EXPECT_EQ(dir.Read(StationFileName).value_or("").size(), 100u);
    Targets targets;
    ASSERT_TRUE(LoadStationFile(path(), targets.places()));
    const StationValues expected{52.812, -6.3962, 0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(targets.values[i], expected[i], 1e-12) << "value " << i;
    }
}

TEST_F(StationFileOnDisk, UnreadableFileIsAnError)
{
    // A directory in the file's place exists but cannot be read as a file, not even by root, whom
    // permission bits would not stop. The loader has to throw, since false would mean that there
    // is no file.
    ASSERT_EQ(::mkdir(path().c_str(), 0755), 0);
    Targets targets;
    EXPECT_THROW(LoadStationFile(path(), targets.places()), InOutError);
    EXPECT_NEAR(targets.values[0], Untouched, 0.0);
}

TEST_F(StationFileOnDisk, FailedWriteLeavesThePreviousFileWhole)
{
    const std::string before = StationFileBytes({1, 2, 3, 4});
    ASSERT_TRUE(dir.Write(StationFileName, before));
    {
        // A whole save is 100 bytes, more than the limit of 10, so it cannot finish. The block
        // ends the limit's life before the directory is checked.
        FileSizeLimit limit(10);
        EXPECT_THROW(SaveStationFile(path(), {5, 6, 7, 8}), InOutError);
    }
    EXPECT_EQ(dir.Read(StationFileName), before);
    // Nothing may be left beside the old file, so whatever the failed save wrote on the way has to
    // be gone too.
    EXPECT_EQ(dir.Entries(), std::set<std::string>{StationFileName});
}

TEST_F(StationFileOnDisk, ContentsOfWhatIsThereOrNot)
{
    const StationFileContents missing = ReadStationFile(path());
    EXPECT_FALSE(missing.fileExists);
    EXPECT_TRUE(missing.Complete()); // the defaults are the stations
    EXPECT_EQ(missing.problem, "");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(missing.values[i], DefaultStations()[i], 0.0) << "value " << i;
    }

    ASSERT_TRUE(dir.Write(StationFileName, "1\r\n2,5\r\n3\r\n4\r\n"));
    const StationFileContents partial = ReadStationFile(path());
    EXPECT_EQ(partial.problem.rfind("EMEData.Dat, line 2: '2,5' is not a number", 0), 0u) << partial.problem;

    ASSERT_EQ(::unlink(path().c_str()), 0);
    ASSERT_EQ(::mkfifo(path().c_str(), 0644), 0);
    // A blocking open of a pipe for reading waits until someone opens it for writing, and nobody
    // does here. The reader must find out the kind of file without waiting, or the test hangs.
    const StationFileContents fifo = ReadStationFile(path());
    EXPECT_TRUE(fifo.fileExists);
    // A missing file is complete, but one that cannot be read leaves the flags false: the defaults
    // then only stand in for values that are unknown.
    EXPECT_EQ(fifo.fromFile, (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(fifo.problem, "Cannot open file " + path()
                                + ": it is a named pipe (FIFO), not a regular file. Both stations keep their "
                                  "defaults; EMEData.Dat is left as it is.");
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(fifo.values[i], DefaultStations()[i], 0.0) << "value " << i;
    }
}
