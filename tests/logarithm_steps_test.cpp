// The two steps of the fast evaluation of ln and log2 (real/logarithm_fast.cpp):
// each step's approximation holds the exact value (an enclosure at 256 bits)
// within its bound, on arguments at the ends of the intervals of both
// reductions, beside 1 and at the ends of the range; and the fast evaluation
// gives the first step's approximation exactly where it decides, else the
// second's. Both steps are checked against mpmath by
// tests/reference/check_logarithm_steps.py.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "real/elementary_evaluations.h"
#include "real/elementary_table_layout.h"
#include "real/enclosed_elementary.h"
#include "real/logarithm_steps.h"
#include "tests/support/extended_real_text.h"

namespace vantrelo {
namespace {

using support::describe;
using support::real;

constexpr std::uint64_t top = significandTopBit;

// Whether every value of the enclosure lies within the approximation's bound.
bool holds(const Approximation& a, const Enclosure& e) {
    const std::int64_t unit = a.exponent - 127;
    const std::int64_t low = std::min(unit, e.exponent);
    const BigNatural value = BigNatural::fromWords({a.significand.low, a.significand.high}, static_cast<int>(unit - low));
    const BigNatural bound = BigNatural(a.errorUlps).shiftedLeft(unit - low);
    const BigNatural centre = e.centre.shiftedLeft(e.exponent - low);
    const BigNatural radius = e.radius.shiftedLeft(e.exponent - low);
    const BigNatural distance =
        a.negative != e.negative ? value + centre : (value >= centre ? value - centre : centre - value);
    return distance + radius <= bound;
}

std::string text(const Approximation& a) {
    char line[96];
    std::snprintf(line, sizeof line, "%c%016llX%016llX e%lld ±%llu", a.negative ? '-' : '+',
                  static_cast<unsigned long long>(a.significand.high), static_cast<unsigned long long>(a.significand.low),
                  static_cast<long long>(a.exponent), static_cast<unsigned long long>(a.errorUlps));
    return line;
}

bool same(const std::optional<Approximation>& a, const std::optional<Approximation>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->negative == b->negative && a->significand == b->significand && a->exponent == b->exponent &&
                  a->errorUlps == b->errorUlps);
}

// The reciprocal R of the first table for the significand's interval, as the generator chooses it.
std::uint64_t firstReciprocal(unsigned i) {
    if (i == 0 || i == logarithmEntries - 1) return std::uint64_t{1} << 16;
    const bool halved = i >= firstHalvedLogarithmEntry;
    const std::uint64_t numerator = (std::uint64_t{1} << (16 + logarithmIndexBits + 1)) << (halved ? 1 : 0);
    const std::uint64_t denominator = 2 * ((std::uint64_t{1} << logarithmIndexBits) + i) + 1;
    return (2 * numerator / denominator + 1) / 2;
}

// Arguments where the reductions change their table entries, and beside them:
// the ends of the significand's 128 intervals; for a few intervals the
// significands where t₁ = m' R/2^16 − 1 crosses each step j × 2^−13 of the
// second reduction (m' R = 2^80 + j × 2^67 in units of 2^−80); beside 1, on
// both sides of where the first step starts to apply; the ends of the range.
std::vector<ExtendedReal> structuredArguments() {
    std::vector<ExtendedReal> arguments;
    for (std::uint64_t i = 0; i < logarithmEntries; ++i) {
        const std::uint64_t start = (std::uint64_t{logarithmEntries} + i) << (63 - logarithmIndexBits);
        for (const std::int32_t e : {0, -1, 1, 37, -16382, 16383}) {
            for (const std::uint64_t s : {start, start + 1, start - 1, start + (std::uint64_t{1} << 55)}) {
                if ((s >> 63) != 0 && !(s == top && e == 0)) arguments.push_back(real(false, s, e));
            }
        }
    }
    for (const unsigned i : {1u, 2u, 52u, 53u, 54u, 90u, 126u}) {
        const bool halved = i >= firstHalvedLogarithmEntry;
        const std::uint64_t r = firstReciprocal(i);
        for (std::int64_t j = -logarithmFineEntries / 2; j <= logarithmFineEntries / 2; ++j) {
            // m = (2^80 + j 2^67) / R (halved) or / 2R, in units of 2^−63: the crossing and its neighbours.
            const std::uint64_t high = (std::uint64_t{1} << 16) + static_cast<std::uint64_t>(j * 8);
            const BigNatural product = BigNatural::fromWords({0, high});
            const std::uint64_t m = product.dividedBySmall(static_cast<std::uint32_t>(halved ? r : 2 * r)).word(0);
            for (const std::uint64_t s : {m - 1, m, m + 1, m + 2}) {
                if ((s >> 63) == 0 || ((s >> (63 - logarithmIndexBits)) & (logarithmEntries - 1)) != i) continue;
                for (const std::int32_t e : {0, -1, 2}) arguments.push_back(real(false, s, e));
            }
        }
    }
    // 1 + k 2^−14 and 1 − k 2^−14 and their neighbours: the first step leaves |x − 1| < 2^−13 to the second.
    for (const std::uint64_t k : {1u, 2u, 3u, 4u, 64u, 127u}) {
        const std::uint64_t above = top + (k << 49), below = ~std::uint64_t{0} - (k << 50) + 1;
        for (const std::uint64_t s : {above - 1, above, above + 1}) arguments.push_back(real(false, s, 0));
        for (const std::uint64_t s : {below - 1, below, below + 1}) arguments.push_back(real(false, s, -1));
    }
    for (const ExtendedReal& x : {real(false, top, -16445), real(false, top | 1, -16382), real(false, ~std::uint64_t{0}, 16383),
                                  real(false, top | 1, 0), real(false, ~std::uint64_t{0}, -1)}) {
        arguments.push_back(x);
    }
    std::mt19937_64 random(0x106'57E95);
    for (int n = 0; n < 300; ++n) {
        arguments.push_back(real(false, random() | top, static_cast<std::int32_t>(random() % 32800) - 16400));
    }
    return arguments;
}

TEST(LogarithmSteps, EachHoldsTheExactValueWithinItsBound) {
    const EnclosureArithmetic arithmetic(256);
    int firstGiven = 0;
    for (const ExtendedReal& x : structuredArguments()) {
        const Enclosure natural = enclosedNaturalLogarithm(arithmetic, x);
        const Enclosure binary = enclosedBinaryLogarithm(arithmetic, x);
        const LogarithmSteps first = firstLogarithmStep(x);
        const LogarithmSteps second = secondLogarithmStep(x);
        ASSERT_TRUE(second.natural && second.binary) << describe(x);
        EXPECT_TRUE(holds(*second.natural, natural)) << "second, ln " << describe(x) << ": " << text(*second.natural);
        EXPECT_TRUE(holds(*second.binary, binary)) << "second, log2 " << describe(x) << ": " << text(*second.binary);
        // The first step applies but within 2^−13 of 1, and gives both or neither.
        const bool besideOne = (x.exponent() == 0 && x.significand() < top + (std::uint64_t{1} << 50)) ||
                               (x.exponent() == -1 && x.significand() >= ~std::uint64_t{0} - (std::uint64_t{1} << 51) + 1);
        ASSERT_EQ(first.natural.has_value(), !besideOne) << describe(x);
        ASSERT_EQ(first.binary.has_value(), !besideOne) << describe(x);
        if (besideOne) continue;
        ++firstGiven;
        EXPECT_TRUE(holds(*first.natural, natural)) << "first, ln " << describe(x) << ": " << text(*first.natural);
        EXPECT_TRUE(holds(*first.binary, binary)) << "first, log2 " << describe(x) << ": " << text(*first.binary);
        // A bound below 2^−74 of the result, 2^53 of its ulps of 2^−127.
        EXPECT_LT(first.natural->errorUlps, std::uint64_t{1} << 53) << describe(x);
        EXPECT_LT(first.binary->errorUlps, std::uint64_t{1} << 53) << describe(x);
    }
    EXPECT_GT(firstGiven, 3000);
}

// The fast evaluation is the first step's approximation where it decides,
// else the second's; ln and log2 together are each alone. Arguments from
// 2^−13 to 2^−11 beside 1, where the first step's bound is loosest, leave
// some undecided by it (besides those within 2^−13 of 1, which it leaves).
TEST(LogarithmSteps, TheFirstDecidesOrLeavesItToTheSecond) {
    std::vector<ExtendedReal> arguments = structuredArguments();
    std::mt19937_64 random(0x5EC0'0D);
    for (int n = 0; n < 100000; ++n) {
        // |x − 1| from 2^−13 to 2^−11: x = 1 + d 2^−63 or 1 − d 2^−64, 2^51 ≤ d < 2^53.
        const std::uint64_t d = (std::uint64_t{1} << 51) + random() % ((std::uint64_t{1} << 53) - (std::uint64_t{1} << 51));
        arguments.push_back((n & 1) != 0 ? real(false, top + d, 0) : real(false, 0 - d, -1));
    }
    int undecidedByTheFirst[2] = {0, 0};
    for (const ExtendedReal& x : arguments) {
        const LogarithmSteps first = firstLogarithmStep(x);
        const LogarithmSteps second = secondLogarithmStep(x);
        const std::optional<Approximation> fast[2] = {fastNaturalLogarithm(x), fastBinaryLogarithm(x)};
        const std::optional<Approximation>* firsts[2] = {&first.natural, &first.binary};
        const std::optional<Approximation>* seconds[2] = {&second.natural, &second.binary};
        for (int k = 0; k < 2; ++k) {
            const bool decides = *firsts[k] && roundedIfDecided(**firsts[k]).has_value();
            if (*firsts[k] && !decides) ++undecidedByTheFirst[k];
            EXPECT_TRUE(same(fast[k], decides ? *firsts[k] : *seconds[k])) << (k ? "log2 " : "ln ") << describe(x);
        }
        const FastLogarithms both = fastLogarithms(x);
        EXPECT_TRUE(same(both.natural, fast[0]) && same(both.binary, fast[1])) << describe(x);
    }
    EXPECT_GE(undecidedByTheFirst[0], 5);
    EXPECT_GE(undecidedByTheFirst[1], 5);
}

}  // namespace
}  // namespace vantrelo
