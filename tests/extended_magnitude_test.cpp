// The 64-bit-significand arithmetic: the 128-bit product, the rounded product
// (checked bit for bit against the x87 extended format where the compiler has
// it), exact conversion from doubles and rounding back to doubles.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "real/extended_magnitude.h"
#include "tests/support/double_bits.h"

namespace vantrelo {
namespace {

using support::bitsOf;

std::mt19937_64& generator() {
    static std::mt19937_64 engine(0x5EED'2026);
    return engine;
}

// Where long double holds every 64-bit significand and every exponent here
// exactly (the x87 extended format, and the 128-bit format of aarch64), its
// conversion to double is a reference for the rounding to double. Only the x87
// format also rounds its products to 64 bits, as the rounded product does.
#define WIDE_LONG_DOUBLE (LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384)
#define X87_LONG_DOUBLE (LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384)

#if WIDE_LONG_DOUBLE
// A significand with the top bit set; often with many trailing zeros, so that
// products are exact or fall on exact halves, and often all ones, so that
// rounding carries out of the top.
std::uint64_t randomSignificand() {
    std::uint64_t bits = generator()() | significandTopBit;
    switch (generator()() % 4) {
        case 0: return bits;
        case 1: return bits & ~((std::uint64_t{1} << (generator()() % 64)) - 1);
        case 2: return ~(generator()() % 4096);  // near 2^64 − 1
        default: return significandTopBit | (std::uint64_t{1} << (generator()() % 63)) | (generator()() % 2);
    }
}

long double toLongDouble(ExtendedMagnitude x) { return std::ldexp(static_cast<long double>(x.significand), x.exponent - 63); }
#endif

TEST(WideMultiply, PortableFormMatchesTheCompilersWideInteger) {
    const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000u, ~std::uint64_t{0}, significandTopBit};
    for (std::uint64_t a : edges) {
        for (std::uint64_t b : edges) EXPECT_EQ(multiplyWidePortable(a, b), multiplyWide(a, b)) << a << " " << b;
    }
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t a = generator()(), b = generator()();
        ASSERT_EQ(multiplyWidePortable(a, b), multiplyWide(a, b)) << a << " " << b;
    }
}

TEST(ExtendedMultiply, RoundsToNearestWithTiesToEven) {
    struct Case {
        ExtendedMagnitude a, b, product;
    };
    const Case cases[] = {
        // 1.5 × 1.5 = 2.25, exact.
        {{0xC000000000000000u, 0}, {0xC000000000000000u, 0}, {0x9000000000000000u, 1}},
        // (1 + 2^−63)² = 1 + 2^−62 + 2^−126: the last part is below half a unit.
        {{0x8000000000000001u, 0}, {0x8000000000000001u, 0}, {0x8000000000000002u, 0}},
        // (2^64 − 1)² / 2^64 = 2^64 − 2 + 2^−64: rounds down to 2^64 − 2.
        {{~std::uint64_t{0}, 0}, {~std::uint64_t{0}, 0}, {~std::uint64_t{1}, 1}},
        // 3 × (2^63 + 1) = 2^64 + 2^63 + 3: an exact half above 0xC000000000000001
        // (odd), which rounds to even, up.
        {{0xC000000000000000u, 1}, {0x8000000000000001u, 0}, {0xC000000000000002u, 1}},
        // 3 × (2^63 + 3) / 2 = … + 4.5 in the last place: 0xC000000000000004 is even, so the
        // tie rounds down.
        {{0xC000000000000000u, 1}, {0x8000000000000003u, 0}, {0xC000000000000004u, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(multiplyRounded(c.a, c.b), c.product) << std::hex << c.a.significand << " × " << c.b.significand;
    }
    EXPECT_TRUE(multiplyRounded({}, {significandTopBit, 5}).isZero());
}

#if X87_LONG_DOUBLE
ExtendedMagnitude fromLongDouble(long double value) {
    int exponent = 0;
    const long double fraction = std::frexp(value, &exponent);  // [0.5, 1)
    return {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 1};
}

TEST(ExtendedMultiply, MatchesTheX87ExtendedFormatBitForBit) {
    for (int i = 0; i < 1000000; ++i) {
        const ExtendedMagnitude a{randomSignificand(), static_cast<std::int32_t>(generator()() % 4000) - 2000};
        const ExtendedMagnitude b{randomSignificand(), static_cast<std::int32_t>(generator()() % 4000) - 2000};
        const long double reference = toLongDouble(a) * toLongDouble(b);
        ASSERT_EQ(multiplyRounded(a, b), fromLongDouble(reference))
            << std::hex << a.significand << " " << std::dec << a.exponent << " × " << std::hex << b.significand
            << " " << std::dec << b.exponent;
    }
}
#else
TEST(ExtendedMultiply, MatchesTheX87ExtendedFormatBitForBit) {
    GTEST_SKIP() << "long double is not the x87 extended format here, so its products are not rounded to 64 bits";
}
#endif

#if WIDE_LONG_DOUBLE
TEST(RoundToDouble, MatchesTheHardwareConversionAcrossTheWholeRange) {
    for (int i = 0; i < 1000000; ++i) {
        // Exponents from below half the smallest subnormal to beyond the largest double.
        const ExtendedMagnitude x{randomSignificand(), static_cast<std::int32_t>(generator()() % 2200) - 1100};
        const bool negative = (generator()() & 1) != 0;
        const long double magnitude = toLongDouble(x);
        const double reference = static_cast<double>(negative ? -magnitude : magnitude);
        const DoubleRounding rounded = roundToDouble(x, negative);
        ASSERT_EQ(bitsOf(rounded.value), bitsOf(reference))
            << std::hex << x.significand << " " << std::dec << x.exponent;
        ASSERT_EQ(rounded.overflow, std::isinf(reference));
    }
}
#else
TEST(RoundToDouble, MatchesTheHardwareConversionAcrossTheWholeRange) {
    GTEST_SKIP() << "long double cannot hold a 64-bit significand here (it is double)";
}
#endif

TEST(RoundToDouble, HandlesTiesSubnormalsAndOverflow) {
    constexpr double smallest = std::numeric_limits<double>::denorm_min();
    constexpr double largest = std::numeric_limits<double>::max();
    struct Case {
        ExtendedMagnitude x;
        double expected;
        bool overflow;
    };
    const Case cases[] = {
        {{0x8000000000000400u, 0}, 1.0, false},                         // 1 + 2^−53: tie, to even (down)
        {{0x8000000000000C00u, 0}, 1.0 + 2 * DBL_EPSILON, false},       // 1 + 3·2^−53: tie, to even (up)
        {{0x8000000000000401u, 0}, 1.0 + DBL_EPSILON, false},           // just above the tie
        {{0xFFFFFFFFFFFFFC00u, 0}, 2.0, false},                         // carries into the next binade
        {{significandTopBit, -1075}, 0.0, false},                       // half the smallest subnormal: to even, 0
        {{significandTopBit | 1, -1075}, smallest, false},              // just above that half
        {{0xC000000000000000u, -1074}, 2 * smallest, false},            // 1.5 subnormal units: to even, 2
        {{significandTopBit, -1200}, 0.0, false},                       // far below the range
        {{0xFFFFFFFFFFFFFFFFu, -1023}, DBL_MIN, false},                 // rounds up to the smallest normal
        {{0xFFFFFFFFFFFFF800u, 1023}, largest, false},                  // the largest double itself
        {{0xFFFFFFFFFFFFFBFFu, 1023}, largest, false},                  // below half a unit above it
        {{0xFFFFFFFFFFFFFC00u, 1023}, std::numeric_limits<double>::infinity(), true},  // the tie overflows
        {{significandTopBit, 1024}, std::numeric_limits<double>::infinity(), true},
    };
    for (const Case& c : cases) {
        const DoubleRounding rounded = roundToDouble(c.x, false);
        EXPECT_EQ(bitsOf(rounded.value), bitsOf(c.expected))
            << std::hex << c.x.significand << " " << std::dec << c.x.exponent;
        EXPECT_EQ(rounded.overflow, c.overflow);
    }
    // The sign survives an underflow to zero.
    EXPECT_TRUE(std::signbit(roundToDouble({significandTopBit, -1200}, true).value));
}

TEST(ExtendedFromDouble, IsExactForEveryKindOfDouble) {
    EXPECT_EQ(magnitudeFromDouble(1.0), (ExtendedMagnitude{significandTopBit, 0}));
    EXPECT_EQ(magnitudeFromDouble(-0.75), (ExtendedMagnitude{0xC000000000000000u, -1}));
    EXPECT_EQ(magnitudeFromDouble(std::numeric_limits<double>::denorm_min()), (ExtendedMagnitude{significandTopBit, -1074}));
    EXPECT_EQ(magnitudeFromDouble(std::numeric_limits<double>::max()), largestDoubleMagnitude);
    EXPECT_TRUE(magnitudeFromDouble(-0.0).isZero());
    for (int i = 0; i < 200000; ++i) {
        const double value = std::bit_cast<double>(generator()() & ~(std::uint64_t{1} << 63));
        if (!std::isfinite(value)) continue;
        const ExtendedMagnitude x = magnitudeFromDouble(value);
        ASSERT_TRUE(x.isZero() || (x.significand & significandTopBit) != 0);
        ASSERT_EQ(roundToDouble(x, false).value, value);
        ASSERT_EQ(x.significand & 0x7FF, 0u) << "a double has 53 significant bits at most";
    }
}

}  // namespace
}  // namespace vantrelo
