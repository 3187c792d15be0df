// Signed values of the 80-bit extended format, and their arithmetic, in
// integers: the intermediates of the calculator.
//
//   An ExtendedReal is a sign and an ExtendedMagnitude (real/extended_magnitude.h):
//       value = ±significand × 2^(exponent − 63),
//   the significand's top bit set, or the significand 0 for a zero of either
//   sign. The values are exactly those of the 80-bit format: normal exponents
//   from −16382 to 16383, and below them the format's subnormals, multiples of
//   2^−16445, which are held normalised here like every other value (so a
//   subnormal has fewer than 64 significant bits). The exponent 16384 with the
//   significand 2^63 is an infinity, the format's own result of an overflow.
//   The exponent 16385 with the significand 2^63 stands for the format's NaN:
//   only the elementary functions give it (outside their domains,
//   real/elementary_functions.h) and take it; it is no operand of the
//   operations, the comparison or the rounding to a double.
//
// Every operation gives the exact result rounded once to this format: to
// nearest with ties to even, to a subnormal or zero below the normal range
// (gradual underflow), to an infinity when the rounded magnitude exceeds the
// largest finite value (2 − 2^−63) × 2^16383. A zero result of a sum of
// operands of opposite signs is +0, of a product or quotient it has the sign
// of the exact result. Operations without a defined result (0 × ∞, ∞ − ∞,
// x / 0) are not used and are refused by assertion.
#pragma once

#include <compare>
#include <cstdint>

#include "real/extended_magnitude.h"
#include "real/wide_multiply.h"

namespace vantrelo {

inline constexpr std::int32_t largestExtendedExponent = 16383;
inline constexpr std::int32_t smallestNormalExtendedExponent = -16382;
inline constexpr std::int32_t infinityExtendedExponent = 16384;
inline constexpr std::int32_t notANumberExtendedExponent = 16385;

struct ExtendedReal {
    // The magnitude's significand and exponent, then the sign: 16 bytes, so
    // that a value is returned in two registers where the calling convention
    // allows it (x86-64 and aarch64 do), as every operation and function of
    // this arithmetic returns one.
    std::uint64_t magnitudeSignificand = 0;
    std::int32_t magnitudeExponent = 0;
    bool negative = false;

    constexpr ExtendedReal() = default;
    constexpr ExtendedReal(bool isNegative, ExtendedMagnitude magnitude)
        : magnitudeSignificand(magnitude.significand), magnitudeExponent(magnitude.exponent), negative(isNegative) {}

    constexpr ExtendedMagnitude magnitude() const { return {magnitudeSignificand, magnitudeExponent}; }
    constexpr bool isZero() const { return magnitudeSignificand == 0; }
    constexpr bool isInfinite() const { return magnitudeExponent == infinityExtendedExponent && !isZero(); }
    constexpr bool isNaN() const { return magnitudeExponent == notANumberExtendedExponent && !isZero(); }
    constexpr std::uint64_t significand() const { return magnitudeSignificand; }
    constexpr std::int32_t exponent() const { return magnitudeExponent; }

