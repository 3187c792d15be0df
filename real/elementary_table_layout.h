// The shape of the tables of the enclosure evaluation (real/elementary_tables.h):
// shared by the tables and by their generator, tools/make_elementary_tables.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "real/extended_real.h"

namespace vantrelo {

// The reduction of sine and cosine (real/enclosed_elementary.cpp), for every
// finite argument x = m × 2^(e − 63), m < 2^64, e ≤ 16383: y = |x| × 2/π,
// from a window of the bits of 2/π. Word w of the table holds the bits of 2/π
// of weight 2^−(64w + 1) to 2^−(64w + 64), rounded down. At the precisions p
// up to the largest tabulated below, the window reaches down to the bit of
// weight 2^−(p + twoOverPiEnclosureGuardBits + e): the table goes as far as
// that for every e up to the top of the range.
inline constexpr int twoOverPiEnclosureGuardBits = 97;
inline constexpr int largestTabulatedEnclosurePrecision = 320;
inline constexpr int twoOverPiWords =
    (largestTabulatedEnclosurePrecision + twoOverPiEnclosureGuardBits + largestExtendedExponent + 63) / 64;
// How near y comes to an integer: |y − k| ≥ 2^−(bound + 1) for every
// argument up to the top of the range, which the reduction's guard bits
// count on. The generator (tools/make_elementary_tables.cpp) computes the
// least distance for each binade from the continued fraction of
// 2^(e − 63) × 2/π, taken from the very bits of the table, and refuses a
// table for which this bound fails.
inline constexpr int reducedLeadingZerosBound = 76;

// The constants of the enclosure evaluation (real/enclosed_elementary.cpp) at
// its first two precisions, so that no call at either computes them: π, ln 2,
// 1/ln 2, ln((32 + j)/32) for j from −9 to 13 but 0, 2^(i/32) for i from −16
// to 16 but 0, and atan(j/64) for j from 1 to 63, in this order. Each holds
// the top p bits of the exact value's magnitude, rounded down, its top bit
// set (words highest first): the value lies within
//     ±(centre ± 1) × 2^exponent,
// an enclosure of radius one unit of its last bit.
inline constexpr int firstTabulatedEnclosurePrecision = 160;
static_assert(largestTabulatedEnclosurePrecision == 2 * firstTabulatedEnclosurePrecision);

template <std::size_t words>
struct EnclosureConstant {
    bool negative;
    std::int32_t exponent;
    std::array<std::uint64_t, words> centre;
};

inline constexpr int enclosedLogarithmLowestStep = -9;
inline constexpr int enclosedLogarithmHighestStep = 13;
inline constexpr int enclosedBinaryPowerHalfSteps = 16;  // 2^(i/32) for |i| ≤ 16
inline constexpr int enclosedArctangentSteps = 64;       // atan(j/64) for 0 < j < 64

inline constexpr int enclosureConstantPi = 0;
inline constexpr int enclosureConstantLn2 = 1;
inline constexpr int enclosureConstantInverseLn2 = 2;
constexpr int enclosureConstantLogarithmStep(int j) {
    return 3 + (j - enclosedLogarithmLowestStep) - (j > 0 ? 1 : 0);
}
constexpr int enclosureConstantBinaryPowerStep(int i) {
    return enclosureConstantLogarithmStep(enclosedLogarithmHighestStep) + 1 + (i + enclosedBinaryPowerHalfSteps) - (i > 0 ? 1 : 0);
}
constexpr int enclosureConstantArctangentStep(int j) {
    return enclosureConstantBinaryPowerStep(enclosedBinaryPowerHalfSteps) + j;
}
inline constexpr int enclosureConstantCount = enclosureConstantArctangentStep(enclosedArctangentSteps - 1) + 1;
static_assert(enclosureConstantCount == 3 + 22 + 32 + 63);

}  // namespace vantrelo
