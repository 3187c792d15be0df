// The IEEE double addition x + y, rounded to nearest with ties to even, in
// integers: the same bits as the hardware's own `+` in its default rounding,
// but with no floating-point operation, so that no exception flag (inexact,
// overflow) is raised.
//
//   Each operand is m × 2^E with m its 53-bit significand (the hidden bit
//   included, none for a subnormal) and E = max(field, 1) − 1075. Both are
//   carried 10 places up, so that a significand lies below 2^63 and a sum
//   below 2^64. The smaller magnitude is shifted down to the larger one's
//   exponent; the bits it loses are only possible at a distance above 10,
//   and they are kept as one sticky bit ORed into its lowest place. Then the
//   exact sum (or difference) lies strictly between the same two even
//   multiples of that place as the computed one, and every rounding boundary
//   below is such a multiple: with the larger operand normal and the
//   distance above 10, the computed value is at least 2^61, so at least 9
//   places are rounded off.
//   The result keeps its top 53 bits, or, below the normal range, the bits
//   from 2^−1074 up (a subnormal; a carry to 2^52 there gives the smallest
//   normal double by itself), rounded to nearest with ties to even; a carry to
//   2^53 moves into the next binade, and an exponent field of 0x7FF is an
//   infinity (overflow). The sign is the larger magnitude's; an exact
//   cancellation gives +0, and the sum of two zeros is −0 only when both are.
//
// Operands are finite (infinities and NaNs are not arguments here).
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>

namespace vantrelo {

constexpr double addDoubles(double x, double y) {
    constexpr std::uint64_t signBit = std::uint64_t{1} << 63;
    constexpr std::uint64_t hiddenBit = std::uint64_t{1} << 52;
    constexpr int carriedPlaces = 10;
    const std::uint64_t xBits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t yBits = std::bit_cast<std::uint64_t>(y);
    assert(((xBits >> 52) & 0x7FF) != 0x7FF && ((yBits >> 52) & 0x7FF) != 0x7FF);
    // The magnitudes' bits order as the magnitudes do.
    const bool xLarger = (xBits & ~signBit) >= (yBits & ~signBit);
    const std::uint64_t largeBits = xLarger ? xBits : yBits;
    const std::uint64_t smallBits = xLarger ? yBits : xBits;
    const std::uint64_t sign = largeBits & signBit;
    if ((largeBits & ~signBit) == 0) return std::bit_cast<double>(xBits & yBits);  // two zeros

    const auto field = [](std::uint64_t bits) { return static_cast<int>((bits >> 52) & 0x7FF); };
    const auto significand = [&](std::uint64_t bits) {
        const std::uint64_t fraction = bits & (hiddenBit - 1);
        return field(bits) == 0 ? fraction : fraction | hiddenBit;
    };
    const int largeField = field(largeBits) == 0 ? 1 : field(largeBits);
    const int smallField = field(smallBits) == 0 ? 1 : field(smallBits);
    const int distance = largeField - smallField;
    const std::uint64_t large = significand(largeBits) << carriedPlaces;
    const std::uint64_t small = significand(smallBits) << carriedPlaces;
    std::uint64_t aligned = 0;
    if (distance < 64) {
        aligned = small >> distance;
        if (distance > 0 && (small << (64 - distance)) != 0) aligned |= 1;
    } else if (small != 0) {
        aligned = 1;
    }
    const bool subtract = ((xBits ^ yBits) & signBit) != 0;
    const std::uint64_t sum = subtract ? large - aligned : large + aligned;
    if (sum == 0) return 0.0;  // exact cancellation: +0

    // sum × 2^exponent, exponent = largeField − 1075 − carriedPlaces; the
    // result's lowest place 2^(exponent + shift), at 2^−1074 or above.
    const int exponent = largeField - 1075 - carriedPlaces;
    const int top = 63 - std::countl_zero(sum);
    int shift = top - 52;
    if (exponent + shift < -1074) shift = -1074 - exponent;
    std::uint64_t kept = 0;
    if (shift > 0) {
        // Up when the rest is above half, or half with `kept` odd: exactly
        // when rest + half − 1 + (kept's last bit) reaches 2^shift. No
        // comparison, so no branch: which way a sum rounds is data.
        kept = sum >> shift;
        const std::uint64_t rest = sum & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        kept += (rest + half - 1 + (kept & 1)) >> shift;
    } else {
        kept = sum << -shift;  // exact: only after a cancellation
    }
    // A normal result's field is (exponent + shift + 1075): adding `kept`
    // with its hidden bit adds the 1, and a carry to 2^53 one more. A
    // subnormal's is 0 and `kept` is its fraction.
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(exponent + shift + 1074) << 52) + kept;
    if ((magnitude >> 52) >= 0x7FF) return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52));
    return std::bit_cast<double>(sign | magnitude);
}

}  // namespace vantrelo
