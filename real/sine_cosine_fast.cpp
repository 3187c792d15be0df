// The fast evaluation of sin x and cos x for every finite x, in 128-bit
// fixed point, with the argument reduced exactly (not by a rounded π/4).
//
// Reduction. Below π/4 the argument is its own reduced argument, exactly.
// Otherwise y = |x| × 2/π modulo 4 is formed from a window of the bits of 2/π
// (Payne and Hanek; the table and its window in real/elementary_table_layout.h):
// 256 bits of y's fraction, rounded down, within 3 units of 2^−256 (the bits
// of 2/π beyond the window 2, the product's bits dropped 1). k is the integer
// nearest to y and r' = y − k, |r'| ≤ ½, its magnitude M (256 bits) within
// the same 3 units. Then
//     |x| = k × π/2 + r,  r = r' × π/2,
// and sin|x|, cos|x| follow from ±sin ρ, ±cos ρ, ρ = |r| ≤ π/4, by k mod 4.
// M has L ≤ 77 leading zeros (the table's bound, one more for the 3 units),
// so its top 128 bits R' below them are within E = 1 + 3 × 2^(L − 128) ulps
// (the bits dropped below R', and the 3 units). ρ̂ = ⌊R' × π̂/2 / 2^128⌋, π/2 to
// nearest in units of 2^−127, is then within (π/4) E + ½ + 1 of its units;
// normalised (one place up at most), ρ is known within ε_ρ = 2((π/4) E + 3/2)
// ulps.
//
// The series, for ρ = a + s with a = j/64 the nearest step, |s| ≤ 2^−7:
//     S(z) = Σ_{n≤5} (−z)^n/(2n + 1)!,  C(z) = Σ_{n≤5} (−z)^n/(2n)!,  z = s²,
//     sin s = s S(z),  cos s = C(z),
// the terms left out below z^6/13! < 2^−116 and z^6/12! < 2^−112 for
// z ≤ 2^−14. By Horner's rule in units of 2^−127, each term in the precision
// it needs (real/fixed_point.h, hornerInThreeWidths; coefficients to nearest,
// products rounded down, errors carried on multiplied by z): n < 2 in 128
// bits, within (½ + 1)/(1 − 2^−14); n = 2 in 128 bits times the partial sum's
// top 64, adding below 2^64 × 2^−14 units, carried on multiplied by 2^−28:
// 2^22; from n = 3 on in 64 bits, within 2.51 units of 2^−64, carried on
// multiplied by 2^−42: 2.51 × 2^21 (real/error_bound.h, threeWidthHornerError).
// So Ŝ within 1.13 × 2^23 units (the terms left out 2^11), Ĉ within as much +
// 2^15 + ¼ (z itself rounded down by one unit of 2^−128, moving C by at most
// half of it): relative errors below 2^−103.8.
//   j = 0 (ρ < 1/128): sin ρ = ρ S(ρ²) relative, the product within Ŝ's
//     error + 1 (rounded down) + ½ε_ρ of its units; cos ρ = C(ρ²) within Ĉ's
//     error in units of 2^−127, and ρ's error moves it by less than
//     ρ² ε_ρ 2^−127 < 2^−13 ε_ρ units more.
//   j ≥ 1: with sin a, cos a from the table (½ unit of 2^−127 each),
//     sin(a ± |s|) = sin a cos s ± cos a sin s,
//     cos(a ± |s|) = cos a cos s ∓ sin a sin s,
//   sin s = ⌊2s Ŝ / 2^128⌋ in units of 2^−128 within 2^−6 Ŝ's error + 1, and
//   each product rounded down in units of 2^−127, with sin a ≤ sin(51/64) <
//   0.7152, cos a ≤ 1, sin s < 2^−7: see the terms below, below 2^24 units in
//   all. ρ's error adds ½ (ρ in units of 2^−128) + ½ε_ρ, for values of at
//   least sin(1/128) > 2^−7.1: a relative error below 2^−96, 2^−32 of an ulp
//   of the result, so that the enclosure evaluation is asked about once in
//   2^31 arguments.
#include <array>
#include <cassert>

