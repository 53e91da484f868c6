// quelmar-cli azel: its figures against the AZ/EL window's cycle on the same
// state, the stations from options, from the station file and by default,
// the output forms, and every way the command line can be wrong.

#include "CliRun.h"

#include "common/Calendar.h"
#include "common/NumberLine.h"
#include "ephemeris/Ephemeris.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

// The window's panels before rounding: its cycle on its state.
EphemerisState WindowCycle(double dayNumber, double timeOfDay, double lat1, double lon1, double lat2, double lon2)
{
    // The instant is a day number and a fraction of a day, so 18:30 is 1110 / 1440, about 0.7708.
    // Longitudes count positive to the west. The two compute calls take nothing but the state, so
    // the stations and the instant have to be in it first.
    EphemerisState state;
    state.Latitude1 = lat1;
    state.Longitude1 = lon1;
    state.Latitude2 = lat2;
    state.Longitude2 = lon2;
    SetInstant(state, dayNumber, timeOfDay);
    ComputeStationsAndBodies(state);
    ComputeObserverDistance(state);
    return state;
}

std::string StationFile(double lat1, double lon1, double lat2, double lon2)
{
    // Longitudes go in positive west, as they are stored. The helper writes four sound lines;
    // cases that need fewer lines or bad text build their bytes themselves.
    return FormatNumberLine(lat1) + "\r\n" + FormatNumberLine(lon1) + "\r\n" + FormatNumberLine(lat2) + "\r\n"
           + FormatNumberLine(lon2) + "\r\n";
}

struct InstantCase {
    const char* Name;
    const char* At;
    double DayNumber;
    double TimeOfDay;
    const char* Station1;
    const char* Station2;
    double Lat1, Lon1, Lat2, Lon2;
};

TEST(AzelCommand, EqualsTheWindowsPanelsBeforeRounding)
{
    // A locator stands for the middle of its square. JO32 begins at 6 E, 52 N; k adds 50 minutes
    // and half a 5-minute step, t adds 47.5 minutes and half a 2.5-minute step, which gives 6.875
    // E (here -6.875) and 52.8125 N. FN20qr gives 74.625 W and 40.729167 N the same way. A
    // longitude without a letter is taken as west, so "-34.6,58.4" is 58.4 W.
    const InstantCase cases[] = {
        {"evening, Europe and America", "2026-12-16T18:30Z", DayNumberFromCivil(2026, 12, 16), (18 * 60 + 30) / 1440.0,
         "JO32kt", "FN20qr", 52.8125, -6.875, 40.0 + 17.5 / 24, 74.625},
        {"J2000 with seconds", "2000-01-01 12:00:30", DayNumberFromCivil(2000, 1, 1), (12 * 3600 + 30) / 86400.0,
         "52.812N,6.396E", "0,0", 52.812, -6.396, 0, 0},
        {"southern stations, Moon down at one", "2031-07-04T03:07:45.5", DayNumberFromCivil(2031, 7, 4),
         (3 * 3600 + 7 * 60 + 45.5) / 86400.0, "33.9S,151.2E", "-34.6,58.4", -33.9, -151.2, -34.6, 58.4},
        {"midnight at a pole", "1999-12-31T00:00", DayNumberFromCivil(1999, 12, 31), 0, "90N,0E", "90S,0W", 90, 0,
         -90, 0},
    };
    CliSandbox sandbox;
    for (const InstantCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const CliResult result = sandbox.Run({"azel", "--at", c.At, "--station1", c.Station1, "--station2", c.Station2,
                                              "--format", "json"});
        // Stop here on a failure: without output json::parse would throw and hide the command's
        // own message.
        ASSERT_EQ(result.Status, 0) << result.Err;
        // Empty because both stations are given; with --station1 alone the JSON form puts a note
        // here.
        EXPECT_EQ(result.Err, "");
        const json out = json::parse(result.Out);
        const EphemerisState w = WindowCycle(c.DayNumber, c.TimeOfDay, c.Lat1, c.Lon1, c.Lat2, c.Lon2);

        // Shortest round-trip numbers: the doubles come back exactly. The
        // tolerance covers only the stations' and the instant's own decimal
        // rounding in the expected values above.
        constexpr double Same = 1e-9;
        // No --model was given, so this also fixes the default model.
        EXPECT_EQ(out["model"], "series");
        EXPECT_NEAR(out["moon"]["gha"].get<double>(), w.MoonGha, Same);
        EXPECT_NEAR(out["moon"]["dec"].get<double>(), w.MoonDeclination, Same);
        EXPECT_NEAR(out["moon"]["semi_diameter_arcmin"].get<double>(), w.MoonSemiDiameter, Same);
        EXPECT_NEAR(out["moon"]["distance_km"].get<double>(), w.Distance, Same);
        EXPECT_NEAR(out["sun"]["gha"].get<double>(), w.SunGha, Same);
        EXPECT_NEAR(out["sun"]["dec"].get<double>(), w.SunDeclination, Same);
        // Lines up the state's fields ending in 1 and 2 with the order of the JSON array, so one
        // loop checks both stations.
        const struct {
            double Lat, Lon, MoonAz, MoonEl, Distance, SunAz, SunEl, Spacing;
        } panels[2] = {
            {c.Lat1, c.Lon1, w.MoonAzimuth1, w.MoonElevation1, w.ObserverDistance1, w.SunAzimuth1, w.SunElevation1,
             w.Spacing1},
            {c.Lat2, c.Lon2, w.MoonAzimuth2, w.MoonElevation2, w.ObserverDistance2, w.SunAzimuth2, w.SunElevation2,
             w.Spacing2},
        };
        ASSERT_EQ(out["stations"].size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("station " + std::to_string(i + 1));
            const json& s = out["stations"][i];
            // Tighter than for the computed figures, as only the parsing of the station's text
            // lies between the two values.
            EXPECT_NEAR(s["lat"].get<double>(), panels[i].Lat, 1e-12);
            EXPECT_NEAR(s["lon_west"].get<double>(), panels[i].Lon, 1e-12);
            EXPECT_NEAR(s["moon"]["az"].get<double>(), panels[i].MoonAz, Same);
            EXPECT_NEAR(s["moon"]["el"].get<double>(), panels[i].MoonEl, Same);
            // Always a number, also with the Moon below the horizon.
            EXPECT_NEAR(s["moon"]["distance_km"].get<double>(), panels[i].Distance, Same);
            EXPECT_NEAR(s["sun"]["az"].get<double>(), panels[i].SunAz, Same);
            EXPECT_NEAR(s["sun"]["el"].get<double>(), panels[i].SunEl, Same);
            EXPECT_NEAR(s["spacing"].get<double>(), panels[i].Spacing, Same);
            // Only the range of an angle between two directions is checked here; the test with
            // --freq compares the value itself with ComputeSky.
            const double separation = s["separation"].get<double>();
            EXPECT_GE(separation, 0);
            EXPECT_LE(separation, 180);
            // Without --freq no Doppler fields.
            EXPECT_FALSE(s["moon"].contains("range_rate_km_s"));
        }
        // This figure belongs to the pair of stations, so it sits at the top level, and it depends
        // on --freq like the fields of each station.
        EXPECT_FALSE(out.contains("doppler_between_hz"));
    }
}

