// The fast paths of the two number conversions against their reference
// definitions: agreement on many random inputs, and inputs built to lie on a
// rounding boundary, where the fast path must leave the result to the
// reference. Also the text layout against its rules, and the one-pass read of
// a plain decimal line against the general one. (The 128-bit powers of ten
// they use are checked in power_of_ten_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <optional>
#include <random>
#include <string>

#include "decimal/decimal_to_double.h"
#include "decimal/number_parse.h"
#include "decimal/number_text.h"
#include "decimal/power_of_ten.h"
#include "tests/support/double_bits.h"
#include "tests/support/sanitized.h"

namespace vantrelo {
namespace {

using support::bitsOf;
using support::sanitized;

// --- The digits of the number text --------------------------------------------

struct TextCheck {
    int values = 0;
    int leftToReference = 0;

    void check(double value) {
        ++values;
        const SixteenDigits reference = detail::sixteenDigitsReference(value);
        const std::optional<SixteenDigits> fast = detail::sixteenDigitsFast(value);
        if (fast) {
            ASSERT_EQ(fast->digits, reference.digits) << std::hexfloat << value;
            ASSERT_EQ(fast->exponent, reference.exponent) << std::hexfloat << value;
        } else {
            ++leftToReference;
        }
        const SixteenDigits chosen = sixteenDigits(value);
        ASSERT_EQ(chosen.digits, reference.digits) << std::hexfloat << value;
        ASSERT_EQ(chosen.exponent, reference.exponent) << std::hexfloat << value;
    }
    // The value of both signs, and its neighbours, `spread` on each side.
    void checkAround(double value, int spread) {
        double up = value, down = value;
        check(value);
        check(-value);
        for (int i = 0; i < spread; ++i) {
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, 0.0);
            if (std::isfinite(up)) check(up);
            if (down != 0) check(down);
        }
    }
};

double randomFiniteNonzero(std::mt19937_64& random) {
    for (;;) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value) && value != 0) return value;
    }
}

TEST(NumberTextFastPath, AgreesWithTheReferenceOnRandomDoubles) {
    std::mt19937_64 random(0xFA57'0001);
    TextCheck checks;
    const int count = sanitized ? 200'000 : 2'000'000;
    for (int i = 0; i < count; ++i) {
        checks.check(randomFiniteNonzero(random));
        if (HasFatalFailure()) return;
    }
    // Bit-identical either way, but a fast path that gave up often would be no use.
    EXPECT_LT(checks.leftToReference, checks.values / 50);
    EXPECT_GT(checks.leftToReference, 0);
}

TEST(NumberTextFastPath, AgreesWithTheReferenceNearPowersOfTenAndTwo) {
    TextCheck checks;
    for (int power = -323; power <= 308; ++power) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", power);
        checks.checkAround(std::strtod(text, nullptr), sanitized ? 16 : 64);
        if (HasFatalFailure()) return;
    }
    for (int power = -1074; power <= 1023; ++power) {
        checks.checkAround(std::ldexp(1.0, power), 8);
        if (HasFatalFailure()) return;
    }
}

