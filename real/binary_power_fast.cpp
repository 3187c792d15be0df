// The fast evaluation of 2^x in integer fixed point, and its exact cases.
//
// Exact cases: 2^±0 = 1; 2^k for an integer k is 2^k itself, an infinity
// above 2^16383 and 0 from 2^−16446 down (half the smallest subnormal, a
// tie, goes to the even 0). Any x ≥ 16384 gives an infinity and any
// x ≤ −16446 gives 0 likewise; so the fast evaluation sees −16446 < x < 16384.
//
// Two steps, as the correctly rounded libraries take them: the first with a
// short series over two tables, mostly in 64-bit products, within 2^−75 of
// the result; where its bound leaves the rounding undecided (about one
// argument in 3000) the second, in 128-bit products throughout, within
// 2^−101; where that one too leaves it undecided (about one argument in 2^36
// in all), the enclosure evaluation.
//
// The first step. |x| in units of 2^−112, a = ⌊|x| × 2^112⌋ (exact from
// |x| ≥ 2^−49 on; below, less than one unit off). t = the nearest integer to
// |x| × 2^14 (a half up), g = |x| − t/2^14 with −2^−15 ≤ g < 2^−15, exact in
// units of 2^−112; u = |⌊g⌋| in units of 2^−78 (u ≤ 2^63), within one of them
// of |g|. With x's sign, x = T/2^14 + γ, T = ±t, γ = ±g, and
// T + 2^13 = K × 2^14 + i × 2^7 + l with 0 ≤ i, l < 128:
//     2^x = 2^K × 2^((i − 64)/128) × 2^(l/2^14) × 2^γ,
// the first two from the table of the second step, 2^(l/2^14) from a table
// of its own (both to nearest in units of 2^−127).
//
// 2^γ = 1 + p, p = Σ_{n≥1} c_n γ^n, c_n = (ln 2)^n/n!, and with σ the sign of γ
//     |p| = |g| ln 2 + σ |g|² q,  q = c_2 + σ c_3 |g| + c_4 |g|²
// (|g| ln 2 > |g|² q, so p has the sign σ); the terms left out,
// Σ_{n≥5} c_n |g|^n, are below c_5 × 2^−75/(1 − 2^−15) < 0.043 units of 2^−80,
// with c_5 < 0.0013334. In units of 2^−80:
//   L = u × ln 2 in units of 2^−142: u for |g| (2^−78 × ln 2: 2.78 units), ln 2
//     to nearest in units of 2^−64 (× |g| ≤ 2^−15: 1 unit); rounded to units
//     of 2^−79 (½ of them: 1 unit).
//   u² = ⌊u × u / 2^64⌋ in units of 2^−92 (1 off), a = ⌊u ĉ_3⌋ and
//     b = ⌊u² ĉ_4⌋ in units of 2^−66, q̂ = ĉ_2 ± a + b (0.2402 < q̂ < ¼):
//     the coefficients to nearest (ĉ_2 in units of 2^−66: ½; ĉ_3 of 2^−52:
//     ½ × 2^−67 after × |g|, ¼; ĉ_4 of 2^−38: ⅛), a and b rounded down (1
//     each), u for |g| (below 2^−16): q̂ within 2.88 units of 2^−66.
//   v = ⌊u² q̂⌋ in units of 2^−94: |g|² − u² < (|g| + u) 2^−78 ≤ 2^−92 and
//     u²'s own rounding (2^−92), each times q < ¼: 1 unit of 2^−94 each; q̂'s
//     error × u² < 2^−30: 0.72; v rounded down: 1; then rounded to units of
//     2^−79 (1).
//   |p̂| = L ± v in units of 2^−79, with a's rounding for |x| < 2^−49 (below
//     2^−112 in x, × ln 2 × 2^|γ|: 2^−32 units): within 5.82 units.
// T̂ = T̂_1 T̂_2 in units of 2^−126, the lowest words of the products left out
// (3 units), is within T_2 ≤ 1.0054 times T̂_1's ½ and T_1 ≤ 1.4143 times
// T̂_2's ½ (units of 2^−127) and those 3; the result
//     R = T̂ ± ⌊|p̂| T̂_high / 2^15⌋,
// T̂_high the top 64 bits of T̂ (units of 2^−62), a negative term added as its
// complement (one unit less), in units of 2^−126 within T̂'s error ×
// (1 + |p|) < 1.0001, |p̂|'s × T < 1.4142, T̂'s low word left out (below
// 2^−62 × |p̂| < 2^−62 × 0.6933 × 2^−15: 5.55 units) and the rounding and the
// complement (2 × 2^−126): below 13.8 units of 2^−80, or 13.8 × 2^46 units of
// R. R ≥ 0.707 × 2^126, so the bound is below 2^−75 of the result, and the 64
// bits below the kept ones come within it of ½ ulp for about one argument in
// 3000.
//
// The second step. x = k + f, k the nearest integer, |f| ≤ ½, exact in units
// of 2^−128 (below 2^−65 in magnitude, f is rounded down to them: at most one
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
#include <bit>
#include <cassert>

