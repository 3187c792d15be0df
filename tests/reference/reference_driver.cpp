// Reads requests from standard input, one a line, and writes one result line
// for each, for the reference checks in Python (exact fractions, mpmath):
//   add|sub|mul|div A B    the rounded operation
//   FUNCTION X             ln, log2, exp2, sin, cos or atan: the result, then
//                          whether it is a direct value (an exact case or an
//                          argument outside the domain,
//                          real/elementary_evaluations.h): RESULT DIRECT,
//                          DIRECT the value or "-" where the enclosures give it
//   FUNCTION X enclose P   the enclosure evaluation's enclosure at precision P:
//       ±CENTRE:RADIUS:EXPONENT  (hexadecimal integers), the value within
//       RADIUS × 2^EXPONENT of ±CENTRE × 2^EXPONENT
// Values are written ±SSSSSSSSSSSSSSSS:E, the significand in hexadecimal and
// the exponent in decimal: ±significand × 2^(E − 63).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "real/elementary_evaluations.h"
#include "real/extended_real.h"

namespace {

using vantrelo::ExtendedReal;

bool parseValue(const char* text, ExtendedReal& value) {
    char sign = 0;
    std::uint64_t significand = 0;
    int exponent = 0;
    if (std::sscanf(text, "%c%" SCNx64 ":%d", &sign, &significand, &exponent) != 3) return false;
    value = {sign == '-', {significand, significand == 0 ? 0 : exponent}};
    return true;
}

std::string textOf(const ExtendedReal& value) {
    char text[40];
    std::snprintf(text, sizeof text, "%c%016" PRIX64 ":%d", value.negative ? '-' : '+', value.significand(),
                  static_cast<int>(value.exponent()));
    return text;
}

std::string evaluated(const vantrelo::ElementaryEvaluation& evaluation, const ExtendedReal& x) {
    const auto direct = evaluation.direct(x);
    return textOf(vantrelo::correctlyRounded(evaluation, x)) + ' ' + (direct ? textOf(*direct) : std::string("-"));
}

std::string hexadecimal(const vantrelo::BigNatural& n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int bit = ((n.bitLength() + 3) / 4) * 4 - 4; bit >= 0; bit -= 4) text += digits[n.word(bit) & 15];
    return text.empty() ? "0" : text;
}

std::string enclosureText(const vantrelo::Enclosure& e) {
    return std::string(e.negative ? "-" : "+") + hexadecimal(e.centre) + ":" + hexadecimal(e.radius) + ":" +
           std::to_string(e.exponent);
}

const vantrelo::ElementaryEvaluation* evaluationNamed(const char* name) {
    for (const auto& evaluation : vantrelo::elementaryEvaluations) {
        if (evaluation.name == name) return &evaluation;
    }
    return nullptr;
}

}  // namespace

int main() {
    std::string line;
    char op[16];
    char first[40];
    char second[40];
    while (std::getline(std::cin, line)) {
        ExtendedReal a, b;
        const int fields = std::sscanf(line.c_str(), "%15s %39s %39s", op, first, second);
        const bool binary = std::strcmp(op, "add") == 0 || std::strcmp(op, "sub") == 0 || std::strcmp(op, "mul") == 0 ||
                            std::strcmp(op, "div") == 0;
        if (fields < 2 || !parseValue(first, a) || (binary && (fields != 3 || !parseValue(second, b)))) {
            std::fprintf(stderr, "bad request: %s\n", line.c_str());
            return 2;
        }
        std::string result;
        if (std::strcmp(op, "add") == 0) {
            result = textOf(a + b);
        } else if (std::strcmp(op, "sub") == 0) {
            result = textOf(a - b);
        } else if (std::strcmp(op, "mul") == 0) {
            result = textOf(a * b);
        } else if (std::strcmp(op, "div") == 0) {
            result = textOf(a / b);
        } else if (const auto* evaluation = evaluationNamed(op); evaluation != nullptr && fields == 3 &&
                                                                  std::strcmp(second, "enclose") == 0) {
            int precision = 0;
            if (std::sscanf(line.c_str(), "%*s %*s %*s %d", &precision) != 1 || precision < 8) {
                std::fprintf(stderr, "bad request: %s\n", line.c_str());
                return 2;
            }
            result = enclosureText(evaluation->enclosed(vantrelo::EnclosureArithmetic(precision), a));
        } else if (const auto* evaluation = evaluationNamed(op)) {
            result = evaluated(*evaluation, a);
        } else {
            std::fprintf(stderr, "unknown request: %s\n", line.c_str());
            return 2;
        }
        std::fputs(result.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
