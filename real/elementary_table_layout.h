// The shape of the tables of the fast evaluations (real/elementary_tables.h):
// shared by the tables and by their generator, tools/make_elementary_tables.cpp.
#pragma once

#include <cstdint>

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

// 2^x: steps of 1/128 for the fraction of x.
inline constexpr int binaryPowerStepBits = 7;
inline constexpr int binaryPowerSteps = 1 << binaryPowerStepBits;

// Sine and cosine: steps of 1/64 up to 51/64, beyond π/4.
inline constexpr int sineCosineStepBits = 6;
inline constexpr int sineCosineSteps = 1 << sineCosineStepBits;
inline constexpr int sineCosineEntries = 52;

struct SineCosineEntry {
    Wide128 sine;    // units of 2^−127
    Wide128 cosine;  // units of 2^−127
};

// The arctangent: steps of 1/64 from 0 to 1.
inline constexpr int arctangentStepBits = 6;
inline constexpr int arctangentSteps = 1 << arctangentStepBits;

}  // namespace vantrelo