#include "real/binary_power_fast.h"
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

// The first step's bound, term by term, in units of 2^−80 (the derivation above).
// The terms left out: c_5 |g|^5 / (1 − |g|) for |g| ≤ 2^−15, c_5 < 0.0013334.
constexpr ErrorBound firstSeriesLeftOut =
    errorBound(13334, 10000000) * powerOfTwoBound(5) / oneMinus(powerOfTwoBound(-15));
// L: u for |g| (below 2^−78, × ln 2 < 0.6932), ln 2 to nearest in units of 2^−64
// (× |g| ≤ 2^−15: 2^−80); rounded to units of 2^−79 (½); a's rounding for
// |x| < 2^−49 (2^−112).
constexpr ErrorBound firstLinearError = errorBound(6932, 10000) * powerOfTwoBound(2) +
                                        roundedToNearestError * powerOfTwoBound(1) +
                                        roundedToNearestError * powerOfTwoBound(1) + powerOfTwoBound(-32);
// q̂ in units of 2^−66: ĉ_2's ½; a's 1 and ĉ_3's ½ × 2^−1 (× |g| ≤ 2^−15 in units
// of 2^−52); b's 1 and ĉ_4's ½ × 2^−2 (× u² ≤ 2^−30 in units of 2^−38) and u²'s
// own 2^−92 × c_4 < 2^−98; u for |g| in c_3 |g| + c_4 |g|² (below 2^−16).
constexpr ErrorBound firstQuadraticFactorError =
    roundedToNearestError + (roundedDownError + roundedToNearestError * powerOfTwoBound(-1)) +
    (roundedDownError + roundedToNearestError * powerOfTwoBound(-2) + powerOfTwoBound(-32)) + powerOfTwoBound(-16);
static_assert(firstQuadraticFactorError <= errorBound(288, 100));
// v = ⌊u² q̂⌋ in units of 2^−94 (2^−14 of 2^−80): |g|² − u² < 2^−92 and u²'s
// rounding 2^−92, each × q < ¼ (1 unit of 2^−94 each), q̂'s error × u² ≤ 2^−30
// (2^−66 × 2^−30 = ¼ unit), rounded down; then rounded to units of 2^−79 (½).
constexpr ErrorBound firstQuadraticError =
    (errorBound(1) + errorBound(1) + firstQuadraticFactorError * errorBound(1, 4) + roundedDownError) *
        powerOfTwoBound(-14) +
    roundedToNearestError * powerOfTwoBound(1);
constexpr ErrorBound firstSeriesError = firstSeriesLeftOut + firstLinearError + firstQuadraticError;
static_assert(firstSeriesError <= errorBound(582, 100));
// T̂ = T̂_1 T̂_2 without the products' lowest words: T_2 ≤ 1.0054 × ½ and
// T_1 ≤ 1.4143 × ½ in units of 2^−127 (2^−47 of 2^−80), 3 units of 2^−126 (2^−46).
constexpr ErrorBound firstTableError =
    (errorBound(10054, 10000) + errorBound(14143, 10000)) * roundedToNearestError * powerOfTwoBound(-47) +
    errorBound(3) * powerOfTwoBound(-46);
