// Reads requests from standard input, one a line, and writes one result line
// for each, for the reference checks in Python (exact fractions, mpmath):
//   add|sub|mul|div A B    the rounded operation
//   FUNCTION X [enclosed]  ln, log2, exp2, sin, cos or atan: the result, then
//                          its parts (real/elementary_evaluations.h):
//       RESULT EXACT FAST DECIDED ENCLOSED
//     EXACT the exact case's value, FAST the 128-bit approximation as
//     SIGNIFICAND:EXPONENT:ERROR (±32 hexadecimal digits, ±S × 2^(E − 127),
//     within ERROR units of S), DECIDED the value it decides, ENCLOSED the
//     enclosure evaluation's result (only when asked, as it is slow); "-" for each
//     part that does not apply.
//   ln|log2|exp2 X steps   the two steps of the fast evaluation, each alone
//                          (real/logarithm_steps.h, real/binary_power_fast.h):
//                          FIRST DECIDED SECOND DECIDED, each step's
//                          approximation as FAST above and the value it
//                          decides, "-" where there is none (an exact case of
//                          2^x has neither). The logarithms take x > 0, not 1.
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

#include "real/binary_power_fast.h"
#include "real/elementary_evaluations.h"
#include "real/extended_real.h"
#include "real/logarithm_steps.h"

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

std::string approximationText(const vantrelo::Approximation& a) {
    char text[80];
    std::snprintf(text, sizeof text, "%c%016" PRIX64 "%016" PRIX64 ":%lld:%" PRIu64, a.negative ? '-' : '+',
                  a.significand.high, a.significand.low, static_cast<long long>(a.exponent), a.errorUlps);
    return text;
}

std::string evaluated(const vantrelo::ElementaryEvaluation& evaluation, const ExtendedReal& x, bool enclosed) {
    std::string line = textOf(vantrelo::correctlyRounded(evaluation, x));
    const auto exact = evaluation.exactValue(x);
    line += ' ' + (exact ? textOf(*exact) : std::string("-"));
    if (exact) return line + " - - -";
    const auto fast = evaluation.fast(x);
    line += ' ' + (fast ? approximationText(*fast) : std::string("-"));
    const auto decided = fast ? vantrelo::roundedIfDecided(*fast) : std::nullopt;
    line += ' ' + (decided ? textOf(*decided) : std::string("-"));
    line += ' ' + (enclosed ? textOf(vantrelo::correctlyRoundedByEnclosures(evaluation.enclosed, x)) : std::string("-"));
    return line;
}

// The approximation and the value it decides, "-" for each where there is none.
std::string stepText(const std::optional<vantrelo::Approximation>& a) {
    if (!a) return "- -";
    const auto decided = vantrelo::roundedIfDecided(*a);
    return approximationText(*a) + ' ' + (decided ? textOf(*decided) : std::string("-"));
}

std::string logarithmSteps(bool binary, const ExtendedReal& x) {
    const vantrelo::LogarithmSteps first = vantrelo::firstLogarithmStep(x);
    const vantrelo::LogarithmSteps second = vantrelo::secondLogarithmStep(x);
    return stepText(binary ? first.binary : first.natural) + ' ' + stepText(binary ? second.binary : second.natural);
}

std::string binaryPowerSteps(const ExtendedReal& x) {
    if (vantrelo::exactBinaryPower(x)) return "- - - -";
    return stepText(vantrelo::firstBinaryPowerStep(x)) + ' ' + stepText(vantrelo::secondBinaryPowerStep(x));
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
        } else if (std::strcmp(op, "exp2") == 0 && fields == 3 && std::strcmp(second, "steps") == 0) {
            result = binaryPowerSteps(a);
        } else if (const auto* evaluation = evaluationNamed(op); evaluation != nullptr && fields == 3 &&
                                                                  std::strcmp(second, "enclose") == 0) {
            int precision = 0;
            if (std::sscanf(line.c_str(), "%*s %*s %*s %d", &precision) != 1 || precision < 8) {
                std::fprintf(stderr, "bad request: %s\n", line.c_str());
                return 2;
            }
            result = enclosureText(evaluation->enclosed(vantrelo::EnclosureArithmetic(precision), a));
        } else if ((std::strcmp(op, "ln") == 0 || std::strcmp(op, "log2") == 0) && fields == 3 &&
                   std::strcmp(second, "steps") == 0) {
            if (a.negative || a.isZero() || a.isInfinite() || a.isIdenticalTo(vantrelo::extendedRealFromInteger(1))) {
                std::fprintf(stderr, "bad request (the steps take a finite x > 0 other than 1): %s\n", line.c_str());
                return 2;
            }
            result = logarithmSteps(std::strcmp(op, "log2") == 0, a);
        } else if (const auto* evaluation = evaluationNamed(op)) {
            result = evaluated(*evaluation, a, fields == 3 && std::strcmp(second, "enclosed") == 0);
        } else {
            std::fprintf(stderr, "unknown request: %s\n", line.c_str());
            return 2;
        }
        std::fputs(result.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
