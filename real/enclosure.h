// Enclosures: a centre and a radius that bound a real value for certain,
//     value ∈ ±[(centre − radius) × 2^exponent, (centre + radius) × 2^exponent],
// and the arithmetic that keeps the bound true: every operation widens the
// radius by whatever it discards, so a result computed from exact inputs
// encloses the exact result however many operations it took. This is the
// enclosure evaluation of the elementary functions (real/enclosed_elementary.h):
// rather than deriving an error bound for each, they carry one, and the
// rounding is decided only when both ends of the enclosure round alike.
//
// An EnclosureArithmetic keeps `precision` significant bits in every centre;
// each operation adds a few units of the last of them to the radius, and more
// precision gives a narrower enclosure. The series of
// real/enclosed_elementary.h are summed in fixed point (FixedPointArithmetic
// below) 24 bits below the precision, so that the units their terms add
// come to less than one of the result's, however many terms the precision
// takes: an evaluation is a few dozen operations at the working precision
// besides, and its result's radius stays below 64 units of the centre's last
// bit at every precision from 8 bits on (about 20 at the most).
// tests/reference/check_elementary_functions.py holds every evaluation to
// that, with the exact value inside, under a time limit.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "real/big_natural.h"
#include "real/extended_real.h"

namespace vantrelo {

struct Enclosure {
    bool negative = false;
    BigNatural centre;
    BigNatural radius;
    std::int64_t exponent = 0;
};

class EnclosureArithmetic {
public:
    explicit EnclosureArithmetic(int precision) : precision_(precision) {}
    int precision() const { return precision_; }

    static Enclosure exact(const ExtendedReal& x);
    static Enclosure exactInteger(std::int64_t value);
    // ±n × 2^power, exactly.
    static Enclosure exactScaled(bool negative, std::uint64_t n, std::int64_t power);

    Enclosure add(const Enclosure& a, const Enclosure& b) const;
    Enclosure subtract(const Enclosure& a, const Enclosure& b) const;
    Enclosure multiply(const Enclosure& a, const Enclosure& b) const;
    // a / b, for b bounded away from 0 (its radius below its centre).
    Enclosure divide(const Enclosure& a, const Enclosure& b) const;
    Enclosure timesSmall(const Enclosure& a, std::uint32_t factor) const;
    Enclosure dividedBySmall(const Enclosure& a, std::uint32_t divisor) const;
    static Enclosure negated(Enclosure a);
    // a × 2^power, exactly.
    static Enclosure scaled(Enclosure a, std::int64_t power);
    // a with its radius grown by an upper bound of |bound|: the enclosure of
    // a value within |bound| of a's.
    Enclosure widened(Enclosure a, const Enclosure& bound) const;

    // E with |value| < 2^E for every value enclosed.
    static std::int64_t magnitudeBelowPowerOfTwo(const Enclosure& a);
    // The radius below the centre: a sign and a nonzero magnitude certain.
    static bool isBoundedAwayFromZero(const Enclosure& a);

    // The format value that every value enclosed rounds to (to nearest, ties
    // to even), when there is one.
    static std::optional<ExtendedReal> roundedToExtended(const Enclosure& a);

    // a with its centre cut to the precision, the radius grown by what is cut.
    Enclosure rounded(Enclosure a) const { return normalized(std::move(a)); }

private:
    Enclosure normalized(Enclosure a) const;
    int precision_;
};

// Fixed point, for the series of real/enclosed_elementary.cpp: a value within
//     ±(centre ± radius) × 2^−fractionBits,
// every term and partial sum of one series at one scale, so that an addition
// is exact and needs no alignment, and no operation renormalises. Each
// operation rounds the centre down by less than one unit, or not at all, and
// adds to the radius what it discards, as EnclosureArithmetic does. The
// radius is a count of units in 64 bits: the series start from values known
// to a few units at this scale and gain at most a few units a term, far below
// 2^62 (asserted as it grows). The values are below 2^31 in magnitude.
struct FixedEnclosure {
    bool negative = false;
    BigNatural centre;
    std::uint64_t radius = 0;
};

class FixedPointArithmetic {
public:
    explicit FixedPointArithmetic(std::int64_t fractionBits);
    std::int64_t fractionBits() const { return fractionBits_; }

    // An enclosure at this scale: its centre cut to the units, the radius rounded up.
    FixedEnclosure from(const Enclosure& a) const;
    FixedEnclosure exactInteger(std::uint64_t value) const;
    // The same value as an enclosure (exactly; EnclosureArithmetic::rounded cuts it).
    Enclosure toEnclosure(const FixedEnclosure& a) const;

    FixedEnclosure add(const FixedEnclosure& a, const FixedEnclosure& b) const;
    FixedEnclosure subtract(const FixedEnclosure& a, const FixedEnclosure& b) const;
    FixedEnclosure multiply(const FixedEnclosure& a, const FixedEnclosure& b) const;
    FixedEnclosure timesSmall(const FixedEnclosure& a, std::uint32_t factor) const;
    FixedEnclosure dividedBySmall(const FixedEnclosure& a, std::uint32_t divisor) const;
    static FixedEnclosure negated(FixedEnclosure a);
    // a with its radius grown by an upper bound of |bound|.
    static FixedEnclosure widened(FixedEnclosure a, const FixedEnclosure& bound);

    // E with |value| < 2^E for every value enclosed.
    std::int64_t magnitudeBelowPowerOfTwo(const FixedEnclosure& a) const;

private:
    std::int64_t fractionBits_;
};

}  // namespace vantrelo
