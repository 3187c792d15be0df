// The fast evaluation of atan x in 128-bit fixed point.
//
// Reduction, for t = |x| (atan is odd) and c = j/64 with j the nearest
// integer to 64t (t ≤ 1) or to 64/t (t > 1):
//     t ≤ 1:  atan t = atan c + atan u,          u = (t − c)/(1 + tc) = (64t − j)/(64 + jt),
//     t > 1:  atan t = π/2 − atan c − atan u,    u = (1 − ct)/(t + c) = (64 − jt)/(64t + j),
// as atan(1/t) = atan c + atan((1/t − c)/(1 + c/t)); in both |u| ≤ 1/128.
// With t's significand as an integer, numerator and denominator are exact
// integers of at most 77 bits; u is their quotient to 128 significant bits,
// rounded down: within 1 ulp. (For j = 0 and t ≤ 1, u = t exactly; for
// j = 0 and t > 1, u = 1/t, the same quotient.) atan c, π/2: the table and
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
// dropped from z, ⅓ × 2^−13 for u's relative error 2^−127 doubled in
// z ≤ 2^−14, and 2^11 for the terms left out: within 1.13 × 2^23 in all.
// The product â = ⌊U × Â / 2^128⌋ (U the significand of u) is off by at most
//     ½ × (U's 1 ulp) + 1 × 1.13 × 2^23 + 1 < 2^24 of its units,
// a relative error below 2^−103.
//
// The sums, for j ≥ 1: atan c ± â in units of 2^−128: ½ + â's 2^24 units
// worth at most 2^−5 each + 1 for the bits shifted out: within 2^19 units,
// for a value of at least atan(1/64) − 1/128 > 2^−7.1. For t > 1, in units of
// 2^−127: π/2 (½), atan c shifted down one place (¼ + ½) and â (2^24 × 2^−6
// + 1): within 2^18 + 2 units, for a value of at least π/4. Each bound is
// below 2^−37 of an ulp of the result: the enclosure evaluation is asked
// about once in 2^36 arguments.
#include <array>
#include <cassert>
#include <span>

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
template <int first, int count>
constexpr std::array<Wide128, count> wideCoefficients() {
    std::array<Wide128, count> coefficients{};
    for (int n = 0; n < count; ++n) coefficients[n] = reciprocalUnits127(2 * static_cast<std::uint64_t>(first + n) + 1);
    return coefficients;
}
constexpr std::array<Wide128, wideSeriesTerms> seriesCoefficients = wideCoefficients<0, wideSeriesTerms>();
constexpr std::array<Wide128, middleSeriesTerms> middleSeriesCoefficients = wideCoefficients<wideSeriesTerms, middleSeriesTerms>();
constexpr std::array<std::uint64_t, narrowSeriesTerms> narrowSeriesCoefficients = [] {
    std::array<std::uint64_t, narrowSeriesTerms> coefficients{};
    for (int n = 0; n < narrowSeriesTerms; ++n) {
        coefficients[n] = reciprocalUnits64(2 * static_cast<std::uint64_t>(wideSeriesTerms + middleSeriesTerms + n) + 1);
    }
    return coefficients;
}();

// A(z) = Σ (−z)^n/(2n + 1), z in units of 2^−128, in units of 2^−127.
Wide128 arctangentSeries(const Wide128& z) {
    return hornerInThreeWidths(seriesCoefficients, middleSeriesCoefficients, narrowSeriesCoefficients, z, true);
}

// The bounds derived above, term by term, in units of the fixed point they are stated in.
constexpr ErrorBound quotientErrorUlps = roundedDownError;  // u to 128 bits, rounded down
constexpr ErrorBound largestSquare = powerOfTwoBound(-14);  // z = u² ≤ 2^−14
constexpr ErrorBound third = errorBound(1, 3);              // |dA/dz| ≤ ⅓
constexpr ErrorBound seriesErrorUnits =                     // units of 2^−127
    threeWidthHornerError(largestSquare, -14, wideSeriesTerms, middleSeriesTerms, powerOfTwoBound(-116 + 127)) +
    third * errorBound(2) * errorBound(1, 2) +  // z's 2 units of 2^−128 dropped
    third * powerOfTwoBound(-13);               // u's error in z
// â = ⌊U Â / 2^128⌋: U's error × Â/2^128 ≤ ½, Â's error × U/2^128 < 1, rounded down.
constexpr ErrorBound atanUErrorUnits(ErrorBound uErrorUlps) {
    return uErrorUlps * errorBound(1, 2) + seriesErrorUnits + roundedDownError;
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
              reducedAtanUErrorUnits <= powerOfTwoBound(24));

// u = n/d for nonzero n, d: significand × 2^(exponent − 127) with u lying
// within one ulp above it.
struct Quotient {
    Wide128 significand;
    std::int64_t exponent;
};

Quotient normalizedQuotient(const Wide128& n, const Wide128& d) {
    const int nBits = 128 - leadingZeros(n);
    const int dBits = 128 - leadingZeros(d);
    // n × 2^g / d lies in [2^128, 2^130).
    const int g = 129 + dBits - nBits;
    std::array<std::uint32_t, 9> numerator{};
    const std::array<std::uint32_t, 4> nDigits = digitsOfWords<2>({n.low, n.high});
    const int whole = g / 32;
    const int part = g % 32;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t shifted = std::uint64_t{nDigits[static_cast<std::size_t>(i)]} << part;
        if (i + whole < 9) numerator[static_cast<std::size_t>(i + whole)] |= static_cast<std::uint32_t>(shifted);
        if (i + whole + 1 < 9) numerator[static_cast<std::size_t>(i + whole + 1)] |= static_cast<std::uint32_t>(shifted >> 32);
    }
    const std::array<std::uint32_t, 4> dDigits = digitsOfWords<2>({d.low, d.high});
    const std::size_t divisorLength = static_cast<std::size_t>((dBits + 31) / 32);
    std::array<std::uint32_t, 9> quotient{};
    std::array<std::uint32_t, 4> remainder{};
    std::array<std::uint32_t, 9 + 1 + 4> scratch{};
    divideDigits(numerator, std::span<const std::uint32_t>(dDigits.data(), divisorLength),
                 std::span<std::uint32_t>(quotient.data(), 9 - divisorLength + 1),
                 std::span<std::uint32_t>(remainder.data(), divisorLength), scratch);
    const std::uint64_t q0 = wordOfDigits(quotient, 0);
    const std::uint64_t q1 = wordOfDigits(quotient, 1);
    const std::uint64_t q2 = wordOfDigits(quotient, 2);
    assert(q2 >= 1 && q2 <= 3);
    const int drop = q2 >= 2 ? 2 : 1;  // the quotient has 128 + drop bits
    const Wide128 top{(q2 << (64 - drop)) | (q1 >> drop), (q1 << (64 - drop)) | (q0 >> drop)};
    return {top, 127 + drop - g};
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
            // j = round(64/t) = round(2^(69 − e)/T), from ⌊2^(70 − e)/T⌋.
            const auto division = divideFixed(digitsOfWords<2>({0, std::uint64_t{1} << (6 - e)}), digitsOfWords<1>({t}));
            j = (wordOfDigits(division.quotient, 0) + 1) >> 1;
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
