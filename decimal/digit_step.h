// The digit step of the number text: a fraction F of [2^−64, 1) is turned
// into its 16 decimal digits as ⌊(F + 922 × 2^−64) × 10^16⌋, the bias 922 ×
// 2^−64 being just under half a unit of the 16th digit. The sum is exact, as a
// 128-bit fixed-point fraction; a fraction so close to 1 that the sum would
// carry is first scaled by the value nearest to 0.1 (decimal/number_text.cpp).
#pragma once

#include <cassert>
#include <cstdint>

#include "real/extended_magnitude.h"

namespace vantrelo {

// 1 − 922 × 2^−64: a fraction at or above it would carry to 1 when the digit
// bias is added. 922 = 0x39A, so the significand is 2^64 − 922.
inline constexpr ExtendedMagnitude oneLessDigitBias{0xFFFFFFFFFFFFFC66u, -1};
// The extended value nearest to 0.1.
inline constexpr ExtendedMagnitude nearestToTenth{0xCCCCCCCCCCCCCCCDu, -4};
// The digit bias 922 × 2^−64, just under half a unit of the 16th decimal digit.
inline constexpr std::uint64_t digitBiasUnits = 922;

// G = F + 922 × 2^−64 exactly, as a fraction in units of 2^−128 (G < 1 fits).
// F must lie in [2^−64, 1 − 922 × 2^−64).
constexpr Wide128 addDigitBias(ExtendedMagnitude fraction) {
    assert(fraction.exponent < 0 && fraction.exponent >= -64);
    assert(!isAtLeast(fraction, oneLessDigitBias));
    // F = significand × 2^(exponent + 65) units of 2^−128, the shift 1 to 64.
    const int shift = fraction.exponent + 65;
    Wide128 sum = shift == 64 ? Wide128{fraction.significand, 0}
                              : Wide128{fraction.significand >> (64 - shift), fraction.significand << shift};
    sum.high += digitBiasUnits;  // 922 × 2^−64 is 922 × 2^64 units; cannot carry out, as G < 1
    return sum;
}

// ⌊G × factor⌋ for a fraction G in units of 2^−128.
constexpr std::uint64_t wholePartOfProduct(Wide128 fraction, std::uint64_t factor) {
    return multiplyWideTop(factor, fraction).high;
}

}  // namespace vantrelo
