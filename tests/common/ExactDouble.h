#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

// Conversions promise the double nearest to the decimal text, not merely a
// close one, so these checks compare bit patterns (a tolerance of zero) and
// print both values with all their digits when they differ. Zeros compare
// with their sign.
inline std::string AllDigits(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

inline ::testing::AssertionResult SameDouble(double actual, double expected)
{
    if (std::bit_cast<std::uint64_t>(actual) == std::bit_cast<std::uint64_t>(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << AllDigits(actual) << ", expected " << AllDigits(expected);
}
