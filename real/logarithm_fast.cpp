// The fast evaluation of ln x and log2 x, x > 0, in 128-bit fixed point.
//
// Reduction. x = m × 2^e with m the significand in [1, 2). Its 7 bits below
// the top bit pick an interval i of [1, 2); from i = 53 on (m ≥ 1.4140625)
// m is halved and e raised by one, so that m' lies in [0.707, 1.42). The
// table (real/elementary_tables.h) gives for each interval a reciprocal R
// of its middle, a multiple of 2^−16, with −ln(R/2^16) and −log2(R/2^16):
//     t = m' × R/2^16 − 1,  exactly (64 × 17 bits),  |t| < 2^−7,
//     ln x = e × ln 2 − ln(R/2^16) + ln(1 + t),
//     log2 x = e − log2(R/2^16) + log2(1 + t).
// For the two intervals beside 1, R = 2^16 and the table's logarithm is 0.
//
// The series. ln(1 + t) = t × Q(t), Q(t) = Σ_{k≥0} (−t)^k/(k + 1), taken to
// k = 14: the terms left out sum to less than |t|^15/16 × 1/(1 − |t|) <
// 2^−109 = 2^18 units of 2^−127. Q is evaluated by Horner's rule, each term in
// the precision it needs (real/fixed_point.h, hornerInThreeWidths): the terms
// from k = 6 on in 64 bits (units of 2^−64, t's top 64 bits), the term k = 5
// in 128 bits times the partial sum's top 64 bits, the rest in 128 bits (units
// of 2^−127); the coefficients rounded to nearest (½ unit each) and each
// product rounded down (1 unit each); each step's error is carried on
// multiplied by |t| < 2^−7. The 128-bit steps are within (½ + 1)/(1 − 2^−7);
// the 128 × 64-bit step adds the partial sum's low bits dropped, below 2^64 ×
// 2^−7 units, which the five steps after it carry on multiplied by 2^−35:
// 2^22; the 64-bit steps are within (½ + 1 + 1)/(1 − 2^−7) units of 2^−64
// (the last 1 for t's bits dropped), which the six steps after them carry on
// multiplied by 2^−42: 2.52 × 2^21 in units of 2^−127
// (real/error_bound.h, threeWidthHornerError). So
//     |Q̂ − Q| ≤ 1.52 + 2^22 × 1.008 + 2.52 × 2^21 + 1.008 × 2^18 < 1.17 × 2^23
// units of 2^−127, a relative error below 2^−103.7 (Q > 0.99).
//
// Beside 1 (e = 0 and R = 2^16): ln x = t × Q, relative. t is exact and is
// first normalised, T = |t| × 2^(128 + L); P̂ = ⌊T × Q̂ / 2^128⌋ is then off by
// at most (T/2^128) × Q̂'s error + 1 of its units. For log2 the product with
// log2 e (to nearest in units of 2^−127) adds 0.722 of that + ½ + 1 units.
//
// Elsewhere, in units of 2^−128: P̂ = t × Q within 2^−6 × Q̂'s error + 1 <
// 1.17 × 2^17; with the table's value (½) the fraction F = −ln(R/2^16) + t Q
// within ½ more; log2 uses P̂ × log2 e within 1.443 × P̂'s error + 2^−7 + 1 and
// F within ½ more. For e ≠ 0 the whole part is added exactly (log2) or as
// e × ln 2 from ln 2 in 192 bits, rounded down, within 1 + e × 2^−65 < 1.01.
// |F| ≥ 2^−8.1 where e = 0 and R ≠ 2^16, and |ln x| ≥ 0.34, |log2 x| ≥ 0.5
// where e ≠ 0, so each bound is below 2^−37 of an ulp of the result: the
// enclosure evaluation is asked about once in 2^36 arguments.
#include <array>
#include <cassert>

#include "real/elementary_evaluations.h"
#include "real/elementary_tables.h"
#include "real/error_bound.h"

