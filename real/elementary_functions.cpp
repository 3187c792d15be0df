#include "real/elementary_functions.h"

#include <cassert>

#include "real/elementary_evaluations.h"

namespace vantrelo {

ExtendedReal correctlyRounded(const ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    if (const auto exact = evaluation.exactValue(x)) return *exact;
    if (const auto approximation = evaluation.fast(x)) {
        if (const auto rounded = roundedIfDecided(*approximation)) return *rounded;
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

SineAndCosine sineAndCosine(const ExtendedReal& x) {
    if (x.isZero()) return {sine(x), cosine(x)};
    const FastSineAndCosine fast = fastSineAndCosine(x);
    const auto decided = [&](const std::optional<Approximation>& approximation, const ElementaryEvaluation& evaluation) {
        if (approximation) {
            if (const auto rounded = roundedIfDecided(*approximation)) return *rounded;
        }
        return correctlyRoundedByEnclosures(evaluation.enclosed, x);
    };
    return {decided(fast.sine, sineEvaluation), decided(fast.cosine, cosineEvaluation)};
}

ExtendedReal arctangent(const ExtendedReal& x) { return correctlyRounded(arctangentEvaluation, x); }

}  // namespace vantrelo
