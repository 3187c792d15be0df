// The error bounds of the fast evaluations, composed at compile time from
// the terms of their derivations, as the correctly rounded libraries write
// them: each term is stated beside its line of the derivation (in the source
// of each evaluation), and the bound the code uses is computed from them, so
// that a term changed changes the bound and a term left out is seen.
//
// An ErrorBound is a nonnegative number in units of 2^−32; every operation
// rounds up, so a composed bound is never below the exact composition of its
// terms.
#pragma once

#include <cstdint>

#include "real/wide_multiply.h"

namespace vantrelo {

struct ErrorBound {
    std::uint64_t units;  // 2^−32 each
};

inline constexpr int errorBoundFractionBits = 32;

// ⌈n / d⌉ for 0 < d < 2^63, by binary long division; the quotient must fit 64 bits.
constexpr std::uint64_t dividedRoundingUp(Wide128 n, std::uint64_t d) {
    if (d == 0 || (d >> 63) != 0 || n.high >= d) throw "an error bound out of range";
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 127; bit >= 0; --bit) {
        rest = (rest << 1) | ((bit >= 64 ? n.high >> (bit - 64) : n.low >> bit) & 1);
        quotient <<= 1;
        if (rest >= d) {
            rest -= d;
            quotient |= 1;
        }
    }
    return quotient + (rest != 0 ? 1 : 0);
}

constexpr Wide128 timesUnit(std::uint64_t n) {
    return {n >> (64 - errorBoundFractionBits), n << errorBoundFractionBits};
}

// ⌈n/d⌉ in units of 2^−32, for n/d below 2^31.
constexpr ErrorBound errorBound(std::uint64_t numerator, std::uint64_t denominator = 1) {
    if (denominator == 0 || numerator / denominator >= (std::uint64_t{1} << 31)) throw "an error bound out of range";
    return {dividedRoundingUp(timesUnit(numerator), denominator)};
}

// 2^k, rounded up to one unit below the units.
constexpr ErrorBound powerOfTwoBound(int k) {
    if (k >= 31) throw "an error bound out of range";
    return {k <= -errorBoundFractionBits ? 1 : std::uint64_t{1} << (errorBoundFractionBits + k)};
}

constexpr ErrorBound operator+(ErrorBound a, ErrorBound b) { return {a.units + b.units}; }

constexpr ErrorBound operator*(ErrorBound a, ErrorBound b) {
    return {dividedRoundingUp(multiplyWide(a.units, b.units), std::uint64_t{1} << errorBoundFractionBits)};
}

// a / b for b > 0, rounded up.
constexpr ErrorBound operator/(ErrorBound a, ErrorBound b) {
    if (b.units == 0) throw "a division by a zero bound";
    return {dividedRoundingUp(timesUnit(a.units), b.units)};
}

// 1 − b, for b < 1 (exact).
constexpr ErrorBound oneMinus(ErrorBound b) {
    if (b.units >= (std::uint64_t{1} << errorBoundFractionBits)) throw "not below 1";
    return {(std::uint64_t{1} << errorBoundFractionBits) - b.units};
}

constexpr bool operator<=(ErrorBound a, ErrorBound b) { return a.units <= b.units; }

constexpr ErrorBound largerBound(ErrorBound a, ErrorBound b) { return a.units >= b.units ? a : b; }

// The bound as a whole number of units of its fixed point, rounded up.
constexpr std::uint64_t wholeUnitsAtLeast(ErrorBound a) {
    return (a.units + (std::uint64_t{1} << errorBoundFractionBits) - 1) >> errorBoundFractionBits;
}

// The two errors of a fixed-point step: a value rounded to nearest is within
// half a unit, a product rounded down (its bits below the point dropped)
// within one.
inline constexpr ErrorBound roundedToNearestError = errorBound(1, 2);
inline constexpr ErrorBound roundedDownError = errorBound(1);

// Horner's rule Σ c_n w^n for |w| ≤ w_max in fixed point, coefficients to
// nearest and each product rounded down: each step adds ½ + 1 units and
// carries the error before it on multiplied by |w|, so the result is within
// (½ + 1) / (1 − w_max) units, plus the terms of the series left out.
constexpr ErrorBound hornerError(ErrorBound largestArgument, ErrorBound termsLeftOut) {
    return (roundedToNearestError + roundedDownError) / oneMinus(largestArgument) + termsLeftOut;
}

// The same in three widths (real/fixed_point.h, hornerInThreeWidths), for
// |w| ≤ w_max = 2^wExponent and partial sums below 1, in units of 2^−127:
// the `wideTerms` 128-bit steps as above; each of the `middleTerms` steps
// before them adds ½ + 1 and the partial sum's low 64 bits dropped (below
// 2^64 units) times w_max, (3/2 + 2^(64 + wExponent))/(1 − w_max) in all,
// carried on multiplied by w_max^wideTerms; the 64-bit steps before those are
// within (½ + 1 + 1)/(1 − w_max) units of 2^−64 (the last 1 for w's bits
// dropped), 2^63 units each, carried on multiplied by
// w_max^(wideTerms + middleTerms).
constexpr ErrorBound threeWidthHornerError(ErrorBound largestArgument, int largestArgumentExponent, int wideTerms,
                                           int middleTerms, ErrorBound termsLeftOut) {
    const ErrorBound rounding = roundedToNearestError + roundedDownError;
    const ErrorBound middle =
        middleTerms == 0 ? ErrorBound{0}
                         : rounding / oneMinus(largestArgument) * powerOfTwoBound(largestArgumentExponent * wideTerms) +
                               powerOfTwoBound(64 + largestArgumentExponent * (wideTerms + 1)) / oneMinus(largestArgument);
    const ErrorBound narrow = (rounding + roundedDownError) / oneMinus(largestArgument);
    return hornerError(largestArgument, termsLeftOut) + middle +
           narrow * powerOfTwoBound(63 + largestArgumentExponent * (wideTerms + middleTerms));
}

}  // namespace vantrelo