TEST(AzelCommand, JsonHasExactlyTheDocumentedShape)
{
    CliSandbox sandbox;
    // Neither stations nor a station file nor a frequency: the smallest request, answered with the
    // default stations.
    const CliResult plain = sandbox.Run({"azel", "--at", "2026-12-16T18:30Z", "--format", "json"});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    const json out = json::parse(plain.Out);
    std::vector<std::string> keys;
    for (const auto& [key, value] : out.items()) {
        keys.push_back(key);
    }
    // nlohmann sorts keys; the text keeps the documented order.
    EXPECT_EQ(plain.Out.rfind(R"({"time": "2026-12-16T18:30:00Z", "model": "series", "moon": {"gha": )", 0), 0u);
    EXPECT_EQ(keys, (std::vector<std::string>{"model", "moon", "stations", "sun", "time"}));
    // Counting catches a field too many, which the checks by name in the other tests would let
    // pass. The Moon has gha, dec, semi_diameter_arcmin and distance_km, the Sun gha and dec.
    EXPECT_EQ(out["moon"].size(), 4u);
    EXPECT_EQ(out["sun"].size(), 2u);
    for (const json& s : out["stations"]) {
        EXPECT_EQ(s.size(), 6u); // lat, lon_west, moon, sun, spacing, separation
        // These are az, el and distance_km; --freq would add range_rate_km_s and doppler_echo_hz.
        EXPECT_EQ(s["moon"].size(), 3u);
        EXPECT_EQ(s["sun"].size(), 2u);
    }
    // The JSON parser skips white space at the end, so the closing newline needs a check on the
    // text itself.
    EXPECT_EQ(plain.Out.back(), '\n');
}