#include "real/elementary_evaluations.h"
#include "real/elementary_functions.h"
#include "real/elementary_tables.h"
#include "real/error_bound.h"

namespace vantrelo {
namespace {

constexpr int seriesDegree = 5;
// z^6/13! < 2^−116 and z^6/12! < 2^−112 for z ≤ 2^−14: 14 × 6 + log2(12!) = 84 + 28.8.
static_assert(14 * (seriesDegree + 1) + 28 >= 112);

// The terms below wideSeriesTerms in 128 bits, the next middleSeriesTerms in
// 128 bits times the partial sum's top 64, the others in 64 bits.
constexpr int wideSeriesTerms = 2;
constexpr int middleSeriesTerms = 1;

constexpr std::size_t narrowSeriesTerms = seriesDegree + 1 - wideSeriesTerms - middleSeriesTerms;
using SeriesCoefficients = ThreeWidthCoefficients<wideSeriesTerms, middleSeriesTerms, narrowSeriesTerms>;
constexpr SeriesCoefficients sineCoefficients = reciprocalCoefficients<wideSeriesTerms, middleSeriesTerms, narrowSeriesTerms>(
    [](std::size_t n) { return factorial(2 * static_cast<int>(n) + 1); });  // 1/(2n + 1)!
constexpr SeriesCoefficients cosineCoefficients = reciprocalCoefficients<wideSeriesTerms, middleSeriesTerms, narrowSeriesTerms>(
    [](std::size_t n) { return factorial(2 * static_cast<int>(n)); });  // 1/(2n)!

// The error bounds derived above, term by term.
// ρ: F's 3 units of 2^−256 (the table's tail 2, the product's truncation 1),
// worth 3 × 2^(L − 128) ulps of R' for L ≤ the bound + 1, and R''s own truncation.
constexpr ErrorBound fractionErrorUnits = errorBound(2) + roundedDownError;
constexpr ErrorBound topErrorUlps =
    roundedDownError + fractionErrorUnits * powerOfTwoBound(reducedLeadingZerosBound + 1 - 128);
constexpr ErrorBound quarterPiAbove = errorBound(7854, 10000);  // π/4 < 0.7854, R'/2^128 < 1 and H/2^128 = π/4
constexpr ErrorBound rhoErrorUlps =
    errorBound(2) * (topErrorUlps * quarterPiAbove + roundedToNearestError + roundedDownError);  // normalised
constexpr std::uint64_t reducedErrorUlps = wholeUnitsAtLeast(rhoErrorUlps);
// The series for z ≤ 2^−14, the terms left out below 2^−116 and 2^−112 (units of 2^−127: 2^11, 2^15).
constexpr ErrorBound largestSquare = powerOfTwoBound(-14);
constexpr ErrorBound sineSeriesError =
    threeWidthHornerError(largestSquare, -14, wideSeriesTerms, middleSeriesTerms, powerOfTwoBound(-116 + 127));
constexpr ErrorBound cosineSeriesError =
    threeWidthHornerError(largestSquare, -14, wideSeriesTerms, middleSeriesTerms, powerOfTwoBound(-112 + 127)) +
    roundedDownError * errorBound(1, 4);  // z rounded down
// j = 0: the product ρ̂ Ŝ (ρ̂ < 2^128) and its rounding; Ĉ alone; ρ's error added where they are used.
constexpr std::uint64_t smallSineErrorUnits = wholeUnitsAtLeast(sineSeriesError + roundedDownError);
constexpr std::uint64_t smallCosineErrorUnits = wholeUnitsAtLeast(cosineSeriesError);
// j ≥ 1, in units of 2^−127.
constexpr ErrorBound largestTableSine = errorBound(7152, 10000);  // sin(51/64) < 0.7152
constexpr ErrorBound largestStep = powerOfTwoBound(-7);           // |s| ≤ 2^−7
constexpr ErrorBound sinSError =  // 2s Ŝ in units of 2^−128, rounded down, halved to units of 2^−127
    (errorBound(2) * largestStep * sineSeriesError + roundedDownError) * errorBound(1, 2);
constexpr ErrorBound tableSineError =
    (largestTableSine * cosineSeriesError + roundedToNearestError + roundedDownError)  // sin a cos s
    + (sinSError + roundedToNearestError * largestStep + roundedDownError);            // cos a sin s
constexpr ErrorBound tableCosineError =
    (cosineSeriesError + roundedToNearestError + roundedDownError)                        // cos a cos s
    + (largestTableSine * sinSError + roundedToNearestError * largestStep + roundedDownError);  // sin a sin s
// ρ shifted to units of 2^−128, its bits below dropped (½ of 2^−127); ε_ρ is
// added where the bound is used.
constexpr std::uint64_t tableErrorUnits =
    wholeUnitsAtLeast(largerBound(tableSineError, tableCosineError) + roundedDownError * errorBound(1, 2));
static_assert(sineSeriesError <= errorBound(113, 100) * powerOfTwoBound(23) &&
              tableErrorUnits < (std::uint64_t{1} << 24));  // the bounds stay small

// ⌊π/4 × 2^64⌋: a significand of a value in [½, 1) at most this is below π/4.
constexpr std::uint64_t quarterPiUnits = 0xC90FDAA22168C234u;

// Σ (−z)^n c_n by Horner's rule, z in units of 2^−128, the result in units of 2^−127.
Wide128 alternatingSeries(const SeriesCoefficients& coefficients, const Wide128& z) {
    return hornerInThreeWidths(coefficients, z, true);
}

// ρ = |r| = significand × 2^(exponent − 127) within errorUlps ulps, r's sign,
// and k mod 4.
struct ReducedArgument {
    Wide128 significand;
    std::int64_t exponent;
    std::uint64_t errorUlps;
    bool negative;
    unsigned quadrant;
};

// 64 bits of a number of 64-bit words (lowest first) from bit `lowest` up.
template <std::size_t n>
std::uint64_t bitsAt(const std::array<std::uint64_t, n>& words, int lowest) {
    const auto word = static_cast<std::size_t>(lowest / 64);
    if (word >= words.size()) return 0;
    const int offset = lowest % 64;
    const std::uint64_t low = words[word] >> offset;
    if (offset == 0) return low;
    const std::uint64_t high = word + 1 < words.size() ? words[word + 1] : 0;
    return low | (high << (64 - offset));
}

std::optional<ReducedArgument> reduced(const ExtendedReal& x) {
    const std::uint64_t significand = x.significand();
    const std::int32_t e = x.exponent();
    if (e < -1 || (e == -1 && significand <= quarterPiUnits)) return ReducedArgument{{significand, 0}, e, 0, false, 0};

    // significand × the window of 2/π from word w₀ (real/elementary_table_layout.h):
    // y = product × 2^−point modulo 4.
    const int first = e < 65 ? 0 : (e - 65) / 64;
    std::array<std::uint64_t, twoOverPiWindowWords + 1> product{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < twoOverPiWindowWords; ++i) {
        const Wide128 part = multiplyWide(significand, twoOverPiTable[static_cast<std::size_t>(first) + twoOverPiWindowWords - 1 - i]);
        product[i] = part.low + carry;
        carry = part.high + (product[i] < part.low ? 1 : 0);
    }
    product[twoOverPiWindowWords] = carry;
    const int point = 64 * first + 64 * twoOverPiWindowWords + 63 - e;
    static_assert(64 * twoOverPiWindowWords + 63 - 65 - 63 >= reducedFractionBits + 63);  // point − 256 ≥ 63 > 0
    unsigned quadrant = static_cast<unsigned>(bitsAt(product, point)) & 3u;
    // The fraction F, 256 bits below the point, highest word first.
    std::array<std::uint64_t, 4> fraction{bitsAt(product, point - 64), bitsAt(product, point - 128),
                                          bitsAt(product, point - 192), bitsAt(product, point - 256)};
    const bool negative = (fraction[0] >> 63) != 0;  // y − k < 0 for the nearest k, k one up
    if (negative) {
        quadrant = (quadrant + 1) & 3u;
        // 2^256 − F, the magnitude of r'.
        std::uint64_t borrow = 0;
        for (std::size_t i = 4; i-- > 0;) {
            const std::uint64_t word = 0 - fraction[i] - borrow;
            borrow = (fraction[i] != 0 || borrow != 0) ? 1 : 0;
            fraction[i] = word;
        }
    }
    // R', the top 128 bits of M below its L leading zeros, L ≤ the bound.
    std::size_t zeroWords = 0;
    while (zeroWords < 4 && fraction[zeroWords] == 0) ++zeroWords;
    if (zeroWords >= 2) {
        assert(false && "nearer a multiple of π/2 than the table's bound allows");
        return std::nullopt;
    }
    const int inner = std::countl_zero(fraction[zeroWords]);
    const int lead = 64 * static_cast<int>(zeroWords) + inner;
    assert(lead <= reducedLeadingZerosBound + 1);
    const auto at = [&](std::size_t i) { return i < 4 ? fraction[i] : std::uint64_t{0}; };
    const auto shifted = [&](std::size_t i) { return inner == 0 ? at(i) : (at(i) << inner) | (at(i + 1) >> (64 - inner)); };
    const Wide128 top{shifted(zeroWords), shifted(zeroWords + 1)};
    // r' = top × 2^(−128 − lead); ρ = r' × π/2 = ρ̂ × 2^(−127 − lead).
    Wide128 rho = multiplyHigh(top, halfPiUnits127);
    std::int64_t exponent = -lead;
    if ((rho.high >> 63) == 0) {
        rho = shiftedLeft(rho, 1);
        exponent -= 1;
    }
    return ReducedArgument{rho, exponent, reducedErrorUlps, negative, quadrant};
}

// sin ρ and cos ρ for the reduced argument, as positive approximations: those
// asked for.
struct ReducedValues {
    std::optional<Approximation> sine;
    std::optional<Approximation> cosine;
};

ReducedValues sineAndCosineOfReduced(const ReducedArgument& rho, bool wantSine, bool wantCosine) {
    ReducedValues result;
    // ρ < 2^−7 (so j = 0) or ρ in units of 2^−128 and the nearest step j.
    std::uint64_t j = 0;
    Wide128 rhoUnits{0, 0};
    if (rho.exponent >= -7) {
        assert(rho.exponent <= -1);
        rhoUnits = shiftedRight(rho.significand, static_cast<int>(-1 - rho.exponent));
        j = (rhoUnits + Wide128{std::uint64_t{1} << 57, 0}).high >> 58;  // round(64ρ)
    }
    if (j == 0) {
        // z = ρ² in units of 2^−128: ⌊significand²/2^128⌋ is ρ² × 2^(126 − 2 exponent).
        const Wide128 z = shiftedRight(multiplyHigh(rho.significand, rho.significand),
                                       static_cast<int>(-2 * rho.exponent - 2));
        if (wantCosine) {
            result.cosine = approximationOfFixed(false, alternatingSeries(cosineCoefficients, z), 127,
                                                 smallCosineErrorUnits + ((rho.errorUlps + 8191) >> 13));
        }
        if (wantSine) {
            const Wide128 value = multiplyHigh(rho.significand, alternatingSeries(sineCoefficients, z));
            result.sine = approximationOfFixed(false, value, static_cast<int>(126 - rho.exponent),
                                               smallSineErrorUnits + rho.errorUlps);
        }
        return result;
    }
    assert(j < static_cast<std::uint64_t>(sineCosineEntries));
    const Wide128 step{j << 58, 0};
    const bool below = rhoUnits < step;  // s < 0
    const Wide128 s = below ? step - rhoUnits : rhoUnits - step;
    assert(!(Wide128{std::uint64_t{1} << 57, 0} < s));  // |s| ≤ 2^−7, as the series' bounds assume
    const Wide128 z = multiplyHigh(s, s);
    const Wide128 cosS = alternatingSeries(cosineCoefficients, z);
    const Wide128 sinS = multiplyHigh(shiftedLeft(s, 1), alternatingSeries(sineCoefficients, z));  // units of 2^−128
    const SineCosineEntry& a = sineCosineTable[j];
    if (wantSine) {
        const Wide128 first = multiplyHigh(shiftedLeft(a.sine, 1), cosS);
        const Wide128 second = multiplyHigh(a.cosine, sinS);
        result.sine = approximationOfFixed(false, below ? first - second : first + second, 127,
                                           tableErrorUnits + rho.errorUlps);
    }
    if (wantCosine) {
        const Wide128 first = multiplyHigh(shiftedLeft(a.cosine, 1), cosS);
        const Wide128 second = multiplyHigh(a.sine, sinS);
        result.cosine = approximationOfFixed(false, below ? first + second : first - second, 127,
                                             tableErrorUnits + rho.errorUlps);
    }
    return result;
}

// The signs of sin|x| and cos|x| from k mod 4 and r's sign:
//   sin|x| = sin(r + kπ/2):  k ≡ 0: sin r,  1: cos r,  2: −sin r,  3: −cos r;
//   cos|x| = cos(r + kπ/2):  k ≡ 0: cos r,  1: −sin r, 2: −cos r,  3: sin r;
// sin r = ±sin ρ with r's sign, cos r = cos ρ; sin(−x) = −sin x, cos(−x) = cos x.
std::optional<Approximation> withSign(std::optional<Approximation> approximation, bool negative) {
    if (approximation) approximation->negative = negative;
    return approximation;
}

std::optional<Approximation> fastSineOrCosine(const ExtendedReal& x, bool sine) {
    assert(!x.isZero() && !x.isInfinite());
    const auto rho = reduced(x);
    if (!rho) return std::nullopt;
    const unsigned q = rho->quadrant;
    const bool useSine = sine ? q % 2 == 0 : q % 2 == 1;
    bool negative = sine ? q >= 2 : (q == 1 || q == 2);
    if (useSine && rho->negative) negative = !negative;
    if (sine && x.negative) negative = !negative;
    const ReducedValues values = sineAndCosineOfReduced(*rho, useSine, !useSine);
    return withSign(useSine ? values.sine : values.cosine, negative);
}

}  // namespace

FastSineAndCosine fastSineAndCosine(const ExtendedReal& x) {
    assert(!x.isZero() && !x.isInfinite());
    const auto rho = reduced(x);
    if (!rho) return {};
    const ReducedValues values = sineAndCosineOfReduced(*rho, true, true);
    const bool sinRNegative = rho->negative;
    const std::optional<Approximation>& sinR = values.sine;
    const std::optional<Approximation>& cosR = values.cosine;
    FastSineAndCosine result;
    switch (rho->quadrant) {
        case 0: result = {withSign(sinR, sinRNegative), withSign(cosR, false)}; break;
        case 1: result = {withSign(cosR, false), withSign(sinR, !sinRNegative)}; break;
        case 2: result = {withSign(sinR, !sinRNegative), withSign(cosR, true)}; break;
        default: result = {withSign(cosR, true), withSign(sinR, sinRNegative)}; break;
    }
    if (x.negative && result.sine) result.sine->negative = !result.sine->negative;
    return result;
}

std::optional<ExtendedReal> exactSine(const ExtendedReal& x) {
    if (x.isZero()) return x;
    return std::nullopt;
}

std::optional<Approximation> fastSine(const ExtendedReal& x) { return fastSineOrCosine(x, true); }

std::optional<ExtendedReal> exactCosine(const ExtendedReal& x) {
    if (x.isZero()) return extendedRealFromInteger(1);
    return std::nullopt;
}

std::optional<Approximation> fastCosine(const ExtendedReal& x) { return fastSineOrCosine(x, false); }

}  // namespace vantrelo
