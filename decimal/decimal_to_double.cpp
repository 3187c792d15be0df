#include "decimal/decimal_to_double.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <optional>

#include "real/extended_magnitude.h"
#include "decimal/power_of_ten.h"
#include "decimal/wide_power_of_ten.h"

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
static_assert(smallestScale >= smallestWidePower && largestScale + significantDigitsKept - 1 <= largestWidePower);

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

// Steps 5 to 7 of the head comment of decimal_to_double.h, exactly as stated:
// the definition of the result.
DecimalConversion referenceConversion(ScaledDecimal decimal, bool negative) {
    const std::uint64_t padded = decimal.digits * integerPowersOfTen[static_cast<std::size_t>(decimal.padding)];
    const ExtendedMagnitude x = scaleByPowerOfTen(magnitudeFromInteger(padded), decimal.scale);
    if (isAtLeast(x, largestDoubleMagnitude)) return {0.0, true};
    return {roundToDouble(x, negative).value, false};
}

// --- The fast path ------------------------------------------------------------
//
// The reference's x differs from the exact M × 10^E only by its roundings: M
// is exact, each of the at most 3 factors is the extended value nearest to its
// power of ten and each of the at most 3 products is rounded to nearest, each
// multiplying the value by some 1 + ε with |ε| ≤ u = 2^−64:
//     x = M × 10^E × (1 + δ),  |δ| ≤ (1 + u)^6 − 1 < 6u + 16u².
//
// The fast path forms M × 10^E with one product of the digits kept (normalised
// to 64 bits) and the 128-bit power of ten that stands for 10^E and the
// padding of M, rounded down, and keeps the top 64 bits s
// of the 192-bit product: with the binade of the product, the exact value is
// s′ × 2^(e − 63) for some real s′ with s ≤ s′ < s + 1 + 2^−60, s in [2^63, 2^64).
// In units of 2^(e − 63) the reference's x is then within (6u + 16u²) × 2^64
// < 6.01 of s′, so within (s − 6.01, s + 7.01).
//
// A double keeps the top 53 bits of s; its rounding boundaries are where the
// lower 11 bits are 0x400 (ties at exactly that point). When the lower 11 bits
// of s lie outside [0x400 − 8, 0x400 + 7], no boundary lies between x and s′,
// and rounding s gives the reference's double. Near a power of two the same
// holds, the boundaries on the other side being far off.
//
// The fast path stays in the normal binades from 2^−1021 up; below them the
// double may be subnormal, and the reference decides. At the top, x ≥ the
// largest double (2^1024 − 2^971, s = 0xFFFFFFFFFFFFF800 in the binade 1023)
// is an overflow: a binade of 1024 or more is one, and the reference decides
// for s from 0xFFFFFFFFFFFFF000 in the binade 1023.
//
// About 1 number in 120 is left to the reference, among them every M × 10^E
// exactly halfway between two doubles.
constexpr std::uint64_t nearHalfway = 0x400 - 8;  // the lower 11 bits from here …
constexpr std::uint64_t halfwayWidth = 16;        // … for this many values

// The window against the bound: with the boundary b (lower bits 0x400), the
// reference's x and s′ lie in (s − 6.01, s + 7.01); s ≤ b − 8 puts both below
// b, s ≥ b + 7 both above it. The 6 is one 2^−64 per rounding (3 factors,
// 3 products), the 1 the part of s′ below s, the 0.01 the higher terms.
constexpr std::uint64_t roundingsOfTheReference = 6;
constexpr std::uint64_t boundBelowS = roundingsOfTheReference + 1;      // ⌈6.01⌉
constexpr std::uint64_t boundAboveS = roundingsOfTheReference + 1 + 1;  // ⌈7.01⌉
static_assert(0x400 - nearHalfway >= boundAboveS, "a boundary above s within the bound is not caught");
static_assert(nearHalfway + halfwayWidth - 0x400 >= boundBelowS, "a boundary below s within the bound is not caught");

// The result as the bits of the double (0 on overflow), in whole words.
struct FastConversion {
    std::uint64_t bits;
    bool overflow;
    bool decided;  // false where the fast path leaves the result to the reference
};

FastConversion fastConversion(ScaledDecimal decimal, bool negative) {
    // M × 10^E as the digits kept (normalised: shifted up by `zeros` places)
    // times 10^power.
    const int power = decimal.scale + decimal.padding;
    const int zeros = std::countl_zero(decimal.digits);
    const std::uint64_t normalised = decimal.digits << zeros;
    assert(normalised >> 63 == 1);
    const auto [top, middle] = multiplyWideTop(normalised, widePowerOfTen(power));
    // M × 10^E = W × 2^(e10 − zeros − 127) for the 192-bit product W in
    // [2^190, 2^192), e10 the binary exponent of 10^power; s is the top 64 bits
    // of W from its top bit on. (By arithmetic: which of the two it is, is data,
    // not control flow.)
    const unsigned topBit = static_cast<unsigned>(top >> 63), shift = 1 - topBit;
    const std::uint64_t significand = (top << shift) | ((middle >> 63) & shift);
    const int exponent = 63 - zeros + binaryExponentOfPowerOfTen(power) + static_cast<int>(topBit);

    if (exponent > 1023) return {0, true, true};
    const bool nearLargest = exponent == 1023 && significand >= 0xFFFFFFFFFFFFF000u;
    const bool nearBoundary = (significand & 0x7FF) - nearHalfway < halfwayWidth;
    if (exponent < -1021 || nearLargest || nearBoundary) return {0, false, false};

    // Round to 53 bits; a carry to 2^53 moves into the next binade, which the
    // addition of the exponent field does by itself.
    const std::uint64_t kept = (significand >> 11) + ((significand & 0x7FF) > 0x400 ? 1 : 0);
    const std::uint64_t bits = (negative ? std::uint64_t{1} << 63 : 0) +
                               (static_cast<std::uint64_t>(exponent + 1022) << 52) + kept;
    return {bits, false, true};
}

}  // namespace

namespace detail {

DecimalConversion decimalToDoubleReference(const DecimalNumber& number) {
    if (number.leadingDigits == 0) return {0.0, false};
    return referenceConversion(scaledDecimal(number), number.negative);
}

std::optional<DecimalConversion> decimalToDoubleFast(const DecimalNumber& number) {
    if (number.leadingDigits == 0) return DecimalConversion{0.0, false};
    const FastConversion fast = fastConversion(scaledDecimal(number), number.negative);
    if (!fast.decided) return std::nullopt;
    return DecimalConversion{std::bit_cast<double>(fast.bits), fast.overflow};
}

}  // namespace detail

DecimalConversion decimalToDouble(const DecimalNumber& number) {
    std::uint64_t bits = 0;  // +0 without a nonzero digit
    bool overflow = false;
    if (number.leadingDigits != 0) {
        const ScaledDecimal decimal = scaledDecimal(number);
        const FastConversion fast = fastConversion(decimal, number.negative);
        if (fast.decided) {
            bits = fast.bits;
            overflow = fast.overflow;
        } else {
            const DecimalConversion reference = referenceConversion(decimal, number.negative);
            bits = std::bit_cast<std::uint64_t>(reference.value);
            overflow = reference.overflow;
        }
    }
    return {std::bit_cast<double>(bits), overflow};
}

}  // namespace vantrelo