namespace vantrelo {
namespace {

constexpr int quotientDegree = 14;
// |t|^(degree + 1)/(degree + 2) ≤ 2^−109 for |t| < 2^−7: 7 × 15 + log2(16) ≥ 109,
// which with the factor 1/(1 − |t|) < 1.008 is below 2^18.02 units of 2^−127.
static_assert(7 * (quotientDegree + 1) + 4 >= 109);

// The terms below wideQuotientTerms in 128 bits, the next middleQuotientTerms
// in 128 bits times the partial sum's top 64, the others in 64 bits.
constexpr int wideQuotientTerms = 5;
constexpr int middleQuotientTerms = 1;
constexpr int narrowQuotientTerms = quotientDegree + 1 - wideQuotientTerms - middleQuotientTerms;

// 1/(k + 1) in units of 2^−127 for the wide and middle terms, in units of 2^−64 for the narrow ones.
constexpr auto quotientCoefficients = reciprocalCoefficients<wideQuotientTerms, middleQuotientTerms, narrowQuotientTerms>(
    [](std::size_t k) { return static_cast<std::uint64_t>(k) + 1; });

// Error bounds derived above, term by term, in units of the fixed point they are stated in.
constexpr ErrorBound largestT = powerOfTwoBound(-7);                                    // |t| < 2^−7
constexpr ErrorBound quotientErrorUnits =  // Q̂, units of 2^−127; the terms left out below 1.008 × 2^18
    threeWidthHornerError(largestT, -7, wideQuotientTerms, middleQuotientTerms, errorBound(1008, 1000) * powerOfTwoBound(18));
static_assert(quotientErrorUnits <= errorBound(117, 100) * powerOfTwoBound(23));
constexpr ErrorBound log2eBelow = errorBound(1443, 1000);                               // log2 e < 1.443
// Beside 1: P̂ = ⌊T Q̂ / 2^128⌋ (T < 2^128), then × log2 e (0.722 of the units, its own ½, rounded down).
constexpr ErrorBound besideOneError = quotientErrorUnits + roundedDownError;
constexpr std::uint64_t besideOneErrorUnits = wholeUnitsAtLeast(besideOneError);
constexpr std::uint64_t besideOneBinaryErrorUnits = wholeUnitsAtLeast(
    besideOneError * log2eBelow * errorBound(1, 2) + roundedToNearestError + roundedDownError);
// Elsewhere, units of 2^−128: P̂ = ⌊2t Q̂ / 2^128⌋, 2t < 2^−6; the table's ½.
constexpr ErrorBound productError = powerOfTwoBound(-6) * quotientErrorUnits + roundedDownError;
constexpr ErrorBound fractionError = productError + roundedToNearestError;
// log2: P̂ × log2 e (log2 e's ½ unit × P̂ < 2^−7 × 2, rounded down), the table's ½.
constexpr ErrorBound binaryFractionError =
    productError * log2eBelow + roundedToNearestError * powerOfTwoBound(-6) + roundedDownError + roundedToNearestError;
constexpr std::uint64_t fractionErrorUnits = wholeUnitsAtLeast(fractionError);
constexpr std::uint64_t binaryFractionErrorUnits = wholeUnitsAtLeast(binaryFractionError);
// e × ln 2 from ln 2 in 192 bits, rounded down: 1 + e × 2^−65 < 1.01 (log2 adds e exactly).
constexpr ErrorBound wholePartError = roundedDownError + errorBound(1, 100);
constexpr std::uint64_t withWholePartErrorUnits =
    wholeUnitsAtLeast(largerBound(fractionError + wholePartError, binaryFractionError));

// Q(t) = ln(1 + t)/t in units of 2^−127, for the magnitude of t in units of 2^−128.
Wide128 logarithmQuotient(const Wide128& t, bool negative) {
    return hornerInThreeWidths(quotientCoefficients, t, !negative);
}

// |e| × ln 2 in units of 2^−128, rounded down, from ln 2 in units of 2^−192.
Wide192 timesLn2(std::uint64_t e) {
    const Wide128 high = multiplyWide(e, ln2Units192.high);
    const Wide128 middle = multiplyWide(e, ln2Units192.middle);
    const Wide128 low = multiplyWide(e, ln2Units192.low);
    return Wide192{high.high, high.low, 0} + Wide192{0, middle.high, middle.low} + Wide192{0, 0, low.high};
}

// The reduction and the series, shared by ln and log2.
struct ReducedLogarithm {
    std::int64_t e;
    const LogarithmEntry* entry;
    Wide128 t;  // |t|, units of 2^−128
    bool tNegative;
    Wide128 q;  // Q(t), units of 2^−127
};

ReducedLogarithm reducedLogarithm(const ExtendedReal& x) {
    assert(!x.negative && !x.isZero() && !x.isInfinite());
    const std::uint64_t significand = x.significand();
    const auto i = static_cast<unsigned>(significand >> (63 - logarithmIndexBits)) & (logarithmEntries - 1);
    const bool halved = i >= firstHalvedLogarithmEntry;
    const std::int64_t e = std::int64_t{x.exponent()} + (halved ? 1 : 0);
    const LogarithmEntry& entry = logarithmTable[i];

    // m' × R / 2^16 = significand × R / 2^(79 or 80); t exactly, in units of 2^−128.
    const int productFractionBits = halved ? 80 : 79;
    const Wide128 product = multiplyWide(significand, entry.reciprocal);
    const Wide128 one{std::uint64_t{1} << (productFractionBits - 64), 0};
    const bool tNegative = product < one;
    const Wide128 t = shiftedLeft(tNegative ? one - product : product - one, 128 - productFractionBits);
    assert(t < (Wide128{std::uint64_t{1} << 57, 0}));  // |t| < 2^−7, as the bounds assume
    return {e, &entry, t, tNegative, logarithmQuotient(t, tNegative)};
}

std::optional<Approximation> logarithmOfReduced(const ReducedLogarithm& reduced, bool binary) {
    const std::int64_t e = reduced.e;
    const LogarithmEntry& entry = *reduced.entry;
    const Wide128& t = reduced.t;
    const bool tNegative = reduced.tNegative;
    const Wide128& q = reduced.q;
    if (e == 0 && entry.reciprocal == (1u << 16)) {
        assert(!(t.high == 0 && t.low == 0));  // x = 1 is an exact case
        const int lead = leadingZeros(t);
        const Wide128 p = multiplyHigh(shiftedLeft(t, lead), q);  // |t| Q × 2^(127 + lead)
        if (!binary) return approximationOfFixed(tNegative, p, 127 + lead, besideOneErrorUnits);
        return approximationOfFixed(tNegative, multiplyHigh(p, log2eUnits127), 126 + lead, besideOneBinaryErrorUnits);
    }

    const Wide128 p = multiplyHigh(shiftedLeft(t, 1), q);  // |t| Q in units of 2^−128
    const SignedWide128 fraction =
        binary ? entry.binaryLogarithm + SignedWide128{tNegative, multiplyHigh(shiftedLeft(p, 1), log2eUnits127)}
               : entry.naturalLogarithm + SignedWide128{tNegative, p};
    if (e == 0) {
        return approximationOfFixed(fraction.negative, fraction.magnitude, 128,
                                    binary ? binaryFractionErrorUnits : fractionErrorUnits);
    }
    // |whole part| ≥ ln 2 > |F|: the sign is e's.
    const bool negative = e < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(e) : static_cast<std::uint64_t>(e);
    const Wide192 whole = binary ? Wide192{magnitude, 0, 0} : timesLn2(magnitude);
    const Wide192 part{0, fraction.magnitude.high, fraction.magnitude.low};
    const Wide192 sum = fraction.negative == negative ? whole + part : whole - part;
    return approximationOfFixed(negative, sum, 128, withWholePartErrorUnits);
}

}  // namespace

std::optional<ExtendedReal> exactNaturalLogarithm(const ExtendedReal& x) {
    if (x.isIdenticalTo(extendedRealFromInteger(1))) return ExtendedReal{};
    return std::nullopt;
}

std::optional<Approximation> fastNaturalLogarithm(const ExtendedReal& x) {
    return logarithmOfReduced(reducedLogarithm(x), false);
}

std::optional<ExtendedReal> exactBinaryLogarithm(const ExtendedReal& x) {
    if (x.significand() == significandTopBit) return extendedRealFromInteger(x.exponent());
    return std::nullopt;
}

std::optional<Approximation> fastBinaryLogarithm(const ExtendedReal& x) {
    return logarithmOfReduced(reducedLogarithm(x), true);
}

FastLogarithms fastLogarithms(const ExtendedReal& x) {
    const ReducedLogarithm reduced = reducedLogarithm(x);
    return {logarithmOfReduced(reduced, false), logarithmOfReduced(reduced, true)};
}

}  // namespace vantrelo
