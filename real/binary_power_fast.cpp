// The fast evaluation of 2^x in 128-bit fixed point, and its exact cases.
//
// Exact cases: 2^±0 = 1; 2^k for an integer k is 2^k itself, an infinity
// above 2^16383 and 0 from 2^−16446 down (half the smallest subnormal, a
// tie, goes to the even 0). Any x ≥ 16384 gives an infinity and any
// x ≤ −16446 gives 0 likewise; so the fast evaluation sees −16446 < x < 16384.
//
// Reduction. x = k + f, k the nearest integer, |f| ≤ ½, exact in units of
// 2^−128 (below 2^−65 in magnitude, f is rounded down to them: at most one
// unit off). f = j/128 + g with j the nearest integer to 128 f, |g| ≤ 2^−8:
//     2^x = 2^k × 2^(j/128) × e^y,  y = g × ln 2,  |y| < 2^−8.5,
// 2^(j/128) from the table (to nearest in units of 2^−127: ½ unit).
// y = ⌊|g| × ln 2⌋ in units of 2^−128, ln 2 itself rounded down to them: off by
// less than |g| + 1 + ln 2 (for the rounded f) < 1.71 units, or 0.86 of 2^−127.
//
// The series. e^y = Σ_{n≥0} y^n/n!, taken to n = 9: the terms left out sum to
// less than |y|^10/10! × 1/(1 − |y|/11) < 1.17 × 2^−107. Horner's rule in
// units of 2^−127, each term in the precision it needs (real/fixed_point.h,
// hornerInThreeWidths), coefficients to nearest (½) and products rounded down
// (1), each step's error multiplied by |y| ≤ 2^−8 on: the terms n < 4 in 128
// bits, within (½ + 1)/(1 − 2^−8.5); n = 4 in 128 bits times the partial
// sum's top 64, adding below 2^64 × 2^−8 units, carried on multiplied by 2^−32:
// 1.003 × 2^24; from n = 5 on in 64 bits, within 2.51 units of 2^−64, carried
// on multiplied by 2^−40: 2.51 × 2^23 (real/error_bound.h,
// threeWidthHornerError); with the terms left out, 1.17 × 2^20, and y's error
// × e^|y| < 0.87: P̂ within 1.17 × 2^25 units of 2^−127, a relative error
// below 2^−101.7.
//
// The product R = ⌊T̂ × P̂ / 2^128⌋, in units of 2^−126, is off by at most
//     T × P̂'s error/2 + P × ½/2 + 1 ≤ 1.4143 × 1.17 × 2^24 + 1.003 × 0.25 + 1,
// and R ≥ 0.7 × 2^126, so the bound is below 2^−37 of an ulp of the result:
// the enclosure evaluation is asked about once in 2^36 arguments.
#include <array>
#include <cassert>

#include "real/elementary_evaluations.h"
#include "real/elementary_tables.h"
#include "real/error_bound.h"

