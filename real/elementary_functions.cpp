#include "real/elementary_functions.h"

#include <cassert>

#include "real/elementary_evaluations.h"

namespace vantrelo {

namespace {

// The value member by member: each read as it was written, so that the loads
// take the stores' values at once (a copy of the whole in wider loads waits
// for the stores to reach the cache).
ExtendedReal copied(const ExtendedReal& value) { return ExtendedReal{value.negative, {value.significand(), value.exponent()}}; }

}  // namespace

ExtendedReal correctlyRounded(const ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    if (const auto exact = evaluation.exactValue(x)) return *exact;
    if (const auto approximation = evaluation.fast(x)) {
        if (const auto rounded = roundedIfDecided(*approximation)) return copied(*rounded);
    }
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

namespace {

// The fast approximation if it decides, else the enclosure evaluation.
ExtendedReal decided(const std::optional<Approximation>& approximation, const ElementaryEvaluation& evaluation,
                     const ExtendedReal& x) {
    if (approximation) {
        if (const auto rounded = roundedIfDecided(*approximation)) return copied(*rounded);
    }
    return correctlyRoundedByEnclosures(evaluation.enclosed, x);
}

}  // namespace

Logarithms naturalAndBinaryLogarithm(const ExtendedReal& x) {
    const auto exactNatural = exactNaturalLogarithm(x);
    const auto exactBinary = exactBinaryLogarithm(x);
    if (exactNatural || exactBinary) return {naturalLogarithm(x), binaryLogarithm(x)};
    const FastLogarithms fast = fastLogarithms(x);
    return {decided(fast.natural, naturalLogarithmEvaluation, x), decided(fast.binary, binaryLogarithmEvaluation, x)};
}

SineAndCosine sineAndCosine(const ExtendedReal& x) {
    if (x.isZero()) return {sine(x), cosine(x)};
    const FastSineAndCosine fast = fastSineAndCosine(x);
    return {decided(fast.sine, sineEvaluation, x), decided(fast.cosine, cosineEvaluation, x)};
}

ExtendedReal arctangent(const ExtendedReal& x) { return correctlyRounded(arctangentEvaluation, x); }

}  // namespace vantrelo
