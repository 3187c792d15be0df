// The fast evaluation of sin x and cos x, |x| ≤ 2^31, in 128-bit fixed point,
// with the argument reduced exactly (not by a rounded π/4).
//
// Reduction. Below π/4 the argument is its own reduced argument, exactly.
// Otherwise y = |x| × 2/π is formed from 2/π in 256 bits rounded down
// (real/elementary_tables.h): |x| < 2^32 has a 64-bit significand, so the
// product is exact but for 2/π's dropped bits, which lower y by less than
// 2^32 × 2^−256 = 2^−224. k is the integer nearest to y and r' = y − k,
// |r'| ≤ ½, is kept to 192 bits below the point (rounded down): as the
// magnitude M of r' it is then off by less than 2 units of 2^−192. Then
//     |x| = k × π/2 + r,  r = r' × π/2,
// and sin|x|, cos|x| follow from ±sin ρ, ±cos ρ, ρ = |r| ≤ π/4, by k mod 4.
// M with L leading zeros gives its top 128 bits R' within 2 ulps for L < 64
// (the 2 units are worth at most one ulp, the bits dropped below R' less
// than one more) and within 2^(L − 63) ulps for L ≥ 64 (an exact shift, the
// 2 units worth 2^(L − 63) ulps). ρ̂ = ⌊R' × π̂/2 / 2^128⌋, π/2 to nearest in units of
// 2^−127, is then within 0.786 × E + ½ + 1 of its units, E the error of R';
// normalised (one place up at most), ρ is known within ε_ρ = 2E + 3 ulps.
// The distance of a multiple of π/2 from the arguments allowed (so L) is not
// bounded here: the bound simply grows, and the enclosure evaluation takes over.
//
// The series, for ρ = a + s with a = j/64 the nearest step, |s| ≤ 2^−7:
//     S(z) = Σ_{n≤6} (−z)^n/(2n + 1)!,  C(z) = Σ_{n≤6} (−z)^n/(2n)!,  z = s²,
//     sin s = s S(z),  cos s = C(z),
// the terms left out below z^7/15! < 2^−138 and z^7/14! < 2^−134 for
// z ≤ 2^−14. By Horner's rule in units of 2^−127 (coefficients to nearest,
// products rounded down, errors carried on multiplied by z): Ŝ within 1.6,
// Ĉ within 1.76 (with z itself rounded down, ¼).
//   j = 0 (ρ < 1/128): sin ρ = ρ S(ρ²) relative, within 1.6 + ½ε_ρ + 1 <
//     3 + ε_ρ units of the product; cos ρ = C(ρ²) within 2 units of 2^−127,
//     and ρ's error moves it by less than ρ² ε_ρ 2^−127 < 2^−13 ε_ρ units more.
//   j ≥ 1: with sin a, cos a from the table (½ unit of 2^−127 each),
//     sin(a ± |s|) = sin a cos s ± cos a sin s,
//     cos(a ± |s|) = cos a cos s ∓ sin a sin s,
//   each product rounded down in units of 2^−127: within 0.71 × 1.76 + ½ + 1
//   and 0.52 + 1 (sine, 4.3 in all), 1.76 + ½ + 1 and 0.37 + 1 (cosine, 4.7),
//   and ρ's error adds ½ (ρ in units of 2^−128) + ½ε_ρ: 6 + ε_ρ units of 2^−127,
//   for values of at least sin(1/128) > 2^−7.1.
#include <array>
#include <cassert>

#include "real/elementary_evaluations.h"
#include "real/elementary_functions.h"
#include "real/elementary_tables.h"

