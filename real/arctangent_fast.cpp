// The fast evaluation of atan x in 128-bit fixed point.
//
// Reduction, for t = |x| (atan is odd) and c = j/64 with j the nearest
// integer to 64t (t ≤ 1) or to 64/t (t > 1):
//     t ≤ 1:  atan t = atan c + atan u,          u = (t − c)/(1 + tc) = (64t − j)/(64 + jt),
//     t > 1:  atan t = π/2 − atan c − atan u,    u = (1 − ct)/(t + c) = (64 − jt)/(64t + j),
// as atan(1/t) = atan c + atan((1/t − c)/(1 + c/t)); in both |u| ≤ 1/128.
// With t's significand as an integer, numerator and denominator are exact
// integers of at most 77 bits. (For j = 0 and t ≤ 1, u = t exactly; for
// j = 0 and t > 1, u = 1/t, the same quotient.)
//
// The quotient, by a reciprocal and one Newton step. With N and D the
// numerator and denominator normalised to [2^127, 2^128) and x = D/2^128:
//   y₀ = Y₀/2^62 with Y₀ = ⌊2^126/D_high⌋ in (2^62, 2^63], one integer
//     division: y₀ lies less than 2^−62 below 2^64/D_high, and D_high
//     less than 2^−63 of itself below D/2^64, so e₀ = 1 − x y₀ has
//     |e₀| < 2^−62, well within the 1.0005 × 2^−52 the bounds below take;
//   e₀ from the exact product D × Y₀, rounded down to units of 2^−114;
//   y₁ = y₀ + y₀ ê₀ in units of 2^−126, rounded down. As y₀(1 + e₀) =
//     (1 − e₀²)/x, every error lowers y₁:
//     1 − e₀² − y₀ x 2^−114 − 2^−126 ≤ x y₁ ≤ 1;
//   Q = ⌊N y₁ / 2^128⌋ ≈ (N/D) × 2^126, at least 2^124.99, normalised.
// So U, the quotient's 128-bit significand, lies below the exact one by at
// most 2^128 × (1.001 × 2^−104 + 1.0001 × 2^−114 + 2^−126 + 2^−124.9) <
// 1.002 × 2^24 ulps, never above it. The bound holds for any y₀ within
// 1.0005 × 2^−52 of 1/x. atan c, π/2: the table and
// the constant of real/elementary_tables.h, to nearest in units of 2^−128
// and 2^−127.
//
// The series. atan u = u × A(z), A(z) = Σ_{n≤7} (−z)^n/(2n + 1), z = u² ≤
// 2^−14, the terms left out below z^8/17 < 2^−116. z is formed rounded down
// (relative error of u doubled, and at most 2 units of 2^−128 dropped), and A
// by Horner's rule in units of 2^−127, each term in the precision it needs
// (real/fixed_point.h, hornerInThreeWidths), coefficients to nearest and
// products rounded down: n < 2 in 128 bits, within (½ + 1)/(1 − 2^−14); n = 2
// in 128 bits times the partial sum's top 64, adding below 2^64 × 2^−14 units,
// carried on multiplied by 2^−28: 2^22; from n = 3 on in 64 bits, within 2.51
// units of 2^−64, carried on multiplied by 2^−42: 2.51 × 2^21
// (real/error_bound.h, threeWidthHornerError); then ⅓ × 2 × ½ for the 2 units
// dropped from z, and 2^11 for the terms left out: within 1.13 × 2^23 in
// all; u's error (ε ulps of U) adds ⅓ × 2ε × 2^−14 through z.
// The product â = ⌊U × Â / 2^128⌋ (U the significand of u) is off by at most
//     ½ × ε + 1 × (1.13 × 2^23 + ⅓ × 2^−13 ε) + 1 < 1.07 × 2^24 of its units
// (ε < 1.002 × 2^24; 1.13 × 2^23 + 2 where u = t exactly), a relative
// error below 2^−101.5.
//
// The sums, for j ≥ 1: atan c ± â in units of 2^−128: ½ + â's units worth
// at most 2^−5 each + 1 for the bits shifted out: within 1.1 × 2^19 units, for a
// value of at least atan(1/64) − 1/128 > 2^−7.1. For t > 1, in units of
// 2^−127: π/2 (½), atan c shifted down one place (¼ + ½) and â (its units
// worth 2^−6, + 1): within 1.1 × 2^18 units, for a value of at least π/4. Each bound is
// below 2^−37 of an ulp of the result: the enclosure evaluation is asked
// about once in 2^36 arguments.
#include <array>
#include <cassert>
#include <cstdint>

