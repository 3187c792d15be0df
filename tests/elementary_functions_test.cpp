// The elementary functions of the 80-bit arithmetic: their exact cases, their
// domains and what they give outside them, a few values known from outside
// (published expansions of the constants, mpmath), and the enclosures of the
// enclosure evaluation. Every function is
// checked on hundreds of thousands of arguments against mpmath by
// tests/reference/check_elementary_functions.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <utility>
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

// The edges of each function's domain and the arguments outside it, called
// directly (the calculator never passes them): ±0, −1, −2^k, ±∞ and a NaN.
TEST(ElementaryFunctions, HoldTheirDomainsAtTheEdges) {
    const ExtendedReal zero{};
    const ExtendedReal minusZero{true, {}};
    const ExtendedReal nan = extendedNaN();
    const ExtendedReal infinity = extendedInfinity(false);
    const ExtendedReal minusInfinity = extendedInfinity(true);
    const ExtendedReal halfPi = real(false, 0xC90FDAA22168C235u, 0);  // π/2 rounded (published expansion of π/4)
    const struct {
        const char* name;
        ExtendedReal (*f)(const ExtendedReal&);
        ExtendedReal x;
        ExtendedReal expected;  // a NaN stands for any NaN
    } cases[] = {
        {"ln 0", naturalLogarithm, zero, minusInfinity},
        {"ln -0", naturalLogarithm, minusZero, minusInfinity},
        {"ln -1", naturalLogarithm, extendedRealFromInteger(-1), nan},
        {"ln -2^-16445", naturalLogarithm, real(true, top, -16445), nan},
        {"ln inf", naturalLogarithm, infinity, infinity},
        {"ln -inf", naturalLogarithm, minusInfinity, nan},
        {"ln nan", naturalLogarithm, nan, nan},
        {"log2 0", binaryLogarithm, zero, minusInfinity},
        {"log2 -0", binaryLogarithm, minusZero, minusInfinity},
        {"log2 -1", binaryLogarithm, extendedRealFromInteger(-1), nan},
        {"log2 -2^5", binaryLogarithm, real(true, top, 5), nan},
        {"log2 -3", binaryLogarithm, extendedRealFromInteger(-3), nan},
        {"log2 inf", binaryLogarithm, infinity, infinity},
        {"log2 -inf", binaryLogarithm, minusInfinity, nan},
        {"log2 nan", binaryLogarithm, nan, nan},
        {"sin inf", sine, infinity, nan},
        {"sin -inf", sine, minusInfinity, nan},
        {"sin nan", sine, nan, nan},
        {"cos inf", cosine, infinity, nan},
        {"cos -inf", cosine, minusInfinity, nan},
        {"cos nan", cosine, nan, nan},
        {"atan inf", arctangent, infinity, halfPi},
        {"atan -inf", arctangent, minusInfinity, -halfPi},
        {"atan nan", arctangent, nan, nan},
    };
    for (const auto& c : cases) {
        const ExtendedReal result = c.f(c.x);
        if (c.expected.isNaN()) {
            EXPECT_TRUE(result.isNaN()) << c.name << ": " << describe(result);
        } else {
            EXPECT_IDENTICAL(result, c.expected) << c.name;
        }
    }
    // 2^±∞ and 2^NaN with their flags.
    const struct {
        ExtendedReal x;
        ExtendedReal value;
        bool overflow, underflow;
    } powers[] = {{infinity, infinity, true, false}, {minusInfinity, zero, false, true}, {nan, nan, false, false}};
    for (const auto& p : powers) {
        const BinaryPower power = binaryPower(p.x);
        EXPECT_EQ(power.value.isNaN(), p.value.isNaN()) << describe(p.x);
        if (!p.value.isNaN()) {
            EXPECT_IDENTICAL(power.value, p.value);
        }
        EXPECT_EQ(power.overflow, p.overflow) << describe(p.x);
        EXPECT_EQ(power.underflow, p.underflow) << describe(p.x);
    }
    // A NaN is neither an infinity nor a number.
    EXPECT_FALSE(nan.isInfinite());
    EXPECT_FALSE(infinity.isNaN());
    EXPECT_FALSE(nan.isZero());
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
        // ln(1 − 2^−63) = −(2^−63 + 2^−127 + 2^−189 × 8/3 + …), just beyond the
        // midpoint 2^−63 + 2^−127 (the unit there is 2^−126): it rounds away.
        {"ln(1 - 2^-63)", naturalLogarithm(real(false, ~std::uint64_t{1}, -1)), real(true, top | 1, -63)},
    };
    for (const auto& c : cases) EXPECT_IDENTICAL(c.result, c.expected) << c.name;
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
        // (x / d) × d, the product exact at 200 bits.
        const std::uint32_t divisor = 3 + static_cast<std::uint32_t>(random() % 100000);
        const Enclosure part = narrow.dividedBySmall(EnclosureArithmetic::exact(x), divisor);
        ASSERT_TRUE(encloses(EnclosureArithmetic(200).timesSmall(part, divisor), x)) << describe(x) << " / " << divisor;
    }
    // A quotient whose bits cut to the precision are all 0 while the division
    // left a remainder: only the unit for the remainder holds x.
    const ExtendedReal x = real(false, 0xBB9985EDD7210DFFu, 0);
    const Enclosure part = narrow.dividedBySmall(EnclosureArithmetic::exact(x), 3217156662u);
    EXPECT_TRUE(encloses(EnclosureArithmetic(200).timesSmall(part, 3217156662u), x));
    const Enclosure pi = enclosedPi(EnclosureArithmetic(64));
    const BigNatural published = BigNatural::fromWords({0xC4C6628B80DC1CD1u, 0xC90FDAA22168C234u});  // × 2^−126
    const std::int64_t shift = pi.exponent + 126;
    ASSERT_GE(shift, 0);
    const BigNatural low = (pi.centre - pi.radius).shiftedLeft(shift);
    const BigNatural high = (pi.centre + pi.radius).shiftedLeft(shift);
    EXPECT_TRUE(low <= published && published + BigNatural(1) <= high);
}

