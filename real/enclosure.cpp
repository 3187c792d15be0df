#include "real/enclosure.h"

#include <algorithm>
#include <cassert>

namespace vantrelo {
namespace {

// ⌈n / 2^bits⌉.
BigNatural shiftedRightRoundingUp(const BigNatural& n, std::int64_t bits) {
    BigNatural result = n.shiftedRight(bits);
    return n.anyBitBelow(bits) ? result + BigNatural(1) : result;
}

// n × 2^exponent rounded to the format, n > 0.
ExtendedReal roundedMagnitude(bool negative, const BigNatural& n, std::int64_t exponent) {
    const int length = n.bitLength();
    return roundToExtended(negative, exponent + length - 1, n.word(length - 64), n.word(length - 128),
                           n.anyBitBelow(length - 128));
}

}  // namespace

Enclosure EnclosureArithmetic::exact(const ExtendedReal& x) {
    assert(!x.isInfinite());
    return {x.negative, BigNatural(x.significand()), BigNatural{}, std::int64_t{x.exponent()} - 63};
}

Enclosure EnclosureArithmetic::exactInteger(std::int64_t value) {
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return {value < 0, BigNatural(magnitude), BigNatural{}, 0};
}

Enclosure EnclosureArithmetic::exactScaled(bool negative, std::uint64_t n, std::int64_t power) {
    return {negative, BigNatural(n), BigNatural{}, power};
}

Enclosure EnclosureArithmetic::normalized(Enclosure a) const {
    const int length = a.centre.bitLength();
    if (length > precision_) {
        const int shift = length - precision_;
        // The centre's bits dropped move it down by less than one new unit.
        const bool inexact = a.centre.anyBitBelow(shift);
        a.centre = a.centre.shiftedRight(shift);
        a.radius = shiftedRightRoundingUp(a.radius, shift);
        if (inexact) a.radius = a.radius + BigNatural(1);
        a.exponent += shift;
    }
    return a;
}

Enclosure EnclosureArithmetic::add(const Enclosure& a, const Enclosure& b) const {
    if (a.centre.isZero() && a.radius.isZero()) return normalized(b);
    if (b.centre.isZero() && b.radius.isZero()) return normalized(a);
    // A common exponent: the lower of the two, but not so far below the
    // larger magnitude that the shift would keep bits of no use.
    const std::int64_t top = std::max(magnitudeBelowPowerOfTwo(a), magnitudeBelowPowerOfTwo(b));
    const std::int64_t common = std::max(std::min(a.exponent, b.exponent), top - precision_ - 64);
    const auto aligned = [common](const Enclosure& x, BigNatural& centre, BigNatural& radius) {
        if (x.exponent >= common) {
            centre = x.centre.shiftedLeft(x.exponent - common);
            radius = x.radius.shiftedLeft(x.exponent - common);
        } else {
            const std::int64_t shift = common - x.exponent;
            centre = x.centre.shiftedRight(shift);
            radius = shiftedRightRoundingUp(x.radius, shift);
            if (x.centre.anyBitBelow(shift)) radius = radius + BigNatural(1);
        }
    };
    BigNatural ca, ra, cb, rb;
    aligned(a, ca, ra);
    aligned(b, cb, rb);
    Enclosure sum;
    sum.exponent = common;
    sum.radius = ra + rb;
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
    return normalized(sum);
}

Enclosure EnclosureArithmetic::subtract(const Enclosure& a, const Enclosure& b) const { return add(a, negated(b)); }

Enclosure EnclosureArithmetic::multiply(const Enclosure& a, const Enclosure& b) const {
    // |AB − ab| ≤ |a|·rb + |b|·ra + ra·rb for A within ra of a, B within rb of b.
    Enclosure product;
    product.negative = a.negative != b.negative;
    product.centre = a.centre * b.centre;
    product.radius = a.centre * b.radius + b.centre * a.radius + a.radius * b.radius;
    product.exponent = a.exponent + b.exponent;
    return normalized(product);
}

Enclosure EnclosureArithmetic::divide(const Enclosure& a, const Enclosure& b) const {
    assert(isBoundedAwayFromZero(b));
    // q = ⌊a·2^g / b⌋ with at least precision + 1 bits. For A within ra of a
    // and B within rb of b: |A/B − a/b| = |(A − a)b − a(B − b)| / |Bb|
    //                                  ≤ (ra·b + a·rb) / ((b − rb)·b).
    const std::int64_t g = std::max<std::int64_t>(0, precision_ + 2 - a.centre.bitLength() + b.centre.bitLength());
    Enclosure quotient;
    quotient.negative = a.negative != b.negative;
    bool exact = false;
    quotient.centre = a.centre.shiftedLeft(g).dividedBy(b.centre, &exact);
    const BigNatural spread = (a.radius * b.centre + a.centre * b.radius).shiftedLeft(g);
    quotient.radius = spread.dividedByRoundingUp((b.centre - b.radius) * b.centre);
    if (!exact) quotient.radius = quotient.radius + BigNatural(1);  // the centre rounded down
    quotient.exponent = a.exponent - b.exponent - g;
    return normalized(quotient);
}

Enclosure EnclosureArithmetic::timesSmall(const Enclosure& a, std::uint32_t factor) const {
    return normalized({a.negative, a.centre.timesSmall(factor), a.radius.timesSmall(factor), a.exponent});
}

Enclosure EnclosureArithmetic::dividedBySmall(const Enclosure& a, std::uint32_t divisor) const {
    const std::int64_t g = std::max<std::int64_t>(0, precision_ + 33 - a.centre.bitLength());
    std::uint32_t centreRemainder = 0;
    std::uint32_t radiusRemainder = 0;
    Enclosure quotient;
    quotient.negative = a.negative;
    quotient.centre = a.centre.shiftedLeft(g).dividedBySmall(divisor, &centreRemainder);
    // ⌈radius / divisor⌉, and one unit more where the centre was rounded down.
    quotient.radius = a.radius.shiftedLeft(g).dividedBySmall(divisor, &radiusRemainder) +
                      BigNatural((radiusRemainder != 0 ? 1 : 0) + (centreRemainder != 0 ? 1 : 0));
    quotient.exponent = a.exponent - g;
    return normalized(quotient);
}

Enclosure EnclosureArithmetic::negated(Enclosure a) {
    a.negative = !a.negative;
    return a;
}

Enclosure EnclosureArithmetic::scaled(Enclosure a, std::int64_t power) {
    a.exponent += power;
    return a;
}

Enclosure EnclosureArithmetic::widened(Enclosure a, const Enclosure& bound) const {
    // Finer units first, where the centre has room below the precision, so
    // that a small bound does not cost a whole unit of a short centre.
    if (bound.exponent < a.exponent) {
        const std::int64_t room = std::max<std::int64_t>(0, precision_ + 2 - a.centre.bitLength());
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
    return a.exponent + (a.centre + a.radius).bitLength();
}

bool EnclosureArithmetic::isBoundedAwayFromZero(const Enclosure& a) { return a.centre > a.radius; }

std::optional<ExtendedReal> EnclosureArithmetic::roundedToExtended(const Enclosure& a) {
    if (!isBoundedAwayFromZero(a)) return std::nullopt;
    const ExtendedReal low = roundedMagnitude(a.negative, a.centre - a.radius, a.exponent);
    const ExtendedReal high = roundedMagnitude(a.negative, a.centre + a.radius, a.exponent);
    if (!low.isIdenticalTo(high)) return std::nullopt;
    return low;
}

}  // namespace vantrelo