#include "real/elementary_evaluations.h"
#include "real/elementary_tables.h"
#include "real/error_bound.h"
#include "real/long_division.h"

namespace vantrelo {
namespace {

constexpr int seriesDegree = 7;
// z^8/17 < 2^−116 for z ≤ 2^−14: 14 × 8 + log2(17) ≥ 116.
static_assert(14 * (seriesDegree + 1) + 4 >= 116);

// The terms below wideSeriesTerms in 128 bits, the next middleSeriesTerms in
// 128 bits times the partial sum's top 64, the others in 64 bits.
constexpr int wideSeriesTerms = 2;
constexpr int middleSeriesTerms = 1;
constexpr int narrowSeriesTerms = seriesDegree + 1 - wideSeriesTerms - middleSeriesTerms;
// 1/(2n + 1).
constexpr auto seriesCoefficients = reciprocalCoefficients<wideSeriesTerms, middleSeriesTerms, narrowSeriesTerms>(
    [](std::size_t n) { return 2 * static_cast<std::uint64_t>(n) + 1; });

// A(z) = Σ (−z)^n/(2n + 1), z in units of 2^−128, in units of 2^−127.
Wide128 arctangentSeries(const Wide128& z) {
    return hornerInThreeWidths(seriesCoefficients, z, true);
}

// The bounds derived above, term by term, in units of the fixed point they are stated in.
// u by the reciprocal: e₀² ≤ 1.001 × 2^−104, ê₀'s rounding × y₀ x ≤ 1.0001 × 2^−114,
// y₁'s rounding 2^−126 and Q's 2^−124.9 of it, in ulps of U < 2^128.
constexpr ErrorBound quotientErrorUlps = errorBound(1001, 1000) * powerOfTwoBound(24) +
                                         errorBound(10001, 10000) * powerOfTwoBound(14) +
                                         powerOfTwoBound(2) + errorBound(9);
constexpr ErrorBound largestSquare = powerOfTwoBound(-14);  // z = u² ≤ 2^−14
constexpr ErrorBound third = errorBound(1, 3);              // |dA/dz| ≤ ⅓
constexpr ErrorBound seriesErrorUnits =                     // units of 2^−127
    threeWidthHornerError(largestSquare, -14, wideSeriesTerms, middleSeriesTerms, powerOfTwoBound(-116 + 127)) +
    third * errorBound(2) * errorBound(1, 2);  // z's 2 units of 2^−128 dropped
// â = ⌊U Â / 2^128⌋: U's error × Â/2^128 ≤ ½, Â's error × U/2^128 < 1 (with u's
// error in z, doubled, × z ≤ 2^−14, × |dA/dz|), rounded down.
constexpr ErrorBound atanUErrorUnits(ErrorBound uErrorUlps) {
    return uErrorUlps * errorBound(1, 2) + seriesErrorUnits + third * errorBound(2) * uErrorUlps * powerOfTwoBound(-14) +
           roundedDownError;
}
constexpr std::uint64_t exactArgumentSeriesErrorUnits = wholeUnitsAtLeast(atanUErrorUnits(errorBound(0)));
constexpr ErrorBound reducedAtanUErrorUnits = atanUErrorUnits(quotientErrorUlps);
// atan c ± â in units of 2^−128: the table's ½, â's units worth 2^−5 at most
// (u ≤ 2^−7), the bits of â shifted out.
constexpr std::uint64_t smallSumErrorUnits = wholeUnitsAtLeast(
    roundedToNearestError + reducedAtanUErrorUnits * powerOfTwoBound(-5) + roundedDownError);
// π/2 − atan c ∓ â in units of 2^−127: π/2's ½, atan c's ½ of 2^−128 and its
// bit shifted out, â's units worth 2^−6 and its bits shifted out.
constexpr std::uint64_t largeSumErrorUnits = wholeUnitsAtLeast(
    roundedToNearestError + (roundedToNearestError + roundedDownError) * errorBound(1, 2) +
    reducedAtanUErrorUnits * powerOfTwoBound(-6) + roundedDownError);
static_assert(seriesErrorUnits <= errorBound(113, 100) * powerOfTwoBound(23) &&
              reducedAtanUErrorUnits <= errorBound(107, 100) * powerOfTwoBound(24));

// u = n/d for nonzero n, d: significand × 2^(exponent − 127), u lying at
// most quotientErrorUlps ulps above it (never below).
struct Quotient {
    Wide128 significand;
    std::int64_t exponent;
};

// ⌊a × b / 2^64⌋ for a signed 64-bit b, as a two's complement 128-bit number
// (−∞ rounding); |a × b| < 2^127.
Wide128 timesSigned(std::uint64_t a, std::int64_t b) {
    const std::uint64_t magnitude = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
    const Wide128 product = multiplyWide(a, magnitude);
    if (b >= 0) return product;
    return Wide128{~product.high + (product.low == 0 ? 1 : 0), 0 - product.low};
}

// 1/x for x = D/2^128 in [½, 1), y₁ in units of 2^−126 with 1 − 2^−103.7 ≤ x y₁ ≤ 1
// (the derivation at the head of the file).
Wide128 reciprocal(const Wide128& d) {
    assert((d.high >> 63) != 0);
    // Y₀ = ⌊2^126 / D_high⌋, y₀ = Y₀/2^62 in (1, 2].
    const std::uint64_t y0Units = divideWide(std::uint64_t{1} << 62, 0, d.high).quotient;
    // P = D × Y₀ exactly (192 bits), x y₀ = P/2^190; e₀ = 1 − x y₀ = (2^190 − P)/2^190,
    // |e₀| < 2^−51.99, taken as E = ⌊(2^190 − P)/2^76⌋ in units of 2^−114.
    const Wide128 upper = multiplyWide(y0Units, d.high);
    const Wide128 lower = multiplyWide(y0Units, d.low);
    // The product's three words, lowest first.
    const std::uint64_t word0 = lower.low;
    const std::uint64_t word1 = upper.low + lower.high;
    const std::uint64_t word2 = upper.high + (word1 < upper.low ? 1 : 0);
    // 2^190 − P in two's complement over 192 bits.
    const std::uint64_t rest0 = 0 - word0;
    const std::uint64_t borrow0 = word0 != 0 ? 1 : 0;
    const std::uint64_t rest1 = 0 - word1 - borrow0;
    const std::uint64_t borrow1 = (word1 != 0 || borrow0 != 0) ? 1 : 0;
    const std::uint64_t rest2 = (std::uint64_t{1} << 62) - word2 - borrow1;
    // Bits 76 to 139 of it: |2^190 − P| < 2^139, so they hold the sign.
    const auto e = static_cast<std::int64_t>((rest2 << 52) | (rest1 >> 12));
    (void)rest0;
    // y₁ = y₀ + y₀ ê₀ in units of 2^−126: Y₀ × 2^64 + ⌊Y₀ E / 2^50⌋.
    const Wide128 correction = timesSigned(y0Units, e);  // units of 2^−176, two's complement
    const bool negative = e < 0;
    const Wide128 shifted{negative ? ~(~correction.high >> 50) : correction.high >> 50,
                          (correction.high << 14) | (correction.low >> 50)};
    const Wide128 base{y0Units, 0};
    // Two's complement addition over 128 bits (the sum is positive).
    const std::uint64_t low = base.low + shifted.low;
    return Wide128{base.high + shifted.high + (low < base.low ? 1 : 0), low};
}

Quotient normalizedQuotient(const Wide128& n, const Wide128& d) {
    const int nLead = leadingZeros(n);
    const int dLead = leadingZeros(d);
    const Wide128 normalizedN = shiftedLeft(n, nLead);
    const Wide128 normalizedD = shiftedLeft(d, dLead);
    // n/d = (N/D) × 2^(dLead − nLead); Q = ⌊N × y₁ / 2^128⌋ ≈ (N/D) × 2^126, in [2^125, 2^127).
    Wide128 q = multiplyHigh(normalizedN, reciprocal(normalizedD));
    int exponent = dLead - nLead - 126 + 127;
    const int lead = leadingZeros(q);
    assert(lead >= 1 && lead <= 3);
    q = shiftedLeft(q, lead);
    exponent -= lead;
    return {q, exponent};
}

// j = round(2^(69 − e)/T) for T = t's significand, 1 ≤ e ≤ 6: ⌊2^(70 − e)/T⌋
// halved, rounding up.
std::uint64_t nearestReciprocalStep(std::uint64_t t, std::int32_t e) {
    const std::uint64_t dividendHigh = std::uint64_t{1} << (6 - e);  // 2^(70 − e) = dividendHigh × 2^64
    return (divideWide(dividendHigh, 0, t).quotient + 1) >> 1;
}

}  // namespace

std::optional<ExtendedReal> exactArctangent(const ExtendedReal& x) {
    if (x.isZero()) return x;
    return std::nullopt;
}

std::optional<Approximation> fastArctangent(const ExtendedReal& x) {
    assert(!x.isZero() && !x.isInfinite());
    const std::uint64_t t = x.significand();  // |x| = t × 2^(e − 63)
    const std::int32_t e = x.exponent();
    const bool aboveOne = e > 0 || (e == 0 && t != significandTopBit);

    // j, and u = numerator/denominator with the numerator's sign.
    std::uint64_t j = 0;
    Wide128 numerator{0, 0};
    Wide128 denominator{0, 0};
    bool uNegative = false;
    if (!aboveOne) {
        if (e >= -7) j = e == 0 ? 64 : ((t >> (56 - e)) + 1) >> 1;  // round(t × 2^(e − 57))
        if (j == 0) {
            // u = t exactly: atan t = t A(t²), relative.
            const Wide128 u{t, 0};
            const Wide128 z = shiftedRight(multiplyHigh(u, u), -2 * e - 2);
            const Wide128 value = multiplyHigh(u, arctangentSeries(z));
            return approximationOfFixed(x.negative, value, 126 - e, exactArgumentSeriesErrorUnits);
        }
        // s = 63 − e places: 64t − j = (64T − j 2^s)/2^s, 64 + jt = (64 × 2^s + jT)/2^s.
        const int s = 63 - e;  // 63 to 70
        const Wide128 scaledT = shiftedLeft(Wide128{0, t}, 6);
        const Wide128 scaledJ = shiftedLeft(Wide128{0, j}, s);
        uNegative = scaledT < scaledJ;
        numerator = uNegative ? scaledJ - scaledT : scaledT - scaledJ;
        denominator = shiftedLeft(Wide128{0, 64}, s) + multiplyWide(j, t);
    } else {
        if (e <= 6) {
            j = nearestReciprocalStep(t, e);  // round(64/t)
        }
        if (j == 0) {
            // u = 1/t = 2^(63 − e)/T.
            numerator = {significandTopBit, 0};  // 2^127, then the exponent moved by 127 − (63 − e)
            denominator = {0, t};
        } else {
            // 64 − jt = (64 × 2^s − jT)/2^s, 64t + j = (64T + j 2^s)/2^s, s = 63 − e from 57 to 63.
            const int s = 63 - e;
            const Wide128 sixtyFour = shiftedLeft(Wide128{0, 64}, s);
            const Wide128 jt = multiplyWide(j, t);
            uNegative = sixtyFour < jt;
            numerator = uNegative ? jt - sixtyFour : sixtyFour - jt;
            denominator = shiftedLeft(Wide128{0, t}, 6) + shiftedLeft(Wide128{0, j}, s);
        }
    }
    assert(j <= static_cast<std::uint64_t>(arctangentSteps));
    assert(j == 0 || (leadingZeros(numerator) >= 128 - 77 && leadingZeros(denominator) >= 128 - 77));  // 77 bits at most

    // â = atan|u| in units of 2^−atanUFractionBits.
    Wide128 atanU{0, 0};
    int atanUFractionBits = 256;  // u = 0: nothing to add
    if (!(numerator.high == 0 && numerator.low == 0)) {
        Quotient u = normalizedQuotient(numerator, denominator);
        if (aboveOne && j == 0) u.exponent -= 127 - (63 - e);
        assert(u.exponent <= -7);  // |u| ≤ 1/128
        const Wide128 z = shiftedRight(multiplyHigh(u.significand, u.significand), static_cast<int>(-2 * u.exponent - 2));
        atanU = multiplyHigh(u.significand, arctangentSeries(z));  // atan|u| × 2^(126 − u.exponent)
        atanUFractionBits = static_cast<int>(126 - u.exponent);
    }

    if (!aboveOne) {
        // atan c ± â, units of 2^−128.
        const SignedWide128 sum = SignedWide128{false, arctangentTable[j]} +
                                  SignedWide128{uNegative, shiftedRight(atanU, atanUFractionBits - 128)};
        return approximationOfFixed(x.negative, sum.magnitude, 128, smallSumErrorUnits);
    }
    // π/2 − atan c ∓ â, units of 2^−127.
    const Wide128 rest = halfPiUnits127 - shiftedRight(arctangentTable[j], 1);
    const Wide128 tail = shiftedRight(atanU, atanUFractionBits - 127);
    const Wide128 value = uNegative ? rest + tail : rest - tail;
    return approximationOfFixed(x.negative, value, 127, largeSumErrorUnits);
}

}  // namespace vantrelo
