// The two parts of each elementary function of real/elementary_functions.h,
// for the functions themselves and for the tests, the reference driver and
// the bench, which look at each part apart:
//   direct    the value where it needs no approximation (an exact case, or an
//             argument outside the domain), else empty;
//   enclosed  the enclosure at a given precision (real/enclosed_elementary.h),
//             which correctlyRoundedByEnclosures narrows until the rounding
//             is decided.
#pragma once

#include <optional>
#include <string_view>

#include "real/enclosed_elementary.h"
#include "real/extended_real.h"

namespace vantrelo {

struct ElementaryEvaluation {
    std::string_view name;
    std::optional<ExtendedReal> (*direct)(const ExtendedReal&);
    EnclosedFunction enclosed;
};

std::optional<ExtendedReal> directNaturalLogarithm(const ExtendedReal& x);
std::optional<ExtendedReal> directBinaryLogarithm(const ExtendedReal& x);
std::optional<ExtendedReal> directBinaryPower(const ExtendedReal& x);
std::optional<ExtendedReal> directSine(const ExtendedReal& x);
std::optional<ExtendedReal> directCosine(const ExtendedReal& x);
std::optional<ExtendedReal> directArctangent(const ExtendedReal& x);

inline constexpr ElementaryEvaluation naturalLogarithmEvaluation{"ln", directNaturalLogarithm, enclosedNaturalLogarithm};
inline constexpr ElementaryEvaluation binaryLogarithmEvaluation{"log2", directBinaryLogarithm, enclosedBinaryLogarithm};
inline constexpr ElementaryEvaluation binaryPowerEvaluation{"exp2", directBinaryPower, enclosedBinaryPower};
inline constexpr ElementaryEvaluation sineEvaluation{"sin", directSine, enclosedSine};
inline constexpr ElementaryEvaluation cosineEvaluation{"cos", directCosine, enclosedCosine};
inline constexpr ElementaryEvaluation arctangentEvaluation{"atan", directArctangent, enclosedArctangent};

inline constexpr ElementaryEvaluation elementaryEvaluations[] = {naturalLogarithmEvaluation, binaryLogarithmEvaluation,
                                                                 binaryPowerEvaluation,      sineEvaluation,
                                                                 cosineEvaluation,           arctangentEvaluation};

// The direct value if there is one, else the enclosure evaluation's.
ExtendedReal correctlyRounded(const ElementaryEvaluation& evaluation, const ExtendedReal& x);

}  // namespace vantrelo
