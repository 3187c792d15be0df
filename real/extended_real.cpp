// The operations of real/extended_real.h: each forms its exact result (or
// enough of it, with a sticky bit for the rest) and rounds it once.
#include "real/extended_real.h"

#include <bit>
#include <cassert>

#include "real/long_division.h"
#include "real/wide_multiply.h"

namespace vantrelo {

ExtendedReal roundToExtended(bool negative, std::int64_t exponent, std::uint64_t top, std::uint64_t next,
                             bool sticky) {
    assert((top & significandTopBit) != 0);
    // A sticky bit joins the lowest discarded bit: it can only tell "just
    // above" from "exactly", which is all the rounding asks.
    const std::uint64_t stickyBit = sticky ? 1 : 0;
    if (exponent >= smallestNormalExtendedExponent) {
        std::uint64_t kept = top;
        if (roundsUp(kept, next | stickyBit)) {
            kept += 1;
            if (kept == 0) {  // carried out of the top: 2^64, one binade up
                kept = significandTopBit;
                exponent += 1;
            }
        }
        if (exponent > largestExtendedExponent) return extendedInfinity(negative);
        return {negative, {kept, static_cast<std::int32_t>(exponent)}};
    }
    // Below the normal range the unit is 2^−16445: it lies `shift` places up in `top`.
    const std::int64_t shift = smallestNormalExtendedExponent - exponent;
    std::uint64_t kept = 0;
    std::uint64_t discarded = 0;
    bool rest = sticky;
    if (shift < 64) {
        kept = top >> shift;
        discarded = (top << (64 - shift)) | (next >> shift);
        rest = rest || (next << (64 - shift)) != 0;
    } else if (shift == 64) {
        discarded = top;
        rest = rest || next != 0;
    } else {
        rest = true;  // below a quarter of the unit: rounds to 0
    }
    if (roundsUp(kept, discarded | (rest ? 1 : 0))) kept += 1;
    if (kept == 0) return {negative, {}};
    const int lead = std::countl_zero(kept);
    return {negative, {kept << lead, smallestNormalExtendedExponent - lead}};
}

namespace {

// A 192-bit unsigned number, most significant word first.
struct Words192 {
    std::uint64_t high = 0;
    std::uint64_t middle = 0;
    std::uint64_t low = 0;
};

// a − b, for a ≥ b.
Words192 difference(Words192 a, Words192 b) {
    Words192 r;
    r.low = a.low - b.low;
    std::uint64_t borrow = a.low < b.low ? 1 : 0;
    r.middle = a.middle - b.middle - borrow;
    borrow = (a.middle < b.middle || (a.middle == b.middle && borrow != 0)) ? 1 : 0;
    r.high = a.high - b.high - borrow;
    return r;
}

// x / 2^shift, the bits shifted out reported in `lost`.
Words192 shiftedRight(Words192 x, std::int64_t shift, bool& lost) {
    while (shift >= 64) {
        lost = lost || x.low != 0;
        x = {0, x.high, x.middle};
        shift -= 64;
        if (x.high == 0 && x.middle == 0 && x.low == 0) return x;
    }
    if (shift > 0) {
        const int s = static_cast<int>(shift);
        lost = lost || (x.low << (64 - s)) != 0;
        x = {x.high >> s, (x.middle >> s) | (x.high << (64 - s)), (x.low >> s) | (x.middle << (64 - s))};
    }
    return x;
}

// a + b or |a| − |b| for magnitudes with |a| ≥ |b|, the sign being a's.
ExtendedReal sumOfMagnitudes(const ExtendedReal& a, const ExtendedReal& b, bool subtract) {
    const std::int64_t distance = std::int64_t{a.exponent()} - b.exponent();
    bool sticky = false;
    const Words192 aligned = shiftedRight({b.significand(), 0, 0}, distance, sticky);
    std::int64_t exponent = a.exponent();
    Words192 s;
    if (!subtract) {
        s.low = aligned.low;
        s.middle = aligned.middle;
        s.high = a.significand() + aligned.high;
        if (s.high < aligned.high) {
            // Carried out of the top: one place down, the lost bit sticky.
            sticky = sticky || (s.low & 1) != 0;
            s = {(s.high >> 1) | significandTopBit, (s.middle >> 1) | (s.high << 63), (s.low >> 1) | (s.middle << 63)};
            exponent += 1;
        }
    } else {
        // The exact value is S − β with 0 < β < 1 when sticky: S − 1 + (1 − β).
        s = difference(difference({a.significand(), 0, 0}, aligned), {0, 0, sticky ? 1u : 0u});
        if (s.high == 0 && s.middle == 0 && s.low == 0 && !sticky) return {};  // exact cancellation: +0
        // Normalise. A sticky bit comes only with a distance above 128, where
        // the difference keeps its top bit or loses one place; the bit shifted
        // in below is then unknown, but the value lies strictly between two
        // even numbers at the last place, so no rounding boundary is crossed.
        int lead = s.high != 0 ? std::countl_zero(s.high) : s.middle != 0 ? 64 + std::countl_zero(s.middle)
                                                                            : 128 + std::countl_zero(s.low);
        exponent -= lead;
        while (lead >= 64) {
            s = {s.middle, s.low, 0};
            lead -= 64;
        }
        if (lead > 0) {
            s = {(s.high << lead) | (s.middle >> (64 - lead)), (s.middle << lead) | (s.low >> (64 - lead)),
                 s.low << lead};
        }
    }
    return roundToExtended(a.negative, exponent, s.high, s.middle, sticky || s.low != 0);
}

ExtendedReal sum(const ExtendedReal& a, const ExtendedReal& b) {
    if (a.isInfinite() || b.isInfinite()) {
        assert(!(a.isInfinite() && b.isInfinite() && a.negative != b.negative));
        return a.isInfinite() ? a : b;
    }
    if (a.isZero() && b.isZero()) return {a.negative && b.negative, {}};
    if (a.isZero()) return b;
    if (b.isZero()) return a;
    const bool aLarger = a.exponent() != b.exponent() ? a.exponent() > b.exponent() : a.significand() >= b.significand();
    const ExtendedReal& larger = aLarger ? a : b;
    const ExtendedReal& smaller = aLarger ? b : a;
    return sumOfMagnitudes(larger, smaller, a.negative != b.negative);
}

}  // namespace

ExtendedReal operator+(const ExtendedReal& a, const ExtendedReal& b) { return sum(a, b); }

ExtendedReal operator-(const ExtendedReal& a, const ExtendedReal& b) { return sum(a, -b); }

ExtendedReal operator*(const ExtendedReal& a, const ExtendedReal& b) {
    const bool negative = a.negative != b.negative;
    if (a.isInfinite() || b.isInfinite()) {
        assert(!a.isZero() && !b.isZero());
        return extendedInfinity(negative);
    }
    if (a.isZero() || b.isZero()) return {negative, {}};
    Wide128 product = multiplyWide(a.significand(), b.significand());
    // In [2^126, 2^128): moved up one place when bit 127 is clear.
    const bool topSet = (product.high >> 63) != 0;
    if (!topSet) product = {(product.high << 1) | (product.low >> 63), product.low << 1};
    const std::int64_t exponent = std::int64_t{a.exponent()} + b.exponent() + (topSet ? 1 : 0);
    return roundToExtended(negative, exponent, product.high, product.low, false);
}

ExtendedReal operator/(const ExtendedReal& a, const ExtendedReal& b) {
    const bool negative = a.negative != b.negative;
    assert(!b.isZero());
    assert(!(a.isInfinite() && b.isInfinite()));
    if (a.isInfinite()) return extendedInfinity(negative);
    if (a.isZero() || b.isInfinite()) return {negative, {}};
    // A/B lies in (½, 2) for the significands A and B. Its top 64 bits are
    // Q = ⌊A × 2^64 / B⌋ for A < B, or ⌊A × 2^63 / B⌋ for A ≥ B, each below
    // 2^64, and the bits below them are R/B for the remainder R < B: ½ or
    // more as 2R ≥ B (R ≥ B − R), exactly ½ when 2R = B, zero when R is.
    // That is all the rounding asks of them, below the normal range too.
    const std::uint64_t dividend = a.significand();
    const std::uint64_t divisor = b.significand();
    const bool below = dividend < divisor;
    const WideDivision division =
        below ? divideWide(dividend, 0, divisor) : divideWide(dividend >> 1, dividend << 63, divisor);
    const std::uint64_t remainder = division.remainder;
    const std::uint64_t next = remainder >= divisor - remainder ? significandTopBit : 0;
    const bool sticky = remainder != 0 && remainder != divisor - remainder;
    const std::int64_t exponent = std::int64_t{a.exponent()} - b.exponent() - (below ? 1 : 0);
    return roundToExtended(negative, exponent, division.quotient, next, sticky);
}

}  // namespace vantrelo
