// The operations of real/extended_real.h: each forms its exact result (or
// enough of it, with a sticky bit for the rest) and rounds it once.
#include "real/extended_real.h"

#include <bit>
#include <cassert>

#include "real/long_division.h"
#include "real/wide_multiply.h"

namespace vantrelo {

ExtendedReal roundToExtendedAtTheEnds(bool negative, std::int64_t exponent, std::uint64_t top, std::uint64_t next,
                                      bool sticky) {
    assert((top & significandTopBit) != 0);
    // A sticky bit joins the lowest discarded bit, as in roundToExtended.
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
    kept += roundingIncrement(kept, discarded | (rest ? 1 : 0));
    if (kept == 0) return {negative, {}};
    const int lead = std::countl_zero(kept);
    return {negative, {kept << lead, smallestNormalExtendedExponent - lead}};
}

namespace {

// a + b or |a| − |b| for magnitudes with |a| ≥ |b|, the sign being a's.
//
// The significands are carried in 128 bits, a's as A = a.significand × 2^64,
// and b's shifted down to a's exponent. Up to a distance of 64 the shift is
// exact; beyond it the bits shifted out are kept as one sticky bit ORed into
// the lowest place. Then the exact sum (or difference) and the computed one
// lie strictly between the same two even multiples of that place, and so do
// they after a move of one place up, as with a distance above 64 the
// difference keeps its top bit or loses one place (and a sum cannot carry
// out of the top). Every rounding boundary of the result (at least half of
// its last place, 2^63 of the lowest places) is such a multiple, so both
// round alike.
ExtendedReal sumOfMagnitudes(const ExtendedReal& a, const ExtendedReal& b, bool subtract) {
    const std::int64_t distance = std::int64_t{a.exponent()} - b.exponent();
    const std::uint64_t bSignificand = b.significand();
    std::uint64_t alignedHigh = 0;
    std::uint64_t alignedLow = 0;
    if (distance == 0) {
        alignedHigh = bSignificand;
    } else if (distance < 64) {
        const int d = static_cast<int>(distance);
        alignedHigh = bSignificand >> d;
        alignedLow = bSignificand << (64 - d);
    } else if (distance == 64) {
        alignedLow = bSignificand;
    } else if (distance < 128) {
        const int d = static_cast<int>(distance - 64);
        alignedLow = (bSignificand >> d) | ((bSignificand << (64 - d)) != 0 ? 1 : 0);
    } else {
        alignedLow = 1;  // b is nonzero: only its sticky bit is left
    }
    std::int64_t exponent = a.exponent();
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    if (!subtract) {
        low = alignedLow;
        high = a.significand() + alignedHigh;
        if (high < alignedHigh) {
            // Carried out of the top, which happens only at a distance below
            // 64, where the lowest bit is 0: one place down, exactly.
            low = (low >> 1) | (high << 63);
            high = (high >> 1) | significandTopBit;
            exponent += 1;
        }
    } else {
        low = 0 - alignedLow;
        high = a.significand() - alignedHigh - (alignedLow != 0 ? 1 : 0);
        if (high == 0 && low == 0) return {};  // exact cancellation: +0
        // Normalised by moving the difference up: up to a distance of 64 it is
        // exact and may have lost many places, beyond it at most one.
        const int lead = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
        exponent -= lead;
        if (lead >= 64) {
            high = low << (lead - 64);
            low = 0;
        } else if (lead > 0) {
            high = (high << lead) | (low >> (64 - lead));
            low <<= lead;
        }
    }
    return roundToExtended(a.negative, exponent, high, low, false);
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