    // The same bits: the sign of a zero counts, unlike in the comparison.
    constexpr bool isIdenticalTo(const ExtendedReal& other) const {
        return negative == other.negative && magnitudeSignificand == other.magnitudeSignificand &&
               magnitudeExponent == other.magnitudeExponent;
    }
};

inline constexpr ExtendedReal extendedInfinity(bool negative) {
    return {negative, {significandTopBit, infinityExtendedExponent}};
}

inline constexpr ExtendedReal extendedNaN() { return {false, {significandTopBit, notANumberExtendedExponent}}; }

// A double, exactly (infinities and NaNs are not arguments here).
constexpr ExtendedReal extendedRealFromDouble(double value) {
    return {std::bit_cast<std::uint64_t>(value) >> 63 != 0, magnitudeFromDouble(value)};
}

constexpr ExtendedReal extendedRealFromInteger(std::int64_t value) {
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    return {value < 0, magnitudeFromInteger(magnitude)};
}

// The same, for a result outside the normal range or at its top binade,
// where it may overflow (real/extended_real.cpp).
ExtendedReal roundToExtendedAtTheEnds(bool negative, std::int64_t exponent, std::uint64_t top, std::uint64_t next,
                                      bool sticky);

// The value ±(top + (next + δ) / 2^64) × 2^(exponent − 63), with top's bit 63
// set, 0 ≤ δ < 1 and δ > 0 exactly when `sticky`, rounded once to the format.
// Every operation and every function of this arithmetic ends here. Inside
// the normal range, below its top binade, the rounding is the 64 bits kept
// and one added when the rest is above half a unit, or half with the kept
// bits odd (a sticky bit joins the rest's lowest bit: it can only tell "just
// above" from "exactly"); a carry out of the top is 2^64, one binade up,
// which cannot overflow.
constexpr ExtendedReal roundToExtended(bool negative, std::int64_t exponent, std::uint64_t top, std::uint64_t next,
                                       bool sticky) {
    assert((top & significandTopBit) != 0);
    if (exponent < smallestNormalExtendedExponent || exponent >= largestExtendedExponent) {
        return roundToExtendedAtTheEnds(negative, exponent, top, next, sticky);
    }
    std::uint64_t kept = top + roundingIncrement(top, next | (sticky ? 1 : 0));
    const unsigned carried = kept == 0 ? 1u : 0u;
    kept |= std::uint64_t{carried} << 63;
    return {negative, {kept, static_cast<std::int32_t>(exponent + carried)}};
}

ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b);
ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b);

constexpr ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) {
    const bool negative = a.negative != b.negative;
    if (a.isInfinite() || b.isInfinite()) {
        assert(!a.isZero() && !b.isZero());
        return extendedInfinity(negative);
    }
    if (a.isZero() || b.isZero()) return {negative, {}};
    Wide128 product = multiplyWide(a.significand(), b.significand());
    // In [2^126, 2^128): moved up one place when bit 127 is clear.
    const unsigned top = static_cast<unsigned>(product.high >> 63);
    const unsigned shift = 1 - top;
    product = {(product.high << shift) | ((product.low >> 63) & shift), product.low << shift};
    const std::int64_t exponent = std::int64_t{a.exponent()} + b.exponent() + top;
    return roundToExtended(negative, exponent, product.high, product.low, false);
}

ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b);

constexpr ExtendedReal operator-(const ExtendedReal& a) { return {!a.negative, a.magnitude()}; }
constexpr ExtendedReal absolute(const ExtendedReal& a) { return {false, a.magnitude()}; }

// Numeric order: −0 and +0 are equal; the infinities lie beyond every finite value.
constexpr std::weak_ordering operator<=>(const ExtendedReal& a, const ExtendedReal& b) {
    if (a.isZero() && b.isZero()) return std::weak_ordering::equivalent;
    if (a.negative != b.negative) return a.negative ? std::weak_ordering::less : std::weak_ordering::greater;
    // Same sign, not both zero: compare the magnitudes, a zero lowest.
    std::weak_ordering magnitudes = std::weak_ordering::equivalent;
    if (a.isZero() || b.isZero()) {
        magnitudes = a.isZero() ? std::weak_ordering::less : std::weak_ordering::greater;
    } else if (a.exponent() != b.exponent()) {
        magnitudes = a.exponent() <=> b.exponent();
    } else {
        magnitudes = a.significand() <=> b.significand();
    }
    return a.negative ? 0 <=> magnitudes : magnitudes;
}
constexpr bool operator==(const ExtendedReal& a, const ExtendedReal& b) { return (a <=> b) == 0; }

// Rounds to the nearest double, ties to even, subnormal or zero below the
// normal range with the sign kept; overflow reported for a magnitude, after
// rounding, beyond the largest finite double (an infinity included).
constexpr DoubleRounding roundToDouble(const ExtendedReal& x) { return roundToDouble(x.magnitude(), x.negative); }

}  // namespace vantrelo
