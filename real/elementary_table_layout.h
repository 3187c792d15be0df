// The shape of the tables of the fast evaluations (real/elementary_tables.h):
// shared by the tables and by their generator, tools/make_elementary_tables.cpp.
#pragma once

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
inline constexpr int twoOverPiWords = (largestExtendedExponent - 65) / 64 + twoOverPiWindowWords;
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

}  // namespace vantrelo
