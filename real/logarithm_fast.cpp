// The fast evaluation of ln x and log2 x, x > 0, in 128-bit fixed point, in
// two steps: a first one mostly in 64-bit products within about 2^−80 of the
// result, which decides the rounding for nearly every argument, and where it
// does not, a second one within about 2^−103; where that does not decide
// either, the enclosure evaluation is asked.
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
// The first step reduces once more. t₁ = t falls in a step j = ⌊t₁ × 2^13⌋ of
// 2^−13 (−64 ≤ j < 64); a second table gives a reciprocal R₂ of its middle in
// units of 2^−24 with −ln(R₂/2^24) to nearest in units of 2^−128 (½ unit), and
// (real/elementary_table_layout.h, checked by the generator)
//     t₂ = (1 + t₁) × R₂/2^24 − 1,  exactly (81 × 25 bits, units of 2^−104),
//     |t₂| ≤ τ = 1.009 × 2^−14,
//     F = −ln(R/2^16) − ln(R₂/2^24) + ln(1 + t₂),  ln(1 + t₂) = t₂ − t₂² S(t₂),
// with S(t) = Σ_{k≥0} (−t)^k/(k + 2) taken to k = 4: the terms left out are
// below τ^5/7 × 1/(1 − τ) < 1.05 × 2^−6/7 units of 2^−64. t₂ enters exactly;
// c = t₂² S(t₂) in 64-bit products:
//   Ŝ from its even and odd parts, S = E − σ O for the sign σ of t₂, on
//     w₆₄ = ⌊|t₂| × 2^64⌋ in units of 2^−64 (w's bits dropped: 1 unit) and
//     v = ⌊w₆₄² / 2^64⌋ (v within 2τ + 1 units, v ≤ τ²):
//       E = 1/2 + v (1/4 + v/6),  O = w (1/3 + v/5),
//     each coefficient to nearest (½ unit), each product rounded down (1),
//     a product's error that of its factors times the other's size (v's
//     within 1/6 or 1/4 + 2^−30, 1/5 or 1/3 + 2^−30): 3.09 units; Ŝ < 0.51;
//   q = ⌊w₇₇² / 2^64⌋ in units of 2^−90, w₇₇ = ⌊|t₂| × 2^77⌋ < 2^63.02: the
//     bits of w₇₇ dropped (below 1 unit of 2^−77) move t₂² by less than
//     2τ × 2^−77 = 2^14 τ units, and the product 1 more: 2.01 units;
//   c = ⌊q Ŝ / 2^64⌋ in units of 2^−90: q's error × 0.51 + (q/2^64 ≤
//     τ² × 2^26) × Ŝ's error + 1, below 2.85 units, 2^−88.5.
// For log2 the same series with log2 e in its coefficients, log2 e/(k + 2)
// within ½ + 2^−62 units (from log2 e in units of 2^−127, the quotient
// rounded down, then to nearest): c₂ = t₂² log2 e S(t₂) below 3.37 units.
//   ln x = e × ln 2 + F, F = L − c, L = −ln(R/2^16) − ln(R₂/2^24) + t₂ in
//     units of 2^−128 (the two table values' ½ unit each), |F| < 0.36:
//     F within 2.85 units of 2^−90 + 1 unit of 2^−128, 2^−88.5. Where e = 0,
//     F in units of 2^−128; else in units of 2^−112 (|ln x| < 2^14),
//     e × ln 2 + ⌊L / 2^16⌋ (1 unit) − c × 2^22, ln 2 the top 112 bits of the
//     192 of the table (within 1.01 units), so e × ln 2 within |e| × 1.01
//     units, |e| ≤ 16445.
//   log2 x = e + F₂, F₂ = L₂ − c₂, L₂ = −log2(R/2^16) + log2 e × (−ln(R₂/2^24)
//     + t₂) in units of 2^−127 (|F₂| < 0.51): the table's value (½ unit of
//     2^−128) with its last bit dropped, the product of 128 bits (log2 e to
//     nearest in units of 2^−127; of its four partial products the low
//     words' dropped, of the middle ones the low words: 3 units rounding
//     down) within ½ × 0.7214 + ½ × 2^−6 + 3 units; F₂ within 3.37 units of
//     2^−90 + 4.2 units of 2^−127, 2^−88.2. Where
//     e = 0, F₂ in units of 2^−127; else e + ⌊L₂ / 2^15⌋ (1 unit) − c₂ × 2^22
//     in units of 2^−112.
// L and L₂ are known before the series, so only one sum and the normalisation
// follow it; where e ≠ 0 the result has e's sign (|e ln 2| ≥ 0.69 > |F|, |e| ≥
// 1 > |F₂|), its magnitude |e ln 2 + L| ∓ c or |e + L₂| ∓ c₂.
// |F| ≥ 2^−8.1 where e = 0 and R ≠ 2^16; where e = 0 and R = 2^16, |F| ≥
// 2^−13.01 unless j is 0 or −1 (−2^−13 ≤ t₁ < 2^−13), which the first step
// leaves to the second (where its absolute bound would be of little use);
// where e ≠ 0, |ln x| ≥ 0.34 and |log2 x| ≥ 0.5. The first step is thus within
// 2^−80.4 of its result but for the arguments within 2^−7 of 1 (2^−75.5
// there), and leaves to the second all those within 2^−13 of 1 and about one
// in 2^18 of the others from 2^−64 to 2^64 (fewer across the range).
// Whether it decides is tested as real/correct_rounding.h decides its usual
// case (no midpoint within the bound); only where it does, its approximation
// is the fast evaluation's, else the second step's is.
//
// The second step. ln(1 + t) = t × Q(t), Q(t) = Σ_{k≥0} (−t)^k/(k + 1), taken to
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
#include "real/logarithm_steps.h"