// a × 2^−q, a odd below 2^53, is exact, and its decimal expansion a × 5^q ×
// 10^−q has 17 significant digits, the last a 5, when a × 5^q lies in
// [10^16, 10^17): exactly half a unit of the 16th digit, where only the
// reference's roundings decide. The fast path must leave every one of them.
TEST(NumberTextFastPath, LeavesExactHalvesOfTheSixteenthDigitToTheReference) {
    std::mt19937_64 random(0xFA57'0002);
    int halves = 0;
    for (int q = 1; q <= 24; ++q) {
        std::uint64_t fivePower = 1;
        for (int i = 0; i < q; ++i) fivePower *= 5;
        const std::uint64_t lowest = (10'000'000'000'000'000u + fivePower - 1) / fivePower;
        const std::uint64_t highest = std::min((100'000'000'000'000'000u - 1) / fivePower, (std::uint64_t{1} << 53) - 1);
        for (int i = 0; i < (sanitized ? 40 : 400) && lowest <= highest; ++i) {
            std::uint64_t a = i == 0 ? lowest : i == 1 ? highest : lowest + random() % (highest - lowest + 1);
            if (a % 2 == 0) a = a < highest ? a + 1 : a - 1;
            if (a < lowest || a > highest || a % 2 == 0) continue;
            const double value = std::ldexp(static_cast<double>(a), -q);
            ASSERT_EQ(std::ldexp(value, q), static_cast<double>(a)) << "not exact";
            for (const double signedValue : {value, -value}) {
                EXPECT_FALSE(detail::sixteenDigitsFast(signedValue).has_value()) << a << " × 2^-" << q;
                const SixteenDigits reference = detail::sixteenDigitsReference(signedValue);
                EXPECT_EQ(sixteenDigits(signedValue).digits, reference.digits) << a << " × 2^-" << q;
                ++halves;
            }
        }
    }
    EXPECT_GT(halves, 1000);
    EXPECT_EQ(sixteenDigits(std::ldexp(1.0, -24)).digits, 5'960'464'477'539'062u);
}

// --- The layout of the number text ---------------------------------------------

// The text by the rules of decimal/number_text.h, from the 16 digits.
std::string textByTheRules(double value) {
    const SixteenDigits sixteen = sixteenDigits(value);
    std::string digits = std::to_string(sixteen.digits);
    while (digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size()), exponent = sixteen.exponent;
    std::string body;
    if (exponent > 16 || count - exponent > 16) {
        body = digits.substr(0, 1);
        if (count > 1) body += "." + digits.substr(1);
        const int shown = std::abs(exponent - 1);
        body += exponent - 1 < 0 ? "D-" : "D+";
        body += (shown < 10 ? "0" : "") + std::to_string(shown);
    } else if (exponent <= 0) {
        body = "." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    } else if (exponent >= count) {
        body = digits + std::string(static_cast<std::size_t>(exponent - count), '0');
    } else {
        body = digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
               digits.substr(static_cast<std::size_t>(exponent));
    }
    return (std::signbit(value) ? "-" : " ") + body;
}

void expectLayout(double value) {
    const NumberText text = numberText(value);
    ASSERT_EQ(text.view(), textByTheRules(value)) << std::hexfloat << value;
    for (std::size_t i = text.length; i < text.characters.size(); ++i) {
        ASSERT_EQ(text.characters[i], '\0') << "byte " << i << " after the text of " << text.view();
    }
}

// Every digit count from 1 to 16 with exponents through all the forms and
// their edges, and random doubles.
TEST(NumberTextLayout, FollowsTheRulesOfEveryForm) {
    std::mt19937_64 random(0xFA57'0003);
    for (int count = 1; count <= 16; ++count) {
        for (int exponent = -20; exponent <= 34; ++exponent) {
            for (int i = 0; i < 8; ++i) {
                std::string digits;
                for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
                if (digits.front() == '0') digits.front() = '1';
                if (digits.back() == '0') digits.back() = '7';
                const std::string text = "0." + digits + "e" + std::to_string(exponent);
                const double value = std::strtod(text.c_str(), nullptr);
                expectLayout(value);
                expectLayout(-value);
                if (HasFatalFailure()) return;
            }
        }
    }
    for (const int exponent : {-323, -308, -100, -99, -98, 98, 99, 100, 101, 308}) {
        for (const char* digits : {"1", "1.5", "7"}) {
            const double value = std::strtod((digits + ("e" + std::to_string(exponent))).c_str(), nullptr);
            if (std::isfinite(value)) expectLayout(value);
        }
    }
    for (int i = 0; i < (sanitized ? 20'000 : 200'000); ++i) {
        expectLayout(randomFiniteNonzero(random));
        if (HasFatalFailure()) return;
    }
}

// --- The decimal conversion --------------------------------------------------------

int digitCount(std::uint64_t value) {
    int count = 0;
    for (; value != 0; value /= 10) ++count;
    return count;
}

// The number typed as `digits` with the exponent `exponent` (no point).
DecimalNumber integerTimesPowerOfTen(std::uint64_t digits, int exponent, bool negative = false) {
    DecimalNumber number;
    number.negative = negative;
    number.leadingDigits = digits;
    number.leadingDigitCount = digitCount(digits);
    number.digitsBeforePoint = number.leadingDigitCount;
    number.writtenExponent = exponent;
    return number;
}

struct DecimalCheck {
    int values = 0;
    int leftToReference = 0;

    void check(const DecimalNumber& number) {
        ++values;
        const DecimalConversion reference = detail::decimalToDoubleReference(number);
        const std::optional<DecimalConversion> fast = detail::decimalToDoubleFast(number);
        if (fast) {
            ASSERT_EQ(fast->overflow, reference.overflow) << describe(number);
            if (!reference.overflow) {
                ASSERT_EQ(bitsOf(fast->value), bitsOf(reference.value)) << describe(number);
            }
        } else {
            ++leftToReference;
        }
        const DecimalConversion chosen = decimalToDouble(number);
        ASSERT_EQ(chosen.overflow, reference.overflow) << describe(number);
        if (!reference.overflow) {
            ASSERT_EQ(bitsOf(chosen.value), bitsOf(reference.value)) << describe(number);
        }
    }

    static std::string describe(const DecimalNumber& number) {
        return std::string(number.negative ? "-" : "") + std::to_string(number.leadingDigits) + " (" +
               std::to_string(number.leadingDigitCount) + " digits, " + std::to_string(number.digitsBeforePoint) +
               " before the point, " + std::to_string(number.leadingZeros) + " zeros) E" +
               std::to_string(number.writtenExponent);
    }
};

DecimalNumber randomDecimal(std::mt19937_64& random, int smallestExponent, int largestExponent) {
    DecimalNumber number;
    number.negative = random() % 2 == 0;
    number.leadingDigitCount = 1 + static_cast<int>(random() % significantDigitsKept);
    std::uint64_t digits = 1 + random() % 9;
    for (int i = 1; i < number.leadingDigitCount; ++i) digits = digits * 10 + random() % 10;
    number.leadingDigits = digits;
    number.digitsBeforePoint = static_cast<int>(random() % 30);
    number.leadingZeros = static_cast<int>(random() % 10);
    const int span = largestExponent - smallestExponent + 1;
    number.writtenExponent = smallestExponent + static_cast<int>(random() % static_cast<unsigned>(span));
    return number;
}

TEST(DecimalFastPath, AgreesWithTheReferenceOnRandomNumbers) {
    std::mt19937_64 random(0xFA57'0004);
    // Inside the normal range, where the fast path should decide nearly always.
    DecimalCheck inRange;
    for (int i = 0; i < (sanitized ? 200'000 : 2'000'000); ++i) {
        inRange.check(randomDecimal(random, -280, 260));
        if (HasFatalFailure()) return;
    }
    EXPECT_LT(inRange.leftToReference, inRange.values / 50);
    EXPECT_GT(inRange.leftToReference, 0);
    // Everywhere, through overflow, the subnormals, the limits of the scale
    // and of the written exponent.
    DecimalCheck everywhere;
    for (int i = 0; i < (sanitized ? 50'000 : 500'000); ++i) {
        everywhere.check(randomDecimal(random, -420, 420));
        if (i % 64 == 0) everywhere.check(randomDecimal(random, -40'000, 40'000));
        if (HasFatalFailure()) return;
    }
}

// Decimals exactly halfway between two neighbouring doubles, with at most 18
// significant digits so that the cut to 18 digits keeps them whole: there the
// reference's roundings (and ties to even) decide, and the fast path must
// leave every one of them. Their texts must give the same through the parse.
TEST(DecimalFastPath, LeavesExactHalfwayPointsToTheReference) {
    std::mt19937_64 random(0xFA57'0005);
    DecimalCheck checks;
    const auto expectLeft = [&](const DecimalNumber& number, const std::string& text) {
        EXPECT_FALSE(detail::decimalToDoubleFast(number).has_value()) << text;
        checks.check(number);
        const DecimalConversion reference = detail::decimalToDoubleReference(number);
        const ParseOutcome parsed = parseNumberItem(text);
        ASSERT_EQ(parsed.result, ParseResult::number) << text;
        EXPECT_EQ(bitsOf(parsed.value), bitsOf(reference.value)) << text;
    };
    const int perKind = sanitized ? 300 : 3000;
    for (int i = 0; i < perKind; ++i) {
        // n + 1/2 between n and n + 1, for n from 2^52 (spacing 1).
        const std::uint64_t n = (std::uint64_t{1} << 52) + random() % (std::uint64_t{1} << 52);
        expectLeft(integerTimesPowerOfTen(n * 10 + 5, -1), std::to_string(n) + ".5");
        // n + 1/4 and n + 3/4, for n from 2^51 (spacing 1/2).
        const std::uint64_t m = (std::uint64_t{1} << 51) + random() % (std::uint64_t{1} << 51);
        expectLeft(integerTimesPowerOfTen(m * 100 + 25, -2), std::to_string(m) + ".25");
        expectLeft(integerTimesPowerOfTen(m * 100 + 75, -2, true), "-" + std::to_string(m) + ".75");
        // An odd integer from 2^53 to 2^54 (spacing 2).
        const std::uint64_t odd = (std::uint64_t{1} << 53) + (random() % (std::uint64_t{1} << 53) | 1);
        expectLeft(integerTimesPowerOfTen(odd, 0), std::to_string(odd));
        // r × 10^j = (r × 5^j) × 2^j with r × 5^j odd from 2^53 to 2^54: the
        // halfway points of the binade 2^(53+j), spacing 2^(j+1).
        const int j = 1 + static_cast<int>(random() % 22);
        std::uint64_t fivePower = 1;
        for (int k = 0; k < j; ++k) fivePower *= 5;
        const std::uint64_t lowest = ((std::uint64_t{1} << 53) + fivePower - 1) / fivePower;
        const std::uint64_t highest = ((std::uint64_t{1} << 54) - 1) / fivePower;
        const std::uint64_t r = (lowest + random() % (highest - lowest + 1)) | 1;
        if (r <= highest) expectLeft(integerTimesPowerOfTen(r, j), std::to_string(r) + "E" + std::to_string(j));
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(checks.leftToReference, checks.values);
}

// At the top of the range the overflow limit is near, at the bottom the
// subnormals: both are the reference's.
TEST(DecimalFastPath, LeavesTheEdgesOfTheRangeToTheReference) {
    DecimalCheck checks;
    const struct {
        std::uint64_t digits;
        int exponent;
        bool left;
    } cases[] = {
        {17976931348623157, 292, true},     // the largest double, to 17 digits
        {179769313486231570, 291, true},    // … written with 18
        {17976931348623158, 292, true},     // above it, an overflow
        {1797693134862316, 293, false},     // above 2^1024: an overflow the fast path sees
        {1797693134862315, 293, false},     // well below the largest double
        {22250738585072014, -324, true},    // the smallest normal double
        {44501477170144028, -324, false},   // twice that: the binade −1021
        {49406564584124654, -340, true},    // the smallest subnormal
        {1, -310, true},
    };
    for (const auto& row : cases) {
        const DecimalNumber number = integerTimesPowerOfTen(row.digits, row.exponent);
        EXPECT_EQ(!detail::decimalToDoubleFast(number).has_value(), row.left) << DecimalCheck::describe(number);
        checks.check(number);
    }
}

// --- The read of a plain line --------------------------------------------------

// A line of a plain decimal form goes through a one-pass read; blanks and
// carriage returns inside a number are skipped as if they were not there, so
// the same line with them inserted (read the general way) must give the same.
TEST(ParseNumberItem, BlanksInsideAPlainLineChangeNothing) {
    std::mt19937_64 random(0xFA57'0006);
    const auto digits = [&](int most) {
        std::string text;
        const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < count; ++i) text += static_cast<char>(random() % 3 == 0 ? '0' : '0' + random() % 10);
        return text;
    };
    const char* const letters = "eEdD";
    const char* const blanks = " \t\n\r";
    for (int i = 0; i < (sanitized ? 30'000 : 300'000); ++i) {
        std::string line;
        if (random() % 3 == 0) line += random() % 2 ? '-' : '+';
        line += digits(random() % 4 == 0 ? 24 : 3);
        if (random() % 2) line += "." + digits(random() % 4 == 0 ? 24 : 17);
        if (random() % 3) {
            line += letters[random() % 4];
            if (random() % 2) line += random() % 2 ? '-' : '+';
            line += digits(random() % 8 == 0 ? 7 : 3);
        }
        // Now and then a character out of place.
        if (random() % 16 == 0) {
            line.insert(random() % (line.size() + 1), 1, "+-.eE5"[random() % 6]);
        }
        const ParseOutcome plain = parseNumberItem(line);
        std::string spread = line;
        for (int k = 1 + static_cast<int>(random() % 3); k > 0; --k) {
            spread.insert(random() % (spread.size() + 1), 1, blanks[random() % 4]);
        }
        const ParseOutcome general = parseNumberItem(spread);
        ASSERT_EQ(plain.result, general.result) << '"' << line << "\" and \"" << spread << '"';
        if (plain.result == ParseResult::number) {
            ASSERT_EQ(bitsOf(plain.value), bitsOf(general.value)) << '"' << line << "\" and \"" << spread << '"';
        }
    }
}

// Exponents of any length are limited to 32767 digit by digit, in the plain
// read and in the general one (blanks inside).
TEST(ParseNumberItem, LongExponentsAreLimited) {
    const struct {
        const char* line;
        ParseResult result;
        double value;
    } rows[] = {
        {"1E99999999999999999999", ParseResult::overflow, 0.0},
        {"1 E 99999 99999 99999 99999", ParseResult::overflow, 0.0},
        {"1E-99999999999999999999", ParseResult::number, 0.0},
        {"-1E-9999999999 9999999999", ParseResult::number, -0.0},
        {"1E0000000000000000000000002", ParseResult::number, 100.0},
        {"1E 0000000000000000000000002", ParseResult::number, 100.0},
        {"1E-0000000000000000000000002", ParseResult::number, 0.01},
        {"1E32767", ParseResult::overflow, 0.0},
        {"1E-32767", ParseResult::number, 0.0},
        {"1E0308", ParseResult::number, 1e308},
        {"1E4294967296", ParseResult::overflow, 0.0},     // 2^32: no wrap to 0
        {"1E-4294967297", ParseResult::number, 0.0},      // nor to 1
        {"1E 4294967296", ParseResult::overflow, 0.0},
    };
    for (const auto& row : rows) {
        const ParseOutcome outcome = parseNumberItem(row.line);
        EXPECT_EQ(outcome.result, row.result) << row.line;
        if (row.result == ParseResult::number) {
            EXPECT_EQ(bitsOf(outcome.value), bitsOf(row.value)) << row.line;
        }
    }
}

}  // namespace
}  // namespace vantrelo
