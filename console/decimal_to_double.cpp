/*
 * Turns a parsed decimal number into a double: the digits are padded to a fixed count, scaled by a
 * power of ten in extended precision, then rounded to double.
 */
#include "console/decimal_to_double.h"

#include <algorithm>
#include <array>

#include "runtime/extended.h"
#include "runtime/power_of_ten.h"

namespace vantrelo {
namespace {

constexpr std::array<std::uint64_t, significantDigitsKept + 1> integerPowersOfTen = [] {
    std::array<std::uint64_t, significantDigitsKept + 1> powers{};
    std::uint64_t power = 1;
    for (auto& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

constexpr int smallestScale = -346;
constexpr int largestScale = 314;

}  // namespace

DecimalConversion decimalToDouble(const DecimalNumber& number) {
    if (number.leadingDigits == 0) return {0.0, false};

    const std::uint64_t padded =
        number.leadingDigits *
        integerPowersOfTen[static_cast<std::size_t>(significantDigitsKept - number.leadingDigitCount)];
    const int written = std::clamp(number.writtenExponent, -largestWrittenExponent, largestWrittenExponent);
    // Padding is taken back out here: 12.5, held as 125 with two digits before the point, is
    // scaled by 10 to the power 2 − significantDigitsKept.
    const int scale = std::clamp(written + number.digitsBeforePoint - number.leadingZeros - significantDigitsKept,
                                 smallestScale, largestScale);

    const Extended x = scaleByPowerOfTen(extendedFromInteger(padded), scale);
    // The sign is not yet applied, so one comparison covers both directions.
    if (isAtLeast(x, largestDoubleExtended)) return {0.0, true};
    return {roundToDouble(x, number.negative).value, false};
}

}  // namespace vantrelo
