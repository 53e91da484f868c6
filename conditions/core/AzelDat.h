#pragma once

#include "conditions/core/PathConditions.h"

#include <string>

// azel.dat: the small fixed-width file that EME rotator and Doppler helpers
// read once a second. Station 1 is the own station, station 2 the DX.
//
//   hh:mm:ss,AAAAA,EEEEE,Moon
//   hh:mm:ss,AAAAA,EEEEE,Sun
//   hh:mm:ss,AAAAA,EEEEE,Source
//   FFFFF,DDDDDDDD,RRRRRRRR,DDDDDDDD,RRRRRRRR,Doppler, R
//   [ OOOOOOOO,MMMMMMMM,GGGGGGGG,SSSSSSSS,BBBBBBBB,Pol ]
//
// Azimuth and elevation %5.1f; the frequency's whole MHz %5d; the Doppler
// between the stations, its rate, the own echo's Doppler and its rate, the
// shifts rounded to whole Hz and written %8.1f, the rates (Hz/min) %8.2f;
// the last field T while the station transmits, else R. The optional fifth
// line: polarisation offset, MNR and degradation of station 1, the own
// echo's spread and the spread between the stations, %8.1f each. Lines end
// in LF.

// Whether the own station is transmitting now.
enum class TransmitState { Receiving, Transmitting };

// The highest frequency the file's five-character field holds, MHz.
inline constexpr double AzelDatMaxFrequencyMHz = 99999;

struct AzelDatLine {
    long long UtcSecond = 0; ///< the instant's UTC second of the day (or since 1970), truncated
    double FrequencyMHz = 0; ///< MHz
    TransmitState Transmit = TransmitState::Receiving;
    bool Extra = false; ///< add the fifth line
};

// The file's bytes for conditions at the instant: station 1's Moon as
// conditions give it, its Sun's azimuth from conditions.SkyNow and the Sun's
// elevation as shown (refraction added when asked).
std::string FormatAzelDat(const PathConditions& conditions, double sunElevation1, const AzelDatLine& line);
