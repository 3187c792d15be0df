// The decision of the fast evaluations: an approximation with a proven bound
// on its error decides the correctly rounded value when every value within
// the bound rounds to the same value of the 80-bit format; otherwise the enclosure
// evaluation is asked (real/enclosed_elementary.h).
#pragma once

#include <cstdint>
#include <optional>

#include "real/extended_real.h"
#include "real/fixed_point.h"

namespace vantrelo {

// The exact value lies within errorUlps × 2^(exponent − 127) of
//     ±significand × 2^(exponent − 127),
// the significand's top bit (bit 127) set.
struct Approximation {
    bool negative = false;
    Wide128 significand{0, 0};
    std::int64_t exponent = 0;
    std::uint64_t errorUlps = 0;
};

// The rounded value when both ends of the interval round alike.
std::optional<ExtendedReal> roundedIfDecided(const Approximation& approximation);

// An approximation from a fixed-point magnitude, value ≈ ±magnitude × 2^−fractionBits,
// within errorUnits of its units; normalised so that the bound is in ulps of
// the significand. Empty when the magnitude is too close to 0 for the bound.
std::optional<Approximation> approximationOfFixed(bool negative, const Wide128& magnitude, int fractionBits,
                                                  std::uint64_t errorUnits);
std::optional<Approximation> approximationOfFixed(bool negative, const Wide192& magnitude, int fractionBits,
                                                  std::uint64_t errorUnits);

}  // namespace vantrelo
