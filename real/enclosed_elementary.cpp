#include "real/enclosed_elementary.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <map>
#include <optional>

#include "real/elementary_table_layout.h"
#ifndef VANTRELO_ENCLOSURES_WITHOUT_TABLES
#include "real/elementary_tables.h"
#endif

namespace vantrelo {
namespace {

using W = EnclosureArithmetic;

// The constants at the first two precisions, those of nearly every call, come
// from real/elementary_tables.inc (real/elementary_table_layout.h), so that no
// call computes them; at the others each is computed once per precision and
// thread, when first asked. (The generator of the tables is built without
// them: VANTRELO_ENCLOSURES_WITHOUT_TABLES, real/CMakeLists.txt.)
static_assert(firstEnclosurePrecision == firstTabulatedEnclosurePrecision &&
              2 * firstEnclosurePrecision == largestTabulatedEnclosurePrecision);

#ifndef VANTRELO_ENCLOSURES_WITHOUT_TABLES
template <std::size_t words>
Enclosure fromTable(const EnclosureConstant<words>& constant) {
    std::array<std::uint64_t, words> lowestFirst;
    std::reverse_copy(constant.centre.begin(), constant.centre.end(), lowestFirst.begin());
    return {constant.negative, BigNatural::fromWords(lowestFirst.data(), words), BigNatural(1), constant.exponent};
}
#endif

// The constant of the given index (real/elementary_table_layout.h) when the
// precision is one tabulated.
std::optional<Enclosure> tabulatedConstant([[maybe_unused]] const EnclosureArithmetic& arithmetic, [[maybe_unused]] int index) {
#ifndef VANTRELO_ENCLOSURES_WITHOUT_TABLES
    const auto i = static_cast<std::size_t>(index);
    if (arithmetic.precision() == firstTabulatedEnclosurePrecision) return fromTable(enclosureConstants160[i]);
    if (arithmetic.precision() == largestTabulatedEnclosurePrecision) return fromTable(enclosureConstants320[i]);
#endif
    return std::nullopt;
}

// The terms of a series are summed until they are this many bits below the
// first one, beyond the working precision.
constexpr int seriesGuardBits = 8;

bool negligible(const EnclosureArithmetic& arithmetic, const FixedPointArithmetic& fixed, const FixedEnclosure& term,
                std::int64_t firstMagnitude) {
    return fixed.magnitudeBelowPowerOfTwo(term) < firstMagnitude - arithmetic.precision() - seriesGuardBits;
}

// The series are summed in fixed point (real/enclosure.h) with this many
// bits below the working precision of their largest term, so that the few
// units each term adds to the radius stay far below the last bit of the
// result: a sum whose terms are below 2^magnitude is kept to
// 2^(magnitude − precision − fixedGuardBits).
constexpr int fixedGuardBits = 24;

FixedPointArithmetic seriesScale(const EnclosureArithmetic& arithmetic, std::int64_t magnitude) {
    return FixedPointArithmetic(arithmetic.precision() + fixedGuardBits - magnitude);
}

// The integer nearest to the centre of a (ties up), for |a| < 2^62.
std::int64_t nearestIntegerOfCentre(const Enclosure& a) {
    BigNatural magnitude;
    if (a.exponent >= 0) {
        magnitude = a.centre.shiftedLeft(a.exponent);
    } else {
        magnitude = (a.centre + BigNatural(1).shiftedLeft(-a.exponent - 1)).shiftedRight(-a.exponent);
    }
    assert(magnitude.bitLength() < 63);
    const auto value = static_cast<std::int64_t>(magnitude.word(0));
    return a.negative ? -value : value;
}

// atan(p/q) for 0 < p ≤ q, by Euler's series
//     atan x = Σ_{n≥0} T_n,  T_0 = x / (1 + x²),  T_n = T_{n−1} × 2n/(2n+1) × x²/(1 + x²),
// whose terms are positive and fall by a ratio below ρ = p²/(p² + q²) ≤ 1/2:
// the terms from T_N on sum to at most T_N / (1 − ρ) ≤ 2·T_N.
Enclosure arctangentOfRatio(const EnclosureArithmetic& arithmetic, std::uint32_t p, std::uint32_t q) {
    assert(p > 0 && p <= q && q < (1u << 12));  // and (2n + 1)(p² + q²) fits 32 bits for the terms met
    const std::uint32_t sumOfSquares = p * p + q * q;
    // T_0 = pq/(p² + q²) < 2^(width(pq) − width(p² + q²) + 1), which sets the scale.
    const FixedPointArithmetic fixed =
        seriesScale(arithmetic, static_cast<int>(std::bit_width(p * q)) - static_cast<int>(std::bit_width(sumOfSquares)) + 1);
    FixedEnclosure term = fixed.dividedBySmall(fixed.exactInteger(std::uint64_t{p} * q), sumOfSquares);
    const std::int64_t first = fixed.magnitudeBelowPowerOfTwo(term);
    FixedEnclosure sum;
    for (std::uint32_t n = 1; !negligible(arithmetic, fixed, term, first); ++n) {
        sum = fixed.add(sum, term);
        term = fixed.dividedBySmall(fixed.timesSmall(term, 2 * n * p * p), (2 * n + 1) * sumOfSquares);
    }
    return arithmetic.rounded(fixed.toEnclosure(FixedPointArithmetic::widened(sum, fixed.timesSmall(term, 2))));
}

// Σ_{k≥0} z^k / (2k + 1) for 0 ≤ z < 1/2. The terms from k = K on sum to at
// most z^K / ((2K + 1)(1 − z)) ≤ z^K for K ≥ 1.
Enclosure oddReciprocalSeries(const EnclosureArithmetic& arithmetic, const Enclosure& z) {
    assert(!z.negative && W::magnitudeBelowPowerOfTwo(z) <= -1);  // 0 ≤ z < 1/2
    const FixedPointArithmetic fixed = seriesScale(arithmetic, 1);
    const FixedEnclosure zFixed = fixed.from(z);
    FixedEnclosure power = fixed.exactInteger(1);
    FixedEnclosure sum;
    for (std::uint32_t k = 0; k == 0 || !negligible(arithmetic, fixed, power, 1); ++k) {
        sum = fixed.add(sum, fixed.dividedBySmall(power, 2 * k + 1));
        power = fixed.multiply(power, zFixed);
    }
    return arithmetic.rounded(fixed.toEnclosure(FixedPointArithmetic::widened(sum, power)));
}

// Σ_{k≥0} (−z)^k / (2k + 1) for 0 ≤ z < 1: an alternating series of falling
// terms, so the terms from k = K on sum to at most z^K / (2K + 1) ≤ z^K.
Enclosure alternatingOddReciprocalSeries(const EnclosureArithmetic& arithmetic, const Enclosure& z) {
    assert(!z.negative && W::magnitudeBelowPowerOfTwo(z) <= 0);  // 0 ≤ z < 1
    const FixedPointArithmetic fixed = seriesScale(arithmetic, 1);
    const FixedEnclosure zFixed = fixed.from(z);
    FixedEnclosure power = fixed.exactInteger(1);
    FixedEnclosure sum;
    for (std::uint32_t k = 0; k == 0 || !negligible(arithmetic, fixed, power, 1); ++k) {
        const FixedEnclosure term = fixed.dividedBySmall(power, 2 * k + 1);
        sum = k % 2 == 0 ? fixed.add(sum, term) : fixed.subtract(sum, term);
        power = fixed.multiply(power, zFixed);
    }
    return arithmetic.rounded(fixed.toEnclosure(FixedPointArithmetic::widened(sum, power)));
}

// atan u = u × Σ (−u²)^k / (2k + 1), for |u| < 1.
Enclosure arctangentSeries(const EnclosureArithmetic& arithmetic, const Enclosure& u) {
    return arithmetic.multiply(u, alternatingOddReciprocalSeries(arithmetic, arithmetic.multiply(u, u)));
}

// The significand of x as a value in [1/√2, √2) and the power of two beside it.
struct ReducedLogarithmArgument {
    Enclosure mantissa;
    std::int64_t exponent;
};

ReducedLogarithmArgument reducedLogarithmArgument(const ExtendedReal& x) {
    assert(!x.negative && !x.isZero() && !x.isInfinite());
    // ⌊√2 × 2^63⌋; √2 is irrational, so a significand above it means a value above √2.
    constexpr std::uint64_t sqrtTwoUnits = 0xB504F333F9DE6484u;
    if (x.significand() > sqrtTwoUnits) return {W::exactScaled(false, x.significand(), -64), std::int64_t{x.exponent()} + 1};
    return {W::exactScaled(false, x.significand(), -63), x.exponent()};
}

// The steps c = (32 + j)/32 of the logarithm's reduction, j from −9 to 13.
constexpr int lowestLogarithmStep = enclosedLogarithmLowestStep;
constexpr int highestLogarithmStep = enclosedLogarithmHighestStep;

// ln((32 + j)/32) = 2 atanh(j/(64 + j)) for j ≠ 0, from the series in
// z = j²/(64 + j)² ≤ 0.029, tabulated or computed once per precision and thread.
Enclosure logarithmOfStep(const EnclosureArithmetic& arithmetic, int j) {
    assert(j != 0 && j >= lowestLogarithmStep && j <= highestLogarithmStep);
    if (auto tabulated = tabulatedConstant(arithmetic, enclosureConstantLogarithmStep(j))) return std::move(*tabulated);
    constexpr std::size_t count = highestLogarithmStep - lowestLogarithmStep + 1;
    thread_local std::map<int, std::array<Enclosure, count>> known;
    auto found = known.find(arithmetic.precision());
    if (found == known.end()) {
        std::array<Enclosure, count> values;
        for (int i = lowestLogarithmStep; i <= highestLogarithmStep; ++i) {
            if (i == 0) continue;
            const auto p = static_cast<std::uint32_t>(i < 0 ? -i : i);
            const auto q = static_cast<std::uint32_t>(64 + i);
            const Enclosure ratio = arithmetic.dividedBySmall(W::exactInteger(p), q);
            const Enclosure z = arithmetic.dividedBySmall(W::exactInteger(std::int64_t{p} * p), q * q);
            const Enclosure atanh = arithmetic.multiply(ratio, oddReciprocalSeries(arithmetic, z));
            values[static_cast<std::size_t>(i - lowestLogarithmStep)] = W::scaled(i < 0 ? W::negated(atanh) : atanh, 1);
        }
        found = known.emplace(arithmetic.precision(), std::move(values)).first;
    }
    return found->second[static_cast<std::size_t>(j - lowestLogarithmStep)];
}

// ln m for m in [1/√2, √2): with j = round(32(m − 1)), from −9 to 13, and
// c = (32 + j)/32, ln m = ln c + ln(m/c) = ln c + 2 atanh s, where
//     s = (m/c − 1)/(m/c + 1) = (32m − (32 + j))/(32m + (32 + j)),
// both exact, and |m/c − 1| ≤ 1/46, so that the series gains 13 bits a term
// (s² < 2^−13) rather than the 5 of m's own (j = 0, |s| ≤ 0.1716).
Enclosure logarithmOfMantissa(const EnclosureArithmetic& arithmetic, const Enclosure& m) {
    const Enclosure scaled = W::scaled(m, 5);
    const std::int64_t j = nearestIntegerOfCentre(scaled) - 32;
    assert(j >= lowestLogarithmStep && j <= highestLogarithmStep);
    const Enclosure step = W::exactInteger(32 + j);
    const Enclosure s = arithmetic.divide(arithmetic.subtract(scaled, step), arithmetic.add(scaled, step));
    const Enclosure logarithm =
        W::scaled(arithmetic.multiply(s, oddReciprocalSeries(arithmetic, arithmetic.multiply(s, s))), 1);
    return j == 0 ? logarithm : arithmetic.add(logarithmOfStep(arithmetic, static_cast<int>(j)), logarithm);
}

// e^y = Σ y^n / n!, for |y| < 1: the terms from n = N on sum to at most
// |y|^N/N! × 1/(1 − |y|/(N + 1)) ≤ 2|y|^N/N!.
Enclosure exponentialSeries(const EnclosureArithmetic& arithmetic, const Enclosure& y) {
    assert(W::magnitudeBelowPowerOfTwo(y) <= 0);  // |y| < 1
    const FixedPointArithmetic fixed = seriesScale(arithmetic, 2);  // the sum below e
    const FixedEnclosure yFixed = fixed.from(y);
    FixedEnclosure term = fixed.exactInteger(1);
    FixedEnclosure sum;
    for (std::uint32_t n = 1; n == 1 || !negligible(arithmetic, fixed, term, 1); ++n) {
        sum = fixed.add(sum, term);
        term = fixed.dividedBySmall(fixed.multiply(term, yFixed), n);
    }
    return arithmetic.rounded(fixed.toEnclosure(FixedPointArithmetic::widened(sum, fixed.timesSmall(term, 2))));
}

// r × Σ (−r²)^n/(2n + 1)! (sine) or Σ (−r²)^n/(2n)! (cosine), for |r| < 2:
// the terms fall from the second on, so the terms left out sum to at most the
// first of them.
Enclosure sineOrCosineSeries(const EnclosureArithmetic& arithmetic, const Enclosure& r, bool sine) {
    assert(W::magnitudeBelowPowerOfTwo(r) <= 1);  // |r| < 2
    const FixedPointArithmetic fixed = seriesScale(arithmetic, 1);
    const FixedEnclosure square = fixed.from(arithmetic.multiply(r, r));
    FixedEnclosure term = fixed.exactInteger(1);
    FixedEnclosure sum;
    for (std::uint32_t n = 1; n == 1 || !negligible(arithmetic, fixed, term, 1); ++n) {
        sum = fixed.add(sum, term);
        const std::uint32_t factor = sine ? (2 * n) * (2 * n + 1) : (2 * n - 1) * (2 * n);
        term = FixedPointArithmetic::negated(fixed.dividedBySmall(fixed.multiply(term, square), factor));
    }
    const Enclosure series = arithmetic.rounded(fixed.toEnclosure(FixedPointArithmetic::widened(sum, term)));
    return sine ? arithmetic.multiply(r, series) : series;
}

// |x| = r + k × π/2 with r enclosed, |r| at most about π/4, and k mod 4.
struct ReducedAngle {
    Enclosure r;
    unsigned quadrant;
};

const Enclosure& enclosedTwoOverPi(const EnclosureArithmetic& arithmetic);

#ifndef VANTRELO_ENCLOSURES_WITHOUT_TABLES
// ⌊T / 2^lowest⌋ mod 2^count for T the table of 2/π (real/elementary_tables.h)
// as one integer, 2/π × 2^(64 × words) rounded down, for a window within it
// of at most 16 words.
BigNatural twoOverPiTableBits(std::int64_t lowest, std::int64_t count) {
    constexpr std::int64_t words = twoOverPiWords;
    const std::int64_t top = std::min(lowest + count, 64 * words);
    const std::int64_t first = lowest / 64;
    const std::int64_t last = (top - 1) / 64;
    std::array<std::uint64_t, 16> lowestFirst;
    assert(lowest >= 0 && last - first < 16);
    for (std::int64_t w = first; w <= last; ++w) {
        lowestFirst[static_cast<std::size_t>(w - first)] = twoOverPiTable[static_cast<std::size_t>(words - 1 - w)];
    }
    return BigNatural::fromWords(lowestFirst.data(), static_cast<std::size_t>(last - first + 1))
        .bitsFrom(lowest - 64 * first, top - lowest);
}
#endif

ReducedAngle reducedAngle(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) {
    if (x.exponent() < -1) return {W::exact(absolute(x)), 0};  // |x| < 1/2
    // y = |x| × 2/π, k the integer nearest to it and r' = y − k, r = r' × π/2.
    // 2/π's error δ moves y by 2^(e + 1) δ, and no argument of the format
    // brings y nearer than 2^−78 to an integer (the bound checked by
    // tools/make_elementary_tables.cpp over the whole range, with room to
    // spare): 2/π to p + e + 96 bits gives r' to about p + 16 bits.
    //
    // Payne and Hanek's reduction: with 2/π within (C ± R) × 2^E and
    // |x| = S × 2^(e − 63), the bits of C from 65 − E − e up give multiples
    // of 4 in S × C × 2^(e − 63 + E), which change neither the distance to the
    // nearest integer nor the quadrant: they are left out. The bits below
    // `lowest` are left out too, within one unit of 2^lowest, where the units
    // of y fall below 2^−(p + 160), as fine as the product of the whole
    // constant cut to precision + 64 bits would be. What is left is a window
    // of about p + 162 bits, and y is its product by S, exactly, with the
    // radius S × (⌈R / 2^lowest⌉ + 1).
    //
    // Up to the largest tabulated precision the constant is the table of the
    // generated constants (real/elementary_table_layout.h), C its words, R = 1,
    // which reaches below the window for every e. Beyond, it is computed to a
    // precision of p + e + 96 bits rounded up to a power of two, so that few
    // are remembered.
    const std::int64_t e = x.exponent();
    const std::int64_t p = arithmetic.precision();
    BigNatural window;
    BigNatural windowRadius;
    std::int64_t windowExponent = 0;  // of the window's lowest bit
    // The window of the constant (C ± R) × 2^E, the bits of C read by bitsOf(lowest, count).
    const auto cut = [&](const BigNatural& radius, std::int64_t exponent, const auto& bitsOf) {
        const std::int64_t highest = std::max<std::int64_t>(0, 65 - exponent - e);
        const std::int64_t lowest = std::clamp<std::int64_t>(-p - twoOverPiEnclosureGuardBits - e - exponent, 0, highest);
        window = bitsOf(lowest, highest - lowest);
        windowRadius = radius.shiftedRight(lowest);
        if (lowest > 0) windowRadius += 2;  // ⌈R / 2^lowest⌉ and the bits of C below the window
        windowExponent = exponent + lowest;
    };
    bool tabulated = false;
#ifndef VANTRELO_ENCLOSURES_WITHOUT_TABLES
    static_assert(64 * twoOverPiWords >= largestTabulatedEnclosurePrecision + twoOverPiEnclosureGuardBits + largestExtendedExponent);
    if (p <= largestTabulatedEnclosurePrecision) {
        cut(BigNatural(1), -64 * std::int64_t{twoOverPiWords}, twoOverPiTableBits);
        tabulated = true;
    }
#endif
    if (!tabulated) {
        const std::int64_t needed = p + std::max<std::int64_t>(0, e) + 96;
        int precision = 256;
        while (precision < needed) precision *= 2;
        const Enclosure& twoOverPi = enclosedTwoOverPi(EnclosureArithmetic(precision));
        cut(twoOverPi.radius, twoOverPi.exponent,
            [&](std::int64_t lowest, std::int64_t count) { return twoOverPi.centre.bitsFrom(lowest, count); });
    }
    const BigNatural s(x.significand());
    const Enclosure y{false, s * window, s * windowRadius, e - 63 + windowExponent};
    // y = (centre ± radius) × 2^exponent, exponent < 0: the bits of the
    // centre above −exponent are y's integer part, the nearest k one up when
    // the next bit is set.
    assert(y.exponent < -2 && !y.negative);
    const std::int64_t point = -y.exponent;
    BigNatural k = y.centre.shiftedRight(point);
    const bool up = y.centre.bit(point - 1);
    if (up) k = k + BigNatural(1);
    const BigNatural whole = k.shiftedLeft(point);
    const Enclosure fraction{up, up ? whole - y.centre : y.centre - whole, y.radius, y.exponent};
    const Enclosure r = arithmetic.multiply(fraction, W::scaled(enclosedPi(arithmetic), -1));
    return {r, static_cast<unsigned>(k.word(0)) & 3u};
}

Enclosure sineOrCosine(const EnclosureArithmetic& arithmetic, const ExtendedReal& x, bool sine) {
    const ReducedAngle reduced = reducedAngle(arithmetic, x);
    // sin(r + kπ/2) and cos(r + kπ/2) by k modulo 4; sin(−x) = −sin x, cos(−x) = cos x.
    const unsigned quadrant = reduced.quadrant;
    const bool useSine = sine ? quadrant % 2 == 0 : quadrant % 2 == 1;
    const bool negate = (sine ? quadrant >= 2 : (quadrant == 1 || quadrant == 2)) != (sine && x.negative);
    const Enclosure value = sineOrCosineSeries(arithmetic, reduced.r, useSine);
    return negate ? W::negated(value) : value;
}

// A constant at the precision asked, computed once per precision and thread.
template <Enclosure (*compute)(const EnclosureArithmetic&)>
const Enclosure& remembered(const EnclosureArithmetic& arithmetic) {
    thread_local std::map<int, Enclosure> known;
    auto found = known.find(arithmetic.precision());
    if (found == known.end()) found = known.emplace(arithmetic.precision(), compute(arithmetic)).first;
    return found->second;
}

// The same, tabulated where the precision is one tabulated.
template <Enclosure (*compute)(const EnclosureArithmetic&), int index>
Enclosure tabulatedOrRemembered(const EnclosureArithmetic& arithmetic) {
    if (auto tabulated = tabulatedConstant(arithmetic, index)) return std::move(*tabulated);
    return remembered<compute>(arithmetic);
}

Enclosure computePi(const EnclosureArithmetic& arithmetic) {
    // π = 16 atan(1/5) − 4 atan(1/239) (Machin).
    const Enclosure first = arithmetic.timesSmall(arctangentOfRatio(arithmetic, 1, 5), 16);
    return arithmetic.subtract(first, arithmetic.timesSmall(arctangentOfRatio(arithmetic, 1, 239), 4));
}

Enclosure computeTwoOverPi(const EnclosureArithmetic& arithmetic) {
    return arithmetic.divide(W::exactInteger(2), enclosedPi(arithmetic));
}

Enclosure computeLn2(const EnclosureArithmetic& arithmetic) {
    // ln 2 = 2 atanh(1/3) = (2/3) Σ (1/9)^k / (2k + 1).
    const Enclosure ninth = arithmetic.dividedBySmall(W::exactInteger(1), 9);
    return arithmetic.dividedBySmall(arithmetic.timesSmall(oddReciprocalSeries(arithmetic, ninth), 2), 3);
}

// atan(j/8) for j from 1 to 7, computed once per precision and thread.
const Enclosure& arctangentOfEighths(const EnclosureArithmetic& arithmetic, std::uint32_t j) {
    assert(j >= 1 && j <= 7);
    thread_local std::map<int, std::array<Enclosure, 7>> known;
    auto found = known.find(arithmetic.precision());
    if (found == known.end()) {
        std::array<Enclosure, 7> values;
        for (std::uint32_t i = 1; i <= 7; ++i) values[i - 1] = arctangentOfRatio(arithmetic, i, 8);
        found = known.emplace(arithmetic.precision(), std::move(values)).first;
    }
    return found->second[j - 1];
}

// atan(j/64) for j from 1 to 63, tabulated, or each computed once per
// precision and thread when first asked: with k = round(j/8) and c = k/8,
//     atan(j/64) = atan c + atan((j/64 − c)/(1 + jc/64)) = atan c ± atan(p/q),
//     p = |8j − 64k| ≤ 32, q = 512 + jk ≤ 1016,
// a ratio whose series gains 8 bits a term.
Enclosure arctangentOfSixtyFourths(const EnclosureArithmetic& arithmetic, std::uint32_t j) {
    assert(j >= 1 && j <= 63 && arithmetic.precision() <= 8192);
    if (auto tabulated = tabulatedConstant(arithmetic, enclosureConstantArctangentStep(static_cast<int>(j)))) {
        return std::move(*tabulated);
    }
    thread_local std::map<int, std::array<std::optional<Enclosure>, 63>> known;
    std::optional<Enclosure>& value = known[arithmetic.precision()][j - 1];
    if (!value) {
        const std::uint32_t k = (j + 4) / 8;
        const std::int64_t difference = std::int64_t{8} * j - std::int64_t{64} * k;
        const std::uint32_t q = 512 + j * k;
        Enclosure angle;
        if (k == 8) {
            angle = W::scaled(enclosedPi(arithmetic), -2);
        } else if (k != 0) {
            angle = arctangentOfEighths(arithmetic, k);
        }
        if (difference != 0) {
            const Enclosure rest =
                arctangentOfRatio(arithmetic, static_cast<std::uint32_t>(difference < 0 ? -difference : difference), q);
            angle = difference < 0 ? arithmetic.subtract(angle, rest) : arithmetic.add(angle, rest);
        }
        value = angle;
    }
    return *value;
}

const Enclosure& enclosedTwoOverPi(const EnclosureArithmetic& arithmetic) {
    return remembered<computeTwoOverPi>(arithmetic);
}

}  // namespace

Enclosure enclosedPi(const EnclosureArithmetic& arithmetic) {
    return tabulatedOrRemembered<computePi, enclosureConstantPi>(arithmetic);
}

Enclosure enclosedLn2(const EnclosureArithmetic& arithmetic) {
    return tabulatedOrRemembered<computeLn2, enclosureConstantLn2>(arithmetic);
}

namespace {

// 1/ln 2, log2 x being ln x × 1/ln 2: a product rather than a quotient in each evaluation.
Enclosure computeInverseLn2(const EnclosureArithmetic& arithmetic) {
    return arithmetic.divide(W::exactInteger(1), enclosedLn2(arithmetic));
}

Enclosure enclosedInverseLn2(const EnclosureArithmetic& arithmetic) {
    return tabulatedOrRemembered<computeInverseLn2, enclosureConstantInverseLn2>(arithmetic);
}

}  // namespace

Enclosure enclosedNaturalLogarithm(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) {
    const ReducedLogarithmArgument reduced = reducedLogarithmArgument(x);
    const Enclosure logarithm = logarithmOfMantissa(arithmetic, reduced.mantissa);
    if (reduced.exponent == 0) return logarithm;
    return arithmetic.add(arithmetic.multiply(W::exactInteger(reduced.exponent), enclosedLn2(arithmetic)), logarithm);
}

Enclosure enclosedBinaryLogarithm(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) {
    const ReducedLogarithmArgument reduced = reducedLogarithmArgument(x);
    const Enclosure fraction = arithmetic.multiply(logarithmOfMantissa(arithmetic, reduced.mantissa), enclosedInverseLn2(arithmetic));
    if (reduced.exponent == 0) return fraction;
    return arithmetic.add(W::exactInteger(reduced.exponent), fraction);
}

namespace {

// 2^(i/32) = e^((i/32) ln 2) for i from −16 to 16, tabulated or computed once
// per precision and thread.
Enclosure binaryPowerOfStep(const EnclosureArithmetic& arithmetic, int i) {
    assert(i != 0 && i >= -enclosedBinaryPowerHalfSteps && i <= enclosedBinaryPowerHalfSteps);
    if (auto tabulated = tabulatedConstant(arithmetic, enclosureConstantBinaryPowerStep(i))) return std::move(*tabulated);
    thread_local std::map<int, std::array<Enclosure, 33>> known;
    auto found = known.find(arithmetic.precision());
    if (found == known.end()) {
        std::array<Enclosure, 33> values;
        values[16] = W::exactInteger(1);
        for (int n = -16; n <= 16; ++n) {
            if (n == 0) continue;
            const Enclosure step = W::exactScaled(n < 0, static_cast<std::uint64_t>(n < 0 ? -n : n), -5);
            values[static_cast<std::size_t>(n + 16)] =
                exponentialSeries(arithmetic, arithmetic.multiply(step, enclosedLn2(arithmetic)));
        }
        found = known.emplace(arithmetic.precision(), std::move(values)).first;
    }
    return found->second[static_cast<std::size_t>(i + 16)];
}

}  // namespace

Enclosure enclosedBinaryPower(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) {
    assert(x.exponent() < 20);
    // x = k + f exactly, k the nearest integer, |f| ≤ 1/2: 2^x = 2^k × e^(f ln 2).
    std::int64_t k = 0;
    Enclosure f = W::exact(x);
    if (x.exponent() >= -1) {
        const int fractionBits = 63 - x.exponent();  // 44 to 64
        const std::uint64_t whole = fractionBits == 64 ? 0 : x.significand() >> fractionBits;
        const std::uint64_t fraction =
            fractionBits == 64 ? x.significand() : x.significand() & ((std::uint64_t{1} << fractionBits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        const bool roundUp = fraction >= half;
        // f = fraction − 2^fractionBits when rounding up: negative, of magnitude 2^fractionBits − fraction.
        const std::uint64_t magnitude = roundUp ? (fractionBits == 64 ? 0 - fraction : (half << 1) - fraction) : fraction;
        k = static_cast<std::int64_t>(whole + (roundUp ? 1 : 0));
        f = W::exactScaled(roundUp, magnitude, -fractionBits);
        if (x.negative) {
            k = -k;
            f = W::negated(f);
        }
    }
    // f = i/32 + g, i the nearest integer to 32f, |g| ≤ 1/64, exactly:
    // 2^f = 2^(i/32) × e^(g ln 2), the series in |g ln 2| < 0.011.
    const std::int64_t i = nearestIntegerOfCentre(W::scaled(f, 5));
    if (i == 0) return W::scaled(exponentialSeries(arithmetic, arithmetic.multiply(f, enclosedLn2(arithmetic))), k);
    const Enclosure g = arithmetic.subtract(f, W::exactScaled(i < 0, static_cast<std::uint64_t>(i < 0 ? -i : i), -5));
    const Enclosure power = exponentialSeries(arithmetic, arithmetic.multiply(g, enclosedLn2(arithmetic)));
    return W::scaled(arithmetic.multiply(binaryPowerOfStep(arithmetic, static_cast<int>(i)), power), k);
}

Enclosure enclosedSine(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) { return sineOrCosine(arithmetic, x, true); }

Enclosure enclosedCosine(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) { return sineOrCosine(arithmetic, x, false); }

Enclosure enclosedArctangent(const EnclosureArithmetic& arithmetic, const ExtendedReal& x) {
    assert(!x.isNaN());
    if (x.isInfinite()) {
        const Enclosure halfPi = W::scaled(enclosedPi(arithmetic), -1);
        return x.negative ? W::negated(halfPi) : halfPi;
    }
    // atan is odd: the magnitude t = |x|, the sign put back at the end.
    const Enclosure t = W::exact(absolute(x));
    const Enclosure one = W::exactInteger(1);
    const bool aboveOne = !x.isZero() && (x.exponent() > 0 || (x.exponent() == 0 && x.significand() != significandTopBit));
    // c = j/64 near t (or near 1/t above 1), and u the argument left, |u| ≤ 1/128 + ε
    // (the series in u² gaining 14 bits a term):
    //   t ≤ 1:  atan t = atan c + atan u,          u = (t − c)/(1 + tc);
    //   t > 1:  atan t = π/2 − atan c − atan u,    u = (1 − ct)/(t + c),
    // since atan(1/t) = atan c + atan((1/t − c)/(1 + c/t)).
    const EnclosureArithmetic rough(64);
    // (Steps of 1/8 beyond 8192 bits, where the series of atan(p/q) would
    // need more than 1000 terms and (2n + 1)(p² + q²) would outgrow 32 bits.)
    const int stepBits = arithmetic.precision() <= 8192 ? 6 : 3;
    const std::int64_t steps = std::int64_t{1} << stepBits;
    const std::int64_t j =
        nearestIntegerOfCentre(aboveOne ? rough.divide(W::exactInteger(steps), t) : W::scaled(t, stepBits));
    assert(j >= 0 && j <= steps);
    const Enclosure c = W::exactScaled(false, static_cast<std::uint64_t>(j), -stepBits);
    const Enclosure u = aboveOne ? arithmetic.divide(arithmetic.subtract(one, arithmetic.multiply(c, t)), arithmetic.add(t, c))
                                 : arithmetic.divide(arithmetic.subtract(t, c), arithmetic.add(one, arithmetic.multiply(t, c)));
    Enclosure angle = arctangentSeries(arithmetic, u);
    if (j == steps) {
        angle = arithmetic.add(angle, W::scaled(enclosedPi(arithmetic), -2));
    } else if (j != 0) {
        const auto step = static_cast<std::uint32_t>(j);
        angle = arithmetic.add(angle, stepBits == 6 ? arctangentOfSixtyFourths(arithmetic, step)
                                                    : arctangentOfEighths(arithmetic, step));
    }
    if (aboveOne) angle = arithmetic.subtract(W::scaled(enclosedPi(arithmetic), -1), angle);
    return x.negative ? W::negated(angle) : angle;
}

ExtendedReal correctlyRoundedByEnclosures(EnclosedFunction f, const ExtendedReal& x) {
    for (int precision = firstEnclosurePrecision;; precision *= 2) {
        assert(precision <= (1 << 20));
        if (const auto rounded = EnclosureArithmetic::roundedToExtended(f(EnclosureArithmetic(precision), x))) return *rounded;
    }
}

}  // namespace vantrelo
