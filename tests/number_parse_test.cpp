// Parsing a typed line: tables of lines and their outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "console/calculator_input.h"
#include "decimal/number_parse.h"
#include "tests/support/double_bits.h"
#include "tests/support/sanitized.h"

namespace vantrelo {
namespace {

using support::bitsOf;

using R = ParseResult;

struct Row {
    const char* line;
    ParseResult result;
    double value;  // compared bit for bit when the result is a number
};

std::string describe(const ParseOutcome& outcome) {
    static const char* const names[] = {"number", "refused", "overflow", "typeMismatch"};
    return std::string(names[static_cast<int>(outcome.result)]) + " " + std::to_string(outcome.value);
}

void expectRows(std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        const ParseOutcome outcome = parseNumberItem(row.line);
        EXPECT_EQ(outcome.result, row.result) << "[" << row.line << "] gave " << describe(outcome);
        if (row.result == R::number && outcome.result == R::number) {
            EXPECT_EQ(bitsOf(outcome.value), bitsOf(row.value))
                << "[" << row.line << "] gave " << outcome.value;
        }
    }
}

TEST(ParseNumberItem, DecimalNumbers) {
    expectRows({
        {"", R::number, 0.0},
        {"   ", R::number, 0.0},
        {" \t\n5\n", R::number, 5.0},
        {"1 2", R::number, 12.0},
        {"- 5", R::number, -5.0},
        {"+5", R::number, 5.0},
        {"1 e 3", R::number, 1000.0},
        {"1e+3", R::number, 1000.0},
        {".5", R::number, 0.5},
        {"5.", R::number, 5.0},
        {"000.5", R::number, 0.5},
        {"1.5D2", R::number, 150.0},
        {"1.5e2", R::number, 150.0},
        {"1E", R::number, 1.0},
        {"E5", R::number, 0.0},
        {".", R::number, 0.0},
        {"-", R::number, 0.0},
        {"-0", R::number, 0.0},        // +0, not −0
        {"-0.000E5", R::number, 0.0},  // no nonzero digit: +0
        {"-1E-400", R::number, -0.0},
        {"1E-40000", R::number, 0.0},
        {"0E99999", R::number, 0.0},
        {"1.7976931348623157E308", R::number, std::numeric_limits<double>::max()},
        {"5\r", R::number, 5.0},  // a carriage return inside a decimal number is skipped
    });
}

TEST(ParseNumberItem, Refusals) {
    expectRows({
        {"12abc", R::refused, 0},
        {"1,2", R::refused, 0},
        {"1..2", R::refused, 0},
        {"5 x", R::refused, 0},
        {"--5", R::refused, 0},
        {"1E5E3", R::refused, 0},
        {"1E.5", R::refused, 0},
        {"1\x82", R::refused, 0},  // "1é": a letter from 0x80 up ends no number
        {"\x82" "1", R::refused, 0},
        {"1E309", R::overflow, 0},
        {"1.7976931348623158E308", R::overflow, 0},
        {"1E40000", R::overflow, 0},
        {"1E999", R::overflow, 0},
        {"-1E999", R::overflow, 0},
    });
}

TEST(ParseNumberItem, TypeMarks) {
    expectRows({
        {"5%", R::number, 5.0},
        {"5#", R::number, 5.0},
        {"5 !", R::number, 5.0},
        {"#", R::number, 0.0},
        {"-32768%", R::number, -32768.0},
        {"32767 %", R::number, 32767.0},
        {"00000000000000000005%", R::number, 5.0},
        {"40000&", R::number, 40000.0},
        {"2147483647&", R::number, 2147483647.0},
        {"-2147483648&", R::number, -2147483648.0},
        {"1.5!", R::number, 1.5},
        {"1E3#", R::number, 1000.0},
        {"5.5%", R::typeMismatch, 0},
        {"40000%", R::typeMismatch, 0},
        {"32768%", R::typeMismatch, 0},
        {"-32769%", R::typeMismatch, 0},
        {"2147483648&", R::typeMismatch, 0},
        {"-2147483649&", R::typeMismatch, 0},
        {"1E3%", R::typeMismatch, 0},
        {"%", R::typeMismatch, 0},
        {"-&H10", R::typeMismatch, 0},  // a decimal number without digits, then the mark "&"
        {"99999999999999999999%", R::typeMismatch, 0},
        // The mark is judged before the overflow is reported.
        {"1E999%", R::typeMismatch, 0},
        {"5%%", R::refused, 0},
        {"5% x", R::refused, 0},
    });
}

TEST(ParseNumberItem, BasedNumbers) {
    expectRows({
        {"&HFF", R::number, 255.0},
        {"&hff", R::number, 255.0},
        {"  &H7fFf  ", R::number, 32767.0},
        {"&HFFFF", R::number, -1.0},
        {"&H8000", R::number, -32768.0},
        {"&HFFFF&", R::number, 65535.0},
        {"&H10000", R::number, 65536.0},
        {"&HFFFFFFFF", R::number, -1.0},
        {"&H80000000", R::number, -2147483648.0},
        {"&H-1", R::number, -1.0},
        {"&H-80000000", R::number, -2147483648.0},
        {"&H+10", R::number, 16.0},
        {"&O17", R::number, 15.0},
        {"&o17", R::number, 15.0},
        {"&17", R::number, 15.0},
        {"&", R::number, 0.0},
        {"&H", R::number, 0.0},
        {"&H-", R::number, 0.0},
        {"&HFFFF%", R::number, -1.0},
        {"&H-1%", R::number, -1.0},
        {"&H7FFFFFFF&", R::number, 2147483647.0},
        {"&H1#", R::number, 1.0},
        {"&HFFFFFFFF%", R::typeMismatch, 0},
        {"&HFFFFFFFF&", R::typeMismatch, 0},
        {"&H10000%", R::typeMismatch, 0},
        {"&H 1", R::refused, 0},   // a blank ends a based number
        {"&18", R::refused, 0},    // 8 is not an octal digit
        {"&H1 %", R::refused, 0},  // the mark must follow the digits directly
        {"&HG", R::refused, 0},
        {"&H1234567890", R::refused, 0},  // the carrying 9 is consumed and ends the number; the 0 is left
    });
}

// Digits after the 18th significant one have no influence.
TEST(ParseNumberItem, DropsDigitsAfterTheEighteenth) {
    const char* const pairs[][2] = {
        {"1.23456789012345678", "1.234567890123456789999"},
        {"12345678901234567.8", "12345678901234567.89"},
        {"0.000123456789012345678", "0.0001234567890123456781"},
        {"987654321098765432", "987654321098765432.9"},
    };
    for (const auto& pair : pairs) {
        const ParseOutcome first = parseNumberItem(pair[0]), second = parseNumberItem(pair[1]);
        ASSERT_EQ(first.result, R::number);
        ASSERT_EQ(second.result, R::number);
        EXPECT_EQ(bitsOf(first.value), bitsOf(second.value)) << pair[0];
    }
    // Lines whose dropped digits would carry the value past a rounding
    // boundary of the doubles, were they kept or rounded into the 18th digit.
    // The values follow from the 18 kept digits M: M × 10^s with the factors
    // and products of the scaling each rounded to 64 bits, then to the double
    // (worked out in exact rationals).
    expectRows({
        // M × 10 = 10^18 + 60 is 4 below the midpoint 10^18 + 64 of doubles 128 apart.
        {"1000000000000000069", R::number, 0x1.bc16d674ec8p+59},
        // M = 100000000000000232 is the midpoint of doubles 16 apart; the tie
        // goes to the even 100000000000000224.
        {"100000000000000232.9", R::number, 0x1.6345785d8a00ep+56},
        {"0.0004406566731726437309999", R::number, 0x1.ce0fe0002aa40p-12},  // …aa41p-12 otherwise
        {"0.0001072754621135487199999", R::number, 0x1.c1f2267e024d9p-14},  // …24dap-14 otherwise
        {"-3.5405458733970750599E-300", R::number, -0x1.2f7f7ee837817p-995},  // …818p-995 otherwise
    });
}

TEST(ParseNumberItem, IsNotCorrectRoundingWhereTheStepsDecide) {
    const char* line = "1294014912879376.0275E-32";
    const double correctlyRounded = std::strtod(line, nullptr);
    const ParseOutcome outcome = parseNumberItem(line);
    ASSERT_EQ(outcome.result, R::number);
    EXPECT_EQ(outcome.value, std::nextafter(correctlyRounded, 0.0));
}

TEST(ParseNumberItem, SmallValuesBecomeSubnormal) {
    const ParseOutcome outcome = parseNumberItem("1E-320");
    ASSERT_EQ(outcome.result, R::number);
    EXPECT_EQ(std::fpclassify(outcome.value), FP_SUBNORMAL);
    // 10^−320 rounded once: 2024 × 2^−1074. The scaling's roundings are far too
    // fine to move a subnormal.
    EXPECT_EQ(bitsOf(outcome.value), std::uint64_t{2024});
}

TEST(ErrorNumberOfRefusal, GivesTheErrorThatARefusalCarries) {
    EXPECT_EQ(errorNumberOfRefusal(parseNumberItem("1E999").result), errorOverflow);
    EXPECT_EQ(errorNumberOfRefusal(parseNumberItem("5.5%").result), errorTypeMismatch);
    EXPECT_EQ(errorNumberOfRefusal(parseNumberItem("x").result), noError);
    EXPECT_EQ(errorNumberOfRefusal(parseNumberItem("1").result), noError);
}

// Every line of a single byte, by the grammar: a digit is its value; a blank,
// a carriage return, ".", a sign, an exponent letter and the marks "#" and "!"
// leave an empty decimal number, 0, and "&" an empty based one; "%" needs an
// integer; every other byte is refused.
TEST(ParseNumberItem, EveryLineOfOneByte) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string line(1, static_cast<char>(byte));
        ParseOutcome expected{R::refused, 0.0};
        if (byte >= '0' && byte <= '9') expected = {R::number, static_cast<double>(byte - '0')};
        else if (std::string_view(" \t\n\r.+-EeDd#!&").find(static_cast<char>(byte)) != std::string_view::npos)
            expected = {R::number, 0.0};
        else if (byte == '%') expected = {R::typeMismatch, 0.0};
        const ParseOutcome outcome = parseNumberItem(line);
        EXPECT_EQ(outcome.result, expected.result) << "byte " << byte << " gave " << describe(outcome);
        if (expected.result == R::number && outcome.result == R::number) {
            EXPECT_EQ(bitsOf(outcome.value), bitsOf(expected.value))
                << "byte " << byte;
        }
    }
}