// R = T̂ ± ⌊|p̂| T̂_high / 2^15⌋, T̂_high its top 64 bits (units of 2^−62):
// T̂'s error × (1 + |p|) < 1.0001, |p̂|'s × T < 1.4142, T̂'s low word left out
// (below 2^−62 × |p̂|, |p̂| < 0.6933 × 2^−15: 5.55 units), rounded down and
// one unit more for a complement (2 × 2^−126, 2^−45); in units of R
// (2^−126), 2^46 times as many.
constexpr ErrorBound firstProductError = firstTableError * errorBound(10001, 10000) +
                                         firstSeriesError * errorBound(14142, 10000) +
                                         errorBound(6933, 10000) * powerOfTwoBound(3) + powerOfTwoBound(-45);
static_assert(firstProductError <= errorBound(138, 10));
constexpr std::uint64_t firstProductErrorUnits = firstProductError.units << (46 - errorBoundFractionBits);

// ln 2 to nearest in units of 2^−64.
constexpr std::uint64_t ln2Rounded64 = ln2Units192.high + (ln2Units192.middle >> 63);

// ⌊a × b / 2^128⌋ but for the lowest words of the products (a.low × b.low,
// and the low words of a.high × b.low and a.low × b.high): below it by less
// than 3 units.
constexpr Wide128 multiplyHighTruncated(const Wide128& a, const Wide128& b) {
    return multiplyWide(a.high, b.high) + Wide128{0, multiplyWide(a.high, b.low).high} +
           Wide128{0, multiplyWide(a.low, b.high).high};
}

// From this power down 2^x rounds to 0 (at it, a tie with the smallest subnormal).
constexpr std::int64_t largestZeroPower = smallestNormalExtendedExponent - 64;     // −16446

// The first step, beside its decision in fastBinaryPower.
inline Approximation firstStep(const ExtendedReal& x) {
    const std::int32_t e = x.exponent();
    const std::uint64_t m = x.significand();
    // −16446 < x < 16384, the rest being exact cases.
    assert(!x.isZero() && (e < 14 || (e == 14 && x.negative && (m >> 49) < static_cast<std::uint64_t>(-largestZeroPower))));
    // a = ⌊|x| × 2^112⌋, below 2^127.
    std::uint64_t aHigh = 0;
    std::uint64_t aLow = 0;
    if (e >= -49) {
        aHigh = (m >> 1) >> (14 - e);
        aLow = m << (e + 49);
    } else if (e >= -112) {
        aLow = m >> (-49 - e);
    }
    // t = round(|x| × 2^14) (a half up), g = |x| − t/2^14 in units of 2^−112,
    // signed: its high word from −2^33 to below 2^33.
    const std::uint64_t t = (aHigh + (std::uint64_t{1} << 33)) >> 34;
    const std::uint64_t gHigh = aHigh - (t << 34);
    // ⌊g / 2^34⌋ in units of 2^−78, from −2^63 to below 2^63, and its magnitude u.
    const std::uint64_t gUnits78 = (gHigh << 30) | (aLow >> 34);
    const std::uint64_t gMask = static_cast<std::uint64_t>(static_cast<std::int64_t>(gUnits78) >> 63);  // g < 0
    const std::uint64_t u = (gUnits78 ^ gMask) - gMask;
    // x's sign and σ, the sign of γ = ±g, as masks: the signs are data, not
    // control flow.
    const std::uint64_t xMask = 0 - static_cast<std::uint64_t>(x.negative);
    const std::uint64_t sMask = gMask ^ xMask;
    // T + 2^13 = K × 2^14 + i × 2^7 + l.
    const auto shifted = static_cast<std::int64_t>(((t ^ xMask) - xMask) +
                                                   (std::uint64_t{1} << (binaryPowerFineStepBits - 1)));
    const std::int64_t powerK = shifted >> binaryPowerFineStepBits;
    const auto i = static_cast<std::size_t>((shifted >> (binaryPowerFineStepBits - binaryPowerStepBits)) &
                                            (binaryPowerSteps - 1));
    const auto l = static_cast<std::size_t>(shifted & (binaryPowerFineSteps - 1));

    // |p| = L ± v with p's sign σ: q̂ = ĉ_2 ± a + b in units of 2^−66, v in
    // units of 2^−94, L in units of 2^−142, then both rounded to units of 2^−79.
    const std::uint64_t uSquared = multiplyWide(u, u).high;  // units of 2^−92
    const std::uint64_t a = multiplyWide(u, binaryPowerFirstSeries[1]).high;
    const std::uint64_t b = multiplyWide(uSquared, binaryPowerFirstSeries[2]).high;
    const std::uint64_t q = binaryPowerFirstSeries[0] + ((a ^ sMask) - sMask) + b;
    const std::uint64_t v = (multiplyWide(uSquared, q).high + (std::uint64_t{1} << 14)) >> 15;
    const Wide128 linear = multiplyWide(u, ln2Rounded64) + Wide128{0, std::uint64_t{1} << 62};
    const std::uint64_t linearRounded = (linear.high << 1) | (linear.low >> 63);
    const std::uint64_t magnitude = linearRounded + ((v ^ sMask) - sMask);
    // R = T̂ ± ⌊|p̂| T̂_high / 2^15⌋ in units of 2^−126.
    const Wide128 table = multiplyHighTruncated(binaryPowerTable[i], binaryPowerFineTable[l]);  // units of 2^−126
    const Wide128 product = multiplyWide(magnitude, table.high);  // units of 2^−141
    const std::uint64_t correctionLow = (product.low >> 15) | (product.high << 49);
    const std::uint64_t correctionHigh = product.high >> 15;
    // −c as the complement ~c = −c − 1: one unit more off.
    const std::uint64_t signedLow = correctionLow ^ sMask;
    const std::uint64_t signedHigh = correctionHigh ^ sMask;
    const std::uint64_t rLow = table.low + signedLow;
    const std::uint64_t rHigh = table.high + signedHigh + (rLow < signedLow ? 1 : 0);
    // R from 0.707 to below 1.43: its top bit is bit 126 or bit 125.
    assert((rHigh >> 63) == 0 && (rHigh >> 61) != 0);
    const int lead = 2 - static_cast<int>(rHigh >> 62);
    return Approximation{false, {(rHigh << lead) | (rLow >> (64 - lead)), rLow << lead}, powerK + 1 - lead,
                         firstProductErrorUnits << lead};
}

}  // namespace

