// The 64-bit-significand magnitude that the number conversions and the real
// arithmetic are built on: the significand and exponent of the 80-bit extended
// format, carried in integers so that every compiler and processor gives the
// same bits.
//
//   An ExtendedMagnitude is a magnitude (no sign):
//       value = significand × 2^(exponent − 63)
//   with bit 63 of the significand set (the leading bit is explicit), or the
//   significand 0 for the value 0. `exponent` is unbiased; the 80-bit format's
//   biased exponent is exponent + 16383. The int32 exponent covers the whole
//   80-bit range (−16382 to 16383) and more, so no operation here under- or
//   overflows inside the format; the conversions never come near its ends.
//
// The operations are exactly those the conversions need (the digit step of
// the number text is its own, in decimal/digit_step.h):
//   - exact conversion from a double's magnitude (subnormals included) and from
//     a 64-bit integer;
//   - multiplication, rounded to nearest with ties to even;
//   - comparison of two nonzero magnitudes;
//   - rounding to a double, to nearest with ties to even, to a subnormal or 0
//     below the normal range, with overflow reported.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

#include "real/wide_multiply.h"

namespace vantrelo {

struct ExtendedMagnitude {
    static constexpr int exponentBias = 16383;

    std::uint64_t significand = 0;
    std::int32_t exponent = 0;

    constexpr bool isZero() const { return significand == 0; }
    constexpr int biasedExponent() const { return exponent + exponentBias; }
    friend constexpr bool operator==(const ExtendedMagnitude&, const ExtendedMagnitude&) = default;
};

inline constexpr std::uint64_t significandTopBit = std::uint64_t{1} << 63;

// 1 exactly: multiplying a nonzero value by it gives that value, unrounded.
inline constexpr ExtendedMagnitude magnitudeOne{significandTopBit, 0};

// The largest finite double, (2 − 2^−52) × 2^1023.
inline constexpr ExtendedMagnitude largestDoubleMagnitude{0xFFFFFFFFFFFFF800u, 1023};

constexpr ExtendedMagnitude magnitudeFromInteger(std::uint64_t value) {
    if (value == 0) return {};
    const int shift = std::countl_zero(value);
    return {value << shift, 63 - shift};
}

// The magnitude of a finite double, exactly. Infinities and NaNs are not
// numbers of this format; the caller handles them before.
constexpr ExtendedMagnitude magnitudeFromDouble(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int exponentField = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    assert(exponentField != 0x7FF);
    if (exponentField == 0) {
        if (fraction == 0) return {};
        // Subnormal: fraction × 2^−1074, normalised.
        const int shift = std::countl_zero(fraction);
        return {fraction << shift, -1011 - shift};
    }
    return {(fraction | (std::uint64_t{1} << 52)) << 11, exponentField - 1023};
}

// 1 when `kept` rounds up: when the discarded bits, aligned so that their top
// bit is bit 63 of `discarded`, are above one half, or exactly one half with
// `kept` odd; else 0. Written with arithmetic alone, no comparison, so that
// the compiler makes no branch of it: which way a value rounds is data, not
// control flow (and half the time a branch would be mispredicted). The bits
// below the half are nonzero exactly when adding 2^63 − 1 to them carries
// into bit 63.
constexpr std::uint64_t roundingIncrement(std::uint64_t kept, std::uint64_t discarded) {
    const std::uint64_t halfOrMore = discarded >> 63;
    const std::uint64_t belowHalfNonzero = ((discarded & ~significandTopBit) + (significandTopBit - 1)) >> 63;
    return halfOrMore & (belowHalfNonzero | kept) & 1;
}

constexpr bool roundsUp(std::uint64_t kept, std::uint64_t discarded) { return roundingIncrement(kept, discarded) != 0; }

constexpr ExtendedMagnitude multiplyRounded(ExtendedMagnitude a, ExtendedMagnitude b) {
    if (a.isZero() || b.isZero()) return {};
    const Wide128 product = multiplyWide(a.significand, b.significand);
    // The product of two significands in [2^63, 2^64) lies in [2^126, 2^128):
    // its top bit is bit 127 (`top` 1) or bit 126, in which case the product is
    // moved up one place so that the kept bits are its top 64 either way.
    const unsigned top = static_cast<unsigned>(product.high >> 63);
    const unsigned shift = 1 - top;
    std::uint64_t kept = (product.high << shift) | ((product.low >> 63) & shift);
    const std::uint64_t discarded = product.low << shift;
    kept += roundingIncrement(kept, discarded);
    // A carry out of the top leaves 0: the significand becomes 2^63, one binade up.
    const unsigned carried = kept == 0 ? 1u : 0u;
    kept |= std::uint64_t{carried} << 63;
    return {kept, a.exponent + b.exponent + static_cast<std::int32_t>(top + carried)};
}

// a ≥ b for two nonzero magnitudes.
constexpr bool isAtLeast(ExtendedMagnitude a, ExtendedMagnitude b) {
    assert(!a.isZero() && !b.isZero());
    const unsigned higherBinade = a.exponent > b.exponent ? 1u : 0u;
    const unsigned sameBinade = a.exponent == b.exponent ? 1u : 0u;
    const unsigned notBelow = a.significand >= b.significand ? 1u : 0u;
    return (higherBinade | (sameBinade & notBelow)) != 0;
}

struct DoubleRounding {
    double value;   // ± infinity on overflow
    bool overflow;  // the rounded magnitude exceeds the largest finite double
};

// Rounds to the nearest double, ties to even, with the given sign. Below the
// normal range the result is subnormal or zero, with the sign kept.
constexpr DoubleRounding roundToDouble(ExtendedMagnitude x, bool negative) {
    const std::uint64_t signBit = negative ? significandTopBit : 0;
    const std::uint64_t infinityBits = signBit | (std::uint64_t{0x7FF} << 52);
    if (x.isZero()) return {std::bit_cast<double>(signBit), false};
    if (x.exponent > 1023) return {std::bit_cast<double>(infinityBits), true};

    std::uint64_t magnitudeBits;
    if (x.exponent >= -1022) {
        // Normal: keep 53 bits; a carry to 2^53 moves into the next binade,
        // which the addition of the exponent field below does by itself.
        std::uint64_t kept = x.significand >> 11;
        kept += roundingIncrement(kept, x.significand << 53);
        magnitudeBits = (static_cast<std::uint64_t>(x.exponent + 1022) << 52) + kept;
    } else {
        // Subnormal: units of 2^−1074; the shift is 12 or more. A carry to
        // 2^52 gives the smallest normal double's bits by itself.
        const int shift = -1011 - x.exponent;
        std::uint64_t kept = 0;
        std::uint64_t discarded;
        if (shift < 64) {
            kept = x.significand >> shift;
            discarded = x.significand << (64 - shift);
        } else if (shift == 64) {
            discarded = x.significand;
        } else {
            discarded = 1;  // below half of the smallest subnormal: rounds to 0
        }
        kept += roundingIncrement(kept, discarded);
        magnitudeBits = kept;
    }
    if ((magnitudeBits >> 52) >= 0x7FF) return {std::bit_cast<double>(infinityBits), true};
    return {std::bit_cast<double>(signBit | magnitudeBits), false};
}

}  // namespace vantrelo
