#include "decimal/decimal_to_double.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "real/extended_magnitude.h"
#include "decimal/power_of_ten.h"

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
static_assert(-smallestScale <= largestScalingPower && largestScale <= largestScalingPower);

// Steps 3 and 4: E, and M as the digits kept times the power of ten that pads
// them to 18 digits: M × 10^E = digits × 10^(E + padding).
struct ScaledDecimal {
    std::uint64_t digits;  // the digits kept, not padded
    int padding;           // 18 − the number of digits kept
    int scale;             // E
};

ScaledDecimal scaledDecimal(const DecimalNumber& number) {
    assert(number.leadingDigits != 0);
    const int written = std::clamp(number.writtenExponent, -largestWrittenExponent, largestWrittenExponent);
    const int scale = std::clamp(written + number.digitsBeforePoint - number.leadingZeros - significantDigitsKept,
                                 smallestScale, largestScale);
    return {number.leadingDigits, significantDigitsKept - number.leadingDigitCount, scale};
}

}  // namespace

DecimalConversion decimalToDouble(const DecimalNumber& number) {
    if (number.leadingDigits == 0) return {0.0, false};
    // Steps 5 to 7 of the head comment of decimal_to_double.h, exactly as stated.
    const ScaledDecimal decimal = scaledDecimal(number);
    const std::uint64_t padded = decimal.digits * integerPowersOfTen[static_cast<std::size_t>(decimal.padding)];
    const ExtendedMagnitude x = scaleByPowerOfTen(magnitudeFromInteger(padded), decimal.scale);
    if (isAtLeast(x, largestDoubleMagnitude)) return {0.0, true};
    return {roundToDouble(x, number.negative).value, false};
}

}  // namespace vantrelo
