// The decision of the fast evaluations: an approximation decides only when
// every value within its bound rounds alike. Intervals at, just inside and
// just outside a rounding midpoint of the 64-bit significand, and at the ends
// of a binade.
#include <gtest/gtest.h>

#include <optional>

#include "real/correct_rounding.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t half = std::uint64_t{1} << 63;  // the midpoint's lower 64 bits
constexpr std::uint64_t allOnes = ~std::uint64_t{0};

TEST(RoundedIfDecided, DecidesOnlyWhenNoMidpointLiesWithinTheBound) {
    const std::uint64_t even = 0x8000000000000002u, odd = 0x8000000000000003u;
    const struct {
        const char* name;
        Wide128 significand;
        std::uint64_t errorUlps;
        std::optional<std::uint64_t> decided;  // the 64-bit significand, exponent unchanged
    } rows[] = {
        {"a midpoint within the bound, below it an even", {even, half}, 1, std::nullopt},
        {"a midpoint within the bound, below it an odd", {odd, half}, 1, std::nullopt},
        {"the upper end at the midpoint, below it an even: ties to it", {even, half - 1}, 1, even},
        {"the upper end at the midpoint, below it an odd: ties away", {odd, half - 1}, 1, std::nullopt},
        {"the lower end at the midpoint, above it an even", {odd, half + 1}, 1, odd + 1},
        {"the lower end at the midpoint, above it an odd", {even, half + 1}, 1, std::nullopt},
        {"just below the midpoint", {odd, half - 2}, 1, odd},
        {"just above the midpoint", {odd, half + 2}, 1, odd + 1},
        {"exactly the midpoint, no error: ties to even", {odd, half}, 0, odd + 1},
        {"a wide bound around a value of the format", {odd, 0}, (std::uint64_t{1} << 60) - 1, odd},
    };
    for (const auto& row : rows) {
        const auto rounded = roundedIfDecided({false, row.significand, 5, row.errorUlps});
        ASSERT_EQ(rounded.has_value(), row.decided.has_value()) << row.name;
        if (!rounded) continue;
        EXPECT_EQ(rounded->significand(), *row.decided) << row.name;
        EXPECT_EQ(rounded->exponent(), 5) << row.name;
        EXPECT_FALSE(rounded->negative) << row.name;
    }
}

TEST(RoundedIfDecided, AcrossTheEndsOfABinade) {
    // 2^63 × 2^(e − 63) ± 1: the lower end lies in the binade below, whose
    // units are half as large, and still rounds up to the power of two.
    const auto power = roundedIfDecided({true, {half, 0}, 7, 1});
    ASSERT_TRUE(power.has_value());
    EXPECT_TRUE(power->isIdenticalTo({true, {half, 7}}));
    // The top of a binade: both ends round up into the next one, the upper
    // end after carrying out of the 128 bits.
    const auto top = roundedIfDecided({false, {allOnes, allOnes - 1}, 7, 1});
    ASSERT_TRUE(top.has_value());
    EXPECT_TRUE(top->isIdenticalTo({false, {half, 8}}));
    // The midpoint below the top is within a bound that reaches it.
    EXPECT_FALSE(roundedIfDecided({false, {allOnes, half + 3}, 7, 4}).has_value());
}

}  // namespace
}  // namespace vantrelo
