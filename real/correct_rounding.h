// The decision of the fast evaluations: an approximation with a proven bound
// on its error decides the correctly rounded value when every value within
// the bound rounds to the same value of the 80-bit format; otherwise the enclosure
// evaluation is asked (real/enclosed_elementary.h).
#pragma once

#include <cassert>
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

// A bound this large is of no use to the decision; the enclosure evaluation is cheaper.
inline constexpr std::uint64_t largestUsefulErrorUlps = std::uint64_t{1} << 60;

// roundedIfDecided (below) beyond its usual case: a result beside a power of
// two, near the ends of the format's range, or with a midpoint within the bound.
std::optional<ExtendedReal> roundedIfDecidedInGeneral(const Approximation& approximation);

// The usual case of the decision, here where the compiler sees it beside the
// fast evaluations: a normal result whose interval holds no midpoint, the 64
// bits below the kept ones staying on one side of ½ ulp. The lower end may
// fall into the binade below and the upper end carry into the one above; both
// still round alike, as the bound (below 2^60) is far below the quarter ulp
// of 2^62 there.
inline bool isClearOfMidpoints(const Approximation& a) {
    // |low − ½| from the difference's two's complement, without a branch on
    // which side of ½ the bits fall: that is data.
    const std::uint64_t offset = a.significand.low - significandTopBit;
    const std::uint64_t side = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset) >> 63);
    return a.errorUlps < largestUsefulErrorUlps && a.exponent > smallestNormalExtendedExponent &&
           a.exponent < largestExtendedExponent && ((offset ^ side) - side) > a.errorUlps;
}

// The rounded value when both ends of the interval round alike.
inline std::optional<ExtendedReal> roundedIfDecided(const Approximation& a) {
    assert((a.significand.high >> 63) != 0);
    if (isClearOfMidpoints(a)) {
        std::uint64_t kept = a.significand.high + (a.significand.low > significandTopBit ? 1 : 0);
        std::int64_t exponent = a.exponent;
        if (kept == 0) {  // carried out of the top: 2^64, one binade up
            kept = significandTopBit;
            exponent += 1;
        }
        return ExtendedReal{a.negative, {kept, static_cast<std::int32_t>(exponent)}};
    }
    return roundedIfDecidedInGeneral(a);
}

// An approximation from a fixed-point magnitude, value ≈ ±magnitude × 2^−fractionBits,
// within errorUnits of its units; normalised so that the bound is in ulps of
// the significand. Empty when the magnitude is too close to 0 for the bound.
// Here, beside the fast evaluations, so that the compiler can inline it into them.
inline std::optional<Approximation> approximationOfFixed(bool negative, const Wide128& magnitude, int fractionBits,
                                                         std::uint64_t errorUnits) {
    if (magnitude.high == 0 && magnitude.low == 0) return std::nullopt;
    const int lead = leadingZeros(magnitude);
    // The bound grows with the significand; of no use once it reaches 2^60 ulps.
    if (errorUnits != 0 && (lead >= 60 || (errorUnits >> (60 - lead)) != 0)) return std::nullopt;
    return Approximation{negative, shiftedLeft(magnitude, lead), 127 - fractionBits - lead, errorUnits << lead};
}
std::optional<Approximation> approximationOfFixed(bool negative, const Wide192& magnitude, int fractionBits,
                                                  std::uint64_t errorUnits);

}  // namespace vantrelo
