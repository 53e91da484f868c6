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

constexpr double Untouched = -999.0;

struct Targets {
    StationValues values{Untouched, Untouched, Untouched, Untouched};
    StationTargets places() { return {&values[0], &values[1], &values[2], &values[3]}; }
};

} // namespace

TEST(StationFile, WritesFourNumberLinesOfHundredBytes)
{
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

TEST(StationFile, WrittenValuesComeBackToFifteenDigits)
{
    const StationValues values{48.1375123456789, -179.999999999999, 1.23456789012345e-5, 89.9999999999999};
    Targets targets;
    ReadStationValues(StationFileBytes(values), targets.places());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(targets.values[i], values[i], std::abs(values[i]) * 1e-14) << "value " << i;
    }
}

class StationFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }
    std::string path() const { return dir.PathOf(StationFileName); }
    ScratchDirectory dir;
};

TEST_F(StationFileOnDisk, MissingFileLoadsNothing)
{
    Targets targets;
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
        FileSizeLimit limit(10);
        EXPECT_THROW(SaveStationFile(path(), {5, 6, 7, 8}), InOutError);
    }
    EXPECT_EQ(dir.Read(StationFileName), before);
    EXPECT_EQ(dir.Entries(), std::set<std::string>{StationFileName});
}