TEST(AzelCommand, FrequencyAddsRangeRateAndDopplerOfTheSky)
{
    CliSandbox sandbox;
    const CliResult result = sandbox.Run(
        {"azel", "--at", "2026-12-16T18:30Z", "--station1", "JO32kt", "--station2", "FN20qr", "--freq", "1296",
         "--format", "json"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    const json out = json::parse(result.Out);
    // The direct call has to ask for range rates; on the command line --freq is enough.
    ModelOptions withRates;
    withRates.RangeRates = true;
    // Height 0 and otherwise default options match a command line without --height and --model.
    const Sky sky = ComputeSky(withRates, {DayNumberFromCivil(2026, 12, 16), (18 * 60 + 30) / 1440.0},
                               {Station{52.8125, -6.875, 0}, Station{40.0 + 17.5 / 24, 74.625, 0}});
    for (std::size_t i = 0; i < 2; ++i) {
        // The reference is const, and nlohmann's operator[] on a const object requires the key to
        // exist. The fields read below are there because the command was given --freq.
        const json& moon = out["stations"][i]["moon"];
        // Positive while the distance grows, which lowers the received frequency, hence the minus
        // sign in the shifts. An echo covers the way twice: a rate of 0.1 km/s at 1296 MHz gives
        // -2 * 1296e6 * 0.1 / 299792.458, about -865 Hz.
        const double rate = sky.Stations[i].Moon.RangeRateKmS;
        EXPECT_NEAR(moon["range_rate_km_s"].get<double>(), rate, 1e-12);
        // -2 f rdot / c, at 1296 MHz a few hundred Hz at most for the series.
        EXPECT_NEAR(moon["doppler_echo_hz"].get<double>(), -2 * 1296e6 * rate / 299792.458, 1e-6);
        // 5000 Hz at 1296 MHz corresponds to a range rate of about 0.58 km/s. The formula above
        // would agree with itself even for a rate in the wrong unit; this bound would not.
        EXPECT_LT(std::abs(moon["doppler_echo_hz"].get<double>()), 5000);
        EXPECT_NEAR(out["stations"][i]["separation"].get<double>(), sky.Stations[i].Separation, 1e-12);
    }
    // Each path counts once here, up from one station and down to the other, so the two rates are
    // added. With equal rates at both ends this becomes the own-echo figure, and opposite rates
    // cancel out.
    EXPECT_NEAR(out["doppler_between_hz"].get<double>(),
                -1296e6 * (sky.Stations[0].Moon.RangeRateKmS + sky.Stations[1].Moon.RangeRateKmS) / 299792.458, 1e-6);
}

TEST(AzelCommand, PreciseModelGetsHeightDut1AndRefraction)
{
    // 21:40 is 1300 of the day's 1440 minutes. This has to be the same instant as the --at text
    // below, or the two sides compare different skies.
    const UtcInstant instant{DayNumberFromCivil(2026, 12, 16), (21 * 60 + 40) / 1440.0};
    ModelOptions options;
    options.Model = EphemerisModel::Precise;
    options.Dut1Seconds = 0.3;
    options.Refraction = true;
    // A single --height holds for both stations, so both get 120 m.
    const std::array<Station, 2> stations{Station{52.8125, -6.875, 120}, Station{-33.9, -151.2, 120}};
    CliSandbox sandbox;
    // --freq is among the options because range_rate_km_s, compared below, appears only with it.
    const CliResult result = sandbox.Run({"azel", "--at", "2026-12-16T21:40Z", "--station1", "JO32kt", "--station2",
                                          "33.9S,151.2E", "--model", "precise", "--height", "120", "--dut1", "0.3",
                                          "--refraction", "--freq", "10368", "--format", "json"});
    Sky sky;
    try {
        // The direct call decides which outcome is right: a refusal here has to show up as the
        // command's refusal, figures here as the command's figures. The test therefore serves
        // builds with and without a precise model that answers.
        sky = ComputeSky(options, instant, stations);
    } catch (const std::invalid_argument& refusal) {
        // A build whose precise model refuses: the command says so and fails.
        EXPECT_EQ(result.Status, 1);
        EXPECT_EQ(result.Out, "");
        EXPECT_EQ(result.Err, std::string("quelmar-cli: the precise model refuses the request: ") + refusal.what() + "\n");
        // There are no figures to compare after a refusal, and sky holds nothing computed.
        return;
    }
    ASSERT_EQ(result.Status, 0) << result.Err;
    const json out = json::parse(result.Out);
    // Tighter than in the window test, since both sides ask the same model with the same options.
    constexpr double Same = 1e-12;
    EXPECT_EQ(out["model"], "precise");
    EXPECT_NEAR(out["moon"]["gha"].get<double>(), sky.MoonGha, Same);
    EXPECT_NEAR(out["moon"]["distance_km"].get<double>(), sky.MoonDistanceKm, Same);
    EXPECT_NEAR(out["sun"]["dec"].get<double>(), sky.SunDeclination, Same);
    for (std::size_t i = 0; i < 2; ++i) {
        const json& s = out["stations"][i];
        EXPECT_NEAR(s["moon"]["el"].get<double>(), sky.Stations[i].Moon.Elevation, Same);
        EXPECT_NEAR(s["moon"]["az"].get<double>(), sky.Stations[i].Moon.Azimuth, Same);
        EXPECT_NEAR(s["moon"]["distance_km"].get<double>(), sky.Stations[i].Moon.DistanceKm, Same);
        EXPECT_NEAR(s["moon"]["range_rate_km_s"].get<double>(), sky.Stations[i].Moon.RangeRateKmS, Same);
        EXPECT_NEAR(s["sun"]["el"].get<double>(), sky.Stations[i].Sun.Elevation, Same);
        EXPECT_NEAR(s["separation"].get<double>(), sky.Stations[i].Separation, Same);
    }
}

TEST(AzelCommand, CsvIsOneHeaderAndOneRowOfTheSameNumbers)
{
    CliSandbox sandbox;
    // The time has a blank in place of the T, no Z and a fraction of a second; the row has to show
    // it in the one normal form. Both runs share these arguments, so their numbers can be compared
    // one by one.
    const std::vector<std::string> common = {"azel", "--at", "2026-12-16 18:30:15.25", "--station1", "JO32kt",
                                             "--freq", "144"};
    std::vector<std::string> asCsv = common;
    asCsv.insert(asCsv.end(), {"--format", "csv"});
    std::vector<std::string> asJson = common;
    asJson.insert(asJson.end(), {"--format", "json"});
    const CliResult csv = sandbox.Run(asCsv);
    const CliResult js = sandbox.Run(asJson);
    ASSERT_EQ(csv.Status, 0) << csv.Err;
    const auto newline = csv.Out.find('\n');
    const std::string header = csv.Out.substr(0, newline);
    // Everything after the header goes into row, so a second row would show up as a newline before
    // the end.
    const std::string row = csv.Out.substr(newline + 1);
    ASSERT_EQ(row.back(), '\n');
    EXPECT_EQ(row.find('\n'), row.size() - 1);
    // getline yields no cell after a trailing comma. An empty last value would thus leave one cell
    // fewer than there are keys and fail the count below.
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::stringstream in(line);
        for (std::string cell; std::getline(in, cell, ',');) {
            cells.push_back(cell);
        }
        return cells;
    };
    const auto keys = split(header);
    // The closing newline is cut off first, or it would stick to the last cell.
    const auto cells = split(row.substr(0, row.size() - 1));
    ASSERT_EQ(keys.size(), cells.size());
    EXPECT_EQ(keys.front(), "time");
    EXPECT_EQ(cells.front(), "2026-12-16T18:30:15.25Z");
    const json out = json::parse(js.Out);
    // The same numbers as the JSON, in the same text.
    auto cell = [&](const std::string& key) {
        // Columns are looked up by name, so the test does not fix their order, apart from time in
        // front.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                return cells[i];
            }
        }
        // ADD_FAILURE records the missing column but goes on. The empty string returned then makes
        // stod throw in number, which ends the test.
        ADD_FAILURE() << "no column " << key;
        return std::string();
    };
    auto number = [&](const std::string& key) { return std::stod(cell(key)); };
    constexpr double Same = 1e-12;
    EXPECT_NEAR(number("moon_gha"), out["moon"]["gha"].get<double>(), Same);
    EXPECT_NEAR(number("moon_el1"), out["stations"][0]["moon"]["el"].get<double>(), Same);
    // The digit at the end is the station, not a power: km2 is the distance in km for station 2,
    // which is index 1 of the JSON array.
    EXPECT_NEAR(number("moon_distance_km2"), out["stations"][1]["moon"]["distance_km"].get<double>(), Same);
    EXPECT_NEAR(number("doppler_echo1_hz"), out["stations"][0]["moon"]["doppler_echo_hz"].get<double>(), Same);
    EXPECT_NEAR(number("doppler_between_hz"), out["doppler_between_hz"].get<double>(), Same);
}

