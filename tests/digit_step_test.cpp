// The digit step of the number text: the bias is added exactly, and the whole
// part of the biased fraction times 10^16 gives the digits.
#include <gtest/gtest.h>

#include "decimal/digit_step.h"

namespace vantrelo {
namespace {

TEST(DigitBias, IsAddedExactlyAndScaled) {
    // 0.5 + 922 × 2^−64: 10^16 times it is 5 × 10^15 + 0.4998…
    EXPECT_EQ(wholePartOfProduct(addDigitBias({significandTopBit, -1}), 10'000'000'000'000'000u),
              5'000'000'000'000'000u);
    // 0.1 (nearest) + bias: 10^16 × 0.1000000000000000000013… + 0.4998 rounds down to 10^15.
    EXPECT_EQ(wholePartOfProduct(addDigitBias(nearestToTenth), 10'000'000'000'000'000u), 1'000'000'000'000'000u);
    // The largest fraction allowed: 1 − 923 × 2^−64, plus the bias, is 1 − 2^−64.
    const Wide128 largest = addDigitBias({oneLessDigitBias.significand - 1, -1});
    EXPECT_EQ(largest, (Wide128{~std::uint64_t{0}, 0}));
    EXPECT_EQ(wholePartOfProduct(largest, 10'000'000'000'000'000u), 9'999'999'999'999'999u);
    // A fraction from a lower binade keeps all its bits: 2^−4 + 2^−67 + bias.
    const Wide128 small = addDigitBias({significandTopBit | 1, -4});
    EXPECT_EQ(small, (Wide128{(std::uint64_t{1} << 60) + 922, std::uint64_t{1} << 61}));
}

}  // namespace
}  // namespace vantrelo
