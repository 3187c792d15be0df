// The number text: every worked value, the edges of its forms, the special
// values, and the layout of many values against its rules.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "decimal/number_text.h"
#include "tests/support/sanitized.h"

namespace vantrelo {
namespace {

// The string copies the characters while the temporary NumberText is still alive, so no view
// outlives the object it was taken from.
std::string textOf(double value) { return std::string(numberText(value).view()); }

// One row of a table: name only labels a failure, and text starts with a space or a minus sign, so
// a positive value never starts directly with its digits.
struct Worked {
    const char* name;
    double value;
    const char* text;  // sign position and body
};

TEST(NumberText, WorkedValues) {
    // Several rows depend on the stored double, not the decimal literal. 0.1 + 0.2 is
    // 0.30000000000000004…, whose 16 digits are a 3 and fifteen zeros, hence .3; 1E23 is stored
    // just below 10^23, hence 9.999999999999999D+22. 1/30 would need 17 places after the point and
    // so takes the exponent form.
    const Worked table[] = {
        {"1", 1.0, " 1"},
        {"-1", -1.0, "-1"},
        {"0", 0.0, " 0"},
        {"-0", -0.0, " 0"},
        {"0.5", 0.5, " .5"},
        {"-0.000123", -0.000123, "-.000123"},
        {"123.456", 123.456, " 123.456"},
        {"1/3", 1.0 / 3, " .3333333333333333"},
        {"2/3", 2.0 / 3, " .6666666666666666"},
        {"0.1 + 0.2", 0.1 + 0.2, " .3"},
        {"1/30", 1.0 / 30, " 3.333333333333333D-02"},
        {"pi", std::numbers::pi, " 3.141592653589793"},
        {"pi/2", std::numbers::pi / 2, " 1.570796326794897"},
        {"1E15", 1e15, " 1000000000000000"},
        {"9999999999999998", 9999999999999998.0, " 9999999999999998"},
        {"1E16", 1e16, " 1D+16"},
        {"123456789012345678", 123456789012345678.0, " 1.234567890123457D+17"},
        {"1E-5", 1e-5, " .00001"},
        {"1E-16", 1e-16, " .0000000000000001"},
        {"1.5E-16", 1.5e-16, " 1.5D-16"},
        {"1E-17", 1e-17, " 1D-17"},
        {"1E23", 1e23, " 9.999999999999999D+22"},
        {"-1E-300", -1e-300, "-1D-300"},
        {"largest double", std::numeric_limits<double>::max(), " 1.797693134862316D+308"},
        {"smallest subnormal", std::numeric_limits<double>::denorm_min(), " 4.940656458412465D-324"},
        {"2^-24", std::ldexp(1.0, -24), " 5.960464477539062D-08"},
    };
    for (const Worked& row : table) EXPECT_EQ(textOf(row.value), row.text) << row.name;
}

TEST(NumberText, EdgesOfTheForms) {
    // In the 9999999999999999 row the literal itself does the rounding: doubles here are 2 apart,
    // and the tie between 9999999999999998 and 10^16 goes to the even significand, 10^16.
    const Worked table[] = {
        // Plain whole numbers up to 16 digits; 10^16 and above take the exponent form.
        {"e = 16, n = 16", 1234567890123456.0, " 1234567890123456"},
        {"e = 17", 12345678901234567.0, " 1.234567890123457D+16"},
        {"rounds up to 10^16", 9999999999999999.0, " 1D+16"},
        // Below 1: 16 places after the point at most.
        {"n - e = 16", 0.0123456789012345, " .0123456789012345"},
        {"n - e = 17", 0.01234567890123456, " 1.234567890123456D-02"},
        {"point inside", 1234567.5, " 1234567.5"},
        {"zeros after the digits", 1.5e10, " 15000000000"},
        {"three-digit exponent up", 1e100, " 1D+100"},
        {"two-digit exponent", 1e99, " 1D+99"},
        {"negative exponent form", -2.5e-20, "-2.5D-20"},
        {"a tenth", 0.1, " .1"},
        // Stored as 9.9999999999999694…E-311.
        {"subnormal", 1e-310, " 9.999999999999969D-311"},
        // The longest text: 23 characters.
        {"longest", -1.2345678901234567e-100, "-1.234567890123457D-100"},
    };
    for (const Worked& row : table) EXPECT_EQ(textOf(row.value), row.text) << row.name;
    // Sign, first digit, point, 15 more digits, D, exponent sign and three exponent digits: 1 + 1
    // + 1 + 15 + 1 + 1 + 3 = 23.
    EXPECT_EQ(numberText(-1.2345678901234567e-100).length, longestNumberText);
}

TEST(NumberText, InfinitiesAndNaNsFollowTheirSignBit) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(textOf(infinity), " 1.#INF");
    EXPECT_EQ(textOf(-infinity), "-1.#INF");
    // The bit patterns are spelled out because the text depends on them: the sign bit with only
    // the top fraction bit set gives #IND, while clearing the sign or setting one more fraction
    // bit gives #NAN.
    EXPECT_EQ(textOf(std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u})), "-1.#IND");
    EXPECT_EQ(textOf(std::bit_cast<double>(std::uint64_t{0x7FF8000000000000u})), " 1.#NAN");
    EXPECT_EQ(textOf(std::bit_cast<double>(std::uint64_t{0xFFF8000000000001u})), "-1.#NAN");
    EXPECT_EQ(textOf(std::bit_cast<double>(std::uint64_t{0x7FF0000000000001u})), " 1.#NAN");
}

