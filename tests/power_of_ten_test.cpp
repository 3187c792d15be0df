// The power-of-ten factors: each one derived again from exact integer
// arithmetic, none trusted because it was typed in.
#include <gtest/gtest.h>

#include <set>

#include "number/power_of_ten.h"
#include "tools/big_unsigned.h"

namespace vantrelo {
namespace {

using testing::BigUnsigned;
using testing::nearestExtendedPowerOfTen;

TEST(PowerOfTenFactors, AreTheNearestExtendedValues) {
    for (const PowerOfTenFactor& factor : powerOfTenFactors) {
        EXPECT_EQ(factor.value, nearestExtendedPowerOfTen(factor.power)) << "10^" << factor.power;
        EXPECT_NE(factor.value.significand & significandTopBit, 0u);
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

// The derivation itself, where the answer is known independently: powers up
// to 10^27 are exact in 64 bits (5^27 < 2^64), and 10^28 is not.
TEST(NearestPowerOfTen, IsExactWhereSixtyFourBitsSuffice) {
    for (int power = 0; power <= 27; ++power) {
        // significand × 2^(exponent − 63) = 10^power, compared as integers.
        const Extended value = nearestExtendedPowerOfTen(power);
        BigUnsigned significand(value.significand), power10 = BigUnsigned::powerOfTen(power);
        if (value.exponent >= 63) significand.shiftLeft(value.exponent - 63);
        else power10.shiftLeft(63 - value.exponent);
        EXPECT_EQ(significand, power10) << power;
    }
    const Extended inexact = nearestExtendedPowerOfTen(28);
    BigUnsigned rebuilt(inexact.significand);
    rebuilt.shiftLeft(inexact.exponent - 63);
    EXPECT_NE(rebuilt, BigUnsigned::powerOfTen(28));
}

// A negative power times its positive twin is 1 to within the two roundings.
TEST(NearestPowerOfTen, NegativePowersAreReciprocals) {
    for (int power = 1; power <= 400; ++power) {
        const Extended product =
            multiplyRounded(nearestExtendedPowerOfTen(power), nearestExtendedPowerOfTen(-power));
        const bool justBelowOne = product.exponent == -1 && product.significand >= ~std::uint64_t{2};
        const bool justAboveOne = product.exponent == 0 && product.significand <= significandTopBit + 1;
        EXPECT_TRUE(justBelowOne || justAboveOne) << power;
    }
}

TEST(ScaleByPowerOfTen, UsesTheOctalDigitsLowestFirst) {
    const Extended seven = extendedFromInteger(7);
    // 10^75 = 10^3 × 10^8 × 10^64 (octal 113), in that order.
    const Extended expected = multiplyRounded(
        multiplyRounded(multiplyRounded(seven, nearestExtendedPowerOfTen(3)), nearestExtendedPowerOfTen(8)),
        nearestExtendedPowerOfTen(64));
    EXPECT_EQ(scaleByPowerOfTen(seven, 75), expected);
    const Extended expectedDown =
        multiplyRounded(multiplyRounded(seven, nearestExtendedPowerOfTen(-2)), nearestExtendedPowerOfTen(-320));
    EXPECT_EQ(scaleByPowerOfTen(seven, -322), expectedDown);  // octal 502
    EXPECT_EQ(scaleByPowerOfTen(seven, 0), seven);
    // Products that fit in 64 bits are exact: 7 × 10^2 × 10^16.
    EXPECT_EQ(scaleByPowerOfTen(seven, 18), extendedFromInteger(7'000'000'000'000'000'000u));
}

}  // namespace
}  // namespace vantrelo