namespace vantrelo {
namespace {

constexpr int seriesDegree = 9;
// |y|^10/10! < 2^−106.7 for |y| < 2^−8.5: 8.5 × 10 + log2(10!) = 85 + 21.79.
static_assert(17 * (seriesDegree + 1) / 2 + 21 >= 106);

// The terms below wideSeriesTerms in 128 bits, the next middleSeriesTerms in
// 128 bits times the partial sum's top 64, the others in 64 bits.
constexpr int wideSeriesTerms = 4;
constexpr int middleSeriesTerms = 1;
constexpr int narrowSeriesTerms = seriesDegree + 1 - wideSeriesTerms - middleSeriesTerms;
// 1/n!.
constexpr auto seriesCoefficients = reciprocalCoefficients<wideSeriesTerms, middleSeriesTerms, narrowSeriesTerms>(
    [](std::size_t n) { return factorial(static_cast<int>(n)); });

// The bound derived above, term by term.
// y = ⌊|g| ln 2⌋ in units of 2^−128: ln 2 rounded down (× |g| ≤ 2^−8), the
// product rounded down, f rounded down (× ln 2 < 0.6932); in units of 2^−127.
constexpr ErrorBound yError =
    (powerOfTwoBound(-8) + roundedDownError + roundedDownError * errorBound(6932, 10000)) * errorBound(1, 2);
// P̂ by Horner's rule for |y| < 2^−8.5 < 1/362, the terms left out below 1.17 × 2^20
// units of 2^−127, and y's error × e^|y| < 1.003.
constexpr ErrorBound largestExponentialFactor = errorBound(1003, 1000);
constexpr ErrorBound seriesError =
    threeWidthHornerError(errorBound(1, 362), -8, wideSeriesTerms, middleSeriesTerms,
                          errorBound(117, 100) * powerOfTwoBound(20)) +
    yError * largestExponentialFactor;
static_assert(seriesError <= errorBound(117, 100) * powerOfTwoBound(25));
// R = ⌊T̂ P̂ / 2^128⌋ in units of 2^−126: T ≤ 2^½ < 1.4143 times P̂'s error, halved; T̂'s ½ times P ≤ 1.003, halved; rounded down.
constexpr std::uint64_t productErrorUnits =
    wholeUnitsAtLeast(errorBound(14143, 10000) * seriesError * errorBound(1, 2) +
                      largestExponentialFactor * roundedToNearestError * errorBound(1, 2) + roundedDownError);

// From this power down 2^x rounds to 0 (at it, a tie with the smallest subnormal).
constexpr std::int64_t largestZeroPower = smallestNormalExtendedExponent - 64;     // −16446

}  // namespace

std::optional<ExtendedReal> exactBinaryPower(const ExtendedReal& x) {
    if (x.isZero()) return extendedRealFromInteger(1);
    const std::int32_t e = x.exponent();
    // x ≥ 16384, or x ≤ −32768: beyond the format either way.
    if (e >= 15 || (e == 14 && !x.negative)) return x.negative ? ExtendedReal{} : extendedInfinity(false);
    if (e < 0) return std::nullopt;
    const int fractionBits = 63 - e;  // 49 to 63
    const auto whole = static_cast<std::int64_t>(x.significand() >> fractionBits);
    if (x.negative && whole >= -largestZeroPower) return ExtendedReal{};  // x ≤ −16446
    if ((x.significand() << (64 - fractionBits)) != 0) return std::nullopt;
    // An integer k from −16445 to 16383: 2^k exactly (below −16382 a subnormal).
    return ExtendedReal{false, {significandTopBit, static_cast<std::int32_t>(x.negative ? -whole : whole)}};
}

std::optional<Approximation> fastBinaryPower(const ExtendedReal& x) {
    const std::int32_t e = x.exponent();
    // −16446 < x < 16384, the rest being exact cases.
    assert(!x.isZero() && (e < 14 || (e == 14 && x.negative && (x.significand() >> 49) < static_cast<std::uint64_t>(-largestZeroPower))));
    // k and |f| in units of 2^−128; f's sign.
    std::int64_t k = 0;
    Wide128 f{0, 0};
    bool fNegative = x.negative;
    if (e >= -1) {
        const int fractionBits = 63 - e;  // 49 to 64
        const std::uint64_t whole = fractionBits == 64 ? 0 : x.significand() >> fractionBits;
        const std::uint64_t fraction =
            fractionBits == 64 ? x.significand() : x.significand() & ((std::uint64_t{1} << fractionBits) - 1);
        const std::uint64_t half = std::uint64_t{1} << (fractionBits - 1);
        const bool up = fraction >= half;
        const std::uint64_t magnitude = up ? (fractionBits == 64 ? 0 - fraction : (half << 1) - fraction) : fraction;
        k = static_cast<std::int64_t>(whole + (up ? 1 : 0));
        if (x.negative) k = -k;
        fNegative = x.negative != up;
        f = shiftedLeft(Wide128{0, magnitude}, 128 - fractionBits);
    } else if (e >= -65) {
        f = shiftedLeft(Wide128{0, x.significand()}, e + 65);
    } else {
        f = shiftedRight(Wide128{0, x.significand()}, -65 - e);  // rounded down: at most one unit
    }
    // j = round(128 |f|), g = |f| − j/128 in units of 2^−128 (signed).
    const std::uint64_t j = (f + Wide128{std::uint64_t{1} << 56, 0}).high >> 57;
    const Wide128 step{j << 57, 0};
    const bool gBelow = f < step;
    const Wide128 g = gBelow ? step - f : f - step;
    const bool gNegative = fNegative != gBelow;
    assert(!(Wide128{std::uint64_t{1} << 56, 0} < g));  // |g| ≤ 2^−8

    const Wide128 y = multiplyHigh(g, Wide128{ln2Units192.high, ln2Units192.middle});
    const Wide128 p = hornerInThreeWidths(seriesCoefficients, y, gNegative);
    const auto index = static_cast<std::size_t>(binaryPowerSteps / 2 + (fNegative ? -static_cast<std::int64_t>(j)
                                                                                    : static_cast<std::int64_t>(j)));
    const Wide128 r = multiplyHigh(binaryPowerTable[index], p);
    return approximationOfFixed(false, r, static_cast<int>(126 - k), productErrorUnits);
}

}  // namespace vantrelo