// An exact value rounds to the nearest, a tie to the even significand, with
// every bit below the 64 kept read: those of the next word, and any further
// down only as whether there are some.
TEST(Enclosures, RoundExactValuesToTheNearest) {
    const struct {
        std::uint64_t top, next;
        int lowestBit;  // a bit set that far above the value's lowest, or none (−1)
        std::uint64_t rounded;
    } rows[] = {
        {top, top, -1, top},                     // half a unit, even: kept
        {top | 1, top, -1, top + 2},             // half a unit, odd: up
        {top, top | 1, -1, top + 1},             // just above half, in the next word
        {top, top, 0, top + 1},                  // just above half, far below the next word
        {top | 1, top - 1, 63, top | 1},         // just below half
        {top, ~std::uint64_t{0}, -1, top + 1},   // just below a unit
        {top | 1, std::uint64_t{1} << 62, -1, top | 1},
    };
    for (const auto& row : rows) {
        // (top + next / 2^64 + …) × 2^−63: in [1, 2).
        BigNatural n = BigNatural::fromWords({0, row.next, row.top});
        if (row.lowestBit >= 0) n = n + BigNatural(1).shiftedLeft(row.lowestBit);
        const std::optional<ExtendedReal> rounded = EnclosureArithmetic::roundedToExtended({false, n, {}, -128 - 63});
        ASSERT_TRUE(rounded.has_value()) << std::hex << row.top << " " << row.next;
        EXPECT_IDENTICAL(*rounded, real(false, row.rounded, 0)) << std::hex << row.top << " " << row.next;
    }
}

