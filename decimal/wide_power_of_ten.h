// Powers of ten with 128-bit significands, for the fast paths of both number
// conversions.
//
// Not part of the definition of either conversion: their fast paths use these
// to form x × 10^p with one wide product, close enough to tell, most of the
// time, what the definition gives (decimal/number_text.cpp,
// decimal/decimal_to_double.cpp). For p from −346 to 339:
//   10^p = (significand + r) × 2^(e − 127),  0 ≤ r < 1,  e = ⌊p × log2(10)⌋,
// the significand a 128-bit integer with its top bit set, rounded down. They
// are exact for p from 0 to 55 (5^55 < 2^128).
#pragma once

#include <cassert>
#include <iterator>

#include "real/wide_multiply.h"

namespace vantrelo {

inline constexpr int smallestWidePower = -346;
inline constexpr int largestWidePower = 339;

inline constexpr Wide128 widePowersOfTen[] = {
#include "decimal/wide_power_of_ten_table.inc"
};
static_assert(std::size(widePowersOfTen) == largestWidePower - smallestWidePower + 1);

// ⌊p × log2(10)⌋, for |p| ≤ 1000: 1741647 / 2^19 exceeds log2(10) by less
// than 7 × 10^−8, so for such p the product is off by less than 7 × 10^−5,
// and p × log2(10) is never that close above an integer for p ≠ 0 of this
// range (tests/power_of_ten_test.cpp checks every one).
inline constexpr int largestBinaryExponentPower = 1000;
constexpr int binaryExponentOfPowerOfTen(int power) {
    assert(power >= -largestBinaryExponentPower && power <= largestBinaryExponentPower);
    return (power * 1741647) >> 19;
}

constexpr const Wide128& widePowerOfTen(int power) {
    assert(power >= smallestWidePower && power <= largestWidePower);
    return widePowersOfTen[power - smallestWidePower];
}

}  // namespace vantrelo
