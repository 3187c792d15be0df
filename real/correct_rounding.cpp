#include "real/correct_rounding.h"

#include <bit>

namespace vantrelo {
namespace {

// A bound this large is of no use to the decision; the enclosure evaluation is cheaper.
constexpr std::uint64_t largestUsefulErrorUlps = std::uint64_t{1} << 60;

ExtendedReal rounded(bool negative, const Wide128& significand, std::int64_t exponent, bool sticky) {
    return roundToExtended(negative, exponent, significand.high, significand.low, sticky);
}

// The cases beside the usual one: a result at the ends of the range or an
// interval near a midpoint, each end rounded on its own. Kept out of line so
// that the usual case stays small.
[[gnu::noinline]] std::optional<ExtendedReal> roundedAtBothEnds(const Approximation& a) {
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

}  // namespace

std::optional<ExtendedReal> roundedIfDecided(const Approximation& a) {
    assert((a.significand.high >> 63) != 0);
    if (a.errorUlps >= largestUsefulErrorUlps) return std::nullopt;
    // The usual case, a normal result whose interval holds no midpoint: the
    // 64 bits below the kept ones stay on one side of ½ ulp. The lower end may
    // fall into the binade below and the upper end carry into the one above;
    // both still round alike, as the bound (below 2^60) is far below the
    // quarter ulp of 2^62 there. low − ½ ulp is low with its top bit flipped,
    // as a signed number; without branches, as its sign is anyone's guess.
    if (a.exponent > smallestNormalExtendedExponent && a.exponent < largestExtendedExponent) {
        const std::uint64_t low = a.significand.low;
        const auto fromHalf = static_cast<std::int64_t>(low ^ significandTopBit);
        const std::uint64_t distance =
            fromHalf < 0 ? 0 - static_cast<std::uint64_t>(fromHalf) : static_cast<std::uint64_t>(fromHalf);
        if (distance > a.errorUlps) {
            std::uint64_t kept = a.significand.high + (fromHalf > 0 ? 1 : 0);
            std::int64_t exponent = a.exponent;
            if (kept == 0) {  // carried out of the top: 2^64, one binade up
                kept = significandTopBit;
                exponent += 1;
            }
            return ExtendedReal{a.negative, {kept, static_cast<std::int32_t>(exponent)}};
        }
    }
    return roundedAtBothEnds(a);
}

std::optional<Approximation> approximationOfFixed(bool negative, const Wide128& magnitude, int fractionBits,
                                                  std::uint64_t errorUnits) {
    if (magnitude.high == 0 && magnitude.low == 0) return std::nullopt;
    const int lead = leadingZeros(magnitude);
    // The bound grows with the significand; of no use once it reaches 2^60 ulps.
    if (errorUnits != 0 && (lead >= 60 || (errorUnits >> (60 - lead)) != 0)) return std::nullopt;
    return Approximation{negative, shiftedLeft(magnitude, lead), 127 - fractionBits - lead, errorUnits << lead};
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
