// The table of powers of ten, each factor held to the property that defines
// it, in exact integers, by multiplying out rather than by the way the
// generator makes the entries (the top bits of 10^p, or 1 / 10^m by long
// division one quotient bit at a time): a factor F = s × 2^(e − 63) is the
// extended value nearest to 10^p when 10^p lies within half a unit,
// 2^(e − 64), of F. For p < 0 both sides are multiplied by 10^m (m = −p), so
// that only products s × 10^m and powers of two are compared. The generator's
// own derivation, nearestExtendedPowerOfTen of tools/big_unsigned.h, is held
// to the same property over a wider range. A few entries are also written
// out, as exact rational arithmetic in Python gives them (fractions.Fraction:
// 10^p / 2^(e − 63) rounded to the nearest integer), so that a fault shared by
// the big integers of the generator and of these checks would show too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <set>

#include "decimal/power_of_ten.h"
#include "tools/big_unsigned.h"

namespace vantrelo {
namespace {

using tools::BigUnsigned;
using tools::nearestExtendedPowerOfTen;

BigUnsigned shifted(std::uint64_t value, int places) {
    BigUnsigned result(value);
    result.shiftLeft(places);
    return result;
}

BigUnsigned timesPowerOfTen(std::uint64_t value, int power) {
    BigUnsigned result(value);
    for (int i = 0; i < power; ++i) result.multiplySmall(10);
    return result;
}

// value −= part, when part ≤ value.
bool takeAway(BigUnsigned& value, const BigUnsigned& part) {
    if (value < part) return false;
    value.subtract(part);
    return true;
}

// --- The extended factors ------------------------------------------------------

// Whether F = s × 2^(e − 63) is the extended value nearest to 10^power: s has
// its top bit set, and 10^power lies within half a unit of F (within a
// quarter below F when s is 2^63, as the values below it are spaced half as
// far). The three terms, X for 10^power, V for F and H for half a unit, are
// each multiplied by one positive number that makes them whole.
::testing::AssertionResult isNearestExtended(int power, ExtendedMagnitude f) {
    if ((f.significand & significandTopBit) == 0) return ::testing::AssertionFailure() << "top bit clear";
    BigUnsigned x, v, half;
    if (power >= 0) {
        // × 2^(64 − e) when that is whole, else × 1
        const int places = 64 - f.exponent;
        x = BigUnsigned::powerOfTen(power);
        v = BigUnsigned(f.significand);
        half = BigUnsigned(1);
        if (places >= 0) {
            x.shiftLeft(places);
            v.shiftLeft(1);
        } else {
            v.shiftLeft(1 - places);
            half.shiftLeft(-places);
        }
    } else {
        // × 10^m × 2^(64 − e); e < 0 here
        if (f.exponent >= 0) return ::testing::AssertionFailure() << "exponent " << f.exponent << " for 10^" << power;
        x = shifted(1, 64 - f.exponent);
        v = timesPowerOfTen(f.significand, -power);
        v.shiftLeft(1);
        half = BigUnsigned::powerOfTen(-power);
    }
    BigUnsigned above = v, below = x;
    const bool fIsAbove = takeAway(above, x);
    const bool fIsBelow = takeAway(below, v);
    bool nearest = fIsAbove ? above < half : below < half;
    if (fIsAbove && !fIsBelow && f.significand == significandTopBit) {
        above.shiftLeft(1);
        nearest = above < half;
    }
    if (nearest) return ::testing::AssertionSuccess();
    char significand[20];
    std::snprintf(significand, sizeof significand, "0x%016" PRIX64, f.significand);
    return ::testing::AssertionFailure() << significand << " × 2^(" << f.exponent << " − 63) is "
                                         << (fIsAbove ? "above" : "below") << " 10^" << power
                                         << " by half a unit or more";
}

TEST(PowerOfTenFactors, AreTheNearestExtendedValues) {
    for (const PowerOfTenFactor& factor : powerOfTenFactors) {
        EXPECT_TRUE(isNearestExtended(factor.power, factor.value)) << "10^" << factor.power;
        // The check is tight: the neighbours on either side are not nearest.
        const ExtendedMagnitude up{factor.value.significand + 1, factor.value.exponent};
        const ExtendedMagnitude down{factor.value.significand - 1, factor.value.exponent};
        EXPECT_FALSE(isNearestExtended(factor.power, up)) << "10^" << factor.power;
        if (factor.value.significand != significandTopBit) {
            EXPECT_FALSE(isNearestExtended(factor.power, down)) << "10^" << factor.power;
        }
    }
}

TEST(PowerOfTenFactors, WrittenOutEntries) {
    const PowerOfTenFactor expected[] = {
        {1, {0xA000000000000000u, 3}},        // exact
        {-1, {0xCCCCCCCCCCCCCCCDu, -4}},      // 0.CCCC… in hex, rounded up
        {64, {0xC2781F49FFCFA6D5u, 212}},     // the rest below the last place: 0.237 of a unit
        {-64, {0xA87FEA27A539E9A5u, -213}},   // 0.247
        {320, {0x81842F29F2CCE376u, 1063}},   // 0.901: rounded up
        {-320, {0xFD00B897478238D1u, -1064}}, // 0.536: rounded up
    };
    for (const PowerOfTenFactor& entry : expected) {
        int found = 0;
        for (const PowerOfTenFactor& factor : powerOfTenFactors) {
            if (factor.power != entry.power) continue;
            ++found;
            EXPECT_EQ(factor.value, entry.value) << "10^" << entry.power;
        }
        EXPECT_EQ(found, 1) << "10^" << entry.power;
        EXPECT_TRUE(isNearestExtended(entry.power, entry.value)) << "10^" << entry.power;
    }
}

TEST(PowerOfTenFactors, CoverEveryOctalDigitAtEachPosition) {
    std::set<int> expected;
    for (int sign : {1, -1}) {
        for (int digit = 1; digit <= 7; ++digit) expected.insert(sign * digit);
        for (int digit = 1; digit <= 7; ++digit) expected.insert(sign * digit * 8);
        for (int digit = 1; digit <= 5; ++digit) expected.insert(sign * digit * 64);
    }
    std::set<int> present;
    for (const PowerOfTenFactor& factor : powerOfTenFactors) EXPECT_TRUE(present.insert(factor.power).second);
    EXPECT_EQ(present, expected);
}

// The generator's derivation, over more powers than the table holds.
TEST(NearestPowerOfTen, IsTheNearestExtendedValueOfEveryPower) {
    for (int power = -400; power <= 400; ++power) {
        EXPECT_TRUE(isNearestExtended(power, nearestExtendedPowerOfTen(power))) << "10^" << power;
    }
}

// Where the answer is known without any rounding: powers up to 10^27 are
// exact in 64 bits (5^27 < 2^64), and 10^28 is not.
TEST(NearestPowerOfTen, IsExactWhereSixtyFourBitsSuffice) {
    for (int power = 0; power <= 27; ++power) {
        // significand × 2^(exponent − 63) = 10^power, compared as integers.
        const ExtendedMagnitude value = nearestExtendedPowerOfTen(power);
        BigUnsigned significand(value.significand), power10 = BigUnsigned::powerOfTen(power);
        if (value.exponent >= 63) significand.shiftLeft(value.exponent - 63);
        else power10.shiftLeft(63 - value.exponent);
        EXPECT_EQ(significand, power10) << power;
    }
    const ExtendedMagnitude inexact = nearestExtendedPowerOfTen(28);
    BigUnsigned rebuilt(inexact.significand);
    rebuilt.shiftLeft(inexact.exponent - 63);
    EXPECT_NE(rebuilt, BigUnsigned::powerOfTen(28));
}

// A negative power times its positive twin is 1 to within the two roundings.
TEST(NearestPowerOfTen, NegativePowersAreReciprocals) {
    for (int power = 1; power <= 400; ++power) {
        const ExtendedMagnitude product =
            multiplyRounded(nearestExtendedPowerOfTen(power), nearestExtendedPowerOfTen(-power));
        const bool justBelowOne = product.exponent == -1 && product.significand >= ~std::uint64_t{2};
        const bool justAboveOne = product.exponent == 0 && product.significand <= significandTopBit + 1;
        EXPECT_TRUE(justBelowOne || justAboveOne) << power;
    }
}

TEST(ScaleByPowerOfTen, UsesTheOctalDigitsLowestFirst) {
    const ExtendedMagnitude seven = magnitudeFromInteger(7);
    // 10^75 = 10^3 × 10^8 × 10^64 (octal 113), in that order.
    const ExtendedMagnitude expected = multiplyRounded(
        multiplyRounded(multiplyRounded(seven, nearestExtendedPowerOfTen(3)), nearestExtendedPowerOfTen(8)),
        nearestExtendedPowerOfTen(64));
    EXPECT_EQ(scaleByPowerOfTen(seven, 75), expected);
    const ExtendedMagnitude expectedDown =
        multiplyRounded(multiplyRounded(seven, nearestExtendedPowerOfTen(-2)), nearestExtendedPowerOfTen(-320));
    EXPECT_EQ(scaleByPowerOfTen(seven, -322), expectedDown);  // octal 502
    EXPECT_EQ(scaleByPowerOfTen(seven, 0), seven);
    // Products that fit in 64 bits are exact: 7 × 10^2 × 10^16.
    EXPECT_EQ(scaleByPowerOfTen(seven, 18), magnitudeFromInteger(7'000'000'000'000'000'000u));
}

// The scaling reaches as far as the factors do: the largest digit with a
// factor at each octal position, 7, 7 and 5, and both ends are scaled by
// their three factors.
TEST(ScaleByPowerOfTen, ReachesAsFarAsTheFactors) {
    int largest = 0;
    for (const int position : {1, 8, 64}) {
        int digit = 0;
        for (const PowerOfTenFactor& factor : powerOfTenFactors) {
            if (factor.power > 0 && factor.power % position == 0 && factor.power / position < 8) {
                digit = std::max(digit, factor.power / position);
            }
        }
        largest += digit * position;
    }
    EXPECT_EQ(largestScalingPower, largest);
    const ExtendedMagnitude seven = magnitudeFromInteger(7);
    for (const int sign : {1, -1}) {
        const ExtendedMagnitude expected = multiplyRounded(
            multiplyRounded(multiplyRounded(seven, nearestExtendedPowerOfTen(sign * 7)), nearestExtendedPowerOfTen(sign * 56)),
            nearestExtendedPowerOfTen(sign * 320));
        EXPECT_EQ(scaleByPowerOfTen(seven, sign * largestScalingPower), expected) << sign;
    }
}

}  // namespace
}  // namespace vantrelo