std::optional<ExtendedReal> exactBinaryPower(const ExtendedReal& x) {
    if (x.isZero()) return extendedRealFromInteger(1);
    const std::int32_t e = x.exponent();
    const std::uint64_t m = x.significand();
    if (e >= 14) {
        // x ≥ 16384, or x ≤ −32768: beyond the format either way; x ≤ −16446: 0.
        if (e >= 15 || !x.negative) return x.negative ? ExtendedReal{} : extendedInfinity(false);
        if ((m >> 49) >= static_cast<std::uint64_t>(-largestZeroPower)) return ExtendedReal{};
    }
    // An integer (|x| ≥ 1, e from 0 to 14) has no bits below its units; tested
    // without a branch on e, which the arguments make unpredictable.
    const bool integer = (e >= 0) & ((m << ((e + 1) & 63)) == 0);
    if (!integer) return std::nullopt;
    // An integer k from −16445 to 16383: 2^k exactly (below −16382 a subnormal).
    const auto whole = static_cast<std::int32_t>(m >> (63 - e));
    return ExtendedReal{false, {significandTopBit, x.negative ? -whole : whole}};
}

std::optional<Approximation> secondBinaryPowerStep(const ExtendedReal& x) {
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

std::optional<Approximation> firstBinaryPowerStep(const ExtendedReal& x) { return firstStep(x); }

std::optional<Approximation> fastBinaryPower(const ExtendedReal& x) {
    // One object returned on every way out, built where the caller reads it:
    // no copy that would read in one piece what was written in several.
    std::optional<Approximation> approximation = firstStep(x);
    if (!isClearOfMidpoints(*approximation) && !roundedIfDecidedInGeneral(*approximation)) {
        approximation = secondBinaryPowerStep(x);
    }
    return approximation;
}

}  // namespace vantrelo
