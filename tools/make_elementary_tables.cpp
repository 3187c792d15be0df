// Writes real/elementary_tables.inc: π and π / ln 2 rounded to the format,
// the bits of 2/π of the reduction of sine and cosine (rounded down), and the
// enclosure evaluation's constants at its first precisions, each derived from
// enclosures of the exact values (real/enclosure.h) narrow enough that the
// rounding is certain. The bound of real/elementary_table_layout.h on how
// near the arguments of sine and cosine come to a multiple of π/2 is checked
// here against the table of 2/π written. Run through `make
// elementary-tables`; checked against mpmath by
// tests/reference/check_elementary_tables.py.
//
// The generator is linked with a build of the enclosure evaluation made
// without these tables (vantrelo_real_untabulated, real/CMakeLists.txt),
// which computes every constant at every precision: nothing written here
// depends on the values of the tables it writes, and it builds when they are
// out of date.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "real/elementary_table_layout.h"
#include "real/enclosed_elementary.h"

namespace {

using namespace vantrelo;

// Enough bits that every rounding below is decided.
const EnclosureArithmetic arithmetic(384);

ExtendedReal ratio(std::int64_t numerator, int powerOfTwo) {
    ExtendedReal x = extendedRealFromInteger(numerator);
    if (!x.isZero()) x.magnitudeExponent -= powerOfTwo;
    return x;
}

// The enclosed value's magnitude × 2^fractionBits rounded down to an
// integer; both ends of the enclosure must agree.
BigNatural roundedDown(const Enclosure& e, int fractionBits) {
    const std::int64_t shift = e.exponent + fractionBits;
    const auto scaled = [shift](const BigNatural& n) { return shift >= 0 ? n.shiftedLeft(shift) : n.shiftedRight(-shift); };
    const BigNatural low = scaled(e.centre - std::min(e.centre, e.radius));
    const BigNatural high = scaled(e.centre + e.radius);
    if (!(low == high) || (e.radius >= e.centre && !low.isZero())) {
        std::fprintf(stderr, "make_elementary_tables: a rounding is not decided; raise the precision\n");
        std::exit(1);
    }
    return low;
}

std::string words(const BigNatural& n, int count) {
    if (n.bitLength() > 64 * count) {
        std::fprintf(stderr, "make_elementary_tables: a value does not fit its format\n");
        std::exit(1);
    }
    std::string text = "{";
    for (int i = count - 1; i >= 0; --i) {
        char word[32];
        std::snprintf(word, sizeof word, "0x%016" PRIX64 "u%s", n.word(64 * i), i > 0 ? ", " : "");
        text += word;
    }
    return text + "}";
}

std::string extendedText(const Enclosure& e) {
    const auto rounded = EnclosureArithmetic::roundedToExtended(e);
    if (!rounded) std::exit(1);
    char text[64];
    std::snprintf(text, sizeof text, "{0x%016" PRIX64 "u, %d}", rounded->significand(), static_cast<int>(rounded->exponent()));
    return text;
}

// The least distance of m × β from an integer over 0 < m < 2^64, for β known
// to lie in [a, a + 1] / 2^bits, as the number of leading zeros of its
// fraction: the distance is at least 2^−(zeros + 1). By the theory of
// continued fractions, for the convergents p_k/q_k of β and q_K < 2^64 ≤
// q_(K+1), every 0 < m < q_(K+1) has ‖mβ‖ ≥ ‖q_K β‖ = |q_K β − p_K|. The
// partial quotients are taken where both ends of the interval agree (numbers
// with a common prefix of partial quotients form an interval), and
// |q_K β − p_K| is bounded below by its value at the nearer end; the result is
// empty when the bits given do not decide it.
std::optional<int> leadingZerosOfNearestApproach(const BigNatural& a, int bits) {
    const BigNatural one = BigNatural(1).shiftedLeft(bits);
    const BigNatural limit = BigNatural(1).shiftedLeft(64);
    // Both ends' continued fractions, numerator/denominator each, side by side.
    BigNatural lowNumerator = a, lowDenominator = one, highNumerator = a + BigNatural(1), highDenominator = one;
    // β < 1: a₀ = 0, the convergents p₀/q₀ = 0/1 beside p₋₁/q₋₁ = 1/0.
    BigNatural pBefore(1), qBefore(0), p(0), q(1);
    while (true) {
        std::swap(lowNumerator, lowDenominator);
        std::swap(highNumerator, highDenominator);
        if (lowDenominator.isZero() || highDenominator.isZero()) return std::nullopt;
        const BigNatural partial = lowNumerator.dividedBy(lowDenominator);
        if (!(partial == highNumerator.dividedBy(highDenominator))) return std::nullopt;
        lowNumerator = lowNumerator - partial * lowDenominator;
        highNumerator = highNumerator - partial * highDenominator;
        const BigNatural qNext = partial * q + qBefore;
        if (qNext >= limit) break;
        const BigNatural pNext = partial * p + pBefore;
        pBefore = p, qBefore = q, p = pNext, q = qNext;
    }
    // |q a − p 2^bits| and |q (a + 1) − p 2^bits|, of one sign.
    const BigNatural low = q * a, high = q * (a + BigNatural(1)), target = p * one;
    if ((low < target) != (high < target)) return std::nullopt;
    const BigNatural distance = low < target ? target - high : low - target;
    if (distance.isZero()) return std::nullopt;
    return bits - distance.bitLength();
}

// The bits of 2/π as the table's words (highest first) and the largest
// number of leading zeros of the reduced fraction over every binade of the
// arguments reduced, e from −1 to the top of the range: y = m × β_e, β_e =
// 2^(e − 63) × 2/π, whose fraction's bits are the table's from bit e − 62
// on, known within one unit of the table's last.
int largestLeadingZerosOfReduction(const std::vector<std::uint64_t>& table) {
    std::vector<std::uint64_t> lowestFirst(table.rbegin(), table.rend());
    const int tableBits = 64 * static_cast<int>(table.size());
    const BigNatural bits = BigNatural::fromWords(lowestFirst);  // 2/π × 2^tableBits, rounded down
    // β_e's fraction to `used` bits: more than the continued fraction needs,
    // and within the table for every e.
    constexpr int used = 320;
    int largest = 0;
    for (int e = -1; e <= largestExtendedExponent; ++e) {
        // frac(β_e) × 2^(tableBits − (e − 63)) lies in [T mod 2^P, T mod 2^P + 1], P = tableBits − (e − 63).
        const int shift = e - 63;
        const int available = tableBits - shift;
        if (available < used) {
            std::fprintf(stderr, "make_elementary_tables: the table of 2/π is too short for the binade %d\n", e);
            std::exit(1);
        }
        const BigNatural fraction =
            shift > 0 ? bits - bits.shiftedRight(available).shiftedLeft(available) : bits;  // T mod 2^available
        // Down to `used` bits: [T', T' + 1] / 2^used holds the interval.
        const auto zeros = leadingZerosOfNearestApproach(fraction.shiftedRight(available - used), used);
        if (!zeros) {
            std::fprintf(stderr, "make_elementary_tables: the nearest approach in the binade %d is not decided\n", e);
            std::exit(1);
        }
        largest = std::max(largest, *zeros);
    }
    return largest;
}

// The enclosure evaluation's constants at one of its tabulated precisions
// (real/elementary_table_layout.h): each enclosed at a wider precision, its
// magnitude's top `precision` bits rounded down, both ends of the enclosure
// agreeing.
template <std::size_t wordCount>
void printEnclosureConstants(int precision) {
    const EnclosureArithmetic wide(2 * largestTabulatedEnclosurePrecision);
    std::vector<std::pair<Enclosure, std::string>> constants(enclosureConstantCount);
    constants[enclosureConstantPi] = {enclosedPi(wide), "π"};
    constants[enclosureConstantLn2] = {enclosedLn2(wide), "ln 2"};
    constants[enclosureConstantInverseLn2] = {wide.divide(EnclosureArithmetic::exactInteger(1), enclosedLn2(wide)), "1/ln 2"};
    for (int j = enclosedLogarithmLowestStep; j <= enclosedLogarithmHighestStep; ++j) {
        if (j == 0) continue;
        constants[static_cast<std::size_t>(enclosureConstantLogarithmStep(j))] = {
            enclosedNaturalLogarithm(wide, ratio(32 + j, 5)), "ln(" + std::to_string(32 + j) + "/32)"};
    }
    for (int i = -enclosedBinaryPowerHalfSteps; i <= enclosedBinaryPowerHalfSteps; ++i) {
        if (i == 0) continue;
        constants[static_cast<std::size_t>(enclosureConstantBinaryPowerStep(i))] = {
            enclosedBinaryPower(wide, ratio(i, 5)), "2^(" + std::to_string(i) + "/32)"};
    }
    for (int j = 1; j < enclosedArctangentSteps; ++j) {
        constants[static_cast<std::size_t>(enclosureConstantArctangentStep(j))] = {
            enclosedArctangent(wide, ratio(j, 6)), "atan(" + std::to_string(j) + "/64)"};
    }
    std::printf("inline constexpr EnclosureConstant<%zu> enclosureConstants%d[%d] = {\n", wordCount, precision,
                enclosureConstantCount);
    for (const auto& [e, name] : constants) {
        const BigNatural low = e.centre - e.radius, high = e.centre + e.radius;
        const int length = high.bitLength();
        if (e.radius >= e.centre || low.bitLength() != length ||
            !(low.shiftedRight(length - precision) == high.shiftedRight(length - precision))) {
            std::fprintf(stderr, "make_elementary_tables: the constant %s is not decided to %d bits\n", name.c_str(), precision);
            std::exit(1);
        }
        const std::int64_t exponent = e.exponent + length - precision;
        std::printf("    {%s, %d, %s},  // %s\n", e.negative ? "true" : "false", static_cast<int>(exponent),
                    words(low.shiftedRight(length - precision), static_cast<int>(wordCount)).c_str(), name.c_str());
    }
    std::printf("};\n");
}

}  // namespace

