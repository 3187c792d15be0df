// The elementary functions of the 80-bit arithmetic (real/extended_real.h),
// each correctly rounded: the result is the exact value of the function at
// the argument, rounded once to the 80-bit format, to nearest with ties to
// even (a subnormal or zero below the normal range, an infinity beyond the
// largest finite value). So every processor and compiler gives the same bits.
//
// Each is one evaluation (real/elementary_functions.cpp): the exact cases
// (ln 1 = 0, log2 2^k = k, 2^k for an integer k, sin ±0 = ±0, cos ±0 = 1,
// atan ±0 = ±0) and the arguments outside the domain are answered first;
// every other value is enclosed at a growing precision until both ends of
// the enclosure round alike (real/enclosed_elementary.h). Where each part
// lives: real/README.md.
//
// The domains, and what each function gives outside them. A NaN argument
// gives a NaN (extendedNaN(), real/extended_real.h) from every function.
#pragma once

#include "real/extended_real.h"

namespace vantrelo {

// ln x and log2 x for x > 0, subnormals included, and +∞ (giving +∞).
// ln ±0 = log2 ±0 = −∞; a negative x (−∞ included) gives a NaN.
ExtendedReal naturalLogarithm(const ExtendedReal& x);
ExtendedReal binaryLogarithm(const ExtendedReal& x);

// 2^x for every x, ±∞ included: beyond the format's largest finite value the
// result is +∞ with `overflow` (2^+∞ too), below its normal range a subnormal
// or zero with `underflow` (2^−∞ = +0 too). A NaN gives a NaN, neither flag set.
struct BinaryPower {
    ExtendedReal value;
    bool overflow;
    bool underflow;
};
BinaryPower binaryPower(const ExtendedReal& x);

// sin x and cos x for every finite x, reduced exactly however large it is;
// sin ±∞ and cos ±∞ are NaNs.
ExtendedReal sine(const ExtendedReal& x);
ExtendedReal cosine(const ExtendedReal& x);

// atan x for every x: atan ±∞ = ±π/2 correctly rounded, as atan of the
// largest finite values.
ExtendedReal arctangent(const ExtendedReal& x);

}  // namespace vantrelo
