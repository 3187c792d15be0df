// The elementary functions of the 80-bit arithmetic (real/extended_real.h),
// each correctly rounded: the result is the exact value of the function at
// the argument, rounded once to the 80-bit format, to nearest with ties to
// even (a subnormal or zero below the normal range, an infinity beyond the
// largest finite value). So every processor and compiler gives the same bits.
//
// Each is evaluated the way the correctly rounded libraries do it: first in
// 128-bit fixed point with a proven bound on the error (derived in the head
// comment of its source: real/logarithm_fast.cpp, real/binary_power_fast.cpp,
// real/sine_cosine_fast.cpp, real/arctangent_fast.cpp), which decides the
// rounding unless a rounding boundary lies within the bound; then, in that
// rare case, by the enclosure evaluation of real/enclosed_elementary.h, whose
// precision grows until the rounding is decided. The exact cases (ln 1 = 0,
// log2 2^k = k, 2^k for an integer k, sin ±0 = ±0, cos ±0 = 1, atan ±0 = ±0)
// are answered first: no approximation could decide a value that lies on a
// rounding boundary.
//
// Arguments are finite, and the logarithms take x > 0; every other finite
// argument is in range, sine and cosine reduced exactly however large it is.
#pragma once

#include "real/extended_real.h"

namespace vantrelo {

ExtendedReal naturalLogarithm(const ExtendedReal& x);
ExtendedReal binaryLogarithm(const ExtendedReal& x);
// ln x and log2 x together, the same values as naturalLogarithm(x) and
// binaryLogarithm(x), for little more than the time of one.
struct Logarithms {
    ExtendedReal natural;
    ExtendedReal binary;
};
Logarithms naturalAndBinaryLogarithm(const ExtendedReal& x);

// 2^x over the whole format: beyond its largest finite value the result is
// an infinity (overflow), below its normal range a subnormal or zero (underflow).
struct BinaryPower {
    ExtendedReal value;
    bool overflow;
    bool underflow;
};
BinaryPower binaryPower(const ExtendedReal& x);

ExtendedReal sine(const ExtendedReal& x);
ExtendedReal cosine(const ExtendedReal& x);
// sin x and cos x together, the same values as sine(x) and cosine(x), for
// little more than the time of one.
struct SineAndCosine {
    ExtendedReal sine;
    ExtendedReal cosine;
};
SineAndCosine sineAndCosine(const ExtendedReal& x);

ExtendedReal arctangent(const ExtendedReal& x);

}  // namespace vantrelo