TEST(AzelCommand, TextUsesTheLocalesDecimalSeparator)
{
    CliSandbox sandbox;
    sandbox.DecimalSeparator = ',';
    // Both stations have to be given: a note on where station 2 comes from would name EMEData.Dat,
    // whose point would break the last check. --at is left out, so the time expected below is the
    // sandbox's clock.
    const CliResult result = sandbox.Run({"azel", "--station1", "52.5N,6.25E", "--station2", "FN20qr"});
    ASSERT_EQ(result.Status, 0) << result.Err;
    EXPECT_NE(result.Out.find("2026-12-16 18:30:00 UTC"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("52,500 deg"), std::string::npos) << result.Out;
    // 6.25E comes out with a minus, as longitudes count positive west in the text too.
    EXPECT_NE(result.Out.find("-6,250 deg"), std::string::npos) << result.Out;
    // Looks at the whole output, so a single number printed without the separator is enough to
    // fail.
    EXPECT_EQ(result.Out.find('.'), std::string::npos) << result.Out;
}

// Text for people is rounded as the window shows it; JSON keeps every digit.
TEST(AzelCommand, TextRoundsAsTheWindow)
{
    CliSandbox sandbox;
    const std::vector<std::string> common = {"azel", "--at", "2026-12-16T18:30:15Z", "--station1", "52.812N,6.396E",
                                             "--station2", "FN20qr", "--freq", "10368"};
    // Text is the form printed without --format, so the shared arguments serve the first run as
    // they stand and only the second needs more.
    std::vector<std::string> asJson = common;
    asJson.insert(asJson.end(), {"--format", "json"});
    const CliResult text = sandbox.Run(common);
    const CliResult js = sandbox.Run(asJson);
    ASSERT_EQ(text.Status, 0) << text.Err;
    ASSERT_EQ(js.Status, 0) << js.Err;
    const json out = json::parse(js.Out);
    // The expected text is built from the JSON figures of the same request, so the test checks
    // rounding, units and layout, not the astronomy.
    auto fixed = [](double value, int decimals) {
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.*f", decimals, value);
        return std::string(cell);
    };
    // Value2 is NAN on rows that hold a single figure; the other rows carry one figure per station
    // on the same line. "Moon distance" occurs twice, once as a single figure and once per
    // station.
    const struct {
        const char* Label;
        double Value1;
        double Value2;
        int Decimals;
        const char* Unit;
    } rows[] = {
        {"Moon GHA", out["moon"]["gha"].get<double>(), NAN, 2, "deg"},
        {"Moon semi-diameter", out["moon"]["semi_diameter_arcmin"].get<double>(), NAN, 3, "arcmin"},
        {"Moon distance", out["moon"]["distance_km"].get<double>(), NAN, 0, "km"},
        {"Moon azimuth", out["stations"][0]["moon"]["az"].get<double>(), out["stations"][1]["moon"]["az"].get<double>(),
         2, "deg"},
        {"Moon elevation", out["stations"][0]["moon"]["el"].get<double>(),
         out["stations"][1]["moon"]["el"].get<double>(), 2, "deg"},
        {"Moon distance", out["stations"][0]["moon"]["distance_km"].get<double>(),
         out["stations"][1]["moon"]["distance_km"].get<double>(), 0, "km"},
        {"Separation Moon/Sun", out["stations"][0]["separation"].get<double>(),
         out["stations"][1]["separation"].get<double>(), 2, "deg"},
        {"Doppler of own echo", out["stations"][0]["moon"]["doppler_echo_hz"].get<double>(),
         out["stations"][1]["moon"]["doppler_echo_hz"].get<double>(), 0, "Hz"},
        {"Doppler between the stations", out["doppler_between_hz"].get<double>(), NAN, 0, "Hz"},
        {"Latitude (north +)", 52.812, 40.0 + 17.5 / 24, 3, "deg"},
    };
    // The stations' rows follow their heading line.
    const std::size_t stationRows = text.Out.find("Station 1");
    // The searches below start from this position; without the heading they would find no station
    // row and report the wrong thing as missing.
    ASSERT_NE(stationRows, std::string::npos) << text.Out;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Label);
        // Single figures are sought from the top, station figures from the heading on. Without
        // that start, the search for the stations' "Moon distance" would stop at the earlier row
        // of the same name.
        const std::size_t at = text.Out.find(row.Label, std::isnan(row.Value2) ? 0 : stationRows);
        ASSERT_NE(at, std::string::npos) << text.Out;
        const std::string line = text.Out.substr(at, text.Out.find('\n', at) - at);
        // The blank in front and the unit behind pin the whole number: 12.34 is not found inside
        // 112.34, -12.34 or 12.345.
        EXPECT_NE(line.find(" " + fixed(row.Value1, row.Decimals) + " " + row.Unit), std::string::npos) << line;
        if (!std::isnan(row.Value2)) {
            EXPECT_NE(line.find(" " + fixed(row.Value2, row.Decimals) + " " + row.Unit), std::string::npos) << line;
        }
    }
    // Every figure of the JSON has more digits than the text shows.
    EXPECT_EQ(js.Out.find("\"el\": " + fixed(out["stations"][0]["moon"]["el"].get<double>(), 2) + ","),
              std::string::npos);
}

