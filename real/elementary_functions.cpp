#include "real/elementary_functions.h"

#include <optional>

#include "real/elementary_evaluations.h"

namespace vantrelo {

namespace {

const ExtendedReal one = extendedRealFromInteger(1);

// Outside the logarithms' domain, or at its ends: a NaN for a NaN or a
// negative x, −∞ for ±0, +∞ for +∞.
std::optional<ExtendedReal> logarithmOutsideTheFiniteDomain(const ExtendedReal& x) {
    if (x.isNaN() || (x.negative && !x.isZero())) return extendedNaN();
    if (x.isZero()) return extendedInfinity(true);
    if (x.isInfinite()) return x;
    return std::nullopt;
}

// From this power down 2^x rounds to 0 (at it, a tie with the smallest subnormal).
constexpr std::int64_t largestZeroPower = smallestNormalExtendedExponent - 64;  // −16446

}  // namespace

std::optional<ExtendedReal> directNaturalLogarithm(const ExtendedReal& x) {
    if (const auto outside = logarithmOutsideTheFiniteDomain(x)) return outside;
    if (x.isIdenticalTo(one)) return ExtendedReal{};
    return std::nullopt;
}

std::optional<ExtendedReal> directBinaryLogarithm(const ExtendedReal& x) {
    if (const auto outside = logarithmOutsideTheFiniteDomain(x)) return outside;
    if (x.significand() == significandTopBit) return extendedRealFromInteger(x.exponent());
    return std::nullopt;
}

std::optional<ExtendedReal> directBinaryPower(const ExtendedReal& x) {
    if (x.isNaN()) return x;
    if (x.isZero()) return one;
    const std::int32_t e = x.exponent();
    const std::uint64_t m = x.significand();
    if (e >= 14) {
        // x ≥ 16384, or x ≤ −32768 (±∞ among them): beyond the format either
        // way; x ≤ −16446: 0.
        if (e >= 15 || !x.negative) return x.negative ? ExtendedReal{} : extendedInfinity(false);
        if ((m >> 49) >= static_cast<std::uint64_t>(-largestZeroPower)) return ExtendedReal{};
    }
    // An integer (|x| ≥ 1, e from 0 to 14) has no bits below its units.
    const bool integer = e >= 0 && (m << ((e + 1) & 63)) == 0;
    if (!integer) return std::nullopt;
    // An integer k from −16445 to 16383: 2^k exactly (below −16382 a subnormal).
    const auto whole = static_cast<std::int32_t>(m >> (63 - e));
    return ExtendedReal{false, {significandTopBit, x.negative ? -whole : whole}};
}

std::optional<ExtendedReal> directSine(const ExtendedReal& x) {
    if (x.isNaN() || x.isInfinite()) return extendedNaN();
    if (x.isZero()) return x;
    return std::nullopt;
}

std::optional<ExtendedReal> directCosine(const ExtendedReal& x) {
    if (x.isNaN() || x.isInfinite()) return extendedNaN();
    if (x.isZero()) return one;
    return std::nullopt;
}

// atan ±∞ = ±π/2 is left to the enclosures, π/2 not being a value of the format.
std::optional<ExtendedReal> directArctangent(const ExtendedReal& x) {
    if (x.isNaN() || x.isZero()) return x;
    return std::nullopt;
}

ExtendedReal correctlyRounded(const ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    if (const auto direct = evaluation.direct(x)) return *direct;
    return correctlyRoundedByEnclosures(evaluation.enclosed, x);
}

ExtendedReal naturalLogarithm(const ExtendedReal& x) { return correctlyRounded(naturalLogarithmEvaluation, x); }

ExtendedReal binaryLogarithm(const ExtendedReal& x) { return correctlyRounded(binaryLogarithmEvaluation, x); }

BinaryPower binaryPower(const ExtendedReal& x) {
    const ExtendedReal value = correctlyRounded(binaryPowerEvaluation, x);
    return {value, value.isInfinite(), value.isZero() || value.exponent() < smallestNormalExtendedExponent};
}

ExtendedReal sine(const ExtendedReal& x) { return correctlyRounded(sineEvaluation, x); }

ExtendedReal cosine(const ExtendedReal& x) { return correctlyRounded(cosineEvaluation, x); }

ExtendedReal arctangent(const ExtendedReal& x) { return correctlyRounded(arctangentEvaluation, x); }

}  // namespace vantrelo
