// Prints the precise model's figures for instants and station pairs read from
// standard input, for comparison with another ephemeris by a script.
//
// Input, one case per line, whitespace separated:
//   dayNumber timeOfDay ttMinusUtc lat1 lonWest1 height1 lat2 lonWest2 height2 refraction
// ttMinusUtc in seconds, or "-" for the model's own time scales; refraction
// 0 or 1. Output, one line per case:
//   moonGha moonDec moonSemiDiameter moonDistance sunGha sunDec
//   then per station: moonAz moonEl moonRange moonRangeRate sunAz sunEl spacing separation dopplerEcho
//   then dopplerBetween
// with the Doppler shifts for the frequency given as the only argument (MHz,
// 1296 when none is given). A case the model rejects prints "error: <why>".

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ephemeris/PreciseModel.h"
#include "ephemeris/Sky.h"

int main(int argc, char** argv)
{
    const double frequencyMHz = argc > 1 ? std::strtod(argv[1], nullptr) : 1296;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        UtcInstant instant;
        std::string ttMinusUtc;
        std::array<Station, 2> stations;
        int refraction = 0;
        in >> instant.DayNumber >> instant.TimeOfDay >> ttMinusUtc;
        for (Station& s : stations) {
            in >> s.Latitude >> s.Longitude >> s.Height;
        }
        in >> refraction;
        if (!in) {
            std::printf("error: unreadable line\n");
            continue;
        }
        ModelOptions options;
        options.Model = EphemerisModel::Precise;
        options.Refraction = refraction != 0;
        try {
            Sky sky;
            if (ttMinusUtc == "-") {
                sky = ComputeSky(options, instant, stations);
            } else {
                PreciseTime time = PreciseTimeOf(options, instant);
                time.TtFraction = instant.TimeOfDay + std::stod(ttMinusUtc) / 86400;
                sky = ComputePreciseSkyAt(options, time, stations);
            }
            std::printf("%.10f %.10f %.10f %.6f %.10f %.10f", sky.MoonGha, sky.MoonDeclination, sky.MoonSemiDiameter,
                        sky.MoonDistanceKm, sky.SunGha, sky.SunDeclination);
            for (const StationSky& s : sky.Stations) {
                std::printf(" %.10f %.10f %.6f %.9f %.10f %.10f %.10f %.10f %.6f", s.Moon.Azimuth, s.Moon.Elevation,
                            s.Moon.DistanceKm, s.Moon.RangeRateKmS, s.Sun.Azimuth, s.Sun.Elevation, s.Spacing,
                            s.Separation, DopplerEchoHz(frequencyMHz, s.Moon.RangeRateKmS));
            }
            std::printf(" %.6f\n", DopplerBetweenHz(frequencyMHz, sky.Stations[0].Moon.RangeRateKmS,
                                                    sky.Stations[1].Moon.RangeRateKmS));
        } catch (const std::exception& e) {
            std::printf("error: %s\n", e.what());
        }
    }
    return 0;
}
