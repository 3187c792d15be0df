#include "real/correct_rounding.h"

#include <bit>

namespace vantrelo {
namespace {

ExtendedReal rounded(bool negative, const Wide128& significand, std::int64_t exponent, bool sticky) {
    return roundToExtended(negative, exponent, significand.high, significand.low, sticky);
}

}  // namespace

std::optional<ExtendedReal> roundedIfDecidedInGeneral(const Approximation& a) {
    assert((a.significand.high >> 63) != 0);
    if (a.errorUlps >= largestUsefulErrorUlps) return std::nullopt;
    const Wide128 error{0, a.errorUlps};
    // The lower end falls at most one place below the binade (the bound is
    // far below 2^126), the upper end at most one place above it.
    Wide128 low = a.significand - error;
    std::int64_t lowExponent = a.exponent;
    if ((low.high >> 63) == 0) {
        low = shiftedLeft(low, 1);
        lowExponent -= 1;
    }
    const Wide128 sum{a.significand.high + (a.significand.low + a.errorUlps < a.significand.low ? 1 : 0),
                      a.significand.low + a.errorUlps};
    Wide128 high = sum;
    std::int64_t highExponent = a.exponent;
    bool highSticky = false;
    if (sum.high < a.significand.high) {  // carried out of bit 127: 2^128 + the rest
        highSticky = (sum.low & 1) != 0;
        high = {significandTopBit | (sum.high >> 1), (sum.high << 63) | (sum.low >> 1)};
        highExponent += 1;
    }
    const ExtendedReal lowRounded = rounded(a.negative, low, lowExponent, false);
    const ExtendedReal highRounded = rounded(a.negative, high, highExponent, highSticky);
    if (!lowRounded.isIdenticalTo(highRounded)) return std::nullopt;
    return lowRounded;
}

std::optional<Approximation> approximationOfFixed(bool negative, const Wide192& magnitude, int fractionBits,
                                                  std::uint64_t errorUnits) {
    if (magnitude.high == 0) return approximationOfFixed(negative, Wide128{magnitude.middle, magnitude.low}, fractionBits, errorUnits);
    // The top 128 bits: the bits dropped below them lower the value by less
    // than one new ulp, and the bound shrinks with the units.
    const int lead = std::countl_zero(magnitude.high);
    const int drop = 64 - lead;
    const Wide128 top = lead == 0 ? Wide128{magnitude.high, magnitude.middle}
                                  : Wide128{(magnitude.high << lead) | (magnitude.middle >> drop),
                                            (magnitude.middle << lead) | (magnitude.low >> drop)};
    const std::uint64_t scaledError =
        drop == 64 ? (errorUnits != 0 ? 1 : 0)
                   : (errorUnits >> drop) + ((errorUnits & ((std::uint64_t{1} << drop) - 1)) != 0 ? 1 : 0);
    return Approximation{negative, top, 127 - fractionBits + drop, scaledError + 1};
}

}  // namespace vantrelo
