// The three parts of each elementary function of real/elementary_functions.h,
// one by one, for the functions themselves and for the tests that check each
// part against a high-precision reference:
//   exactValue  the value where it is a value of the format, else empty;
//   fast        the 128-bit approximation with its proven error bound, or
//               empty where the fast evaluation does not apply;
//   enclosed    the enclosure at a given precision (real/enclosed_elementary.h).
#pragma once

#include <optional>
#include <string_view>

#include "real/correct_rounding.h"
#include "real/extended_real.h"
#include "real/enclosed_elementary.h"

namespace vantrelo {

struct ElementaryEvaluation {
    std::string_view name;
    std::optional<ExtendedReal> (*exactValue)(const ExtendedReal&);
    std::optional<Approximation> (*fast)(const ExtendedReal&);
    EnclosedFunction enclosed;
};

std::optional<ExtendedReal> exactNaturalLogarithm(const ExtendedReal& x);
std::optional<Approximation> fastNaturalLogarithm(const ExtendedReal& x);
std::optional<ExtendedReal> exactBinaryLogarithm(const ExtendedReal& x);
std::optional<Approximation> fastBinaryLogarithm(const ExtendedReal& x);
// Both from one reduction and one evaluation of the series, each as
// fastNaturalLogarithm and fastBinaryLogarithm give it.
struct FastLogarithms {
    std::optional<Approximation> natural;
    std::optional<Approximation> binary;
};
FastLogarithms fastLogarithms(const ExtendedReal& x);
std::optional<ExtendedReal> exactBinaryPower(const ExtendedReal& x);
std::optional<Approximation> fastBinaryPower(const ExtendedReal& x);
std::optional<ExtendedReal> exactSine(const ExtendedReal& x);
std::optional<Approximation> fastSine(const ExtendedReal& x);
std::optional<ExtendedReal> exactCosine(const ExtendedReal& x);
std::optional<Approximation> fastCosine(const ExtendedReal& x);
// Both from one reduction and one evaluation of the series, each as fastSine
// and fastCosine give it.
struct FastSineAndCosine {
    std::optional<Approximation> sine;
    std::optional<Approximation> cosine;
};
FastSineAndCosine fastSineAndCosine(const ExtendedReal& x);
std::optional<ExtendedReal> exactArctangent(const ExtendedReal& x);
std::optional<Approximation> fastArctangent(const ExtendedReal& x);

inline constexpr ElementaryEvaluation naturalLogarithmEvaluation{"ln", exactNaturalLogarithm, fastNaturalLogarithm,
                                                                 enclosedNaturalLogarithm};
inline constexpr ElementaryEvaluation binaryLogarithmEvaluation{"log2", exactBinaryLogarithm, fastBinaryLogarithm,
                                                                enclosedBinaryLogarithm};
inline constexpr ElementaryEvaluation binaryPowerEvaluation{"exp2", exactBinaryPower, fastBinaryPower, enclosedBinaryPower};
inline constexpr ElementaryEvaluation sineEvaluation{"sin", exactSine, fastSine, enclosedSine};
inline constexpr ElementaryEvaluation cosineEvaluation{"cos", exactCosine, fastCosine, enclosedCosine};
inline constexpr ElementaryEvaluation arctangentEvaluation{"atan", exactArctangent, fastArctangent, enclosedArctangent};

inline constexpr ElementaryEvaluation elementaryEvaluations[] = {naturalLogarithmEvaluation, binaryLogarithmEvaluation,
                                                                 binaryPowerEvaluation,      sineEvaluation,
                                                                 cosineEvaluation,           arctangentEvaluation};

// exactValue, else the fast approximation if it decides, else the enclosure evaluation.
ExtendedReal correctlyRounded(const ElementaryEvaluation& evaluation, const ExtendedReal& x);

}  // namespace vantrelo