// The enclosure evaluation across each function's whole range, sine and
// cosine up to the top of it (Payne and Hanek's window of 2/π, at every
// power-of-two precision of the constant), both ends of the ranges and the
// arguments nearest a midpoint known: at the first precision the enclosure
// decides each of these, and at a coarser or a finer one it gives the same
// value wherever it decides.
TEST(Enclosures, RoundAlikeAtEveryPrecisionAcrossTheRanges) {
    const struct {
        const ElementaryEvaluation* evaluation;
        int lowest, highest;  // the arguments' exponents
        bool positive;
        std::vector<ExtendedReal> besides;
    } functions[] = {
        {&naturalLogarithmEvaluation, -16445, 16383, true,
         {real(false, 0x9B7DCA8B4CF2452Cu, -66), real(false, ~std::uint64_t{0}, 16383), real(false, top | 1, 0)}},
        {&binaryLogarithmEvaluation, -16445, 16383, true,
         {real(false, 0xCB38524240B7E7B4u, 12), real(false, top, -16445 + 1), real(false, ~std::uint64_t{0}, -1)}},
        {&binaryPowerEvaluation, -70, 13, false,
         {real(true, 0xB2DD8CD49AD1665Fu, -13), real(false, 0xFFF8000000000000u, 13), real(true, 0x807FFFFFFFFFFFFFu, 13)}},
        {&sineEvaluation, -80, 16383, false,
         {real(false, 0x95346B333EDB0826u, -6), real(false, 0xF28AB66522546EE1u, 10594), real(false, ~std::uint64_t{0}, 16383),
          real(false, 0xC90FDAA22168C235u, 0), real(true, top, 16383)}},
        {&cosineEvaluation, -80, 16383, false,
         {real(false, 0x98A1CDD2247C78D0u, 1), real(false, 0xF28AB66522546EE1u, 10594), real(false, ~std::uint64_t{0}, 16383),
          real(false, 0xC90FDAA22168C235u, 0), real(true, top, 255)}},
        {&arctangentEvaluation, -16445, 16383, false,
         {real(false, 0xAD5847ABBAB0A5A3u, 16), real(false, ~std::uint64_t{0}, 16383), real(true, top | 1, 0)}},
    };
    std::mt19937_64 random(0xE4C1'05ED);
    for (const auto& f : functions) {
        std::vector<ExtendedReal> arguments = f.besides;
        for (int i = 0; i < 300; ++i) {
            // Half over the whole range, half among small exponents, where most arguments lie.
            const int span = i % 2 == 0 ? f.highest - f.lowest + 1 : std::min(f.highest, 64) - std::max(f.lowest, -64) + 1;
            const int lowest = i % 2 == 0 ? f.lowest : std::max(f.lowest, -64);
            const auto exponent = static_cast<std::int32_t>(lowest + static_cast<int>(random() % static_cast<unsigned>(span)));
            arguments.push_back(real(!f.positive && (random() & 1) != 0, random() | top, exponent));
        }
        for (const ExtendedReal& x : arguments) {
            if (f.evaluation->direct(x)) continue;
            const ExtendedReal expected = correctlyRounded(*f.evaluation, x);
            const auto first = EnclosureArithmetic::roundedToExtended(f.evaluation->enclosed(EnclosureArithmetic(firstEnclosurePrecision), x));
            ASSERT_TRUE(first.has_value()) << f.evaluation->name << " " << describe(x);
            EXPECT_IDENTICAL(*first, expected) << f.evaluation->name;
            for (int precision : {72, 2 * firstEnclosurePrecision, 1000}) {
                const auto rounded = EnclosureArithmetic::roundedToExtended(f.evaluation->enclosed(EnclosureArithmetic(precision), x));
                if (rounded) {
                    EXPECT_IDENTICAL(*rounded, expected) << f.evaluation->name << " at " << precision << " bits";
                }
            }
        }
    }
}

// Whether ±n × 2^k lies within the enclosure.
bool enclosesScaled(const Enclosure& e, bool negative, const BigNatural& n, std::int64_t k) {
    const std::int64_t low = std::min(k, e.exponent);
    const BigNatural value = n.shiftedLeft(k - low);
    const BigNatural centre = e.centre.shiftedLeft(e.exponent - low);
    const BigNatural radius = e.radius.shiftedLeft(e.exponent - low);
    if (negative != e.negative && !value.isZero()) return value + centre <= radius;
    return (value >= centre ? value - centre : centre - value) <= radius;
}

// The fixed point of the series holds the exact results of its operations
// on exact values, and its radii grow by no more than the units it cuts.
TEST(Enclosures, HoldTheExactValueInFixedPoint) {
    const FixedPointArithmetic fixed(70);
    std::mt19937_64 random(0xF1'CED);
    for (int i = 0; i < 2000; ++i) {
        const ExtendedReal x{(random() & 1) != 0, {random() | top, static_cast<std::int32_t>(random() % 40) - 25}};
        const ExtendedReal y{(random() & 1) != 0, {random() | top, static_cast<std::int32_t>(random() % 40) - 25}};
        const FixedEnclosure fx = fixed.from(EnclosureArithmetic::exact(x));
        const FixedEnclosure fy = fixed.from(EnclosureArithmetic::exact(y));
        const BigNatural sx(x.significand()), sy(y.significand());
        const std::int64_t kx = std::int64_t{x.exponent()} - 63, ky = std::int64_t{y.exponent()} - 63;
        ASSERT_TRUE(enclosesScaled(fixed.toEnclosure(fx), x.negative, sx, kx)) << describe(x);
        ASSERT_LE(fx.radius, 1u);
        const FixedEnclosure product = fixed.multiply(fx, fy);
        ASSERT_TRUE(enclosesScaled(fixed.toEnclosure(product), x.negative != y.negative, sx * sy, kx + ky))
            << describe(x) << " × " << describe(y);
        ASSERT_LE(product.radius, 4 + (fx.radius + fy.radius) * (std::uint64_t{1} << 16));  // |x|, |y| < 2^15
        // (x × y) / d × d, the last product exact at 200 bits.
        const std::uint32_t divisor = 3 + static_cast<std::uint32_t>(random() % 100000);
        const FixedEnclosure quotient = fixed.dividedBySmall(product, divisor);
        const Enclosure back = EnclosureArithmetic(200).timesSmall(fixed.toEnclosure(quotient), divisor);
        ASSERT_TRUE(enclosesScaled(back, x.negative != y.negative, sx * sy, kx + ky))
            << describe(x) << " × " << describe(y) << " / " << divisor;
        ASSERT_LE(quotient.radius, product.radius / divisor + 2);
        const std::uint32_t factor = divisor % 1000;  // the multiple below 2^25
        const FixedEnclosure multiple = fixed.timesSmall(fx, factor);
        ASSERT_TRUE(enclosesScaled(fixed.toEnclosure(multiple), x.negative, sx.timesSmall(factor), kx)) << describe(x);
        ASSERT_LE(multiple.radius, fx.radius * factor);
        const FixedEnclosure sum = fixed.subtract(fixed.add(fx, fy), fy);
        ASSERT_TRUE(enclosesScaled(fixed.toEnclosure(sum), x.negative, sx, kx)) << describe(x) << " + " << describe(y);
        ASSERT_LE(sum.radius, fx.radius + 2 * fy.radius);
        const std::int64_t magnitude = fixed.magnitudeBelowPowerOfTwo(product);
        // 2^(ex + ey) ≤ |x × y| < 2^(ex + ey + 2), the bound at most one power above.
        ASSERT_GT(magnitude, std::int64_t{x.exponent()} + y.exponent());
        ASSERT_LE(magnitude, std::int64_t{x.exponent()} + y.exponent() + 3);
    }
}

// A sum whose smaller operand lies far below the precision keeps what it
// cuts of it in the radius, of either sign, even where that is all of it; a value widened by a bound finer
// than its units holds the value and the bound on both sides.
TEST(Enclosures, HoldSumsOfFarApartValuesAndWidenedValues) {
    const EnclosureArithmetic narrow(40);
    std::mt19937_64 random(0xFA'2A);
    for (const std::int64_t gap : {1, 50, 105, 200, 1000}) {
        for (const bool negative : {false, true}) {
            // x of 40 bits, so that the sum's own rounding cuts nothing of x.
            const std::uint64_t sx = (random() | top) & ~std::uint64_t{0} << 24, sy = random() | top | 1;
            const Enclosure x = EnclosureArithmetic::exactScaled(false, sx, 0);
            const Enclosure y = EnclosureArithmetic::exactScaled(negative, sy, -gap);
            const BigNatural large = BigNatural(sx).shiftedLeft(gap), small(sy);
            const BigNatural exact = negative ? large - small : large + small;
            EXPECT_TRUE(enclosesScaled(narrow.add(x, y), false, exact, -gap)) << gap << " " << negative;
            EXPECT_TRUE(enclosesScaled(narrow.add(y, x), false, exact, -gap)) << gap << " " << negative;
        }
    }
    const Enclosure widened = narrow.widened(EnclosureArithmetic::exactInteger(3), EnclosureArithmetic::exactScaled(false, 1, -10));
    for (const std::uint64_t n : {3 * 1024 - 1, 3 * 1024, 3 * 1024 + 1}) {
        EXPECT_TRUE(enclosesScaled(widened, false, BigNatural(n), -10)) << n << " × 2^−10";
    }
    // A bound in coarser units than the value's: 3 × 2^−20 ± 2^−10.
    const Enclosure coarse = narrow.widened(EnclosureArithmetic::exactScaled(false, 3, -20), EnclosureArithmetic::exactScaled(false, 1, -10));
    EXPECT_TRUE(enclosesScaled(coarse, false, BigNatural(3 + 1024), -20));
    EXPECT_TRUE(enclosesScaled(coarse, true, BigNatural(1024 - 3), -20));
    EXPECT_FALSE(enclosesScaled(coarse, false, BigNatural(3 + 2048), -20)) << "wider than the bound";
}

// Wide operands: 0.75 ± 2^−20 squared in units of 2^−70, where the product
// of the radii, 2^30 units, is far more than the rest of the radius can hide;
// and 0.75 ± (2^−20 + 2^−64) squared in units of 2^−64, where the product of
// the radii is cut by exactly one word.
TEST(Enclosures, HoldTheProductOfWideFixedPointEnclosures) {
    const struct {
        int fractionBits;
        std::uint64_t radius;
    } rows[] = {
        {70, std::uint64_t{1} << 50},
        {64, (std::uint64_t{1} << 44) + 1},
    };
    for (const auto& row : rows) {
        const FixedPointArithmetic fixed(row.fractionBits);
        const BigNatural centre = BigNatural(3).shiftedLeft(row.fractionBits - 2), radius(row.radius);
        const FixedEnclosure wide{false, centre, row.radius};
        const FixedEnclosure product = fixed.multiply(wide, wide);
        const Enclosure square = fixed.toEnclosure(product);
        EXPECT_TRUE(enclosesScaled(square, false, (centre + radius) * (centre + radius), -2 * row.fractionBits));
        EXPECT_TRUE(enclosesScaled(square, false, (centre - radius) * (centre - radius), -2 * row.fractionBits));
        // 2 × 0.75 × radius + radius² units are needed, and little more is taken.
        const std::uint64_t needed = 3 * row.radius / 2 + (radius * radius).shiftedRight(row.fractionBits).word(0);
        EXPECT_LE(product.radius, needed + (std::uint64_t{1} << (row.fractionBits - 50))) << row.fractionBits;
    }
}

// Whether every value within `inner` lies within `outer`.
bool holdsWithin(const Enclosure& outer, const Enclosure& inner) {
    // The ends as signed integers at a common exponent: (−1)^negative × centre ∓ radius.
    const std::int64_t low = std::min(outer.exponent, inner.exponent);
    const auto at = [low](const BigNatural& n, std::int64_t exponent) { return n.shiftedLeft(exponent - low); };
    const auto ends = [&](const Enclosure& e) {
        const BigNatural centre = at(e.centre, e.exponent), radius = at(e.radius, e.exponent);
        // Each end as a sign and a magnitude: centre − radius may cross 0.
        struct End {
            bool negative;
            BigNatural magnitude;
        };
        const End near = centre >= radius ? End{e.negative, centre - radius} : End{!e.negative, radius - centre};
        const End far{e.negative, centre + radius};
        return e.negative ? std::pair{far, near} : std::pair{near, far};  // lower, upper
    };
    const auto below = [](const auto& a, const auto& b) {  // a ≤ b
        if (a.negative != b.negative) return a.negative || (a.magnitude.isZero() && b.magnitude.isZero());
        return a.negative ? b.magnitude <= a.magnitude : a.magnitude <= b.magnitude;
    };
    const auto [outerLow, outerHigh] = ends(outer);
    const auto [innerLow, innerHigh] = ends(inner);
    return below(outerLow, innerLow) && below(innerHigh, outerHigh);
}

// An enclosure taken into fixed point keeps its ends, whether its units lie
// above the fixed point's (shifted up, the radius with them) or below them
// (cut, the radius widened by what is cut).
TEST(Enclosures, KeepTheirEndsInFixedPoint) {
    const FixedPointArithmetic fixed(70);
    for (const std::int64_t exponent : {-42, -130}) {
        const Enclosure wide{false, BigNatural(3).shiftedLeft(40), BigNatural(1).shiftedLeft(20), exponent};
        EXPECT_TRUE(holdsWithin(fixed.toEnclosure(fixed.from(wide)), wide)) << "units 2^" << exponent;
    }
    EXPECT_EQ(fixed.exactInteger(3).radius, 0u) << "an integer is held exactly";
    // An enclosure that reaches down to 0 is not bounded away from it.
    EXPECT_FALSE(EnclosureArithmetic::isBoundedAwayFromZero({false, BigNatural(5), BigNatural(5), 0}));
    EXPECT_TRUE(EnclosureArithmetic::isBoundedAwayFromZero({false, BigNatural(6), BigNatural(5), 0}));
}

// At the first two precisions the enclosure evaluation takes its constants
// from tables (real/elementary_tables.inc): π, ln 2, 1/ln 2, the steps of the
// reductions, and its window of 2/π from the generated table of 2/π.
// Each evaluation that returns one of them nearly as it is (at a step of
// the reductions, where the series' argument is 0), or that goes through the
// window of 2/π at exponents every 64 apart up to the top of the range, must
// enclose what the evaluation at 1024 bits, which computes every constant,
// encloses: the exact value for certain, the radius taken from the table
// included.
TEST(Enclosures, HoldTheExactValueWithTheTabulatedConstants) {
    using Enclosed = Enclosure (*)(const EnclosureArithmetic&, const ExtendedReal&);
    const auto ratio = [](std::int64_t numerator, int powerOfTwo) {
        ExtendedReal x = extendedRealFromInteger(numerator);
        x.magnitudeExponent -= powerOfTwo;
        return x;
    };
    std::vector<std::pair<Enclosed, ExtendedReal>> cases;
    for (int j = -9; j <= 13; ++j) {
        if (j == 0) continue;
        cases.emplace_back(enclosedNaturalLogarithm, ratio(32 + j, 5));
        cases.emplace_back(enclosedBinaryLogarithm, ratio(32 + j, 5));
        cases.emplace_back(enclosedNaturalLogarithm, ratio((32 + j) * 1024, 5));  // k ln 2 added
    }
    for (int i = -16; i <= 16; ++i) {
        if (i != 0) cases.emplace_back(enclosedBinaryPower, ratio(i, 5));
    }
    for (int j = 1; j <= 64; ++j) {
        cases.emplace_back(enclosedArctangent, ratio(j, 6));
        cases.emplace_back(enclosedArctangent, ratio(-j, 6));
        if (j > 1) cases.emplace_back(enclosedArctangent, ratio(j, 0));  // π/2 − atan(1/j), a step beside 64/j
    }
    for (int e = -1; e <= 16383; e += 64) {
        cases.emplace_back(enclosedSine, real(false, 0xF28AB66522546EE1u, e));
        cases.emplace_back(enclosedCosine, real(true, ~std::uint64_t{0}, std::min(e + 63, 16383)));
    }
    const EnclosureArithmetic wide(1024);
    for (int precision : {firstEnclosurePrecision, 2 * firstEnclosurePrecision}) {
        const EnclosureArithmetic arithmetic(precision);
        const ExtendedReal one = ratio(1, 0);
        EXPECT_TRUE(holdsWithin(enclosedPi(arithmetic), enclosedPi(wide))) << "π at " << precision;
        EXPECT_TRUE(holdsWithin(enclosedLn2(arithmetic), enclosedLn2(wide))) << "ln 2 at " << precision;
        EXPECT_TRUE(holdsWithin(enclosedArctangent(arithmetic, one), enclosedArctangent(wide, one))) << precision;
        // atan ±∞ is ±π/2 at the precision itself, no wider.
        const Enclosure halfPi = EnclosureArithmetic::scaled(enclosedPi(arithmetic), -1);
        for (const bool negative : {false, true}) {
            EXPECT_TRUE(holdsWithin(negative ? EnclosureArithmetic::negated(halfPi) : halfPi,
                                    enclosedArctangent(arithmetic, extendedInfinity(negative))))
                << negative << " at " << precision;
        }
        for (const auto& [f, x] : cases) {
            EXPECT_TRUE(holdsWithin(f(arithmetic, x), f(wide, x))) << describe(x) << " at " << precision;
        }
    }
}

// The digit arithmetic under the enclosures, on numbers of one to ten 64-bit
// digits and at every split of a digit: against 128-bit integers where they
// fit, and otherwise against the identities that tie the operations together.
TEST(BigNatural, AgreesWithItsIdentities) {
    std::mt19937_64 random(0xB16'0A7);
    const auto randomNatural = [&random](int bits) {
        std::vector<std::uint64_t> words(static_cast<std::size_t>((bits + 63) / 64));
        for (std::uint64_t& w : words) w = random();
        // Runs of ones and zeros now and then, where carries and borrows travel.
        if (random() % 3 == 0) words.front() = ~std::uint64_t{0};
        if (random() % 3 == 0 && words.size() > 1) words[1] = 0;
        return BigNatural::fromWords(words).shiftedRight((64 - bits % 64) % 64);
    };
    // Two words as the 128-bit products of real/wide_multiply.h give them (on
    // every target, with or without a 128-bit integer type).
    const auto of128 = [](Wide128 v) { return BigNatural::fromWords({v.low, v.high}); };
    // Carries and borrows along every digit: 2^k − 2^j is k − j ones above j zeros.
    for (int k : {1, 63, 64, 65, 127, 128, 129, 700}) {
        for (int j : {0, 1, 63, 64}) {
            if (j >= k) continue;
            const BigNatural power = BigNatural(1).shiftedLeft(k);
            const BigNatural ones = power - BigNatural(1).shiftedLeft(j);
            ASSERT_EQ(ones.bitLength(), k) << k << " " << j;
            ASSERT_EQ(ones.bitsFrom(j, k - j) + BigNatural(1), BigNatural(1).shiftedLeft(k - j)) << k << " " << j;
            ASSERT_EQ(ones.anyBitBelow(j), false);
            ASSERT_EQ(ones + BigNatural(1).shiftedLeft(j), power) << k << " " << j;
            BigNatural incremented = power - BigNatural(1);
            incremented += 1;
            ASSERT_EQ(incremented, power) << k;
        }
    }
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t a64 = random() >> (random() % 64), b64 = (random() >> (random() % 64)) | 1;
        const BigNatural a(a64), b(b64);
        ASSERT_EQ(a + b, of128(Wide128{a64 + b64 < a64 ? 1u : 0u, a64 + b64}));
        ASSERT_EQ(a * b, of128(multiplyWide(a64, b64)));
        if (a64 >= b64) {
            ASSERT_EQ(a - b, BigNatural(a64 - b64));
        }
        ASSERT_EQ(a.dividedBy(b), BigNatural(a64 / b64));
        const auto small = static_cast<std::uint32_t>(b64 | 1);
        std::uint32_t remainder = 0;
        ASSERT_EQ(a.dividedBySmall(small, &remainder), BigNatural(a64 / small));
        ASSERT_EQ(remainder, a64 % small);
        ASSERT_EQ(a.timesSmall(small), of128(multiplyWide(a64, small)));

        const BigNatural x = randomNatural(1 + static_cast<int>(random() % 640));
        const BigNatural y = randomNatural(1 + static_cast<int>(random() % 640));
        const BigNatural z = randomNatural(1 + static_cast<int>(random() % 320));
        ASSERT_EQ((x + y) - y, x);
        ASSERT_EQ(x * (y + z), x * y + x * z);
        ASSERT_EQ((x + y) * (x + y), x * x + (x * y).timesSmall(2) + y * y);
        bool exact = false;
        if (!y.isZero()) {
            ASSERT_EQ((x * y + z).dividedBy(y, &exact), x + z.dividedBy(y));
            ASSERT_EQ(exact, z.dividedBy(y) * y == z);
            ASSERT_EQ((x * y).dividedBy(y, &exact), x);
            ASSERT_TRUE(exact);
            ASSERT_EQ((x * y).dividedByRoundingUp(y), x);
            ASSERT_EQ((x * y + BigNatural(1)).dividedByRoundingUp(y), x + BigNatural(1));
        }
        const auto factor = static_cast<std::uint32_t>(random()) | 1;
        std::uint32_t rest = 0;
        const BigNatural shortQuotient = x.dividedBySmall(factor, &rest);
        ASSERT_EQ(shortQuotient.timesSmall(factor) + BigNatural(rest), x);
        ASSERT_LT(rest, factor);
        const auto shift = static_cast<std::int64_t>(random() % 300);
        ASSERT_EQ(x.shiftedLeft(shift).shiftedRight(shift), x);
        ASSERT_EQ(x.shiftedLeft(shift), x * BigNatural(1).shiftedLeft(shift));
        ASSERT_EQ(x.shiftedLeft(shift).bitLength(), x.isZero() ? 0 : x.bitLength() + shift);
        const BigNatural high = x.shiftedRight(shift);
        BigNatural shiftedInPlace = x;
        shiftedInPlace >>= shift;
        ASSERT_EQ(shiftedInPlace, high);
        const BigNatural low = x.bitsFrom(0, shift);
        ASSERT_EQ(high.shiftedLeft(shift) + low, x);
        ASSERT_EQ(x.anyBitBelow(shift), !low.isZero());
        ASSERT_EQ(x.bitsFrom(shift, 70), high.bitsFrom(0, 70));
        ASSERT_LT(x.bitsFrom(shift, 70).bitLength(), 71);
        const std::int64_t at = static_cast<std::int64_t>(random() % 700) - 64;
        std::uint64_t word = 0;
        for (int bit = 63; bit >= 0; --bit) word = (word << 1) | (x.bit(at + bit) ? 1 : 0);
        ASSERT_EQ(x.word(at), word) << at;
        ASSERT_EQ(x < y, x + z < y + z);
        BigNatural incremented = x;
        incremented += factor;
        ASSERT_EQ(incremented, x + BigNatural(factor));
    }
    // A window of any width: past the top it reads no more bits than there
    // are, and wholly above the top it is 0, with no store for its width.
    const std::int64_t far = std::int64_t{1} << 61;
    const BigNatural seven(7);
    EXPECT_EQ(seven.shiftedLeft(100).bitsFrom(99, far), BigNatural(14));
    EXPECT_TRUE(seven.bitsFrom(far, far).isZero());
}

// The digits' store: up to 16 digits in the number itself, on the heap
// beyond. A number followed by a word that only a write past the number's
// own store could change.
struct NumberWithGuard {
    BigNatural n;
    std::uint64_t after = 0;
};

TEST(BigNatural, WritesOnlyWithinItsStore) {
    const auto digitsOf = [](std::size_t count, std::uint64_t digit) {
        return BigNatural::fromWords(std::vector<std::uint64_t>(count, digit));
    };
    // A shift in place by the whole length and part of a digit more leaves 0,
    // in place and on the heap; the store keeps its size, so that a long
    // number copied in next grows it.
    for (std::size_t count : {1, 2, 16, 17, 40}) {
        for (int part : {1, 63}) {
            NumberWithGuard g{digitsOf(count, ~std::uint64_t{0})};
            g.n >>= static_cast<std::int64_t>(64 * count) + part;
            EXPECT_TRUE(g.n.isZero()) << count << " digits and " << part << " bits";
            const BigNatural longer = digitsOf(20, 7);
            g.n = longer;
            EXPECT_EQ(g.n, longer) << count << " digits and " << part << " bits";
            EXPECT_EQ(g.after, 0u) << count << " digits and " << part << " bits";
        }
    }
    // A short number moved onto one on the heap is back in place: a carry
    // that then lengthens it past 16 digits grows the store first.
    NumberWithGuard g{digitsOf(20, 5)};
    g.n = digitsOf(16, ~std::uint64_t{0});
    g.n += 1;
    EXPECT_EQ(g.n, BigNatural(1).shiftedLeft(1024));
    EXPECT_EQ(g.after, 0u);
    // A number moved from keeps nothing of the store it gave away: given a
    // long number again, it grows a store of its own.
    NumberWithGuard moved{digitsOf(17, 5)};
    const BigNatural taken = std::move(moved.n);
    const BigNatural another = digitsOf(17, 7);
    moved.n = another;
    EXPECT_EQ(moved.n, another);
    EXPECT_EQ(moved.after, 0u);
    EXPECT_EQ(taken, digitsOf(17, 5));
}

}  // namespace
}  // namespace vantrelo