namespace vantrelo {
namespace {

constexpr int seriesDegree = 6;
// z^7/15! < 2^−130 and z^7/14! < 2^−130 for z ≤ 2^−14: 14 × 7 + log2(14!) = 98 + 36.3.
static_assert(14 * (seriesDegree + 1) + 36 >= 130);

constexpr std::array<Wide128, seriesDegree + 1> coefficientsOf(int offset) {
    std::array<Wide128, seriesDegree + 1> coefficients{};
    for (int n = 0; n <= seriesDegree; ++n) coefficients[n] = reciprocalUnits127(factorial(2 * n + offset));
    return coefficients;
}
constexpr std::array<Wide128, seriesDegree + 1> sineCoefficients = coefficientsOf(1);    // 1/(2n + 1)!
constexpr std::array<Wide128, seriesDegree + 1> cosineCoefficients = coefficientsOf(0);  // 1/(2n)!

// The error bounds derived above, beside the error of ρ.
constexpr std::uint64_t smallSineErrorUnits = 3;
constexpr std::uint64_t smallCosineErrorUnits = 2;
constexpr std::uint64_t tableErrorUnits = 6;

// ⌊π/4 × 2^64⌋: a significand of a value in [½, 1) at most this is below π/4.
constexpr std::uint64_t quarterPiUnits = 0xC90FDAA22168C234u;

// Σ (−z)^n c_n by Horner's rule, z in units of 2^−128, the result in units of 2^−127.
Wide128 alternatingSeries(const std::array<Wide128, seriesDegree + 1>& coefficients, const Wide128& z) {
    Wide128 sum = coefficients[seriesDegree];
    for (int n = seriesDegree - 1; n >= 0; --n) sum = coefficients[n] - multiplyHigh(z, sum);
    return sum;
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
std::uint64_t bitsAt(const std::array<std::uint64_t, 5>& words, int lowest) {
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

    // significand × ⌊2/π × 2^256⌋: y = product × 2^(e − 319).
    std::array<std::uint64_t, 5> product{};
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const Wide128 part = multiplyWide(significand, twoOverPiUnits256[3 - i]);
        product[i] = part.low + carry;
        carry = part.high + (product[i] < part.low ? 1 : 0);
    }
    product[4] = carry;
    const int point = 319 - e;  // bits below it are y's fraction
    unsigned quadrant = static_cast<unsigned>(bitsAt(product, point)) & 3u;
    Wide192 fraction{bitsAt(product, point - 64), bitsAt(product, point - 128), bitsAt(product, point - 192)};
    const bool negative = (fraction.high >> 63) != 0;  // y − k < 0 for the nearest k, k one up
    if (negative) {
        quadrant = (quadrant + 1) & 3u;
        fraction = Wide192{} - fraction;  // 2^192 − F, the magnitude of r'
    }
    // R', the top 128 bits of M, and its error in ulps.
    Wide128 top{0, 0};
    int lead = 0;
    std::uint64_t errorOfTop = 2;
    if (fraction.high != 0) {
        lead = std::countl_zero(fraction.high);
        top = lead == 0 ? Wide128{fraction.high, fraction.middle}
                        : Wide128{(fraction.high << lead) | (fraction.middle >> (64 - lead)),
                                  (fraction.middle << lead) | (fraction.low >> (64 - lead))};
    } else if (fraction.middle != 0) {
        const int inner = std::countl_zero(fraction.middle);
        lead = 64 + inner;
        top = shiftedLeft(Wide128{fraction.middle, fraction.low}, inner);
        if (lead - 63 >= 58) return std::nullopt;  // a bound of no use
        errorOfTop = std::uint64_t{1} << (lead - 63);
    } else {
        return std::nullopt;
    }
    // r' = top × 2^(−128 − lead); ρ = r' × π/2 = ρ̂ × 2^(−127 − lead).
    Wide128 rho = multiplyHigh(top, halfPiUnits127);
    std::int64_t exponent = -lead;
    if ((rho.high >> 63) == 0) {
        rho = shiftedLeft(rho, 1);
        exponent -= 1;
    }
    return ReducedArgument{rho, exponent, 2 * errorOfTop + 3, negative, quadrant};
}

// sin ρ or cos ρ for the reduced argument, as a positive approximation.
std::optional<Approximation> sineOrCosineOfReduced(const ReducedArgument& rho, bool sine) {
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
        if (!sine) {
            return approximationOfFixed(false, alternatingSeries(cosineCoefficients, z), 127,
                                        smallCosineErrorUnits + ((rho.errorUlps + 8191) >> 13));
        }
        const Wide128 value = multiplyHigh(rho.significand, alternatingSeries(sineCoefficients, z));
        return approximationOfFixed(false, value, static_cast<int>(126 - rho.exponent), smallSineErrorUnits + rho.errorUlps);
    }
    assert(j < static_cast<std::uint64_t>(sineCosineEntries));
    const Wide128 step{j << 58, 0};
    const bool below = rhoUnits < step;  // s < 0
    const Wide128 s = below ? step - rhoUnits : rhoUnits - step;
    const Wide128 z = multiplyHigh(s, s);
    const Wide128 cosS = alternatingSeries(cosineCoefficients, z);
    const Wide128 sinS = multiplyHigh(shiftedLeft(s, 1), alternatingSeries(sineCoefficients, z));  // units of 2^−128
    const SineCosineEntry& a = sineCosineTable[j];
    Wide128 value{0, 0};
    if (sine) {
        const Wide128 first = multiplyHigh(shiftedLeft(a.sine, 1), cosS);
        const Wide128 second = multiplyHigh(a.cosine, sinS);
        value = below ? first - second : first + second;
    } else {
        const Wide128 first = multiplyHigh(shiftedLeft(a.cosine, 1), cosS);
        const Wide128 second = multiplyHigh(a.sine, sinS);
        value = below ? first + second : first - second;
    }
    return approximationOfFixed(false, value, 127, tableErrorUnits + rho.errorUlps);
}

std::optional<Approximation> fastSineOrCosine(const ExtendedReal& x, bool sine) {
    assert(!x.isZero() && x.exponent() <= largestTrigonometricArgumentExponent);
    assert(x.exponent() < largestTrigonometricArgumentExponent || x.significand() == significandTopBit);
    const auto rho = reduced(x);
    if (!rho) return std::nullopt;
    // sin|x| = sin(r + kπ/2):  k ≡ 0: sin r,  1: cos r,  2: −sin r,  3: −cos r;
    // cos|x| = cos(r + kπ/2):  k ≡ 0: cos r,  1: −sin r, 2: −cos r,  3: sin r;
    // sin r = ±sin ρ with r's sign, cos r = cos ρ; sin(−x) = −sin x, cos(−x) = cos x.
    const unsigned q = rho->quadrant;
    const bool useSine = sine ? q % 2 == 0 : q % 2 == 1;
    bool negative = sine ? q >= 2 : (q == 1 || q == 2);
    if (useSine && rho->negative) negative = !negative;
    if (sine && x.negative) negative = !negative;
    auto approximation = sineOrCosineOfReduced(*rho, useSine);
    if (approximation) approximation->negative = negative;
    return approximation;
}

}  // namespace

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
