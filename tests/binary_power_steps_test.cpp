// The two steps of the fast evaluation of 2^x (real/binary_power_fast.h):
// each within its bound of the other where a step can go wrong (beside the
// steps of the tables and the half steps where g changes sign, tiny
// arguments, the ends of the range, the subnormal results), and
// fastBinaryPower giving the first step's approximation where it decides the
// rounding and the second's where it does not. Each step alone against mpmath:
// tests/reference/check_binary_power_steps.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

#include "real/big_natural.h"
#include "real/binary_power_fast.h"
#include "real/elementary_evaluations.h"
#include "real/elementary_functions.h"
#include "tests/support/extended_real_text.h"

namespace vantrelo {
namespace {

using support::describe;
using support::real;

constexpr std::uint64_t top = significandTopBit;

// ±magnitude × 2^−shift, magnitude nonzero.
ExtendedReal fixedArgument(bool negative, std::uint64_t magnitude, int shift) {
    const int zeros = std::countl_zero(magnitude);
    return real(negative, magnitude << zeros, 63 - zeros - shift);
}

// The two approximations' intervals overlap: |a − b| ≤ a's bound + b's, in
// exact integers.
bool withinBothBounds(const Approximation& a, const Approximation& b) {
    if (a.negative != b.negative) return false;
    const std::int64_t low = std::min(a.exponent, b.exponent);
    if (std::max(a.exponent, b.exponent) - low > 2) return false;
    const auto scaled = [low](const Wide128& w, std::int64_t exponent) {
        return BigNatural::fromWords({w.low, w.high}).shiftedLeft(exponent - low);
    };
    const BigNatural x = scaled(a.significand, a.exponent);
    const BigNatural y = scaled(b.significand, b.exponent);
    const BigNatural bound = scaled({0, a.errorUlps}, a.exponent) + scaled({0, b.errorUlps}, b.exponent);
    return (x >= y ? x - y : y - x) <= bound;
}

bool identical(const Approximation& a, const Approximation& b) {
    return a.negative == b.negative && a.significand == b.significand && a.exponent == b.exponent &&
           a.errorUlps == b.errorUlps;
}

std::vector<ExtendedReal> structuredArguments() {
    std::mt19937_64 random(0xE2'57E95);
    std::vector<ExtendedReal> arguments;
    const auto add = [&](const ExtendedReal& x) {
        if (!exactBinaryPower(x)) arguments.push_back(x);
    };
    for (int n = 0; n < 3000; ++n) {
        // K + j/2^14 (+ 2^−15 at a half step) moved by a few units of 2^−49,
        // |x| below 2^14.
        const auto k = static_cast<std::int64_t>(random() % 32763) - 16381;
        const auto j = static_cast<std::int64_t>(random() % (1 << 14));
        const auto half = static_cast<std::int64_t>(random() % 2);
        const std::int64_t offsets[] = {0, 1, -1, 2, -2, static_cast<std::int64_t>(random() % 2001) - 1000};
        const std::int64_t units = (((k << 15) + 2 * j + half) << 34) + offsets[random() % 6];
        if (units != 0) add(fixedArgument(units < 0, static_cast<std::uint64_t>(units < 0 ? -units : units), 49));
    }
    for (int n = 0; n < 1000; ++n) {
        // Tiny, from 2^−16382 to 2^−16.
        add(real((random() & 1) != 0, random() | top, -16382 + static_cast<std::int32_t>(random() % 16367)));
        // Beside 16384, and beside −16446 where the results are the smallest
        // subnormals.
        add(real(false, ~std::uint64_t{0} - (random() >> (14 + random() % 50)), 13));
        add(real(true, (std::uint64_t{16446} << 49) - 1 - (random() >> (15 + random() % 49)), 14));
        // The subnormal results: −16446 < x < −16382.
        const std::uint64_t whole = 16382 + random() % 64;
        add(fixedArgument(true, (whole << 48) + (random() >> 16), 48));
        // The subnormal arguments, whose bits stop at 2^−16445.
        add(real((random() & 1) != 0, (random() | top) & ~((std::uint64_t{1} << (random() % 64)) - 1), -16445 + static_cast<std::int32_t>(random() % 63)));
        // Across the range.
        add(real((random() & 1) != 0, random() | top, static_cast<std::int32_t>(random() % 84) - 70));
    }
    return arguments;
}

// k ± ½, one bit beside an integer, is no exact case: 2^(k ± ½) is √2 ×
// 2^k or 2^(k − 1), √2 = 1.6A09E667F3BCC908 B2F… rounded up to B504F333F9DE6484 × 2^−63.
TEST(BinaryPowerSteps, GiveHalfIntegersAsPowersOfTheSquareRootOf2) {
    for (const std::int64_t k : {1, 2, 3, 5, 100, 8191, 16382, 16383, -1, -2, -3, -1000, -16381}) {
        for (const bool below : {false, true}) {
            const std::int64_t halves = 2 * k + (below ? -1 : 1);
            const ExtendedReal x = fixedArgument(halves < 0, static_cast<std::uint64_t>(halves < 0 ? -halves : halves), 1);
            const auto power = static_cast<std::int32_t>(below ? k - 1 : k);
            EXPECT_TRUE(binaryPower(x).value.isIdenticalTo(real(false, 0xB504F333F9DE6484u, power))) << describe(x);
        }
    }
}

TEST(BinaryPowerSteps, AgreeWithinTheirBounds) {
    for (const ExtendedReal& x : structuredArguments()) {
        const auto first = firstBinaryPowerStep(x);
        const auto second = secondBinaryPowerStep(x);
        ASSERT_TRUE(first.has_value() && second.has_value()) << describe(x);
        EXPECT_TRUE(withinBothBounds(*first, *second)) << describe(x);
    }
}

// Where the first step's bound leaves the rounding undecided (about one
// argument in 3000), fastBinaryPower gives the second step's approximation and
// the result is still the correctly rounded one; where it decides, its own.
TEST(BinaryPowerSteps, FallThroughToTheSecondWhereTheFirstLeavesItUndecided) {
    std::mt19937_64 random(0xFA11'7E20);
    std::vector<ExtendedReal> undecided;
    std::vector<ExtendedReal> decided;
    for (int n = 0; n < 400000 && undecided.size() < 40; ++n) {
        const ExtendedReal x = real((random() & 1) != 0, random() | top, static_cast<std::int32_t>(random() % 34) - 20);
        if (exactBinaryPower(x)) continue;
        (roundedIfDecided(*firstBinaryPowerStep(x)) ? decided : undecided).push_back(x);
    }
    ASSERT_GE(undecided.size(), 10u);  // the case under test, found
    for (const ExtendedReal& x : undecided) {
        const auto fast = fastBinaryPower(x);
        ASSERT_TRUE(fast.has_value()) << describe(x);
        EXPECT_TRUE(identical(*fast, *secondBinaryPowerStep(x))) << describe(x);
        EXPECT_TRUE(binaryPower(x).value.isIdenticalTo(correctlyRoundedByEnclosures(enclosedBinaryPower, x)))
            << describe(x);
    }
    for (std::size_t n = 0; n < 100; ++n) {
        const ExtendedReal& x = decided[n * (decided.size() / 100)];
        const auto fast = fastBinaryPower(x);
        ASSERT_TRUE(fast.has_value()) << describe(x);
        EXPECT_TRUE(identical(*fast, *firstBinaryPowerStep(x))) << describe(x);
        EXPECT_TRUE(binaryPower(x).value.isIdenticalTo(correctlyRoundedByEnclosures(enclosedBinaryPower, x)))
            << describe(x);
    }
}

}  // namespace
}  // namespace vantrelo