namespace vantrelo {
namespace {

// The first step.

// S(t) to (−t)^4/6, the coefficients 1/(k + 2) in units of 2^−64 (½ unit);
// for log2 the series log2 e × S(t), the coefficients log2 e/(k + 2) from
// log2 e in units of 2^−127 (½), divided and rounded down, then rounded to
// nearest in units of 2^−64 (½ + 2^−62).
constexpr int curvatureDegree = 4;
constexpr std::uint64_t curvatureCoefficient(int k) { return reciprocalUnits64(static_cast<std::uint64_t>(k) + 2); }
constexpr std::uint64_t binaryCurvatureCoefficient(int k) {
    const auto d = static_cast<std::uint64_t>(k) + 2;
    // ⌊log2 e / d⌋ in units of 2^−127, in 32-bit steps (d < 2^32).
    const std::uint64_t high = log2eUnits127.high / d;
    const std::uint64_t middle = ((log2eUnits127.high % d) << 32) | (log2eUnits127.low >> 32);
    const std::uint64_t low = ((middle % d) << 32) | (log2eUnits127.low & 0xFFFFFFFFu);
    const Wide128 quotient{high, ((middle / d) << 32) | (low / d)};
    return shiftedRight(quotient + Wide128{0, std::uint64_t{1} << 62}, 63).low;
}

// Error bounds derived above, term by term, in units of the fixed point they are stated in.
constexpr ErrorBound largestT2 = errorBound(logarithmFineReducedBoundThousandths, 1000) * powerOfTwoBound(-14);  // τ
// The terms left out of S: τ^5/7 × 1/(1 − τ) in units of 2^−64, τ^5 < 1.05 × 2^(5 × −14), 5 × 14 − 64 = 6.
static_assert(logarithmFineReducedBoundThousandths * logarithmFineReducedBoundThousandths *
                  logarithmFineReducedBoundThousandths * logarithmFineReducedBoundThousandths *
                  logarithmFineReducedBoundThousandths <=
              std::uint64_t{105} * 10'000'000'000'000);
static_assert(14 * (curvatureDegree + 1) - 64 == 6);
constexpr ErrorBound curvatureLeftOut =
    errorBound(105, 100) * powerOfTwoBound(-6) / errorBound(curvatureDegree + 3) / oneMinus(largestT2);
constexpr ErrorBound log2eBelow = errorBound(1443, 1000);  // log2 e < 1.443
constexpr ErrorBound binaryCoefficientError = roundedToNearestError + powerOfTwoBound(-30);  // ½ + 2^−62 < ½ + 2^−30
// Ŝ (scale 1) or log2 e × Ŝ (scale log2 e), units of 2^−64: v, then E's and
// O's inner sums, then E and O, each coefficient within coefficientError.
constexpr ErrorBound largestV = largestT2 * largestT2;  // v/2^64 ≤ τ²
constexpr ErrorBound squareOfWError = errorBound(2) * largestT2 + roundedDownError;
constexpr ErrorBound curvatureError(ErrorBound scale, ErrorBound coefficientError) {
    const ErrorBound evenInnerBelow = scale * (errorBound(1, 4) + powerOfTwoBound(-30));  // 1/4 + v/6
    const ErrorBound oddInnerBelow = scale * (errorBound(1, 3) + powerOfTwoBound(-30));   // 1/3 + v/5
    const ErrorBound evenInnerError =  // 1/4 + ⌊v (1/6) / 2^64⌋
        squareOfWError * scale * errorBound(1, 6) + largestV * coefficientError + roundedDownError + coefficientError;
    const ErrorBound oddInnerError =  // 1/3 + ⌊v (1/5) / 2^64⌋
        squareOfWError * scale * errorBound(1, 5) + largestV * coefficientError + roundedDownError + coefficientError;
    const ErrorBound evenError =  // 1/2 + ⌊v × inner / 2^64⌋
        squareOfWError * evenInnerBelow + largestV * evenInnerError + roundedDownError + coefficientError;
    const ErrorBound oddError =  // ⌊w₆₄ × inner / 2^64⌋
        roundedDownError * oddInnerBelow + largestT2 * oddInnerError + roundedDownError;
    return evenError + oddError + scale * curvatureLeftOut;
}
constexpr ErrorBound curvatureBelow = errorBound(51, 100);  // S < 0.5001, Ŝ < 0.51
// q = ⌊w₇₇² / 2^64⌋, units of 2^−90: w₇₇'s bits dropped 2^14 τ, the product 1.
constexpr ErrorBound squareError = powerOfTwoBound(14) * largestT2 + roundedDownError;
constexpr ErrorBound squareOverTwoTo64 = largestT2 * largestT2 * powerOfTwoBound(26);  // q/2^64 ≤ τ² × 2^26
// c = ⌊q Ŝ / 2^64⌋ and c₂ = ⌊q log2 e Ŝ / 2^64⌋, units of 2^−90.
constexpr ErrorBound curvatureProductError =
    squareError * curvatureBelow + squareOverTwoTo64 * curvatureError(errorBound(1), roundedToNearestError) + roundedDownError;
constexpr ErrorBound binaryCurvatureProductError = squareError * curvatureBelow * log2eBelow +
                                                   squareOverTwoTo64 * curvatureError(log2eBelow, binaryCoefficientError) +
                                                   roundedDownError;
// F in units of 2^−112: c's error × 2^(112 − 90), the two table values' ½ unit of 2^−128 each.
constexpr ErrorBound firstFractionError =
    curvatureProductError * powerOfTwoBound(22) + roundedToNearestError * powerOfTwoBound(-16) * errorBound(2);
constexpr std::uint64_t firstFractionErrorUnits128 = wholeUnitsAtLeast(firstFractionError) << 16;
// e × ln 2 + ⌊L / 2^16⌋ − c 2^22 in units of 2^−112: |e| ≤ 16445, ln 2 within 1.01 units.
constexpr std::int64_t largestWholePart = 63 - std::int64_t{smallestNormalExtendedExponent};
static_assert(largestWholePart == 16445 && largestWholePart >= largestExtendedExponent + 1);
constexpr ErrorBound firstWholeError = firstFractionError + roundedDownError + errorBound(largestWholePart * 101, 100);
constexpr std::uint64_t firstWholeErrorUnits112 = wholeUnitsAtLeast(firstWholeError);
// F₂ in units of 2^−112: c₂'s error × 2^22; in units of 2^−127 the table's
// ½ unit of 2^−128 and its last bit dropped, the linear product (½ × 0.7214
// + ½ × 2^−6 + 3).
constexpr ErrorBound firstBinaryFractionError =
    binaryCurvatureProductError * powerOfTwoBound(22) +
    ((roundedToNearestError + roundedDownError) * errorBound(1, 2) + roundedToNearestError * errorBound(7214, 10000) +
     roundedToNearestError * powerOfTwoBound(-6) + errorBound(3)) *
        powerOfTwoBound(-15);
constexpr std::uint64_t firstBinaryFractionErrorUnits127 = wholeUnitsAtLeast(firstBinaryFractionError) << 15;
// e + ⌊L₂ / 2^15⌋ − c₂ 2^22 in units of 2^−112: one more rounding down.
constexpr std::uint64_t firstBinaryWholeErrorUnits112 = wholeUnitsAtLeast(firstBinaryFractionError + roundedDownError);

// ln 2 in units of 2^−112: the top 112 of the table's 192 bits.
constexpr Wide128 ln2Units112{ln2Units192.high >> 16, (ln2Units192.high << 48) | (ln2Units192.middle >> 16)};

// Two's complement on 128 bits, modulo 2^128, for the first step's signed sums.
constexpr Wide128 wrappingSum(const Wide128& a, const Wide128& b) {
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
}

constexpr Wide128 wrappingDifference(const Wide128& a, const Wide128& b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr bool isNegative(const Wide128& a) { return (a.high >> 63) != 0; }

// −a where `negate`, else a: (a xor m) − m for the mask m of all ones or none.
constexpr Wide128 negatedIf(const Wide128& a, bool negate) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(negate);
    return wrappingDifference({a.high ^ mask, a.low ^ mask}, {mask, mask});
}

constexpr Wide128 magnitudeOf(const Wide128& a) { return negatedIf(a, isNegative(a)); }

// ⌊a / 2^shift⌋ for 0 < shift < 64, a in two's complement.
constexpr Wide128 shiftedRightArithmetic(const Wide128& a, int shift) {
    return {static_cast<std::uint64_t>(static_cast<std::int64_t>(a.high) >> shift), (a.low >> shift) | (a.high << (64 - shift))};
}

// The first reduction, shared by both steps.
struct FirstReduction {
    std::int64_t e;
    const LogarithmEntry* entry;
    Wide128 product;  // 1 + t = m' × R/2^16, units of 2^−80
};

[[gnu::always_inline]] inline FirstReduction firstReduction(const ExtendedReal& x) {
    assert(!x.negative && !x.isZero() && !x.isInfinite());
    const std::uint64_t significand = x.significand();
    const auto i = static_cast<unsigned>(significand >> (63 - logarithmIndexBits)) & (logarithmEntries - 1);
    const bool halved = i >= firstHalvedLogarithmEntry;
    const std::int64_t e = std::int64_t{x.exponent()} + (halved ? 1 : 0);
    const LogarithmEntry& entry = logarithmTable[i];
    // m' × R / 2^16 = significand × R / 2^(79 or 80).
    const Wide128 product = multiplyWide(significand, entry.reciprocal);
    // Shifted by one place where not halved, without a branch (which way it goes is anyone's guess).
    const std::uint64_t shift = halved ? 0 : 1;
    return {e, &entry, {(product.high << shift) | ((product.low >> 63) & shift), product.low << shift}};
}

// The first step's reduction and series, shared by ln and log2.
struct FirstStep {
    std::int64_t e;
    const LogarithmEntry* entry;
    const LogarithmFineEntry* fine;
    Wide128 reduced;        // t₂, units of 2^−128, two's complement
    std::uint64_t curvature;        // c = t₂² Ŝ, units of 2^−90
    std::uint64_t binaryCurvature;  // c₂ = t₂² log2 e Ŝ, units of 2^−90
};

// Empty for −2^−13 ≤ t₁ < 2^−13 where e = 0 and R = 2^16, beside 1.
[[gnu::always_inline]] inline std::optional<FirstStep> firstStep(const FirstReduction& reduction) {
    // t₁ = product − 2^80: its top word t₁ × 2^−64 in units of 2^−16.
    const std::int64_t t1High = static_cast<std::int64_t>(reduction.product.high) - (std::int64_t{1} << 16);
    const std::int64_t j = t1High >> (80 - 64 - logarithmFineStepBits);  // ⌊t₁ × 2^13⌋
    assert(j >= -logarithmFineEntries / 2 && j < logarithmFineEntries / 2);  // |t₁| < 2^−7
    if (reduction.e == 0 && reduction.entry->reciprocal == (1u << 16) && (j == 0 || j == -1)) return std::nullopt;
    const LogarithmFineEntry& fine = logarithmFineTable[j + logarithmFineEntries / 2];

    // (1 + t₁) × R₂/2^24 in units of 2^−104, exactly, below 2^105; t₂ from it.
    const Wide128 low = multiplyWide(reduction.product.low, fine.reciprocal);
    const Wide128 t2{low.high + reduction.product.high * fine.reciprocal - (std::uint64_t{1} << 40), low.low};
    const bool negative = isNegative(t2);
    const Wide128 w = magnitudeOf(t2);
    assert(1000 * w.high <= logarithmFineReducedBoundThousandths << 26);  // |t₂| ≤ τ, as the bounds assume

    // Ŝ = E − O where t₂ > 0, E + O where t₂ < 0, and log2 e × Ŝ alike (the
    // one a caller does not use is not computed, these functions being inlined).
    static_assert(curvatureDegree == 4);
    const std::uint64_t w64 = (w.high << 24) | (w.low >> 40);  // units of 2^−64
    const std::uint64_t v = multiplyWide(w64, w64).high;
    const auto series = [&](auto coefficient) {
        const std::uint64_t even =
            coefficient(0) + multiplyWide(v, coefficient(2) + multiplyWide(v, coefficient(4)).high).high;
        const std::uint64_t odd = multiplyWide(w64, coefficient(1) + multiplyWide(v, coefficient(3)).high).high;
        return negative ? even + odd : even - odd;
    };
    const std::uint64_t w77 = (w.high << 37) | (w.low >> 27);  // units of 2^−77
    const std::uint64_t square = multiplyWide(w77, w77).high;  // t₂², units of 2^−90
    return FirstStep{reduction.e,
                     reduction.entry,
                     &fine,
                     shiftedLeft(t2, 24),
                     multiplyWide(square, series(curvatureCoefficient)).high,
                     multiplyWide(square, series(binaryCurvatureCoefficient)).high};
}

// The magnitude of early − late where e's sign is the result's: |early| − late
// for e > 0, |early| + late for e < 0.
[[gnu::always_inline]] inline Wide128 magnitudeWithSignOf(std::int64_t e, const Wide128& early, const Wide128& late) {
    const Wide128 magnitude = negatedIf(early, e < 0);
    return e > 0 ? wrappingDifference(magnitude, late) : wrappingSum(magnitude, late);
}

// ln x: L = −ln(R/2^16) − ln(R₂/2^24) + t₂ in units of 2^−128, c in units of 2^−90.
[[gnu::always_inline]] inline std::optional<Approximation> firstStepNatural(const FirstStep& step) {
    const SignedWide128& first = step.entry->naturalLogarithm;
    const Wide128 early = wrappingSum(wrappingSum(negatedIf(first.magnitude, first.negative), step.fine->naturalLogarithm),
                                      step.reduced);
    if (step.e == 0) {
        const Wide128 fraction = wrappingDifference(early, Wide128{step.curvature >> 26, step.curvature << 38});
        return approximationOfFixed(isNegative(fraction), magnitudeOf(fraction), 128, firstFractionErrorUnits128);
    }
    // e × ln 2 + ⌊L / 2^16⌋ in units of 2^−112, modulo 2^128 (e sign-extended to 128 bits); c × 2^22 exactly.
    const auto eBits = static_cast<std::uint64_t>(step.e);
    const Wide128 low = multiplyWide(eBits, ln2Units112.low);
    const Wide128 whole{low.high + eBits * ln2Units112.high - (step.e < 0 ? ln2Units112.low : 0), low.low};
    const Wide128 magnitude = magnitudeWithSignOf(step.e, wrappingSum(whole, shiftedRightArithmetic(early, 16)),
                                                  Wide128{step.curvature >> 42, step.curvature << 22});
    return approximationOfFixed(step.e < 0, magnitude, 112, firstWholeErrorUnits112);
}

// log2 x: L₂ = −log2(R/2^16) + log2 e × (−ln(R₂/2^24) + t₂) in units of
// 2^−127 (|F₂| < 0.51), the product of 128 bits; c₂ in units of 2^−90.
[[gnu::always_inline]] inline std::optional<Approximation> firstStepBinary(const FirstStep& step) {
    const Wide128 linear = wrappingSum(step.fine->naturalLogarithm, step.reduced);  // |·| < 2^−6.9
    // ⌊|linear| log2 e / 2^128⌋ without the product of the low words and the
    // low words of the two middle ones: within 3 units rather than 1.
    const Wide128 linearMagnitude = magnitudeOf(linear);
    const Wide128 linearTimesLog2e = multiplyWide(linearMagnitude.high, log2eUnits127.high) +
                                     Wide128{0, multiplyWide(linearMagnitude.high, log2eUnits127.low).high} +
                                     Wide128{0, multiplyWide(linearMagnitude.low, log2eUnits127.high).high};
    const SignedWide128& first = step.entry->binaryLogarithm;
    const Wide128 early =
        wrappingSum(negatedIf(shiftedRight(first.magnitude, 1), first.negative), negatedIf(linearTimesLog2e, isNegative(linear)));
    if (step.e == 0) {
        const Wide128 fraction = wrappingDifference(early, Wide128{step.binaryCurvature >> 27, step.binaryCurvature << 37});
        return approximationOfFixed(isNegative(fraction), magnitudeOf(fraction), 127, firstBinaryFractionErrorUnits127);
    }
    // e + ⌊L₂ / 2^15⌋ in units of 2^−112; c₂ × 2^22 exactly.
    const Wide128 magnitude = magnitudeWithSignOf(
        step.e, wrappingSum(Wide128{static_cast<std::uint64_t>(step.e) << 48, 0}, shiftedRightArithmetic(early, 15)),
        Wide128{step.binaryCurvature >> 42, step.binaryCurvature << 22});
    return approximationOfFixed(step.e < 0, magnitude, 112, firstBinaryWholeErrorUnits112);
}

// Whether real/correct_rounding.h decides the approximation in its usual
// case (isClearOfMidpoints): only the choice of the step hangs on it; each
// step's approximation holds its bound either way.
[[gnu::always_inline]] inline bool decidesAtOnce(const std::optional<Approximation>& a) {
    return a && isClearOfMidpoints(*a);
}

// The second step.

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

// The series of the second step, shared by ln and log2.
struct ReducedLogarithm {
    std::int64_t e;
    const LogarithmEntry* entry;
    Wide128 t;  // |t|, units of 2^−128
    bool tNegative;
    Wide128 q;  // Q(t), units of 2^−127
};

ReducedLogarithm reducedLogarithm(const FirstReduction& reduction) {
    // t exactly, in units of 2^−128.
    const Wide128 one{std::uint64_t{1} << 16, 0};
    const Wide128& product = reduction.product;
    const bool tNegative = product < one;
    const Wide128 t = shiftedLeft(tNegative ? one - product : product - one, 48);
    assert(t < (Wide128{std::uint64_t{1} << 57, 0}));  // |t| < 2^−7, as the bounds assume
    return {reduction.e, reduction.entry, t, tNegative, logarithmQuotient(t, tNegative)};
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

std::optional<ExtendedReal> exactBinaryLogarithm(const ExtendedReal& x) {
    if (x.significand() == significandTopBit) return extendedRealFromInteger(x.exponent());
    return std::nullopt;
}

// For the tests alone: kept apart from the code that runs, small rather than fast.
[[gnu::cold]] LogarithmSteps firstLogarithmStep(const ExtendedReal& x) {
    const FirstReduction reduction = firstReduction(x);
    const auto step = firstStep(reduction);
    if (!step) return {};
    return {firstStepNatural(*step), firstStepBinary(*step)};
}

[[gnu::cold]] LogarithmSteps secondLogarithmStep(const ExtendedReal& x) {
    const ReducedLogarithm reduced = reducedLogarithm(firstReduction(x));
    return {logarithmOfReduced(reduced, false), logarithmOfReduced(reduced, true)};
}

// Each returns one named approximation from every path, built in place.
std::optional<Approximation> fastNaturalLogarithm(const ExtendedReal& x) {
    const FirstReduction reduction = firstReduction(x);
    std::optional<Approximation> approximation;
    if (const auto step = firstStep(reduction)) {
        approximation = firstStepNatural(*step);
        if (decidesAtOnce(approximation)) return approximation;
    }
    approximation = logarithmOfReduced(reducedLogarithm(reduction), false);
    return approximation;
}

std::optional<Approximation> fastBinaryLogarithm(const ExtendedReal& x) {
    const FirstReduction reduction = firstReduction(x);
    std::optional<Approximation> approximation;
    if (const auto step = firstStep(reduction)) {
        approximation = firstStepBinary(*step);
        if (decidesAtOnce(approximation)) return approximation;
    }
    approximation = logarithmOfReduced(reducedLogarithm(reduction), true);
    return approximation;
}

// One named result built in place, from every path.
FastLogarithms fastLogarithms(const ExtendedReal& x) {
    const FirstReduction reduction = firstReduction(x);
    const auto step = firstStep(reduction);
    FastLogarithms both{step ? firstStepNatural(*step) : std::nullopt, step ? firstStepBinary(*step) : std::nullopt};
    const bool naturalDecided = decidesAtOnce(both.natural), binaryDecided = decidesAtOnce(both.binary);
    if (!naturalDecided || !binaryDecided) {
        const ReducedLogarithm reduced = reducedLogarithm(reduction);
        if (!naturalDecided) both.natural = logarithmOfReduced(reduced, false);
        if (!binaryDecided) both.binary = logarithmOfReduced(reduced, true);
    }
    return both;
}

}  // namespace vantrelo