// Where station 2 comes from when only --station1 is given, told in the
// text and, for the machine formats, on the standard error.
TEST(AzelCommand, StationTwoNotGivenIsTold)
{
    const struct {
        const char* Name;
        bool WriteFile;
        std::vector<std::string> Options;
        bool ShowsStation2;
        const char* TextNote; ///< in the text output
        const char* ErrNote;  ///< on stderr with --format json
    } cases[] = {
        {"no file: station 1 alone", false, {"--station1", "JO32kt"}, false,
         "Station 2 is not given (no --station2 and no EMEData.Dat): only station 1 is shown.",
         "quelmar-cli: azel: Station 2 is not given (no --station2 and no EMEData.Dat): its figures are for "
         "latitude 0, longitude 0, the window's stand-in.\n"},
        {"station 2 from the file", true, {"--station1", "JO32kt"}, true,
         "Station 2 is taken from EMEData.Dat (no --station2).",
         "quelmar-cli: azel: Station 2 is taken from EMEData.Dat (no --station2).\n"},
        {"station 2 from a named file", false, {"--station1", "JO32kt", "--stations", "other.dat"}, true,
         "Station 2 is taken from other.dat (no --station2).",
         "quelmar-cli: azel: Station 2 is taken from other.dat (no --station2).\n"},
        {"both given: nothing to tell", false, {"--station1", "JO32kt", "--station2", "FN20qr"}, true, "", ""},
        {"both from the file: nothing to tell", true, {}, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A sandbox per case, as a station file left behind by one case would change where the
        // next finds station 2.
        CliSandbox sandbox;
        if (c.WriteFile) {
            sandbox.WriteFile("EMEData.Dat", StationFile(10.5, 20.25, -30, -40));
        }
        // Present in each case but named by --stations in only one, so the other cases also show
        // that it is not picked up unasked.
        sandbox.WriteFile("other.dat", StationFile(5, 6, 7, 8));
        std::vector<std::string> args = {"azel"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliResult text = sandbox.Run(args);
        ASSERT_EQ(text.Status, 0) << text.Err;
        // In the text form the note is part of the output itself, so the standard error stays
        // empty.
        EXPECT_EQ(text.Err, "");
        const std::size_t heading = text.Out.find("Station 1");
        ASSERT_NE(heading, std::string::npos) << text.Out;
        const std::string headingLine = text.Out.substr(heading, text.Out.find('\n', heading) - heading);
        // The heading has a column for station 2 only when the station was given or came from a
        // file.
        EXPECT_EQ(headingLine.find("Station 2") != std::string::npos, c.ShowsStation2) << text.Out;
        if (*c.TextNote != '\0') {
            EXPECT_NE(text.Out.find(c.TextNote), std::string::npos) << text.Out;
        } else {
            // Both phrases are sought, because a note of either kind would be wrong when there is
            // nothing to tell.
            EXPECT_EQ(text.Out.find("is not given"), std::string::npos) << text.Out;
            EXPECT_EQ(text.Out.find("is taken from"), std::string::npos) << text.Out;
        }
        // Appended only now, since the run above needs the text form; the rest of the request
        // stays the same.
        args.insert(args.end(), {"--format", "json"});
        const CliResult js = sandbox.Run(args);
        ASSERT_EQ(js.Status, 0) << js.Err;
        EXPECT_EQ(js.Err, c.ErrNote);
        // JSON has two stations in each case. When station 2 is unknown, latitude 0 and longitude
        // 0 fill its place and the note on the standard error tells so, which leaves the output
        // free for the parser.
        EXPECT_EQ(json::parse(js.Out)["stations"].size(), 2u);
    }
}

TEST(AzelCommand, NowIsTheDefaultInstant)
{
    CliSandbox sandbox;
    // Differs from the time the sandbox's clock shows in the text test and has a fraction of a
    // second, so a fixed or truncated instant would show up in the comparison.
    sandbox.Now = UtcTime{2030, 1, 2, 3, 4, 5.5, "5"};
    const CliResult implicit = sandbox.Run({"azel", "--format", "json"});
    const CliResult expressly = sandbox.Run({"azel", "--at", "now", "--format", "json"});
    const CliResult given = sandbox.Run({"azel", "--at", "2030-01-02T03:04:05.5Z", "--format", "json"});
    ASSERT_EQ(implicit.Status, 0) << implicit.Err;
    // Compares the whole text, so the printed time has to agree as well as the figures.
    EXPECT_EQ(implicit.Out, given.Out);
    EXPECT_EQ(expressly.Out, given.Out);
}

TEST(AzelCommand, StationsFromTheFileTheDefaultsAndTheOptions)
{
    // Pairs are latitude and longitude, positive west: station 1's default lies at 6.3962 E,
    // station 2's at 0, 0.
    const json home = json::array({52.812, -6.3962});
    const json origin = json::array({0, 0});
    const struct {
        const char* Name;
        std::string FileBytes; ///< EMEData.Dat, none when empty
        std::vector<std::string> Options;
        json Station1, Station2;
    } cases[] = {
        {"no file: the window's defaults", "", {}, home, origin},
        {"the working directory's file", StationFile(10.5, 20.25, -30, -40), {}, {10.5, 20.25}, {-30, -40}},
        {"a file of two lines: the rest reads 0", FormatNumberLine(1) + "\r\n" + FormatNumberLine(2) + "\r\n", {},
         {1, 2}, {0, 0}},
        {"station 1 replaced, station 2 from the file", StationFile(10.5, 20.25, -30, -40),
         {"--station1", "1N,2W"}, {1, 2}, {-30, -40}},
        {"both replaced: the file is not read", "garbage", {"--station1", "1,2", "--station2", "3,4"}, {1, 2}, {3, 4}},
        {"another file named", StationFile(10.5, 20.25, -30, -40), {"--stations", "other.dat"}, {5, 6}, {7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        // In the case with both stations replaced the file holds "garbage". A bad line makes the
        // command fail, so status 0 there shows that the file was not read. "1N,2W" and plain
        // "1,2" lead to the same numbers, as west is positive.
        if (!c.FileBytes.empty()) {
            sandbox.WriteFile("EMEData.Dat", c.FileBytes);
        }
        sandbox.WriteFile("other.dat", StationFile(5, 6, 7, 8));
        std::vector<std::string> args = {"azel", "--format", "json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliResult result = sandbox.Run(args);
        ASSERT_EQ(result.Status, 0) << result.Err;
        const json out = json::parse(result.Out);
        for (std::size_t i = 0; i < 2; ++i) {
            const json& expected = i == 0 ? c.Station1 : c.Station2;
            EXPECT_NEAR(out["stations"][i]["lat"].get<double>(), expected[0].get<double>(), 1e-12);
            EXPECT_NEAR(out["stations"][i]["lon_west"].get<double>(), expected[1].get<double>(), 1e-12);
        }
    }
}

// Status 2 stands for a wrong command line, 1 for one that is well formed but fails on a station
// file.
struct FailureCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::string Err; ///< the whole of stderr
};

TEST(AzelCommand, EveryErrorIsOneLineWithNothingOnStdout)
{
    // A value may begin with a minus: -144 after --freq is taken as its value and fails on the
    // range, not as an unknown option. An empty name after --stations= is refused before a file is
    // sought, hence status 2, while none.dat fails only when it is looked for, hence 1. The bare
    // azel reads EMEData.Dat and stops at its second line.
    const FailureCase cases[] = {
        {"unknown option", {"azel", "--colour", "red"}, 2, "quelmar-cli: --colour: unknown option\n"},
        {"bad locator", {"azel", "--station2", "JO3"}, 2,
         "quelmar-cli: --station2: \"JO3\" is not a Maidenhead locator (4, 6 or 8 characters)\n"},
        {"bad time", {"azel", "--at", "tomorrow"}, 2,
         "quelmar-cli: --at: \"tomorrow\" is not a UTC time (YYYY-MM-DDTHH:MM[:SS][Z], YYYY-MM-DD HH:MM[:SS] or now)\n"},
        {"bad format", {"azel", "--format", "pdf"}, 2,
         "quelmar-cli: --format: \"pdf\" is not a format of this command (text, json, csv)\n"},
        {"comma in a number", {"azel", "--freq", "1296,5"}, 2,
         "quelmar-cli: --freq: \"1296,5\" is not a number: use '.' as the decimal point (\"1296.5\")\n"},
        {"zero frequency", {"azel", "--freq", "0"}, 2,
         "quelmar-cli: --freq: \"0\" lies outside 1 to 300000 MHz (300 GHz)\n"},
        {"negative frequency", {"azel", "--freq", "-144"}, 2,
         "quelmar-cli: --freq: \"-144\" lies outside 1 to 300000 MHz (300 GHz)\n"},
        {"DUT1 too large", {"azel", "--dut1", "0.95"}, 2, "quelmar-cli: --dut1: \"0.95\" lies outside -0.9 to 0.9 seconds\n"},
        {"height too low", {"azel", "--height", "-501"}, 2,
         "quelmar-cli: --height: \"-501\" lies outside -500 to 9000 metres\n"},
        {"height too high", {"azel", "--height", "9000.5"}, 2,
         "quelmar-cli: --height: \"9000.5\" lies outside -500 to 9000 metres\n"},
        {"unknown model", {"azel", "--model", "de431"}, 2,
         "quelmar-cli: --model: \"de431\" is not a model (series or precise)\n"},
        {"precise model before 1800", {"azel", "--model", "precise", "--at", "1799-12-31T23:59"}, 2,
         "quelmar-cli: --at: 1799-12-31T23:59:00Z lies outside the years 1800 to 2200 that the precise model covers\n"},
        {"precise model after 2200", {"azel", "--model", "precise", "--at", "2201-01-01T00:00"}, 2,
         "quelmar-cli: --at: 2201-01-01T00:00:00Z lies outside the years 1800 to 2200 that the precise model covers\n"},
        {"flag with a value", {"azel", "--refraction=yes"}, 2, "quelmar-cli: --refraction: takes no value\n"},
        {"missing value", {"azel", "--at"}, 2, "quelmar-cli: --at: needs a value (TIME)\n"},
        {"no such station file", {"azel", "--stations", "none.dat"}, 1,
         "quelmar-cli: --stations: $DIR/none.dat: no such station file\n"},
        {"bad station file", {"azel"}, 1, "quelmar-cli: $DIR/EMEData.Dat: Invalid numeric input: '5,5'\n"},
        {"station file is a directory", {"azel", "--stations", "folder"}, 1,
         "quelmar-cli: --stations: Cannot open file $DIR/folder: Is a directory\n"},
        {"station file without a name", {"azel", "--stations="}, 2, "quelmar-cli: --stations: needs a file name\n"},
        {"no command", {}, 2, "quelmar-cli: no command given (try quelmar-cli --help)\n"},
        {"unknown command", {"moon"}, 2, "quelmar-cli: \"moon\" is not a command (try quelmar-cli --help)\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CliSandbox sandbox;
        // This bad file is there in each case, yet only the bare azel reports it. Mistakes in the
        // options therefore have to be found before the default station file is read.
        sandbox.WriteFile("EMEData.Dat", FormatNumberLine(1) + "\r\n5,5\r\n");
        // A directory exists, so it must be reported with the system's reason and not as a missing
        // file.
        std::filesystem::create_directory(sandbox.Directory() / "folder");
        const CliResult result = sandbox.Run(c.Args);
        EXPECT_EQ(result.Status, c.Status);
        EXPECT_EQ(result.Out, "");
        std::string expected = c.Err;
        // The sandbox's path is known only at run time, so the table holds the four characters
        // $DIR in its place. One replacement is enough, as no message has it twice.
        if (const auto at = expected.find("$DIR"); at != std::string::npos) {
            expected.replace(at, 4, sandbox.Directory().string());
        }
        // Equality of the whole text also rules out a second line or a usage text after the
        // message.
        EXPECT_EQ(result.Err, expected);
    }
}

TEST(AzelCommand, HelpAndVersion)
{
    CliSandbox sandbox;
    const CliResult help = sandbox.Run({"azel", "--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    // The names of the values are part of the strings sought, so a renamed placeholder in the help
    // fails as well as a missing option.
    for (const char* option : {"--at TIME", "--station1 S", "--station2 S", "--stations FILE", "--format text|json|csv",
                               "--model series|precise", "--freq MHZ", "--height M", "--dut1 S", "--refraction",
                               "Examples:"}) {
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    }
    // Every command of the table answers --help with its usage and examples.
    for (const CommandEntry& command : Commands()) {
        // The table drives the loop, so a command added to it without usage or examples fails here
        // with no change to the test, and the trace tells which one.
        SCOPED_TRACE(std::string(command.Name));
        const CliResult own = sandbox.Run({std::string(command.Name), "--help"});
        EXPECT_EQ(own.Status, 0);
        EXPECT_EQ(own.Err, "");
        // rfind with position 0 looks at the very start only, so the usage line has to be the
        // first thing printed.
        EXPECT_EQ(own.Out.rfind("Usage: quelmar-cli " + std::string(command.Name), 0), 0u) << own.Out;
        // The first example has to follow its heading directly, indented by two blanks and
        // beginning with the command itself.
        EXPECT_NE(own.Out.find("\nExamples:\n  quelmar-cli " + std::string(command.Name)), std::string::npos) << own.Out;
    }
    const CliResult program = sandbox.Run({"--help"});
    EXPECT_EQ(program.Status, 0);
    for (const CommandEntry& command : Commands()) {
        // The blanks on both sides keep a name from being found inside a longer one.
        EXPECT_NE(program.Out.find("  " + std::string(command.Name) + " "), std::string::npos) << command.Name;
    }
    const CliResult version = sandbox.Run({"--version"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, VersionText() + "\n");
    // The check above compares with VersionText itself and would follow a change there; this one
    // fixes the program's name in front independently.
    EXPECT_EQ(version.Out.rfind("quelmar-cli ", 0), 0u);
}

} // namespace
