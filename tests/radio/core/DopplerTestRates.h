#pragma once

#include "common/Constants.h"
#include "radio/core/DopplerTuner.h"

#include <functional>

// Range rates that give chosen Doppler shifts at a frequency: the shifts as
// functions of time (Hz), turned back into the two stations' km/s.
inline RangeRateSource RatesFor(Hertz frequencyHz, std::function<double(UtcSecond)> echoHz,
                                std::function<double(UtcSecond)> betweenHz)
{
    return [=](UtcSecond t) {
        const double f = static_cast<double>(frequencyHz);
        const double rate1 = -echoHz(t) * SpeedOfLightKmS / (2 * f);
        const double rateSum = -betweenHz(t) * SpeedOfLightKmS / f;
        return std::array<double, 2>{rate1, rateSum - rate1};
    };
}

// 2026-12-20T10:00:00Z: an even minute, so with periods of 60 s and the
// first half ours, 10:00 is a transmit period and 10:01 a receive one.
inline constexpr UtcSecond TenOClock = 1797760800;
