// The command line's readers: locators, stations with and without suffixes,
// numbers with '.' only, UTC times, the option parser, and the writers'
// number form.

#include "cli/CliError.h"
#include "cli/Json.h"
#include "cli/Numbers.h"
#include "cli/Options.h"
#include "cli/StationText.h"
#include "cli/UtcTime.h"
#include "common/Calendar.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Nearly every test here walks a table of literal texts, hands each to one reader or writer and
// compares the result with a value worked out beforehand. Refusals are checked by catching
// UsageError and comparing the complete message, so the wording, the quoted text and the option
// name passed in are all fixed by these tables. The tests share only constants and case types, so
// they can run in any order. Changing a message or a number format in the code means changing the
// matching rows.
constexpr double Exact = 1e-12; // degrees: the parsers do one rounded division

// Both coordinates are in degrees, with north and west positive. A place in the Netherlands
// therefore has a negative LongitudeWest, which is the reverse of the usual map sign.
struct PlaceCase {
    const char* Name;
    const char* Text;
    double Latitude;
    double LongitudeWest;
};

TEST(Locator, CentreOfTheCell)
{
    // Worked example for JO32kt. Latitude: O is 14, so 14*10-90 = 50, plus 2 for the digit, plus
    // 19/24 for t, plus half a cell of 1/48, gives 52.8125. Longitude: J is 9, so 9*20-180 = 0,
    // plus 3*2 = 6, plus 10/12 for k, plus 1/24, gives 6.875 east, stored as -6.875. In an
    // 8-character locator the digits 55 lie half a small cell past that centre, hence the extra
    // 1/480 and 1/240.
    const PlaceCase cases[] = {
        {"south-west corner field, 6 chars", "AA00aa", -90 + 1.0 / 48, 180 - 1.0 / 24},
        {"Drenthe, Netherlands", "JO32kt", 52.8125, -6.875},
        {"lower case", "jo32kt", 52.8125, -6.875},
        {"mixed case", "jO32Kt", 52.8125, -6.875},
        {"4 characters: square centre", "JO32", 52.5, -7},
        {"8 characters", "JO32kt55", 52.8125 + 1.0 / 480, -(6.875 + 1.0 / 240)},
        {"8 characters, corner", "JO32kt00", 52.8125 - 9.0 / 480, -(6.875 - 9.0 / 240)},
        {"north-east corner", "RR99xx99", 90 - 1.0 / 480, -(180 - 1.0 / 240)},
        {"western hemisphere", "FN20qr", 40.0 + 17.5 / 24, 74.625},
        {"southern hemisphere", "QF56od", -33.854166666666667, -151.208333333333333},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const GeoPlace place = ParseLocator("--station1", c.Text);
        EXPECT_NEAR(place.Latitude, c.Latitude, Exact);
        EXPECT_NEAR(place.LongitudeWest, c.LongitudeWest, Exact);
        // A locator without a comma is what ParseStation takes it for.
        const GeoPlace station = ParseStation("--station1", c.Text);
        // Exact equality is meant, unlike the tolerance above: both calls must do the same
        // arithmetic on the same text, so not even the last bit may differ.
        EXPECT_EQ(station.Latitude, place.Latitude);
        EXPECT_EQ(station.LongitudeWest, place.LongitudeWest);
    }
}

// One refused input. Name only labels the row in a failure report.
struct ErrorCase {
    const char* Name;
    const char* Text;
    const char* Message; ///< the whole message of the error
};

