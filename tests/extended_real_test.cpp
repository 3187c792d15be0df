// The signed 80-bit arithmetic in integers: long division checked by its own
// identity, the four operations bit for bit against the x87 extended format
// where the compiler has it (the format's ends included), and hand-worked
// cases of rounding that a random search seldom meets. The same operations
// are checked against exact rational arithmetic by
// tests/reference/check_extended_arithmetic.py on every processor.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "real/extended_real.h"
#include "real/long_division.h"
#include "tests/support/extended_real_text.h"

namespace vantrelo {
namespace {

using support::describe;
using support::real;

std::mt19937_64& generator() {
    static std::mt19937_64 engine(0x5EED'8087);
    return engine;
}

// Digits with runs of zeros and ones, where the estimate of a quotient digit
// is most often wrong.
std::uint32_t randomDigit() {
    switch (generator()() % 4) {
        case 0: return 0;
        case 1: return 0xFFFFFFFFu;
        case 2: return 0x80000000u | static_cast<std::uint32_t>(generator()() % 2);
        default: return static_cast<std::uint32_t>(generator()());
    }
}

// u = q × v + r with r < v determines q and r, so the identity is the whole check.
TEST(LongDivision, QuotientTimesDivisorPlusRemainderGivesTheDividend) {
    for (int i = 0; i < 20000; ++i) {
        const std::size_t n = 1 + generator()() % 6;
        const std::size_t m = n + generator()() % 6;
        std::vector<std::uint32_t> u(m), v(n), q(m - n + 1), r(n), scratch(m + 1 + n);
        for (auto& d : u) d = randomDigit();
        for (auto& d : v) d = randomDigit();
        if (v[n - 1] == 0) v[n - 1] = 1 + static_cast<std::uint32_t>(generator()() % 3);
        divideDigits(u, v, q, r, scratch);
        // r < v, from the top digit down.
        bool below = false;
        for (std::size_t k = n; k-- > 0;) {
            if (r[k] != v[k]) {
                below = r[k] < v[k];
                break;
            }
        }
        ASSERT_TRUE(below) << "remainder not below the divisor, case " << i;
        // q × v + r, digit by digit.
        std::vector<std::uint64_t> sum(m + 2, 0);
        for (std::size_t a = 0; a < q.size(); ++a) {
            std::uint64_t carry = 0;
            for (std::size_t b = 0; b < n; ++b) {
                const std::uint64_t t = std::uint64_t{q[a]} * v[b] + (sum[a + b] & 0xFFFFFFFFu) + carry;
                sum[a + b] = t & 0xFFFFFFFFu;
                carry = t >> 32;
            }
            for (std::size_t k = a + n; carry != 0; ++k) {
                const std::uint64_t t = sum[k] + carry;
                sum[k] = t & 0xFFFFFFFFu;
                carry = t >> 32;
            }
        }
        std::uint64_t carry = 0;
        for (std::size_t k = 0; k < sum.size(); ++k) {
            const std::uint64_t t = sum[k] + (k < n ? r[k] : 0) + carry;
            sum[k] = t & 0xFFFFFFFFu;
            carry = t >> 32;
        }
        for (std::size_t k = 0; k < sum.size(); ++k) {
            ASSERT_EQ(sum[k], k < m ? u[k] : 0u) << "digit " << k << ", case " << i;
        }
    }
}

#if defined(__SIZEOF_INT128__)
TEST(LongDivision, MatchesTheCompilersWideIntegerDivision) {
    __extension__ using Unsigned128 = unsigned __int128;
    for (int i = 0; i < 100000; ++i) {
        const std::array<std::uint64_t, 2> u{generator()() >> (generator()() % 64), generator()()};
        // Two digits: the divisor's top digit nonzero.
        const std::uint64_t v = (generator()() >> (generator()() % 32)) | (std::uint64_t{1} << 32);
        const auto division = divideFixed(digitsOfWords<2>(u), digitsOfWords<1>({v}));
        const Unsigned128 dividend = (static_cast<Unsigned128>(u[1]) << 64) | u[0];
        const Unsigned128 quotient = dividend / v;
        ASSERT_EQ(wordOfDigits(division.quotient, 0), static_cast<std::uint64_t>(quotient));
        ASSERT_EQ(wordOfDigits(division.quotient, 1), static_cast<std::uint64_t>(quotient >> 64));
        ASSERT_EQ(wordOfDigits(division.remainder, 0), static_cast<std::uint64_t>(dividend % v));
    }
}
#endif

// The 128-by-64-bit quotient, by the compiler's wide integer where there is
// one, against the long division in digits, and by its own identity: the
// dividend's top word just below the divisor (the largest quotients), runs
// of zeros and ones, the divisor at its ends.
TEST(LongDivision, WideQuotientMatchesTheDigitDivision) {
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t divisor = (std::uint64_t{randomDigit()} << 32 | randomDigit()) | significandTopBit;
        if (i % 7 == 0) divisor = i % 14 == 0 ? significandTopBit : ~std::uint64_t{0};
        std::uint64_t high = std::uint64_t{randomDigit()} << 32 | randomDigit();
        if (i % 3 == 0) high = divisor - 1 - generator()() % 4;
        if (high >= divisor) high %= divisor;
        const std::uint64_t low = std::uint64_t{randomDigit()} << 32 | randomDigit();
        const WideDivision ours = divideWide(high, low, divisor);
        ASSERT_EQ(ours, divideWidePortable(high, low, divisor)) << high << ' ' << low << ' ' << divisor;
        // quotient × divisor + remainder = high × 2^64 + low, remainder < divisor.
        const Wide128 product = multiplyWide(ours.quotient, divisor);
        const std::uint64_t sumLow = product.low + ours.remainder;
        ASSERT_EQ(sumLow, low);
        ASSERT_EQ(product.high + (sumLow < product.low ? 1 : 0), high);
        ASSERT_LT(ours.remainder, divisor);
    }
}

TEST(ExtendedReal, RoundsHandWorkedCases) {
    constexpr std::uint64_t top = significandTopBit;
    const ExtendedReal one = real(false, top, 0);
    const ExtendedReal ulpOfOne = real(false, top, -63);
    struct Case {
        const char* name;
        ExtendedReal result, expected;
    };
    const Case cases[] = {
        // 1 + 2^−64 is half a unit: a tie, to even (1).
        {"1 + half unit", one + real(false, top, -64), one},
        {"(1 + 2^-63) + half unit", real(false, top | 1, 0) + real(false, top, -64), real(false, top | 2, 0)},
        // 1 − 2^−200 rounds to 1; 1 − 2^−65 is a tie below 1 (the unit is
        // 2^−64 there) between 1 − 2^−64 (odd) and 1: to 1.
        {"1 - tiny", one - real(false, top, -200), one},
        {"1 - half unit below", one - real(false, top, -65), one},
        // A hair more than that tie, the hair shifted out beyond the 128 bits
        // below the unit: the sticky bit alone takes it below the tie.
        {"1 - (half unit below + hair)", one - real(false, top | 1, -65), real(false, ~std::uint64_t{0}, -1)},
        {"1 - 3 half units below", one - real(false, 0xC000000000000000u, -64), real(false, ~std::uint64_t{1}, -1)},
        // A sticky borrow at a distance above 128 places: 2^64 − tiny.
        {"2 - 2^-140", real(false, top, 1) - real(false, top, -140), real(false, top, 1)},
        {"2^63 (odd) - 2^-80 ×1.5", real(false, top | 1, 63) - real(false, 0xC000000000000000u, -80),
         real(false, top | 1, 63)},
        // Exact cancellation is +0, also for two negative operands' difference.
        {"x - x", real(true, top | 5, 7) - real(true, top | 5, 7), ExtendedReal{}},
        {"ulp - ulp", ulpOfOne - ulpOfOne, ExtendedReal{}},
        // Sums of zeros: negative only when both are.
        {"0 + -0", ExtendedReal{} + ExtendedReal{true, {}}, ExtendedReal{}},
        {"-0 + -0", ExtendedReal{true, {}} + ExtendedReal{true, {}}, ExtendedReal{true, {}}},
        {"-0 - 0", ExtendedReal{true, {}} - ExtendedReal{}, ExtendedReal{true, {}}},
        {"-0 × 3", ExtendedReal{true, {}} * extendedRealFromInteger(3), ExtendedReal{true, {}}},
        // Massive cancellation is exact: (1 + 2^−63) − 1 = 2^−63.
        {"(1+u) - 1", real(false, top | 1, 0) - one, ulpOfOne},
        // Across a binade, the 64 bits of the top word all cancelling.
        {"1 - (1 - 2^-64)", one - real(false, ~std::uint64_t{0}, -1), real(false, top, -64)},
        {"-(1 - 2^-64) + 1", -real(false, ~std::uint64_t{0}, -1) + one, real(false, top, -64)},
        // (2^64 − 1)/2^63 squared, rounded: the product 2^2 − 2^−61 + 2^−126 ×…
        {"max × max", real(false, ~std::uint64_t{0}, 0) * real(false, ~std::uint64_t{0}, 0),
         real(false, ~std::uint64_t{1}, 1)},
        // 1 / 3 = 0.0101…: significand AAAA…AAAB after rounding up.
        {"1 / 3", one / real(false, 0xC000000000000000u, 1), real(false, 0xAAAAAAAAAAAAAAABu, -2)},
        {"2 / 3", real(false, top, 1) / real(false, 0xC000000000000000u, 1), real(false, 0xAAAAAAAAAAAAAAABu, -1)},
        {"-1 / 3", -one / real(false, 0xC000000000000000u, 1), real(true, 0xAAAAAAAAAAAAAAABu, -2)},
        // The format's ends: the largest value times 2 overflows; the
        // smallest normal halved is a subnormal, held normalised.
        {"largest × 2", real(false, ~std::uint64_t{0}, 16383) * real(false, top, 1), extendedInfinity(false)},
        {"smallest normal / 2", real(false, top, -16382) / real(false, top, 1), real(false, top, -16383)},
        // (1 + 2^−63) × 2^−16383 is 2^63 + 1 subnormal units, halved: a tie
        // between the units 2^62 and 2^62 + 1, to even.
        {"subnormal tie", real(false, top | 1, -16382) * real(false, top, -1), real(false, top, -16383)},
        {"subnormal above tie", real(false, top | 3, -16382) * real(false, top, -1), real(false, top | 4, -16383)},
        // Half the smallest subnormal (2^−16446) is a tie with 0: to even, 0.
        {"half smallest subnormal", real(false, top, -16445) * real(false, top, -1), ExtendedReal{}},
        {"above half smallest", real(false, top | 1, -16445) * real(false, top, -1), real(false, top, -16445)},
        {"negative underflow keeps sign", real(true, top, -16445) * real(false, top, -2), real(true, 0, 0)},
        // 40 places below the normal range, a tie within the top word that a
        // bit of the next word, 24 places below the unit's half, breaks: up.
        {"subnormal, the tie broken in the next word",
         roundToExtended(false, -16382 - 40, top | std::uint64_t{1} << 39, std::uint64_t{1} << 39, false),
         real(false, top | std::uint64_t{1} << 40, -16422)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.result.isIdenticalTo(c.expected))
            << c.name << ": " << describe(c.result) << " instead of " << describe(c.expected);
    }
}

TEST(ExtendedReal, ComparesNumerically) {
    const ExtendedReal one = extendedRealFromInteger(1);
    const ExtendedReal minusTwo = extendedRealFromInteger(-2);
    const ExtendedReal minusZero{true, {}};
    EXPECT_TRUE(ExtendedReal{} == minusZero);
    EXPECT_TRUE(minusTwo < minusZero && minusZero < one);
    EXPECT_TRUE(minusTwo < extendedRealFromInteger(-1));
    EXPECT_TRUE(extendedRealFromDouble(0.75) < one && one < extendedRealFromDouble(1.5));
    EXPECT_TRUE(extendedInfinity(true) < minusTwo && one < extendedInfinity(false));
    EXPECT_TRUE(extendedRealFromDouble(-0.0).isIdenticalTo(minusZero));
    EXPECT_TRUE(extendedRealFromInteger(std::numeric_limits<std::int64_t>::min())
                    .isIdenticalTo(real(true, significandTopBit, 63)));
}

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381
long double toLongDouble(const ExtendedReal& x) {
    if (x.isInfinite()) return x.negative ? -HUGE_VALL : HUGE_VALL;
    const long double magnitude = std::ldexp(static_cast<long double>(x.significand()), x.exponent() - 63);
    return x.negative ? -magnitude : magnitude;
}

ExtendedReal fromLongDouble(long double v) {
    if (std::isinf(v)) return extendedInfinity(std::signbit(v));
    int exponent = 0;
    const long double fraction = std::frexp(std::fabs(v), &exponent);  // [0.5, 1), exact
    if (fraction == 0) return {std::signbit(v), {}};
    return {std::signbit(v), {static_cast<std::uint64_t>(std::ldexp(fraction, 64)), exponent - 1}};
}

// Operands over the whole format: ordinary exponents, exponents near both
// ends (so that sums and products overflow or become subnormal), subnormals.
ExtendedReal randomOperand() {
    std::uint64_t significand = generator()() | significandTopBit;
    switch (generator()() % 3) {
        case 0: significand &= ~((std::uint64_t{1} << (generator()() % 64)) - 1); break;
        case 1: significand = ~(generator()() % 1024); break;
        default: break;
    }
    std::int32_t exponent = 0;
    switch (generator()() % 5) {
        case 0: exponent = static_cast<std::int32_t>(generator()() % 200) - 100; break;
        case 1: exponent = static_cast<std::int32_t>(generator()() % 32766) - 16382; break;
        case 2: exponent = 16383 - static_cast<std::int32_t>(generator()() % 80); break;
        case 3: exponent = -16382 + static_cast<std::int32_t>(generator()() % 80); break;
        default: {
            // A subnormal: a value of the format below 2^−16382.
            const int bits = 1 + static_cast<int>(generator()() % 63);
            significand &= ~((std::uint64_t{1} << (64 - bits)) - 1);
            exponent = -16382 - (64 - bits);
            break;
        }
    }
    return {(generator()() & 1) != 0, {significand, exponent}};
}

TEST(ExtendedReal, MatchesTheX87FormatBitForBit) {
    for (int i = 0; i < 400000; ++i) {
        ExtendedReal a = randomOperand();
        ExtendedReal b = randomOperand();
        // Near operands, for cancellation.
        if (i % 4 == 0 && a.exponent() > smallestNormalExtendedExponent + 2) b = {!a.negative, {a.significand() - generator()() % 8, a.exponent() - static_cast<std::int32_t>(generator()() % 3)}};
        if ((b.significand() & significandTopBit) == 0) b.magnitudeSignificand |= significandTopBit;
        const long double x = toLongDouble(a);
        const long double y = toLongDouble(b);
        const struct {
            const char* name;
            ExtendedReal ours;
            long double reference;
        } results[] = {{"+", a + b, x + y}, {"-", a - b, x - y}, {"*", a * b, x * y}, {"/", a / b, x / y}};
        for (const auto& r : results) {
            ASSERT_TRUE(r.ours.isIdenticalTo(fromLongDouble(r.reference)))
                << describe(a) << ' ' << r.name << ' ' << describe(b) << " = " << describe(r.ours) << ", x87 "
                << describe(fromLongDouble(r.reference));
        }
    }
}
#else
TEST(ExtendedReal, MatchesTheX87FormatBitForBit) { GTEST_SKIP() << "no x87 extended long double"; }
#endif

}  // namespace
}  // namespace vantrelo
