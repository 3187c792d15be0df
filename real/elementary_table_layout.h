// The shape of the tables of the fast evaluations (real/elementary_tables.h):
// shared by the tables and by their generator, tools/make_elementary_tables.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "real/extended_real.h"
#include "real/fixed_point.h"

namespace vantrelo {

// The logarithm: the significand's 7 bits below its top bit pick one of 128
// intervals of [1, 2); from the interval starting at 1 + 53/128 (just below
// √2) on, the significand is halved and the exponent raised by one.
inline constexpr int logarithmIndexBits = 7;
inline constexpr int logarithmEntries = 1 << logarithmIndexBits;
inline constexpr int firstHalvedLogarithmEntry = 53;

struct LogarithmEntry {
    std::uint32_t reciprocal;         // R, units of 2^−16
    SignedWide128 naturalLogarithm;   // −ln(R / 2^16), units of 2^−128
    SignedWide128 binaryLogarithm;    // −log2(R / 2^16), units of 2^−128
};

// The second reduction of the logarithm's first step (real/logarithm_fast.cpp):
// t₁ = m' × R/2^16 − 1, |t₁| < 2^−7, falls in one of 128 steps of 2^−13,
// j = ⌊t₁ × 2^13⌋ from −64 to 63, entry j + 64. Each entry holds a reciprocal
// R₂ of the step's middle 1 + (j + ½) × 2^−13 in units of 2^−24, rounded to
// nearest, with −ln(R₂/2^24); over the whole step
//     |t₂| = |(1 + t₁) × R₂/2^24 − 1| ≤ 1009/1000 × 2^−14,
// which the generator (tools/make_elementary_tables.cpp) checks at both ends
// of every step (t₂ is linear in t₁) and refuses a table that fails it.
inline constexpr int logarithmFineStepBits = 13;
inline constexpr int logarithmFineEntries = 128;
inline constexpr int logarithmFineReciprocalBits = 24;
inline constexpr std::uint64_t logarithmFineReducedBoundThousandths = 1009;  // × 2^−14

struct LogarithmFineEntry {
    std::uint32_t reciprocal;  // R₂, units of 2^−24
    Wide128 naturalLogarithm;  // −ln(R₂ / 2^24), units of 2^−128, two's complement
};

// 2^x: steps of 1/128 for the fraction of x.
inline constexpr int binaryPowerStepBits = 7;
inline constexpr int binaryPowerSteps = 1 << binaryPowerStepBits;
// Its first step (real/binary_power_fast.cpp): steps of 1/2^14 below those of
// 1/128, 2^(l/2^14) for l from 0 to 127, and the coefficients (ln 2)^n / n!
// of its series for n = 2, 3, 4, in units of 2^−66, 2^−52 and 2^−38.
inline constexpr int binaryPowerFineStepBits = 14;
inline constexpr int binaryPowerFineSteps = 1 << (binaryPowerFineStepBits - binaryPowerStepBits);
inline constexpr int binaryPowerFirstSeriesFirstDegree = 2;
inline constexpr int binaryPowerFirstSeriesFractionBits[] = {66, 52, 38};

// Sine and cosine: steps of 1/64 up to 51/64, beyond π/4.
inline constexpr int sineCosineStepBits = 6;
inline constexpr int sineCosineSteps = 1 << sineCosineStepBits;
inline constexpr int sineCosineEntries = 52;

// Their reduction, for every finite argument x = m × 2^(e − 63), m < 2^64,
// e ≤ 16383: y = |x| × 2/π modulo 4, from a window of the bits of 2/π.
// Word w of the table holds the bits of 2/π of weight 2^−(64w + 1) to
// 2^−(64w + 64), rounded down. The bits of weight 2^−i for i ≤ e − 65
// contribute multiples of 2^(e − 63 − i) ≥ 4 to y, nothing modulo 4, so the
// window starts at word w₀ = ⌊(e − 65)/64⌋ (0 for e < 65): 64w₀ + 1 lies
// between e − 128 and e − 64. With `twoOverPiWindowWords` words the product
// m × window has its point 64w₀ + 447 − e ≥ 319 bits up, and the bits of 2/π
// beyond the window lower y by less than 2^64 × 2^(e − 63 − 64w₀ − 384) ≤
// 2^−255: 256 bits of y's fraction are known within 3 units of their last.
inline constexpr int twoOverPiWindowWords = 6;
inline constexpr int reducedFractionBits = 256;
// The enclosure evaluation (real/enclosed_elementary.cpp) reads its window of
// 2/π from the same table at its precisions p up to the largest tabulated
// below, down to the bit of weight 2^−(p + twoOverPiEnclosureGuardBits + e):
// the table goes as far as that for every e up to the top of the range.
inline constexpr int twoOverPiEnclosureGuardBits = 97;
inline constexpr int largestTabulatedEnclosurePrecision = 320;
inline constexpr int twoOverPiWords =
    std::max((largestExtendedExponent - 65) / 64 + twoOverPiWindowWords,
             (largestTabulatedEnclosurePrecision + twoOverPiEnclosureGuardBits + largestExtendedExponent + 63) / 64);
// How near y comes to an integer: |y − k| ≥ 2^−(bound + 1) for every
// argument up to the top of the range, so the fraction's magnitude has at
// most `bound` leading zeros of its 256 bits. The generator
// (tools/make_elementary_tables.cpp) computes the least distance for each
// binade from the continued fraction of 2^(e − 63) × 2/π, taken from the very
// bits of the table, and refuses a table for which this bound fails. 128 bits
// of the fraction's magnitude below its leading zeros then remain, with 52
// more below them to spare: far more than the 3 units of error reach.
inline constexpr int reducedLeadingZerosBound = 76;
static_assert(reducedFractionBits >= reducedLeadingZerosBound + 1 + 128 + 50);

struct SineCosineEntry {
    Wide128 sine;    // units of 2^−127
    Wide128 cosine;  // units of 2^−127
};

// The arctangent: steps of 1/64 from 0 to 1.
inline constexpr int arctangentStepBits = 6;
inline constexpr int arctangentSteps = 1 << arctangentStepBits;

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
