// Cross-checks of the decimal number parse against references that share no
// code with it: the processor's own 80-bit arithmetic for the whole
// conversion, the C library's 17-digit text of a double, and the rule that only
// the first 18 significant digits count.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/sanitized.h"
#include "tests/support/double_bits.h"
#include "tests/support/x87_reference.h"

#include "decimal/number_parse.h"
#include "decimal/power_of_ten.h"

namespace vantrelo {
namespace {

using support::bitsOf;
using support::sanitized;

std::string outcomeText(const ParseOutcome& outcome) {
    if (outcome.result == ParseResult::overflow) return "overflow";
    if (outcome.result != ParseResult::number) return "refused";
    char text[64];
    std::snprintf(text, sizeof text, "%a", outcome.value);
    return text;
}

bool sameOutcome(const ParseOutcome& a, const ParseOutcome& b) {
    return a.result == b.result && (a.result != ParseResult::number || bitsOf(a.value) == bitsOf(b.value));
}

// A decimal number as typed: sign, digit string, where the point stands
// (before digit `point`, or none), and the written exponent.
struct TypedDecimal {
    bool negative = false;
    std::string digits;
    int point = -1;  // −1: no point
    int exponent = 0;
};

std::string randomDigits(std::mt19937_64& random, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
    return digits;
}

// The line for a number, in one of the many ways it can be written.
std::string typedLine(const TypedDecimal& number, std::mt19937_64& random) {
    std::string line = random() % 4 == 0 ? " " : "";
    if (number.negative) line += '-';
    else if (random() % 4 == 0) line += '+';
    for (std::size_t i = 0; i <= number.digits.size(); ++i) {
        if (static_cast<int>(i) == number.point) line += '.';
        if (i < number.digits.size()) line += number.digits[i];
    }
    if (number.exponent != 0 || random() % 8 == 0) {
        line += "EeDd"[random() % 4];
        if (number.exponent < 0) line += '-';
        else if (random() % 2 == 0) line += '+';
        line += std::to_string(number.exponent < 0 ? -number.exponent : number.exponent);
    }
    return line;
}

// --- The whole conversion in the processor's 80-bit arithmetic ----------------

#if LDBL_MANT_DIG == 64
TypedDecimal randomDecimal(std::mt19937_64& random) {
    TypedDecimal number;
    number.negative = random() % 2 == 0;
    const int count = 1 + static_cast<int>(random() % 25);
    number.digits = randomDigits(random, count);
    if (random() % 4 == 0) {  // leading zeros, before or after the point
        const auto zeros = static_cast<std::size_t>(random() % static_cast<unsigned>(count + 1));
        std::fill_n(number.digits.begin(), zeros, '0');
    }
    number.point = static_cast<int>(random() % static_cast<unsigned>(count + 2)) - 1;
    number.exponent = static_cast<int>(random() % 801) - 400;
    return number;
}

using support::longDoubleFactors;
using support::scaledByOctalDigits;

// The outcome the conversion must give: M, the first 18 significant digits
// padded with zeros, times 10^(X + P − Z − 18) limited to −346 … 314; an
// overflow from the largest double up; else the one rounding to double.
ParseOutcome referenceOutcome(const TypedDecimal& number, const std::map<int, long double>& factors) {
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) return {ParseResult::number, 0.0};
    std::string kept = number.digits.substr(first, 18);
    kept.resize(18, '0');
    const std::uint64_t leading = std::stoull(kept);
    const int beforePoint = number.point < 0 ? static_cast<int>(number.digits.size()) : number.point;
    const int scale = std::clamp(number.exponent + beforePoint - static_cast<int>(first) - 18, -346, 314);
    const long double x = scaledByOctalDigits(static_cast<long double>(leading), scale, factors);
    if (x >= static_cast<long double>(DBL_MAX)) return {ParseResult::overflow, 0.0};
    const double magnitude = static_cast<double>(x);
    return {ParseResult::number, number.negative ? -magnitude : magnitude};
}
#endif

#if LDBL_MANT_DIG == 64
// Each number, written in one of its ways, against the long-double steps, up
// to ten failures shown.
void expectTheStepsInLongDouble(const std::vector<TypedDecimal>& numbers, std::mt19937_64& random) {
    const auto factors = longDoubleFactors();
    int failures = 0;
    for (const TypedDecimal& number : numbers) {
        const std::string line = typedLine(number, random);
        const ParseOutcome outcome = parseNumberItem(line);
        const ParseOutcome reference = referenceOutcome(number, factors);
        if (sameOutcome(outcome, reference)) continue;
        ADD_FAILURE() << '"' << line << "\": got " << outcomeText(outcome) << ", long double "
                      << outcomeText(reference);
        if (++failures > 10) return;
    }
}
#endif

TEST(DecimalCrossCheck, ParseMatchesTheSameStepsInLongDouble) {
#if LDBL_MANT_DIG == 64
    std::mt19937_64 random(0x5EED0018);
    std::vector<TypedDecimal> numbers;
    const int count = sanitized ? 120'000 : 300'000;
    for (int i = 0; i < count; ++i) numbers.push_back(randomDecimal(random));
    expectTheStepsInLongDouble(numbers, random);
#else
    GTEST_SKIP() << "long double is not the 80-bit extended format here";
#endif
}

// Where the roundings of the steps decide: decimals exactly halfway between
// two neighbouring doubles, with at most 18 significant digits so that the
// cut keeps them whole (there ties to even decide); and the edges of the
// range, the overflow limit at the top and the subnormals at the bottom.
TEST(DecimalCrossCheck, HalfwayPointsAndTheEdgesOfTheRangeMatchTheSameStepsInLongDouble) {
#if LDBL_MANT_DIG == 64
    std::mt19937_64 random(0x5EED001A);
    std::vector<TypedDecimal> numbers;
    const auto add = [&](std::uint64_t digits, int exponent, bool negative = false) {
        numbers.push_back({negative, std::to_string(digits), -1, exponent});
    };
    for (int i = 0; i < (sanitized ? 300 : 3000); ++i) {
        // n + 1/2 between n and n + 1, for n from 2^52 (spacing 1).
        const std::uint64_t n = (std::uint64_t{1} << 52) + random() % (std::uint64_t{1} << 52);
        add(n * 10 + 5, -1);
        // n + 1/4 and n + 3/4, for n from 2^51 (spacing 1/2).
        const std::uint64_t m = (std::uint64_t{1} << 51) + random() % (std::uint64_t{1} << 51);
        add(m * 100 + 25, -2);
        add(m * 100 + 75, -2, true);
        // An odd integer from 2^53 to 2^54 (spacing 2).
        add((std::uint64_t{1} << 53) + (random() % (std::uint64_t{1} << 53) | 1), 0);
        // r × 10^j = (r × 5^j) × 2^j with r × 5^j odd from 2^53 to 2^54: the
        // halfway points of the binade 2^(53+j), spacing 2^(j+1).
        const int j = 1 + static_cast<int>(random() % 22);
        std::uint64_t fivePower = 1;
        for (int k = 0; k < j; ++k) fivePower *= 5;
        const std::uint64_t lowest = ((std::uint64_t{1} << 53) + fivePower - 1) / fivePower;
        const std::uint64_t highest = ((std::uint64_t{1} << 54) - 1) / fivePower;
        const std::uint64_t r = (lowest + random() % (highest - lowest + 1)) | 1;
        if (r <= highest) add(r, j);
    }
    const struct {
        std::uint64_t digits;
        int exponent;
    } edges[] = {
        {17976931348623157, 292},   // the largest double, to 17 digits
        {179769313486231570, 291},  // … written with 18
        {17976931348623158, 292},   // above it, an overflow
        {1797693134862316, 293},    // above 2^1024
        {1797693134862315, 293},    // well below the largest double
        {22250738585072014, -324},  // the smallest normal double
        {44501477170144028, -324},  // twice that
        {49406564584124654, -340},  // the smallest subnormal
        {1, -310},
    };
    for (const auto& edge : edges) {
        add(edge.digits, edge.exponent);
        add(edge.digits, edge.exponent, true);
    }
    expectTheStepsInLongDouble(numbers, random);
#else
    GTEST_SKIP() << "long double is not the 80-bit extended format here";
#endif
}

// --- The 17-digit text of a double ------------------------------------------

// With d in [2^e, 2^(e+1)) and spacing s = 2^(e−52), the 17-digit text t is
// within half a unit of its 17th digit, under 2^e × 10^−16 ≈ 0.4504 s from d;
// the six roundings of 2^−64 of the conversion (three factors, three products;
// M is exact) add under 0.003 s. So x lies within 0.4534 s of d, and rounds to d
// — except below a power of two, where the spacing is s/2 and the next double
// down is in reach too. Subnormals are far finer than 17 digits and come back
// exactly.
TEST(DecimalCrossCheck, SeventeenDigitTextGivesTheDoubleBack) {
    std::vector<double> values = {DBL_MAX, DBL_MIN, DBL_TRUE_MIN, std::nextafter(DBL_MIN, 0.0), 0.1, 1.0 / 3};
    for (int power = -1074; power <= 1023; ++power) values.push_back(std::ldexp(1.0, power));
    std::mt19937_64 random(0x5EED0017);
    const int count = sanitized ? 100'000 : 300'000;
    while (static_cast<int>(values.size()) < count) {
        std::uint64_t bits = random();
        if (random() % 16 == 0) bits &= ~(std::uint64_t{0x7FF} << 52);
        const double value = std::bit_cast<double>(bits);
        if (std::isfinite(value) && value != 0) values.push_back(value);
    }
    int failures = 0;
    for (const double value : values) {
        char line[40];
        std::snprintf(line, sizeof line, "%.17g", value);
        const ParseOutcome outcome = parseNumberItem(line);
        const bool powerOfTwo = (bitsOf(value) & ((std::uint64_t{1} << 52) - 1)) == 0;
        const bool expected =
            outcome.result == ParseResult::number &&
            (bitsOf(outcome.value) == bitsOf(value) ||
             (powerOfTwo && bitsOf(outcome.value) == bitsOf(std::nextafter(value, 0.0))));
        if (expected) continue;
        ADD_FAILURE() << '"' << line << "\" (" << std::hexfloat << value << "): got " << outcomeText(outcome);
        if (++failures > 10) return;
    }
}

// --- Only the first 18 significant digits count -------------------------------

// Two numbers alike up to their 18th significant digit and differing only after
// it (same length, same point, same exponent) give the same outcome, however
// each is written: the later digits are dropped, not rounded.
TEST(DecimalCrossCheck, DigitsAfterTheEighteenthSignificantOneAreDropped) {
    std::mt19937_64 random(0x5EED0019);
    int failures = 0;
    const int count = sanitized ? 50'000 : 150'000;
    for (int i = 0; i < count; ++i) {
        TypedDecimal first;
        first.negative = random() % 2 == 0;
        const int zeros = static_cast<int>(random() % 6);
        const int tailLength = 1 + static_cast<int>(random() % 20);
        first.digits = std::string(static_cast<std::size_t>(zeros), '0') +
                       static_cast<char>('1' + random() % 9) + randomDigits(random, 17);
        const auto significantEnd = first.digits.size();
        TypedDecimal second = first;
        switch (random() % 4) {
            case 0:  // the largest and the smallest tails
                first.digits += std::string(static_cast<std::size_t>(tailLength), '9');
                second.digits += std::string(static_cast<std::size_t>(tailLength), '0');
                break;
            default:
                first.digits += randomDigits(random, tailLength);
                second.digits += randomDigits(random, tailLength);
        }
        first.point = second.point = static_cast<int>(random() % (first.digits.size() + 2)) - 1;
        first.exponent = second.exponent = static_cast<int>(random() % 801) - 400;
        const std::string firstLine = typedLine(first, random);
        const std::string secondLine = typedLine(second, random);
        const ParseOutcome a = parseNumberItem(firstLine);
        const ParseOutcome b = parseNumberItem(secondLine);
        if (sameOutcome(a, b) && a.result != ParseResult::refused) continue;
        ADD_FAILURE() << '"' << firstLine << "\" gives " << outcomeText(a) << ", \"" << secondLine << "\" gives "
                      << outcomeText(b) << " (significant digits end at " << significantEnd << ")";
        if (++failures > 10) return;
    }
}

}  // namespace
}  // namespace vantrelo
