// The elementary functions of the 80-bit arithmetic: their exact cases, a
// few values known from outside (published expansions of the constants,
// mpmath), the decision of the fast evaluation, the fall-back to the enclosure
// evaluation, and the enclosures of the enclosure evaluation. Every function is
// checked on hundreds of thousands of arguments against mpmath by
// tests/reference/check_elementary_functions.py.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "real/elementary_evaluations.h"
#include "real/elementary_functions.h"
#include "real/enclosure.h"
#include "tests/support/extended_real_text.h"

namespace vantrelo {
namespace {

using support::describe;
using support::real;

constexpr std::uint64_t top = significandTopBit;

#define EXPECT_IDENTICAL(actual, expected) \
    EXPECT_TRUE((actual).isIdenticalTo(expected)) << describe(actual) << " instead of " << describe(expected)

TEST(ElementaryFunctions, GiveTheExactCasesExactly) {
    const ExtendedReal one = extendedRealFromInteger(1);
    const ExtendedReal zero{};
    const ExtendedReal minusZero{true, {}};
    EXPECT_IDENTICAL(naturalLogarithm(one), zero);
    for (std::int32_t k : {-16445, -16382, -1, 0, 1, 63, 16383}) {
        EXPECT_IDENTICAL(binaryLogarithm(real(false, top, k)), extendedRealFromInteger(k)) << k;
        const BinaryPower power = binaryPower(extendedRealFromInteger(k));
        EXPECT_IDENTICAL(power.value, real(false, top, k)) << k;
        EXPECT_FALSE(power.overflow);
        EXPECT_EQ(power.underflow, k < -16382) << k;
    }
    EXPECT_IDENTICAL(binaryPower(zero).value, one);
    EXPECT_IDENTICAL(binaryPower(minusZero).value, one);
    // Beyond the format: 2^16384 overflows; 2^−16446 is half the smallest
    // subnormal, a tie that goes to the even 0; anything below is 0.
    const BinaryPower above = binaryPower(extendedRealFromInteger(16384));
    EXPECT_TRUE(above.overflow && above.value.isInfinite());
    // The largest argument below 16384, 16384 − 2^−50: 2^x stays below the
    // largest finite value by far more than half a unit (mpmath).
    const BinaryPower below = binaryPower(real(false, ~std::uint64_t{0}, 13));
    EXPECT_FALSE(below.overflow);
    EXPECT_IDENTICAL(below.value, real(false, 0xFFFFFFFFFFFFD3A3u, 16383));
    EXPECT_IDENTICAL(binaryPower(extendedRealFromInteger(-16446)).value, zero);
    EXPECT_TRUE(binaryPower(extendedRealFromInteger(-16446)).underflow);
    EXPECT_IDENTICAL(binaryPower(real(true, top, 40)).value, zero);
    EXPECT_IDENTICAL(binaryPower(real(false, top, 40)).value, extendedInfinity(false));
    // −16445.5: 2^−16445 × 2^−½ = 0.707 of the smallest subnormal, which
    // rounds up to it; −16447.5 = −0x403F.8 gives 0.
    EXPECT_IDENTICAL(binaryPower(real(true, 0x807B000000000000u, 14)).value, real(false, top, -16445));
    EXPECT_IDENTICAL(binaryPower(real(true, 0x807F000000000000u, 14)).value, zero);
    EXPECT_IDENTICAL(sine(zero), zero);
    EXPECT_IDENTICAL(sine(minusZero), minusZero);
    EXPECT_IDENTICAL(cosine(zero), one);
    EXPECT_IDENTICAL(cosine(minusZero), one);
    EXPECT_IDENTICAL(arctangent(zero), zero);
    EXPECT_IDENTICAL(arctangent(minusZero), minusZero);
}

// Values known from outside the code: the published hexadecimal expansions
// ln 2 = 0.B17217F7D1CF79AB C9E…, π/4 = 0.C90FDAA22168C234 C4C…,
// √2 = 1.6A09E667F3BCC908 B2F… (2^½), log2 10 = 3.5269E12F346E2BF9 24A…,
// and, where said, mpmath at 300 bits.
TEST(ElementaryFunctions, GiveKnownValuesCorrectlyRounded) {
    const struct {
        const char* name;
        ExtendedReal result, expected;
    } cases[] = {
        {"ln 2", naturalLogarithm(extendedRealFromInteger(2)), real(false, 0xB17217F7D1CF79ACu, -1)},
        {"ln 1/2", naturalLogarithm(extendedRealFromDouble(0.5)), real(true, 0xB17217F7D1CF79ACu, -1)},
        {"ln 2^16383", naturalLogarithm(real(false, top, 16383)), real(false, 0xB16F522F71F0326Eu, 13)},  // mpmath
        {"log2 10", binaryLogarithm(extendedRealFromInteger(10)), real(false, 0xD49A784BCD1B8AFEu, 1)},
        {"2^(1/2)", binaryPower(extendedRealFromDouble(0.5)).value, real(false, 0xB504F333F9DE6484u, 0)},
        {"2^(-1/2)", binaryPower(extendedRealFromDouble(-0.5)).value, real(false, 0xB504F333F9DE6484u, -1)},
        {"atan 1", arctangent(extendedRealFromInteger(1)), real(false, 0xC90FDAA22168C235u, -1)},
        {"atan -1", arctangent(extendedRealFromInteger(-1)), real(true, 0xC90FDAA22168C235u, -1)},
        // atan of the largest finite value: π/2 less a far smaller amount.
        {"atan max", arctangent(real(false, ~std::uint64_t{0}, 16383)), real(false, 0xC90FDAA22168C235u, 0)},
        {"sin 1", sine(extendedRealFromInteger(1)), real(false, 0xD76AA47848677021u, -1)},      // mpmath
        {"cos 1", cosine(extendedRealFromInteger(1)), real(false, 0x8A51407DA8345C92u, -1)},    // mpmath
        // 2^31: reduced by 1367130551 × π/2 exactly, not by a rounded π/4.
        {"sin 2^31", sine(real(false, top, 31)), real(true, 0xF8A7C89F4D7CC236u, -1)},        // mpmath
        {"cos 2^31", cosine(real(false, top, 31)), real(false, 0xF38616A898F2A4A3u, -3)},     // mpmath
        // Beyond 2^31 and up to the top of the range, reduced exactly by the
        // bits of 2/π (all mpmath): 2^200, the value nearest 1E300, the
        // largest finite value, −2^16383.
        {"sin 2^200", sine(real(false, top, 200)), real(true, 0xF53217A7BC3BFD76u, -2)},
        {"sin 1E300", sine(real(false, 0xBF21E44003ACDD2Du, 996)), real(false, 0xB5412E861DDEF8ECu, -1)},
        {"cos 1E300", cosine(real(false, 0xBF21E44003ACDD2Du, 996)), real(true, 0xB4C8A3D095A93267u, -1)},
        {"sin max", sine(real(false, ~std::uint64_t{0}, 16383)), real(false, 0xFDFD9D4B6D0E5F7Cu, -1)},
        {"cos max", cosine(real(false, ~std::uint64_t{0}, 16383)), real(true, 0x800BBD0061D4F543u, -3)},
        {"cos -2^16383", cosine(real(true, top, 16383)), real(false, 0xEBCC2FC82AE39EC0u, -1)},
        // Tiny arguments: sin x and atan x round to x itself, even a subnormal.
        {"sin 2^-16445", sine(real(false, top, -16445)), real(false, top, -16445)},
        {"atan -2^-100", arctangent(real(true, top, -100)), real(true, top, -100)},
    };
    for (const auto& c : cases) EXPECT_IDENTICAL(c.result, c.expected) << c.name;
}

// sin x and cos x together are sine(x) and cosine(x), bit for bit: in every
// quadrant and of either sign, beside 0, beyond 2^31 and at the top of the
// range, and where the fast evaluation leaves one of them to the enclosures
// (two values near a midpoint, tests/reference/hard_cases.txt).
TEST(ElementaryFunctions, GiveSineAndCosineTogetherAsEachAlone) {
    std::vector<ExtendedReal> arguments = {
        ExtendedReal{}, ExtendedReal{true, {}}, real(false, top, -16445), real(true, top, 200),
        real(false, ~std::uint64_t{0}, 16383), real(false, 0x95346B333EDB0826u, -6), real(true, 0x98A1CDD2247C78D0u, 1),
        real(false, 0xC90FDAA22168C235u, 0), real(false, 0xC90FDAA22168C235u, 1)};
    std::mt19937_64 random(0x51'C05);
    for (int i = 0; i < 4000; ++i) {
        const auto exponent = static_cast<std::int32_t>(random() % 40) - 12;
        arguments.push_back(real((random() & 1) != 0, random() | top, exponent));
    }
    for (const ExtendedReal& x : arguments) {
        const SineAndCosine both = sineAndCosine(x);
        EXPECT_IDENTICAL(both.sine, sine(x)) << describe(x);
        EXPECT_IDENTICAL(both.cosine, cosine(x)) << describe(x);
    }
}

// ln x and log2 x together are naturalLogarithm(x) and binaryLogarithm(x),
// bit for bit: at the exact cases (1, powers of two), beside 1 where the
// fast evaluation leaves some to the enclosures, in the halved intervals and
// across the range.
TEST(ElementaryFunctions, GiveBothLogarithmsTogetherAsEachAlone) {
    std::vector<ExtendedReal> arguments = {
        extendedRealFromInteger(1), real(false, top, -16445), real(false, top, 16383), real(false, top, 5),
        real(false, ~std::uint64_t{1}, -1), real(false, top | 1, 0), real(false, ~std::uint64_t{0}, 16383),
        real(false, 0x9B7DCA8B4CF2452Cu, -66), real(false, 0xCB38524240B7E7B4u, 12)};
    std::mt19937_64 random(0x10'6A'21);
    for (int i = 0; i < 4000; ++i) {
        const auto exponent = static_cast<std::int32_t>(random() % 200) - 100;
        arguments.push_back(real(false, random() | top, exponent));
    }
    for (const ExtendedReal& x : arguments) {
        const Logarithms both = naturalAndBinaryLogarithm(x);
        EXPECT_IDENTICAL(both.natural, naturalLogarithm(x)) << describe(x);
        EXPECT_IDENTICAL(both.binary, binaryLogarithm(x)) << describe(x);
    }
}

TEST(FastDecision, RoundsOnlyWhenTheWholeIntervalRoundsAlike) {
    // 1 + 2^−64 + 2^−127·k for the significand 2^127 + 2^63 + k: the midpoint
    // between 1 and 1 + 2^−63 is 2^127 + 2^63.
    const Wide128 midpoint{top, top};
    const struct {
        const char* name;
        Approximation approximation;
        std::optional<ExtendedReal> expected;
    } cases[] = {
        {"exactly at a midpoint", {false, midpoint, 0, 0}, real(false, top, 0)},  // tie to even
        {"a midpoint within the bound", {false, midpoint + Wide128{0, 3}, 0, 3}, std::nullopt},
        {"just clear of the midpoint", {false, midpoint + Wide128{0, 4}, 0, 3}, real(false, top | 1, 0)},
        {"just clear below", {false, midpoint - Wide128{0, 4}, 0, 3}, real(false, top, 0)},
        // Across a binade: 1 ± 2^−100 rounds to 1 from both sides.
        {"across a power of two", {false, {top, 0}, 0, std::uint64_t{1} << 27}, real(false, top, 0)},
        {"negative", {true, Wide128{0xC000000000000000u, 5}, 3, 2}, real(true, 0xC000000000000000u, 3)},
        // All ones, within 3 of the top: the upper end carries into the next
        // binade, and both round up to 2.
        {"carry out of the top", {false, {~std::uint64_t{0}, ~std::uint64_t{2}}, 0, 3}, real(false, top, 1)},
    };
    for (const auto& c : cases) {
        const auto decided = roundedIfDecided(c.approximation);
        ASSERT_EQ(decided.has_value(), c.expected.has_value()) << c.name;
        if (decided) {
            EXPECT_IDENTICAL(*decided, *c.expected) << c.name;
        }
    }
}

// An approximation far off, at a midpoint, must not decide: the result then
// comes from the enclosure evaluation.
std::optional<Approximation> farOffApproximation(const ExtendedReal&) {
    return Approximation{false, {0xC000000000000000u, top}, 0, 1};
}
std::optional<ExtendedReal> noExactCase(const ExtendedReal&) { return std::nullopt; }

TEST(ElementaryFunctions, FallBackToTheEnclosuresWhenTheFastOneIsUndecided) {
    const ElementaryEvaluation undecided{"ln", noExactCase, farOffApproximation, enclosedNaturalLogarithm};
    EXPECT_IDENTICAL(correctlyRounded(undecided, extendedRealFromInteger(2)), real(false, 0xB17217F7D1CF79ACu, -1));
    // Beside 1 the fast evaluation of ln leaves some undecided by itself:
    // ln(1 − 2^−63) = −(2^−63 + 2^−127 + 2^−189 × 8/3 + …), just beyond the
    // midpoint 2^−63 + 2^−127 (the unit there is 2^−126), so it rounds away.
    const ExtendedReal besideOne = real(false, ~std::uint64_t{1}, -1);
    const auto fast = fastNaturalLogarithm(besideOne);
    ASSERT_TRUE(fast.has_value());
    EXPECT_FALSE(roundedIfDecided(*fast).has_value());
    EXPECT_IDENTICAL(naturalLogarithm(besideOne), real(true, top | 1, -63));
}

// The enclosures hold the exact value at a precision low enough that their
// radius matters: (x / y) × y encloses x, and π at 64 bits encloses the
// published expansion C90FDAA22168C234C4C6628B80DC1CD1… × 2^−126.
TEST(Enclosures, HoldTheExactValue) {
    const EnclosureArithmetic narrow(40);
    std::mt19937_64 random(0x5EED'E1C1);
    const auto encloses = [](const Enclosure& e, const ExtendedReal& x) {
        // x = n × 2^k, compared with (centre ± radius) × 2^exponent as integers.
        const std::int64_t k = std::int64_t{x.exponent()} - 63;
        const std::int64_t low = std::min(k, e.exponent);
        const BigNatural n = BigNatural(x.significand()).shiftedLeft(k - low);
        const BigNatural centre = e.centre.shiftedLeft(e.exponent - low);
        const BigNatural radius = e.radius.shiftedLeft(e.exponent - low);
        if (e.negative != x.negative) return n + centre <= radius;
        return (n >= centre ? n - centre : centre - n) <= radius;
    };
    for (int i = 0; i < 2000; ++i) {
        const ExtendedReal x{(random() & 1) != 0, {random() | top, static_cast<std::int32_t>(random() % 200) - 100}};
        const ExtendedReal y{(random() & 1) != 0, {random() | top, static_cast<std::int32_t>(random() % 200) - 100}};
        const Enclosure quotient = narrow.divide(EnclosureArithmetic::exact(x), EnclosureArithmetic::exact(y));
        const Enclosure back = narrow.multiply(quotient, EnclosureArithmetic::exact(y));
        ASSERT_TRUE(encloses(back, x)) << describe(x) << " / " << describe(y);
        ASSERT_FALSE(back.radius.isZero());  // 40 bits cannot hold the quotient exactly
        const Enclosure sum = narrow.subtract(narrow.add(EnclosureArithmetic::exact(x), EnclosureArithmetic::exact(y)),
                                              EnclosureArithmetic::exact(y));
        ASSERT_TRUE(encloses(sum, x)) << describe(x) << " + " << describe(y);
    }
    const Enclosure pi = enclosedPi(EnclosureArithmetic(64));
    const BigNatural published = BigNatural::fromWords({0xC4C6628B80DC1CD1u, 0xC90FDAA22168C234u});  // × 2^−126
    const std::int64_t shift = pi.exponent + 126;
    ASSERT_GE(shift, 0);
    const BigNatural low = (pi.centre - pi.radius).shiftedLeft(shift);
    const BigNatural high = (pi.centre + pi.radius).shiftedLeft(shift);
    EXPECT_TRUE(low <= published && published + BigNatural(1) <= high);
}

}  // namespace
}  // namespace vantrelo