int main() {
    using W = EnclosureArithmetic;
    const Enclosure pi = enclosedPi(arithmetic);
    const Enclosure ln2 = enclosedLn2(arithmetic);
    std::printf("// The constants of the elementary functions (real/elementary_tables.h), each\n"
                "// the exact value rounded to nearest in its format unless said otherwise.\n"
                "// Generated by tools/make_elementary_tables.cpp; do not edit.\n\n");

    std::printf("// Magnitudes of the format: π and π × log2 e = π / ln 2.\n");
    std::printf("inline constexpr ExtendedMagnitude piMagnitude%s;\n", extendedText(pi).c_str());
    std::printf("inline constexpr ExtendedMagnitude piTimesLog2eMagnitude%s;\n\n", extendedText(arithmetic.divide(pi, ln2)).c_str());

    // 2/π to the table's bits, from π at that precision.
    const int tableBits = 64 * twoOverPiWords;
    const EnclosureArithmetic wide(tableBits + 128);
    const BigNatural twoOverPi = roundedDown(wide.divide(W::exactInteger(2), enclosedPi(wide)), tableBits);
    std::vector<std::uint64_t> table;
    for (int w = 0; w < twoOverPiWords; ++w) table.push_back(twoOverPi.word(tableBits - 64 * (w + 1)));
    const int zeros = largestLeadingZerosOfReduction(table);
    if (zeros > reducedLeadingZerosBound) {
        std::fprintf(stderr, "make_elementary_tables: a reduced fraction has %d leading zeros, beyond the bound %d\n",
                     zeros, reducedLeadingZerosBound);
        return 1;
    }
    std::printf("// The bits of 2/π, rounded down, highest first: word w has those of weight\n"
                "// 2^−(64w + 1) to 2^−(64w + 64). Over every binade up to 2^%d the reduced\n"
                "// fraction has at most %d leading zeros (real/elementary_table_layout.h).\n",
                largestExtendedExponent, zeros);
    std::printf("inline constexpr std::array<std::uint64_t, %d> twoOverPiTable{\n", twoOverPiWords);
    for (int w = 0; w < twoOverPiWords; ++w) {
        std::printf("%s0x%016" PRIX64 "u,%s", w % 4 == 0 ? "    " : "", table[static_cast<std::size_t>(w)],
                    w % 4 == 3 || w + 1 == twoOverPiWords ? "\n" : " ");
    }
    std::printf("};\n\n");

    std::printf("// The enclosure evaluation's constants at %d and %d bits (real/elementary_table_layout.h):\n"
                "// the magnitude's top bits rounded down, within ±(centre ± 1) × 2^exponent.\n",
                firstTabulatedEnclosurePrecision, largestTabulatedEnclosurePrecision);
    printEnclosureConstants<(firstTabulatedEnclosurePrecision + 63) / 64>(firstTabulatedEnclosurePrecision);
    printEnclosureConstants<(largestTabulatedEnclosurePrecision + 63) / 64>(largestTabulatedEnclosurePrecision);
    return 0;
}
