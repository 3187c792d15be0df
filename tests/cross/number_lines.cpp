// The number text and the number parse of many seeded random values, one line
// each, so that the bytes that builds for different processors give can be
// compared with cmp:
//
//   cross_number_lines TEXTS PARSES [SEED]
//
// writes TEXTS lines "T <the double's bits in hex> <its number text>", then
// PARSES lines "P <outcome> |<the typed line>|", the outcome being "number"
// and the bits of the value, "refused", "overflow" or "mismatch". The values
// come from raw 64-bit patterns and the typed lines from a seeded
// std::mt19937_64, whose sequence is the same everywhere; the few doubles made
// by arithmetic (short decimals) come from single IEEE divisions, and their
// bits are printed, so a difference in the value itself would show as well.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <bit>
#include <random>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "decimal/number_parse.h"
#include "decimal/number_text.h"

namespace {

using vantrelo::ParseOutcome;
using vantrelo::ParseResult;

// 10^0 … 10^22: every one exactly a double. (Each full expression below draws
// from the generator at most once, or in an order the language fixes, so that
// every compiler draws the same sequence.)
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::uint64_t below(std::mt19937_64& random, std::uint64_t bound) { return random() % bound; }

// Raw bit patterns (NaNs and infinities included), subnormals, and short
// decimals k / 10^j and k × 10^j with few digits, the forms without exponent.
double randomDouble(std::mt19937_64& random) {
    switch (below(random, 4)) {
        case 0: return std::bit_cast<double>(random());
        case 1: return std::bit_cast<double>(random() & 0x800F'FFFF'FFFF'FFFFu);
        case 2: {
            const auto digits = static_cast<std::uint64_t>(exactPowersOfTen[1 + below(random, 16)]);
            const double k = static_cast<double>(below(random, digits));
            const double scaled = k / exactPowersOfTen[below(random, 23)];
            return below(random, 2) == 0 ? scaled : -scaled;
        }
        default: {
            const double k = static_cast<double>(below(random, 100000));
            return k * exactPowersOfTen[below(random, 23)];
        }
    }
}

void appendDigits(std::mt19937_64& random, std::string& line, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) line += static_cast<char>('0' + below(random, 10));
}

void maybeBlanks(std::mt19937_64& random, std::string& line) {
    if (below(random, 6) != 0) return;
    const std::uint64_t count = 1 + below(random, 2);
    line.append(count, below(random, 4) == 0 ? '\t' : ' ');
}

// A decimal number in any of its written forms, with blanks inside now and
// then; a based number (&H, &O, &); or characters of numbers in any order.
std::string randomLine(std::mt19937_64& random) {
    std::string line;
    switch (below(random, 8)) {
        default: {
            maybeBlanks(random, line);
            if (below(random, 3) == 0) line += "+-"[below(random, 2)];
            const std::uint64_t digits = below(random, 26);
            const std::uint64_t point = below(random, digits + 2);  // digits + 1: no point
            for (std::uint64_t i = 0; i <= digits; ++i) {
                if (i == point) line += '.';
                if (i < digits) appendDigits(random, line, 1);
                maybeBlanks(random, line);
            }
            if (below(random, 2) == 0) {
                line += "EeDd"[below(random, 4)];
                if (below(random, 2) == 0) line += "+-"[below(random, 2)];
                line += std::to_string(below(random, 420));
            }
            if (below(random, 5) == 0) {
                maybeBlanks(random, line);
                line += "#!%&"[below(random, 4)];
            }
            maybeBlanks(random, line);
            return line;
        }
        case 0: {
            line += '&';
            const std::uint64_t base = below(random, 3);
            if (base < 2) line += "HhOo"[base * 2 + below(random, 2)];
            if (below(random, 4) == 0) line += '-';
            const char* const digits = base == 0 ? "0123456789ABCDEFabcdef" : "01234567";
            const std::uint64_t count = base == 0 ? 22 : 8;
            for (std::uint64_t i = below(random, 14); i > 0; --i) line += digits[below(random, count)];
            if (below(random, 4) == 0) line += "#!%&"[below(random, 4)];
            return line;
        }
        case 1: {
            const char alphabet[] = "0123456789.+-EeDd&HhOo#!%& \tx";
            for (std::uint64_t i = below(random, 30); i > 0; --i) line += alphabet[below(random, sizeof alphabet - 1)];
            return line;
        }
    }
}

const char* outcomeName(ParseResult result) {
    switch (result) {
        case ParseResult::number: return "number";
        case ParseResult::refused: return "refused";
        case ParseResult::overflow: return "overflow";
        case ParseResult::typeMismatch: return "mismatch";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: cross_number_lines TEXTS PARSES [SEED]\n");
        return 2;
    }
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the lines as bytes, LF-ended as everywhere
#endif
    const unsigned long long texts = std::strtoull(argv[1], nullptr, 10);
    const unsigned long long parses = std::strtoull(argv[2], nullptr, 10);
    std::mt19937_64 random(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0x5EED'C405);
    for (unsigned long long i = 0; i < texts; ++i) {
        const double value = randomDouble(random);
        const vantrelo::NumberText text = vantrelo::numberText(value);
        std::printf("T %016" PRIx64 " %.*s\n", std::bit_cast<std::uint64_t>(value), static_cast<int>(text.length),
                    text.characters.data());
    }
    for (unsigned long long i = 0; i < parses; ++i) {
        const std::string line = randomLine(random);
        const ParseOutcome outcome = vantrelo::parseNumberItem(line);
        if (outcome.result == ParseResult::number) {
            std::printf("P number %016" PRIx64 " |%s|\n", std::bit_cast<std::uint64_t>(outcome.value), line.c_str());
        } else {
            std::printf("P %s |%s|\n", outcomeName(outcome.result), line.c_str());
        }
    }
    return std::ferror(stdout) ? 1 : 0;
}
