// The double addition in integers (real/double_addition.h) against the
// hardware's own `+` in its default rounding, bit for bit: every pair of a
// table of doubles chosen at the format's edges (ties, cancellation to zero
// and its sign, subnormals, gaps of every size, overflow to infinity), pairs
// built near one another and a half unit apart, and random pairs over the
// whole range. And it raises no floating-point exception.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "real/double_addition.h"

namespace vantrelo {
namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }
double fromBits(std::uint64_t bits) { return std::bit_cast<double>(bits); }

// The hardware's sum, through volatile operands so that the compiler cannot
// fold it (and with it perhaps round differently).
double hardwareSum(double x, double y) {
    volatile double a = x;
    volatile double b = y;
    return a + b;
}

std::string hex(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%016llX (%a)", static_cast<unsigned long long>(bitsOf(x)), x);
    return text;
}

::testing::AssertionResult sameSum(double x, double y) {
    const double ours = addDoubles(x, y);
    const double theirs = hardwareSum(x, y);
    if (bitsOf(ours) == bitsOf(theirs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << hex(x) << " + " << hex(y) << " = " << hex(ours) << ", hardware "
                                         << hex(theirs);
}

std::vector<double> edgeValues() {
    constexpr double largest = std::numeric_limits<double>::max();
    constexpr double smallestNormal = std::numeric_limits<double>::min();
    constexpr double smallestSubnormal = std::numeric_limits<double>::denorm_min();
    std::vector<double> values = {0.0,
                                  smallestSubnormal,
                                  2 * smallestSubnormal,
                                  3 * smallestSubnormal,
                                  smallestNormal - smallestSubnormal,  // the largest subnormal
                                  smallestNormal,
                                  smallestNormal + smallestSubnormal,
                                  2 * smallestNormal,
                                  1.0,
                                  std::nextafter(1.0, 2.0),
                                  std::nextafter(1.0, 0.0),
                                  1.5,
                                  0x1p-53,
                                  0x1.8p-53,
                                  0x1.0000000000001p-53,
                                  0x1p-54,
                                  0x1.FFFFFFFFFFFFFp-1,
                                  0x1p52,
                                  0x1p53,
                                  0x1.0000000000001p53,
                                  0x1p-1022,
                                  0x1p-1000,
                                  0x1p1000,
                                  largest,
                                  std::nextafter(largest, 0.0),
                                  0x1p1023,
                                  0x1p970,
                                  0x1.8p970,
                                  0x1p971,
                                  3.141592653589793,
                                  1.5707963267948966,
                                  0x1.921FB54442D18p1,
                                  0x1.921FB54442D17p1,
                                  0x1p-60};
    // Each with neighbours a unit either side and at a few places.
    const std::size_t listed = values.size();
    for (std::size_t i = 0; i < listed; ++i) {
        values.push_back(std::nextafter(values[i], 0.0));
        if (values[i] < largest) values.push_back(std::nextafter(values[i], largest));
        for (int k : {1, 11, 52, 53, 54, 63, 64, 65, 200, 1100}) values.push_back(std::ldexp(values[i], -k));
    }
    return values;
}

TEST(DoubleAddition, MatchesTheHardwareOnEveryPairOfEdgeValues) {
    const std::vector<double> values = edgeValues();
    for (double x : values) {
        for (double y : values) {
            for (double sx : {1.0, -1.0}) {
                for (double sy : {1.0, -1.0}) ASSERT_TRUE(sameSum(std::copysign(x, sx), std::copysign(y, sy)));
            }
        }
    }
}

TEST(DoubleAddition, RoundsHandWorkedCases) {
    constexpr double largest = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double x, y, sum;
    } cases[] = {
        {1.0, 0x1p-53, 1.0},                                          // a tie, to even (down)
        {0x1.0000000000001p0, 0x1p-53, 0x1.0000000000002p0},          // a tie, to even (up)
        {1.0, 0x1.0000000000001p-53, 0x1.0000000000001p0},            // just above the tie
        {1.0, -0x1p-54, 1.0},                                         // a tie below 1: to 1
        {1.0, -0x1.8p-54, 0x1.FFFFFFFFFFFFFp-1},                      // above that tie
        {1.0, 0x1p-1074, 1.0},                                        // the largest gap
        {0x1p-1022, -0x1p-1074, 0x0.FFFFFFFFFFFFFp-1022},              // into the subnormals
        {0x1p-1074, 0x1p-1074, 0x1p-1073},                            // subnormals, exactly
        {largest, largest, infinity},                                 // overflow
        {largest, 0x1p970, infinity},                                 // half a unit on an odd significand
        {-largest, -0x1p969, -largest},                               // a quarter unit
        {3.0, -3.0, 0.0},                                             // exact cancellation: +0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(addDoubles(c.x, c.y)), bitsOf(c.sum)) << hex(c.x) << " + " << hex(c.y);
    }
    EXPECT_EQ(bitsOf(addDoubles(-0.0, -0.0)), bitsOf(-0.0));
    EXPECT_EQ(bitsOf(addDoubles(-0.0, 0.0)), bitsOf(0.0));
    EXPECT_EQ(bitsOf(addDoubles(-0x1p-1074, 0x1p-1074)), bitsOf(0.0));
    EXPECT_EQ(bitsOf(addDoubles(-2.5, 0.0)), bitsOf(-2.5));
}

// Doubles over the whole range: any bits but an infinity's or a NaN's, half
// of them with short significands, whose sums are more often ties.
double randomDouble(std::mt19937_64& generator) {
    for (;;) {
        std::uint64_t bits = generator();
        if (generator() % 2 == 0) bits &= ~((std::uint64_t{1} << (generator() % 53)) - 1);
        if (((bits >> 52) & 0x7FF) != 0x7FF) return fromBits(bits);
    }
}

TEST(DoubleAddition, MatchesTheHardwareOnRandomPairs) {
    std::mt19937_64 generator(0xADD'D0B1E);
    for (int i = 0; i < 3'000'000; ++i) {
        const double x = randomDouble(generator);
        double y = 0;
        switch (i % 4) {
            case 0: y = randomDouble(generator); break;
            // Near x in size, of either sign: cancellation, carries, ties.
            case 1: {
                const double fraction = 0.5 + static_cast<double>(generator() >> 11) * 0x1p-54;  // [½, 1)
                const int scale = x == 0 ? 0 : std::ilogb(x);
                y = std::ldexp(fraction, scale + 1 - static_cast<int>(generator() % 60));
                if (generator() % 2 == 0) y = -y;
                break;
            }
            case 2: y = -fromBits(bitsOf(x) + (generator() % 5) - 2); break;
            default: y = std::copysign(std::ldexp(x, -53 - static_cast<int>(generator() % 3)), (generator() % 2) ? 1.0 : -1.0); break;
        }
        if (!std::isfinite(y) || x == 0) y = randomDouble(generator);
        ASSERT_TRUE(sameSum(x, y)) << "pair " << i;
    }
}

TEST(DoubleAddition, RaisesNoFloatingPointException) {
    std::mt19937_64 generator(0xF1A6);
    std::feclearexcept(FE_ALL_EXCEPT);
    double total = 0;
    for (int i = 0; i < 100'000; ++i) {
        total = addDoubles(randomDouble(generator), randomDouble(generator));
        ASSERT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << "after pair " << i << ", sum " << hex(total);
    }
    // The largest double plus itself overflows to an infinity, quietly.
    EXPECT_TRUE(std::isinf(addDoubles(std::numeric_limits<double>::max(), std::numeric_limits<double>::max())));
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
}  // namespace vantrelo
