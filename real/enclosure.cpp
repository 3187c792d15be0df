/*
 * Does real arithmetic on intervals, each held as a signed centre and a radius counted in units of
 * a power of two. Operations truncate the centre and charge what was cut to the radius, rounded
 * upwards, so the exact result stays inside. One half gives each value its own exponent and
 * shortens the centre to the working precision after an operation. The other half keeps one fixed
 * unit, 2^−fractionBits_, with the radius in a machine word, and is entered and left through from
 * and toEnclosure. A result reaches the 80-bit format only when both ends of its interval round
 * alike.
 */
#include "real/enclosure.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

#include "real/wide_multiply.h"

namespace vantrelo {
namespace {

// ⌈n / 2^bits⌉.
BigNatural shiftedRightRoundingUp(const BigNatural& n, std::int64_t bits) {
    // With n = 13 and bits = 2 the shift gives 3, the low bits 01 are not zero, and the result is
    // 4.
    BigNatural result = n.shiftedRight(bits);
    if (n.anyBitBelow(bits)) result += 1;
    return result;
}

// n = ⌈n / 2^bits⌉.
void shiftRightRoundingUp(BigNatural& n, std::int64_t bits) {
    // The low bits have to be tested before the shift in place discards them.
    const bool dropped = n.anyBitBelow(bits);
    n >>= bits;
    if (dropped) n += 1;
}

// n × 2^exponent rounded to the format, n > 0.
ExtendedReal roundedMagnitude(bool negative, const BigNatural& n, std::int64_t exponent) {
    // The leading bit of n has weight 2^(exponent + length − 1). The two words below it supply the
    // significand and the bits that decide the rounding, and the last argument tells whether
    // anything nonzero lies further down, which separates an exact midpoint from a value just
    // above it.
    const int length = n.bitLength();
    return roundToExtended(negative, exponent + length - 1, n.word(length - 64), n.word(length - 128),
                           n.anyBitBelow(length - 128));
}

}  // namespace

Enclosure EnclosureArithmetic::exact(const ExtendedReal& x) {
    assert(!x.isInfinite());
    // The significand is an integer whose top bit, bit 63, carries the weight 2^exponent, hence
    // the 63 taken off. For 1.0 that is 2^63 · 2^−63.
    return {x.negative, BigNatural(x.significand()), BigNatural{}, std::int64_t{x.exponent()} - 63};
}

Enclosure EnclosureArithmetic::exactInteger(std::int64_t value) {
    // Negating after the conversion to unsigned gives 2^63 for the lowest int64 value, where a
    // signed negation would overflow.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return {value < 0, BigNatural(magnitude), BigNatural{}, 0};
}

Enclosure EnclosureArithmetic::exactScaled(bool negative, std::uint64_t n, std::int64_t power) {
    return {negative, BigNatural(n), BigNatural{}, power};
}

Enclosure EnclosureArithmetic::normalized(Enclosure a) const {
    const int length = a.centre.bitLength();
    // Only the centre's length is limited, as the radius may be longer. At precision 4, centre 45
    // with radius 3 is shifted by 2 to centre 11 with radius 1 + 1 = 2, which in the old units is
    // [36, 52] and contains [42, 48].
    if (length > precision_) {
        const int shift = length - precision_;
        // The centre's bits dropped move it down by less than one new unit.
        const bool inexact = a.centre.anyBitBelow(shift);
        a.centre >>= shift;
        shiftRightRoundingUp(a.radius, shift);
        if (inexact) a.radius += 1;
        a.exponent += shift;
    }
    return a;
}

Enclosure EnclosureArithmetic::add(const Enclosure& a, const Enclosure& b) const {
    // An exact zero still has an exponent, and a high one would raise top below and cost the other
    // operand bits for nothing.
    if (a.centre.isZero() && a.radius.isZero()) return normalized(b);
    if (b.centre.isZero() && b.radius.isZero()) return normalized(a);
    // A common exponent: the lower of the two, but not so far below the
    // larger magnitude that the shift would keep bits of no use (the
    // magnitude bounded from above by the longer of centre and radius).
    const auto above = [](const Enclosure& x) {
        // Centre plus radius is less than twice the longer of them, so the magnitude is below 2 to
        // this power.
        return x.exponent + std::max(x.centre.bitLength(), x.radius.bitLength()) + 1;
    };
    const std::int64_t top = std::max(above(a), above(b));
    // At precision 160 with top = 10, exponents 0 and −1000 give common = −214, not −1000. This
    // also keeps the left shifts below from growing with the distance between the exponents.
    const std::int64_t common = std::max(std::min(a.exponent, b.exponent), top - precision_ - 64);
    // Each operand at the common exponent: itself when already there.
    const auto aligned = [common](const Enclosure& x, BigNatural& centre, BigNatural& radius, const BigNatural*& c,
                                  const BigNatural*& r) {
        // The pointers let an operand already at the common exponent be used in place, while a
        // shifted one lives in the locals declared outside the lambda.
        c = &x.centre;
        r = &x.radius;
        if (x.exponent == common) return;
        if (x.exponent > common) {
            centre = x.centre.shiftedLeft(x.exponent - common);
            radius = x.radius.shiftedLeft(x.exponent - common);
        } else {
            const std::int64_t shift = common - x.exponent;
            centre = x.centre.shiftedRight(shift);
            radius = shiftedRightRoundingUp(x.radius, shift);
            // Cutting the centre moves it by less than one unit of the common exponent, which this
            // unit covers.
            if (x.centre.anyBitBelow(shift)) radius += 1;
        }
        c = &centre;
        r = &radius;
    };
    BigNatural shiftedCentreA, shiftedRadiusA, shiftedCentreB, shiftedRadiusB;
    const BigNatural *centreA = nullptr, *radiusA = nullptr, *centreB = nullptr, *radiusB = nullptr;
    aligned(a, shiftedCentreA, shiftedRadiusA, centreA, radiusA);
    aligned(b, shiftedCentreB, shiftedRadiusB, centreB, radiusB);
    const BigNatural& ca = *centreA;
    const BigNatural& cb = *centreB;
    Enclosure sum;
    sum.exponent = common;
    // The radii add even when the centres are subtracted, so after cancellation a small centre can
    // carry a comparatively large radius.
    sum.radius = *radiusA + *radiusB;
    if (a.negative == b.negative) {
        sum.negative = a.negative;
        sum.centre = ca + cb;
    } else if (ca >= cb) {
        sum.negative = a.negative;
        sum.centre = ca - cb;
    } else {
        sum.negative = b.negative;
        sum.centre = cb - ca;
    }
    return normalized(std::move(sum));
}

Enclosure EnclosureArithmetic::subtract(const Enclosure& a, const Enclosure& b) const { return add(a, negated(b)); }

Enclosure EnclosureArithmetic::multiply(const Enclosure& a, const Enclosure& b) const {
    // |AB − ab| ≤ |a|·rb + |b|·ra + ra·rb for A within ra of a, B within rb of b.
    Enclosure product;
    product.negative = a.negative != b.negative;
    product.centre = a.centre * b.centre;
    if (!a.radius.isZero() || !b.radius.isZero()) {
        // For 3 ± 1 times 5 ± 1 the centre is 15 and the radius 3 + 5 + 1 = 9, which just reaches
        // the largest product, 4 × 6 = 24.
        product.radius = a.centre * b.radius + b.centre * a.radius + a.radius * b.radius;
    }
    product.exponent = a.exponent + b.exponent;
    return normalized(std::move(product));
}

Enclosure EnclosureArithmetic::divide(const Enclosure& a, const Enclosure& b) const {
    // The divisor's radius must be smaller than its centre, otherwise b − rb in the radius bound
    // below would be zero or negative.
    assert(isBoundedAwayFromZero(b));
    // q = ⌊a·2^g / b⌋ with at least precision + 1 bits. For A within ra of a
    // and B within rb of b: |A/B − a/b| = |(A − a)b − a(B − b)| / |Bb|
    //                                  ≤ (ra·b + a·rb) / ((b − rb)·b).
    const std::int64_t g = std::max<std::int64_t>(0, precision_ + 2 - a.centre.bitLength() + b.centre.bitLength());
    Enclosure quotient;
    quotient.negative = a.negative != b.negative;
    bool exact = false;
    quotient.centre = a.centre.shiftedLeft(g).dividedBy(b.centre, &exact);
    // The spread gets the same factor 2^g as the centre, so that both are counted in the
    // quotient's unit.
    const BigNatural spread = (a.radius * b.centre + a.centre * b.radius).shiftedLeft(g);
    quotient.radius = spread.dividedByRoundingUp((b.centre - b.radius) * b.centre);
    if (!exact) quotient.radius += 1;  // the centre rounded down
    quotient.exponent = a.exponent - b.exponent - g;
    return normalized(std::move(quotient));
}

Enclosure EnclosureArithmetic::timesSmall(const Enclosure& a, std::uint32_t factor) const {
    // The products are exact, so any loss comes from normalized alone.
    return normalized({a.negative, a.centre.timesSmall(factor), a.radius.timesSmall(factor), a.exponent});
}

Enclosure EnclosureArithmetic::dividedBySmall(const Enclosure& a, std::uint32_t divisor) const {
    // The divisor has at most 32 bits, so lengthening a nonzero centre to at least precision + 33
    // bits leaves more than precision_ bits in the quotient.
    const std::int64_t g = std::max<std::int64_t>(0, precision_ + 33 - a.centre.bitLength());
    std::uint32_t centreRemainder = 0;
    std::uint32_t radiusRemainder = 0;
    Enclosure quotient;
    quotient.negative = a.negative;
    quotient.centre = a.centre.shiftedLeft(g).dividedBySmall(divisor, &centreRemainder);
    // ⌈radius / divisor⌉, and one unit more where the centre was rounded down.
    quotient.radius = a.radius.shiftedLeft(g).dividedBySmall(divisor, &radiusRemainder);
    quotient.radius += (radiusRemainder != 0 ? 1 : 0) + (centreRemainder != 0 ? 1 : 0);
    quotient.exponent = a.exponent - g;
    return normalized(std::move(quotient));
}

Enclosure EnclosureArithmetic::negated(Enclosure a) {
    // The interval is symmetric about its centre, so the radius is unaffected.
    a.negative = !a.negative;
    return a;
}

Enclosure EnclosureArithmetic::scaled(Enclosure a, std::int64_t power) {
    a.exponent += power;
    return a;
}

// Adds the largest magnitude that bound allows to the radius, whatever the sign of bound, as
// needed for a series' omitted terms. The centre keeps its value, and the result is not
// normalized, so its centre may be up to two bits longer than the precision.
Enclosure EnclosureArithmetic::widened(Enclosure a, const Enclosure& bound) const {
    // Finer units first, where the centre has room below the precision, so
    // that a small bound does not cost a whole unit of a short centre.
    if (bound.exponent < a.exponent) {
        const std::int64_t room = std::max<std::int64_t>(0, precision_ + 2 - a.centre.bitLength());
        // At precision 160, a centre of 1 with exponent 0 has room for 161 bits. A bound with
        // exponent −200 then moves the unit to 2^−161, and the remaining 39 bits are rounded up
        // below.
        const std::int64_t shift = std::min(a.exponent - bound.exponent, room);
        a.centre = a.centre.shiftedLeft(shift);
        a.radius = a.radius.shiftedLeft(shift);
        a.exponent -= shift;
    }
    const BigNatural upper = bound.centre + bound.radius;
    if (bound.exponent >= a.exponent) {
        a.radius = a.radius + upper.shiftedLeft(bound.exponent - a.exponent);
    } else {
        a.radius = a.radius + shiftedRightRoundingUp(upper, a.exponent - bound.exponent);
    }
    return a;
}

std::int64_t EnclosureArithmetic::magnitudeBelowPowerOfTwo(const Enclosure& a) {
    // The bound is strict: centre 5 with radius 3 reaches 8, which has 4 bits, giving exponent +
    // 4.
    return a.exponent + (a.centre + a.radius).bitLength();
}

// Equality is refused because the interval then touches zero.
bool EnclosureArithmetic::isBoundedAwayFromZero(const Enclosure& a) { return a.centre > a.radius; }

std::optional<ExtendedReal> EnclosureArithmetic::roundedToExtended(const Enclosure& a) {
    // This also ensures that centre − radius is positive, as the subtraction and roundedMagnitude
    // below require.
    if (!isBoundedAwayFromZero(a)) return std::nullopt;
    const ExtendedReal low = roundedMagnitude(a.negative, a.centre - a.radius, a.exponent);
    const ExtendedReal high = roundedMagnitude(a.negative, a.centre + a.radius, a.exponent);
    // Rounding is monotonic, so when both ends give the same value, so does everything between
    // them. An empty result means the enclosure is too wide to decide.
    if (!low.isIdenticalTo(high)) return std::nullopt;
    return low;
}

namespace {

// a + b for radii, which stay far below 2^62 (real/enclosure.h).
std::uint64_t sumOfRadii(std::uint64_t a, std::uint64_t b) {
    // With both operands below 2^62 the sum stays below 2^63 and cannot wrap.
    assert(a < (std::uint64_t{1} << 62) && b < (std::uint64_t{1} << 62));
    return a + b;
}

// ⌈(x × y) / 2^bits⌉ for bits ≥ 0, below 2^62.
std::uint64_t productShiftedRoundingUp(std::uint64_t x, std::uint64_t y, std::int64_t bits) {
    const Wide128 product = multiplyWide(x, y);
    // Zero must be answered first, since the next line returns 1 for a product that is positive
    // but smaller than 2^bits.
    if (product.high == 0 && product.low == 0) return 0;
    if (bits >= 128) return 1;
    [[maybe_unused]] std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool dropped = false;
    // The cases are split so that no 64-bit word is shifted by 64, which C++ leaves undefined.
    // That is why shifts of exactly 64 and of 0 are handled apart.
    if (bits >= 64) {
        const int part = static_cast<int>(bits - 64);
        dropped = product.low != 0 || (part != 0 && (product.high & ((std::uint64_t{1} << part) - 1)) != 0);
        low = part == 0 ? product.high : product.high >> part;
    } else if (bits == 0) {
        high = product.high;
        low = product.low;
    } else {
        const int part = static_cast<int>(bits);
        dropped = (product.low & ((std::uint64_t{1} << part) - 1)) != 0;
        low = (product.low >> part) | (product.high << (64 - part));
        high = product.high >> part;
    }
    // Here high serves only to check that the shifted product fits one word.
    assert(high == 0 && low < (std::uint64_t{1} << 62));
    return low + (dropped ? 1 : 0);
}

}  // namespace

FixedPointArithmetic::FixedPointArithmetic(std::int64_t fractionBits) : fractionBits_(fractionBits) {
    assert(fractionBits >= 0);
}

FixedEnclosure FixedPointArithmetic::from(const Enclosure& a) const {
    // The shift turns units of 2^exponent into units of 2^−fractionBits_: with exponent −163 and
    // 100 fraction bits it is −63, a shift to the right.
    const std::int64_t shift = a.exponent + fractionBits_;
    FixedEnclosure result;
    result.negative = a.negative;
    if (shift >= 0) {
        // The radius has to fit a single word, so an enclosure too wide for this unit must not be
        // passed in.
        assert(a.radius.isZero() || a.radius.bitLength() + shift < 62);
        result.centre = a.centre.shiftedLeft(shift);
        result.radius = a.radius.shiftedLeft(shift).word(0);
    } else {
        BigNatural radius = a.radius.shiftedRight(-shift);
        if (a.radius.anyBitBelow(-shift)) radius += 1;
        if (a.centre.anyBitBelow(-shift)) radius += 1;  // the centre cut down
        assert(radius.bitLength() < 62);
        result.centre = a.centre.shiftedRight(-shift);
        result.radius = radius.word(0);
    }
    // Values are kept below 2^31 in magnitude, which multiply relies on when it reads the integer
    // part and 32 fraction bits from one word.
    assert(result.centre.bitLength() <= fractionBits_ + 31);
    return result;
}

FixedEnclosure FixedPointArithmetic::exactInteger(std::uint64_t value) const {
    return {false, BigNatural(value).shiftedLeft(fractionBits_), 0};
}

Enclosure FixedPointArithmetic::toEnclosure(const FixedEnclosure& a) const {
    // The conversion is exact and does not normalize, so the centre may be longer than a working
    // precision until a later operation shortens it.
    return {a.negative, a.centre, BigNatural(a.radius), -fractionBits_};
}

FixedEnclosure FixedPointArithmetic::add(const FixedEnclosure& a, const FixedEnclosure& b) const {
    FixedEnclosure sum;
    // Both operands share one unit, so no alignment is needed and addition introduces no rounding
    // error.
    sum.radius = sumOfRadii(a.radius, b.radius);
    if (a.negative == b.negative) {
        sum.negative = a.negative;
        sum.centre = a.centre + b.centre;
    } else if (a.centre >= b.centre) {
        sum.negative = a.negative;
        sum.centre = a.centre - b.centre;
    } else {
        sum.negative = b.negative;
        sum.centre = b.centre - a.centre;
    }
    assert(sum.centre.bitLength() <= fractionBits_ + 31);
    return sum;
}

FixedEnclosure FixedPointArithmetic::subtract(const FixedEnclosure& a, const FixedEnclosure& b) const {
    return add(a, negated(b));
}

FixedEnclosure FixedPointArithmetic::multiply(const FixedEnclosure& a, const FixedEnclosure& b) const {
    // With A, B the centres and ra, rb the radii in units of 2^−F, the exact
    // product of values within them lies within (|A|·rb + |B|·ra + ra·rb) / 2^F
    // units of A·B / 2^F, and ⌊|A| / 2^(F − 32)⌋ + 1 bounds |A| / 2^F in units
    // of 2^−32 (the values being below 2^31).
    const auto above = [this](const BigNatural& centre) { return centre.word(fractionBits_ - 32) + 1; };
    FixedEnclosure product;
    product.negative = a.negative != b.negative;
    product.centre = a.centre * b.centre;
    // One unit pays for the truncation of the centre, and it must be determined before the shift
    // on the next line.
    std::uint64_t radius = product.centre.anyBitBelow(fractionBits_) ? 1 : 0;
    product.centre >>= fractionBits_;
    if (b.radius != 0) radius = sumOfRadii(radius, productShiftedRoundingUp(above(a.centre), b.radius, 32));
    if (a.radius != 0) radius = sumOfRadii(radius, productShiftedRoundingUp(above(b.centre), a.radius, 32));
    radius = sumOfRadii(radius, productShiftedRoundingUp(a.radius, b.radius, fractionBits_));
    product.radius = radius;
    assert(product.centre.bitLength() <= fractionBits_ + 31);
    return product;
}

FixedEnclosure FixedPointArithmetic::timesSmall(const FixedEnclosure& a, std::uint32_t factor) const {
    FixedEnclosure product{a.negative, a.centre.timesSmall(factor), 0};
    // A shift of 0 makes this an exact product that still passes the helper's range check.
    product.radius = productShiftedRoundingUp(a.radius, factor, 0);
    assert(product.centre.bitLength() <= fractionBits_ + 31);
    return product;
}

FixedEnclosure FixedPointArithmetic::dividedBySmall(const FixedEnclosure& a, std::uint32_t divisor) const {
    assert(divisor != 0);
    std::uint32_t remainder = 0;
    // The unit is fixed, so no guard bits are added and an inexact division costs a whole unit.
    // Centre 10 with radius 7 divided by 3 gives centre 3 with radius 2 + 1 + 1 = 4.
    FixedEnclosure quotient{a.negative, a.centre.dividedBySmall(divisor, &remainder), 0};
    // ⌈radius / divisor⌉, and one unit more where the centre was rounded down.
    quotient.radius = a.radius / divisor + (a.radius % divisor != 0 ? 1 : 0) + (remainder != 0 ? 1 : 0);
    return quotient;
}

FixedEnclosure FixedPointArithmetic::negated(FixedEnclosure a) {
    a.negative = !a.negative;
    return a;
}

FixedEnclosure FixedPointArithmetic::widened(FixedEnclosure a, const FixedEnclosure& bound) {
    // The bound is added without conversion, so it must have the same number of fraction bits as
    // a.
    const BigNatural upper = bound.centre + BigNatural(bound.radius);
    assert(upper.bitLength() < 62);
    a.radius = sumOfRadii(a.radius, upper.word(0));
    return a;
}

std::int64_t FixedPointArithmetic::magnitudeBelowPowerOfTwo(const FixedEnclosure& a) const {
    // centre + radius < 2 × max(centre, radius + 1).
    const int radiusLength = static_cast<int>(std::bit_width(a.radius + 1));
    return std::max(a.centre.bitLength(), radiusLength) + 1 - fractionBits_;
}

}  // namespace vantrelo
