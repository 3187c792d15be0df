// Scaling by a power of ten, as both number conversions do it:
//
//   x × 10^n is formed from the octal digits of |n|, q0 (lowest), q1, q2, as
//       x × 10^(±q0) × 10^(±8·q1) × 10^(±64·q2)
//   in this order, skipping the digits that are 0, each factor the extended
//   value nearest to its power of ten and each product rounded to nearest,
//   ties to even. The order and the rounding after each product are part of the
//   result, which is why the factors are not combined.
//
// The factors exist for q0 and q1 from 1 to 7 and q2 from 1 to 5, both signs:
// |n| up to 5 × 64 + 63 = 383, more than either conversion needs (the number
// text scales by up to 324, the parse by −346 to 314).
#pragma once

#include <array>
#include <cassert>
#include <cstdlib>
#include <iterator>

#include "real/extended_magnitude.h"

namespace vantrelo {

struct PowerOfTenFactor {
    int power;
    ExtendedMagnitude value;
};

// Every factor with its power, as generated.
inline constexpr PowerOfTenFactor powerOfTenFactors[] = {
#include "decimal/power_of_ten_table.inc"
};

inline constexpr int largestScalingPower = 5 * 64 + 7 * 8 + 7;

namespace detail {
// factorByDigit[sign][position][digit]: sign 0 for positive powers, 1 for
// negative. The digit 0 has the exact 1, so that skipping a factor and
// multiplying by it are the same.
using FactorGrid = std::array<std::array<std::array<ExtendedMagnitude, 8>, 3>, 2>;
constexpr FactorGrid gridOfFactors() {
    FactorGrid grid{};
    for (auto& bySign : grid) {
        for (auto& byPosition : bySign) byPosition[0] = magnitudeOne;
    }
    for (const PowerOfTenFactor& factor : powerOfTenFactors) {
        int magnitude = factor.power < 0 ? -factor.power : factor.power;
        int position = 0;
        while (magnitude % 8 == 0) {
            magnitude /= 8;
            ++position;
        }
        grid[factor.power < 0 ? 1 : 0][static_cast<std::size_t>(position)][static_cast<std::size_t>(magnitude)] =
            factor.value;
    }
    return grid;
}
inline constexpr FactorGrid factorByDigit = gridOfFactors();
}  // namespace detail

// The three products are always formed, the ones for the digits 0 by the exact
// 1: the same value as skipping them, with no branch on the digits.
constexpr ExtendedMagnitude scaleByPowerOfTen(ExtendedMagnitude x, int power) {
    assert(power >= -largestScalingPower && power <= largestScalingPower);
    const auto& factors = detail::factorByDigit[power < 0 ? 1 : 0];
    const unsigned magnitude = static_cast<unsigned>(power < 0 ? -power : power);
    x = multiplyRounded(x, factors[0][magnitude & 7]);
    x = multiplyRounded(x, factors[1][(magnitude >> 3) & 7]);
    return multiplyRounded(x, factors[2][magnitude >> 6]);
}

}  // namespace vantrelo