// An exact half at the 17th digit whose scaling is exact rounds down; just
// above it rounds up.
TEST(SixteenDigits, ExactHalvesRoundDown) {
    // 2^−24 = 5.9604644775390625E-8 has exactly 17 significant digits, the last a 5; rounding
    // halves up would end the 16 digits in 3 instead of 2.
    const SixteenDigits half = sixteenDigits(std::ldexp(1.0, -24));
    EXPECT_EQ(half.digits, 5960464477539062u);
    EXPECT_EQ(half.exponent, -7);
    // The next double up is 5.96046447753906382…E-8.
    EXPECT_EQ(sixteenDigits(std::nextafter(std::ldexp(1.0, -24), 1.0)).digits, 5960464477539064u);
    // 2^54 = 18014398509481984: the 17th digit is a 4, well clear of the half.
    EXPECT_EQ(sixteenDigits(std::ldexp(1.0, 54)).digits, 1801439850948198u);
}

// --- The layout against its rules ----------------------------------------------

// The text by the rules of decimal/number_text.h, from the 16 digits.
std::string textByTheRules(double value) {
    // The digits come from sixteenDigits, so what is worked out separately here is the layout
    // alone. The value must be finite and nonzero, since the stripping of zeros below needs
    // another digit to stop at.
    const SixteenDigits sixteen = sixteenDigits(value);
    std::string digits = std::to_string(sixteen.digits);
    while (digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size()), exponent = sixteen.exponent;
    std::string body;
    // The value is 0.digits × 10^exponent, so count − exponent is the number of places after the
    // point. 1E-16 has count 1 and exponent −15, 16 places, and stays plain; 1.5E-16 has count 2,
    // 17 places, and does not.
    if (exponent > 16 || count - exponent > 16) {
        body = digits.substr(0, 1);
        if (count > 1) body += "." + digits.substr(1);
        // One digit moves in front of the point, which lowers the exponent by one: 2^−24 has
        // exponent −7 and shows D-08, padded to two digits.
        const int shown = std::abs(exponent - 1);
        body += exponent - 1 < 0 ? "D-" : "D+";
        body += (shown < 10 ? "0" : "") + std::to_string(shown);
    } else if (exponent <= 0) {
        body = "." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    } else if (exponent >= count) {
        // 1.5e10 has digits 15 and exponent 11, so nine zeros follow.
        body = digits + std::string(static_cast<std::size_t>(exponent - count), '0');
    } else {
        // Here 0 < exponent < count, so both sides of the point get at least one digit.
        body = digits.substr(0, static_cast<std::size_t>(exponent)) + "." +
               digits.substr(static_cast<std::size_t>(exponent));
    }
    return (std::signbit(value) ? "-" : " ") + body;
}

// A failed ASSERT returns from this helper only, so callers that want to stop must ask
// HasFatalFailure.
void expectLayout(double value) {
    const NumberText text = numberText(value);
    ASSERT_EQ(text.view(), textByTheRules(value)) << std::hexfloat << value;
    // The unused tail of the array must be zero too, not just the characters within length.
    for (std::size_t i = text.length; i < text.characters.size(); ++i) {
        ASSERT_EQ(text.characters[i], '\0') << "byte " << i << " after the text of " << text.view();
    }
}

// Random bits spread the values over the whole exponent range and both signs; infinities, NaNs and
// zeros are drawn again.
double randomFiniteNonzero(std::mt19937_64& random) {
    for (;;) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value) && value != 0) return value;
    }
}

// Every digit count from 1 to 16 with exponents through all the forms and
// their edges, and random doubles.
TEST(NumberTextLayout, FollowsTheRulesOfEveryForm) {
    // The fixed seed, used without a library distribution, repeats the same values on every run.
    std::mt19937_64 random(0xFA57'0003);
    for (int count = 1; count <= 16; ++count) {
        // The range crosses both limits for every count: exponent 16 to 17, and count − exponent
        // 16 to 17, which falls between exponents −15 and −16 for one digit and between 0 and −1
        // for sixteen.
        for (int exponent = -20; exponent <= 34; ++exponent) {
            for (int i = 0; i < 8; ++i) {
                std::string digits;
                for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
                // Nonzero ends keep the written digit count and exponent from shrinking when zeros
                // are dropped.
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
    // These exponents sit where the shown exponent changes between two and three digits, and near
    // the ends of the double range.
    for (const int exponent : {-323, -308, -100, -99, -98, 98, 99, 100, 101, 308}) {
        for (const char* digits : {"1", "1.5", "7"}) {
            const double value = std::strtod((digits + ("e" + std::to_string(exponent))).c_str(), nullptr);
            // 7e308 is beyond the largest double and parses as infinity, which has no digits to
            // lay out.
            if (std::isfinite(value)) expectLayout(value);
        }
    }
    for (int i = 0; i < (support::sanitized ? 20'000 : 200'000); ++i) {
        expectLayout(randomFiniteNonzero(random));
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace vantrelo
