// The enclosure evaluation of the elementary functions: enclosures of the exact
// values (real/enclosure.h) at any working precision, and the correctly
// rounded result by Ziv's strategy, the precision doubled until both ends of
// the enclosure round to the same value of the 80-bit format.
//
// The loop ends for every argument it is given: the exact values that are
// themselves values of the format (ln 1, log2 of a power of two, 2^integer,
// sin 0, cos 0, atan 0) and the arguments outside the domains are answered by
// real/elementary_functions.cpp before it, and no other value of these functions at a nonzero argument of the
// format (a rational number) is a rational number, so none lies on a rounding
// boundary (Lindemann–Weierstrass: e^z is transcendental for algebraic z ≠ 0,
// which covers ln, sin, cos and atan; 2^q for a rational non-integer q is
// irrational; log2 x for a rational x is rational only when x is a power of
// two). A narrow enough enclosure of a value off the boundaries decides it.
//
// Each function encloses its series' truncation by a bound on the terms left
// out, stated where it is added; every other error is carried by the
// enclosures themselves.
#pragma once

#include "real/enclosure.h"
#include "real/extended_real.h"

namespace vantrelo {

Enclosure enclosedPi(const EnclosureArithmetic& arithmetic);
Enclosure enclosedLn2(const EnclosureArithmetic& arithmetic);

// ln x and log2 x for a finite x > 0.
Enclosure enclosedNaturalLogarithm(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);
Enclosure enclosedBinaryLogarithm(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);
// 2^x for |x| < 2^20 (beyond that the result is far outside the format).
Enclosure enclosedBinaryPower(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);
// sin x and cos x for a finite x.
Enclosure enclosedSine(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);
Enclosure enclosedCosine(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);
// atan x for every x but a NaN, ±π/2 for ±∞.
Enclosure enclosedArctangent(const EnclosureArithmetic& arithmetic, const ExtendedReal& x);

using EnclosedFunction = Enclosure (*)(const EnclosureArithmetic&, const ExtendedReal&);

// The value of f at x correctly rounded, f(x) not being a value of the format.
ExtendedReal correctlyRoundedByEnclosures(EnclosedFunction f, const ExtendedReal& x);

// The working precision at which the loop starts. At 160 bits the
// enclosure's radius (below 64 units of the last of its 160 bits,
// real/enclosure.h) decides every value farther than 2^−89 of a unit of the
// result from a midpoint, and an argument of the format nearer than that is
// not expected for any of these functions (of the 2^79 or so arguments each,
// a share of 2^−88 would be, as the distances spread evenly), so one pass at
// this precision is expected to decide every argument; the doubling stays
// for any it does not. Its constants at this precision and the next come
// from real/elementary_tables.inc.
inline constexpr int firstEnclosurePrecision = 160;

}  // namespace vantrelo