// A no-crash test: any line of 0 to 255 bytes gives one of the four outcomes,
// a number being finite. Every line of up to two bytes, and random long lines
// of number-like bytes and of any bytes. (What the outcomes are is checked
// above and in the cross-checks; a read past the end of a line, which a
// std::string hides behind its terminating NUL, is caught by the fuzz target's
// replay, tests/fuzz/parse_number_replay.cpp, from buffers of the exact size.)
TEST(ParseNumberItem, NoCrashAndAFiniteOutcomeOnAnyLine) {
    auto check = [](const std::string& line) {
        const ParseOutcome outcome = parseNumberItem(line);
        ASSERT_LE(static_cast<int>(outcome.result), static_cast<int>(R::typeMismatch));
        if (outcome.result == R::number) {
            ASSERT_TRUE(std::isfinite(outcome.value)) << line;
        }
    };
    check("");
    for (int first = 0; first < 256; ++first) {
        check(std::string(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second) {
            check(std::string{static_cast<char>(first), static_cast<char>(second)});
        }
    }
    std::mt19937 engine(255);
    const std::string alphabet = "0123456789.+-EeDdHhOo&%#! \t\n\rAFaf";
    for (int i = 0; i < 20000; ++i) {
        std::string line(engine() % 256, ' ');
        const bool anyBytes = i % 2 == 0;
        for (char& c : line) c = anyBytes ? static_cast<char>(engine()) : alphabet[engine() % alphabet.size()];
        check(line);
    }
}

// Blanks and carriage returns inside a decimal number are skipped as if they
// were not there: a random line of the decimal form and the same line with
// some inserted give the same outcome and the same bits.
TEST(ParseNumberItem, BlanksInsideANumberChangeNothing) {
    std::mt19937_64 random(0xFA57'0006);
    const auto digits = [&](int most) {
        std::string text;
        const int count = static_cast<int>(random() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < count; ++i) text += static_cast<char>(random() % 3 == 0 ? '0' : '0' + random() % 10);
        return text;
    };
    const char* const letters = "eEdD";
    const char* const blanks = " \t\n\r";
    for (int i = 0; i < (support::sanitized ? 30'000 : 300'000); ++i) {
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
        const ParseOutcome withBlanks = parseNumberItem(spread);
        ASSERT_EQ(plain.result, withBlanks.result) << '"' << line << "\" and \"" << spread << '"';
        if (plain.result == R::number) {
            ASSERT_EQ(bitsOf(plain.value), bitsOf(withBlanks.value)) << '"' << line << "\" and \"" << spread << '"';
        }
    }
}

// Exponents of any length are limited to 32767 digit by digit, blanks inside
// or not.
TEST(ParseNumberItem, LongExponentsAreLimited) {
    expectRows({
        {"1E99999999999999999999", R::overflow, 0.0},
        {"1 E 99999 99999 99999 99999", R::overflow, 0.0},
        {"1E-99999999999999999999", R::number, 0.0},
        {"-1E-9999999999 9999999999", R::number, -0.0},
        {"1E0000000000000000000000002", R::number, 100.0},
        {"1E 0000000000000000000000002", R::number, 100.0},
        {"1E-0000000000000000000000002", R::number, 0.01},
        {"1E32767", R::overflow, 0.0},
        {"1E-32767", R::number, 0.0},
        {"1E0308", R::number, 1e308},
        {"1E4294967296", R::overflow, 0.0},  // 2^32: no wrap to 0
        {"1E-4294967297", R::number, 0.0},   // nor to 1
        {"1E 4294967296", R::overflow, 0.0},
    });
}

}  // namespace
}  // namespace vantrelo