TEST(Locator, RefusesWhatIsNotALocator)
{
    // Each row breaks a single rule, so the table does not fix the order in which length, field,
    // square and subsquare are checked. The texts go through ParseStation, which shows that input
    // without a comma gets the locator's messages and not those for coordinates.
    const ErrorCase cases[] = {
        {"too short", "JO3", "--station2: \"JO3\" is not a Maidenhead locator (4, 6 or 8 characters)"},
        {"odd length", "JO32k", "--station2: \"JO32k\" is not a Maidenhead locator (4, 6 or 8 characters)"},
        {"too long", "JO32kt5512", "--station2: \"JO32kt5512\" is not a Maidenhead locator (4, 6 or 8 characters)"},
        {"empty", "", "--station2: \"\" is not a Maidenhead locator (4, 6 or 8 characters)"},
        {"field letter beyond R", "JS32",
         "--station2: \"JS32\" is not a Maidenhead locator (its first two characters are letters from A to R)"},
        {"digits first", "3232",
         "--station2: \"3232\" is not a Maidenhead locator (its first two characters are letters from A to R)"},
        {"letters for the square", "JOAB",
         "--station2: \"JOAB\" is not a Maidenhead locator (characters 3 and 4 are digits)"},
        {"subsquare beyond X", "JO32ky",
         "--station2: \"JO32ky\" is not a Maidenhead locator (characters 5 and 6 are letters from A to X)"},
        {"letters for the extended square", "JO32ktab",
         "--station2: \"JO32ktab\" is not a Maidenhead locator (characters 7 and 8 are digits)"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseStation("--station2", c.Text);
            // Reached only when nothing was thrown; without it an accepted bad text would pass
            // unnoticed. The failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            // The std::string makes this a comparison of contents; two char pointers would be
            // compared by address.
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(Station, LatitudeAndLongitudeWithAndWithoutSuffixes)
{
    // A suffix and a plain sign follow the same convention: 6.396E and -6.396 both give -6.396,
    // while 151.2W and 74.0 stay positive. Each value is read on its own, so one may have a suffix
    // and the other a sign. The limits themselves, 90 and 180, are accepted, and blanks or tabs
    // around the whole text are dropped.
    const PlaceCase cases[] = {
        {"suffixes, east", "52.812N,6.396E", 52.812, -6.396},
        {"suffixes, west and south", "33.9S,151.2W", -33.9, 151.2},
        {"lower-case suffixes", "52.812n,6.396e", 52.812, -6.396},
        {"plain: longitude west positive", "52.812,-6.396", 52.812, -6.396},
        {"plain west", "40.7,74.0", 40.7, 74.0},
        {"plain with plus signs", "+10,+20", 10, 20},
        {"integers", "0,0", 0, 0},
        {"exponent form", "5.2812e1N,6.396E", 52.812, -6.396},
        {"the poles and the date line", "90S,180E", -90, -180},
        {"suffix on one value only", "52.812N,-6.396", 52.812, -6.396},
        {"blanks around coordinates", " 52.812N,6.396E  ", 52.812, -6.396},
        {"blanks around a locator", "  JO32kt ", 52.8125, -6.875},
        {"a tab before a locator", "\tJO32kt", 52.8125, -6.875},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const GeoPlace place = ParseStation("--station1", c.Text);
        EXPECT_NEAR(place.Latitude, c.Latitude, Exact);
        EXPECT_NEAR(place.LongitudeWest, c.LongitudeWest, Exact);
    }
}

TEST(Station, RefusesBadCoordinates)
{
    // Errors about the pair or its range quote the whole text, but a value that is not a number is
    // quoted alone. For "52.8 N,6E" the N has already been taken off, leaving "52.8 " with its
    // blank. In "52E,6E" the E is no latitude suffix, so it stays in the quoted text.
    const ErrorCase cases[] = {
        {"comma as decimal point", "52,812,6,396",
         "--station1: \"52,812,6,396\" is not LAT,LON: one comma between the two; use '.' as the decimal point"},
        {"latitude beyond the pole", "91,0", "--station1: \"91,0\": the latitude lies outside -90 to 90 degrees"},
        {"longitude beyond 180", "0,180.5W", "--station1: \"0,180.5W\": the longitude lies outside -180 to 180 degrees"},
        {"sign and suffix", "-52N,6E", "--station1: \"-52N,6E\": the latitude takes either a sign or a suffix N/S, not both"},
        {"wrong suffix for latitude", "52E,6E", "--station1: latitude: \"52E\" is not a number"},
        {"missing longitude", "52N,", "--station1: \"52N,\" lacks the longitude"},
        {"missing latitude", ",6E", "--station1: \",6E\" lacks the latitude"},
        {"words", "north,east", "--station1: latitude: \"north\" is not a number"},
        {"blank inside", "52.8 N,6E", "--station1: latitude: \"52.8 \" is not a number"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            ParseStation("--station1", c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(CliNumber, ReadsDecimalNumbersWithAPointOnly)
{
    // A leading plus is accepted although std::from_chars alone refuses one. A value too small for
    // a double, such as 1e-400, becomes 0 and is no error, whereas 1e400 in the table below is
    // refused.
    const struct {
        const char* Text;
        double Value;
    } good[] = {
        {"1296", 1296}, {"-0.5", -0.5}, {"+3", 3}, {".5", 0.5}, {"5.", 5}, {"1e3", 1000}, {"2.5E-1", 0.25},
        {"1e-400", 0}, {"0.1", 0.1},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ParseCliNumber("--freq", c.Text), c.Value); // exact: correctly rounded
    }
    // "inf" and "nan" are forms std::from_chars would take, so their refusal has to be kept
    // deliberately. Blanks are not trimmed here, unlike around a station. For a comma the message
    // offers the corrected text, "1296.5" for "1296,5".
    const ErrorCase bad[] = {
        {"comma", "1296,5", "--freq: \"1296,5\" is not a number: use '.' as the decimal point (\"1296.5\")"},
        {"empty", "", "--freq: \"\" is not a number"},
        {"infinity", "inf", "--freq: \"inf\" is not a number"},
        {"nan", "nan", "--freq: \"nan\" is not a number"},
        {"hexadecimal", "0x10", "--freq: \"0x10\" is not a number"},
        {"trailing unit", "1296MHz", "--freq: \"1296MHz\" is not a number"},
        {"two points", "1.2.3", "--freq: \"1.2.3\" is not a number"},
        {"bare exponent", "1e", "--freq: \"1e\" is not a number"},
        {"blank", " 12", "--freq: \" 12\" is not a number"},
        {"too large", "1e400", "--freq: \"1e400\" is too large"},
    };
    for (const ErrorCase& c : bad) {
        SCOPED_TRACE(c.Name);
        try {
            ParseCliNumber("--freq", c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(CliNumber, ShortestTextReadsBackToTheSameDouble)
{
    // The values cover the ends of the range, 5e-324 being the smallest positive double and max()
    // the largest, along with fractions that have no finite binary form.
    const double values[] = {0.1, 1.0 / 3, 392566.2661439978, -23.3332095384933, 1e-7, 5e-324,
                             std::numeric_limits<double>::max(), 12, -0.0, 2 * std::acos(0.0)};
    for (double value : values) {
        const std::string text = ShortestNumber(value);
        SCOPED_TRACE(text);
        double back = 0;
        // std::from_chars ignores the locale, so the check does not depend on the machine's
        // settings. If it could not read the text, back would stay 0 and the comparison would fail
        // for the nonzero values.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value);
        EXPECT_EQ(text.find(','), std::string::npos);
        // Shortest: one digit fewer would not read back (checked through the
        // known forms of a few values below).
    }
    EXPECT_EQ(ShortestNumber(0.1), "0.1");
    EXPECT_EQ(ShortestNumber(380000), "380000");
    // JSON has no form for NaN, so the writer gives the token null, which keeps the document
    // valid.
    EXPECT_EQ(ShortestNumber(std::nan("")), "null");
    EXPECT_EQ(ShortestNumberLocal(-6.5, ','), "-6,5");
}

TEST(CliNumber, TextForPeopleRoundsAsTheWindows)
{
    // The rows 384400.5, -1234.5 and 52.8125 are exact in binary, so they are true ties. Rounding
    // half to even, as printf usually does, would give 384400, -1234 and 52.812 instead of the
    // expected 384401, -1235 and 52.813. Using the named decimal counts means that a changed
    // constant also shows up here.
    const struct {
        double Value;
        int Decimals;
        char Separator;
        const char* Expected;
    } cases[] = {
        {12.345678901234567, AngleDecimals, '.', "12.35"},
        {246.155, AngleDecimals, '.', "246.16"}, // half away from zero at the shown digit
        {-0.004, AngleDecimals, '.', "0.00"},    // no sign on a zero
        {-12.345, AngleDecimals, ',', "-12,35"},
        {384400.5, DistanceDecimals, '.', "384401"},
        {356399.49, DistanceDecimals, '.', "356399"},
        {-1234.5, DopplerDecimals, '.', "-1235"},
        {1.642760, DecibelDecimals, ',', "1,64"},
        {-180.692148, DecibelDecimals, '.', "-180.69"},
        {52.8125, CoordinateDecimals, '.', "52.813"},
        {15.54321, SemiDiameterDecimals, '.', "15.543"},
        {0.12345, RangeRateDecimals, '.', "0.1235"},
        {90, AngleDecimals, '.', "90.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundedNumberLocal(c.Value, c.Decimals, c.Separator), c.Expected) << c.Value << " to " << c.Decimals;
    }
}

TEST(Json, WritesNestedValuesAndEscapes)
{
    std::string out;
    JsonWriter json(out);
    json.BeginObject().Field("a", 1.5).Key("b").BeginArray().Number(1).String("x\"y\\z\n\x01").EndArray();
    // The first EndObject closes the empty object "c", the second the outermost one.
    json.Key("c").BeginObject().EndObject().EndObject();
    EXPECT_EQ(out, R"({"a": 1.5, "b": [1, "x\"y\\z\n\u0001"], "c": {}})");
}

// Iso is the normal form that the parsed time must be written back as.
struct TimeCase {
    const char* Text;
    int Year, Month, Day, Hour, Minute;
    double Second;
    const char* Iso;
};

TEST(UtcTimeText, ReadsBothFormsWithOptionalSecondsAndZone)
{
    // Missing seconds are written as 00, and a fraction keeps the digits given: 15.25 comes back
    // as 15.25, not 15.250. Lower-case t and z are accepted, and the output is in capitals with a
    // Z whichever form was read.
    const TimeCase cases[] = {
        {"2026-12-16T18:30", 2026, 12, 16, 18, 30, 0, "2026-12-16T18:30:00Z"},
        {"2026-12-16T18:30Z", 2026, 12, 16, 18, 30, 0, "2026-12-16T18:30:00Z"},
        {"2026-12-16t18:30z", 2026, 12, 16, 18, 30, 0, "2026-12-16T18:30:00Z"},
        {"2026-12-16T18:30:15Z", 2026, 12, 16, 18, 30, 15, "2026-12-16T18:30:15Z"},
        {"2026-12-16 18:30:15.25", 2026, 12, 16, 18, 30, 15.25, "2026-12-16T18:30:15.25Z"},
        {"2024-02-29T00:00:59.999", 2024, 2, 29, 0, 0, 59.999, "2024-02-29T00:00:59.999Z"},
        {"1800-01-01 23:59", 1800, 1, 1, 23, 59, 0, "1800-01-01T23:59:00Z"},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const UtcTime t = ParseUtcTime("--at", c.Text);
        EXPECT_EQ(t.Year, c.Year);
        EXPECT_EQ(t.Month, c.Month);
        EXPECT_EQ(t.Day, c.Day);
        EXPECT_EQ(t.Hour, c.Hour);
        EXPECT_EQ(t.Minute, c.Minute);
        EXPECT_NEAR(t.Second, c.Second, 1e-12);
        EXPECT_EQ(FormatIsoUtc(t), c.Iso);
        const UtcInstant instant = ToInstant(t);
        EXPECT_EQ(instant.DayNumber, DayNumberFromCivil(c.Year, c.Month, c.Day));
        // TimeOfDay is a fraction of the day counted from midnight: 18:30:15.25 is 66615.25 s, and
        // divided by 86400 that is about 0.77101.
        EXPECT_NEAR(instant.TimeOfDay, (c.Hour * 3600 + c.Minute * 60 + c.Second) / 86400, 1e-15);
    }
}

TEST(UtcTimeText, RefusesOtherFormsAndImpossibleDates)
{
    // Starts with the quote that closes the echoed input, so each row needs only the option name
    // and the text before it.
    const char* form = "\" is not a UTC time (YYYY-MM-DDTHH:MM[:SS][Z], YYYY-MM-DD HH:MM[:SS] or now)";
    const struct {
        const char* Text;
        std::string Message;
    } cases[] = {
        {"16.12.2026 18:30", std::string("--at: \"16.12.2026 18:30") + form},
        {"2026-12-16", std::string("--at: \"2026-12-16") + form},
        {"2026-12-16T18", std::string("--at: \"2026-12-16T18") + form},
        {"2026-12-16T18:3", std::string("--at: \"2026-12-16T18:3") + form},
        {"2026-12-16 18:30Z", std::string("--at: \"2026-12-16 18:30Z") + form},
        {"2026-12-16T18:30:5", std::string("--at: \"2026-12-16T18:30:5") + form},
        {"2026-12-16T18:30:05.", std::string("--at: \"2026-12-16T18:30:05.") + form},
        {"2026-12-16T18:30:05,5", std::string("--at: \"2026-12-16T18:30:05,5") + form},
        {"2026-12-16T18:30+01:00", std::string("--at: \"2026-12-16T18:30+01:00") + form},
        {"yesterday", std::string("--at: \"yesterday") + form},
        {"2026-02-29T00:00", "--at: \"2026-02-29T00:00\" is not a date of the calendar"},
        {"2026-13-01T00:00", "--at: \"2026-13-01T00:00\" is not a date of the calendar"},
        {"2026-12-16T24:00", "--at: \"2026-12-16T24:00\" is not a time of day (hours 0-23, minutes and seconds 0-59)"},
        {"2026-12-16T18:60", "--at: \"2026-12-16T18:60\" is not a time of day (hours 0-23, minutes and seconds 0-59)"},
        {"2026-12-16T18:30:60", "--at: \"2026-12-16T18:30:60\" is not a time of day (hours 0-23, minutes and seconds 0-59)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            ParseUtcTime("--at", c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(UtcTimeText, SystemClockReadingKeepsTheMilliseconds)
{
    using namespace std::chrono;
    // 2026-12-16 18:30:15.250 UTC
    const auto at = sys_days{year{2026} / 12 / 16} + hours{18} + minutes{30} + milliseconds{15250};
    const UtcTime t = FromSystemClock(at);
    // The reading holds 15250 ms past the minute, that is 15.250 s, and the trailing zero is
    // dropped in the text.
    EXPECT_EQ(FormatIsoUtc(t), "2026-12-16T18:30:15.25Z");
    EXPECT_NEAR(t.Second, 15.25, 1e-12);
}

// The fields are the name without dashes, the placeholder for the value and the help text. An
// empty placeholder marks a flag that takes no value. "help" is absent because ParseOptions and
// FormatHelp supply it themselves.
constexpr OptionDefinition OptionList[] = {
    {"at", "TIME", "instant"},
    {"force", "", "overwrite"},
};

TEST(UtcTimeText, MillisecondsAlwaysThreeDecimals)
{
    // The last field of UtcTime holds the digits after the decimal point as text. They are filled
    // with zeros or cut to three: "5" gives 500, "001" stays 001 and "9996" gives 999. Rounding
    // 59.9996 would give 60.000, which is no valid second.
    const struct {
        UtcTime Time;
        const char* Expected;
    } cases[] = {
        {{2026, 12, 16, 18, 30, 0, ""}, "2026-12-16T18:30:00.000Z"},
        {{2026, 12, 16, 18, 30, 5.5, "5"}, "2026-12-16T18:30:05.500Z"},
        {{2026, 12, 16, 18, 30, 5.25, "25"}, "2026-12-16T18:30:05.250Z"},
        {{2026, 12, 16, 18, 30, 7.001, "001"}, "2026-12-16T18:30:07.001Z"},
        {{2026, 12, 31, 23, 59, 59.9996, "9996"}, "2026-12-31T23:59:59.999Z"}, // never into the next second
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIsoUtcMilliseconds(c.Time), c.Expected);
    }
}

TEST(OptionParser, ReadsValuesFlagsAndBothSpellings)
{
    const std::vector<std::string> args = {"--at", "now", "--force"};
    const OptionValues values = ParseOptions(args, OptionList);
    EXPECT_EQ(values.Value("at"), "now");
    EXPECT_TRUE(values.Has("force"));
    EXPECT_FALSE(values.Has("help"));

    // The spelling with '=' keeps option and value in one argument, and the value may contain a
    // blank.
    const std::vector<std::string> joined = {"--at=2026-12-16 18:30", "--help"};
    const OptionValues other = ParseOptions(joined, OptionList);
    EXPECT_EQ(other.Value("at"), "2026-12-16 18:30");
    EXPECT_FALSE(other.Has("force"));
    EXPECT_TRUE(other.Has("help"));
    // A value that looks like an option is still the value.
    const std::vector<std::string> dashed = {"--at", "--force"};
    EXPECT_EQ(ParseOptions(dashed, OptionList).Value("at"), "--force");
}

TEST(OptionParser, RefusesWhatItDoesNotKnow)
{
    // A repeat is counted across both spellings, so "--at now" followed by "--at=now" is refused.
    // With "--colour red" the unknown option is reported and not the stray word after it. A lone
    // "--" is an unexpected argument, not a marker for the end of the options.
    const struct {
        std::vector<std::string> Args;
        const char* Message;
    } cases[] = {
        {{"--colour", "red"}, "--colour: unknown option"},
        {{"--at"}, "--at: needs a value (TIME)"},
        {{"--force=yes"}, "--force: takes no value"},
        {{"--force", "--force"}, "--force: given twice"},
        {{"--at", "now", "--at=now"}, "--at: given twice"},
        {{"now"}, "unexpected argument \"now\" (options start with --)"},
        {{"-f"}, "unexpected argument \"-f\" (options start with --)"},
        {{"--"}, "unexpected argument \"--\" (options start with --)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            ParseOptions(c.Args, OptionList);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message);
        }
    }
}

TEST(OptionParser, HelpListsEveryOptionAligned)
{
    // The longest entry, "--at TIME", has 9 characters and the descriptions start two blanks after
    // it, so "--force" is followed by four blanks and "--help" by five. The example text is passed
    // with its own indentation and line end.
    const std::string help = FormatHelp({"quelmar-cli x [--at TIME]", "Does x.", OptionList, "  quelmar-cli x --at now\n"});
    EXPECT_EQ(help, "Usage: quelmar-cli x [--at TIME]\n\nDoes x.\n\nOptions:\n"
                    "  --at TIME  instant\n"
                    "  --force    overwrite\n"
                    "  --help     show this help and exit\n"
                    "\nExamples:\n  quelmar-cli x --at now\n");
}

} // namespace
