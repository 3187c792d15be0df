// Writes real/elementary_tables.inc: the constants and tables of the fast
// evaluations of the elementary functions, each the exact value rounded to
// its fixed-point format (to nearest; the bits of 2/π rounded down), derived
// from enclosures of the exact values (real/enclosure.h) narrow enough that
// the rounding is certain. The reciprocals of the logarithm's table are
// chosen here as well, and the bound of real/elementary_table_layout.h on how
// near the arguments of sine and cosine come to a multiple of π/2 is checked
// here against the table of 2/π written. The enclosure evaluation's own
// constants at its first precisions close the file. Run through `make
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
#include <iterator>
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

// The enclosed value × 2^fractionBits rounded to an integer (to nearest, or
// down), its magnitude and sign; both ends of the enclosure must agree.
struct FixedValue {
    bool negative;
    BigNatural magnitude;
};

BigNatural scaledToInteger(const BigNatural& n, std::int64_t shift, bool nearest) {
    if (shift >= 0) return n.shiftedLeft(shift);
    const BigNatural half = nearest ? BigNatural(1).shiftedLeft(-shift - 1) : BigNatural{};
    return (n + half).shiftedRight(-shift);
}

FixedValue fixed(const Enclosure& e, int fractionBits, bool nearest = true) {
    const std::int64_t shift = e.exponent + fractionBits;
    const BigNatural low = scaledToInteger(e.centre - std::min(e.centre, e.radius), shift, nearest);
    const BigNatural high = scaledToInteger(e.centre + e.radius, shift, nearest);
    if (!(low == high) || (e.radius >= e.centre && !low.isZero())) {
        std::fprintf(stderr, "make_elementary_tables: a rounding is not decided; raise the precision\n");
        std::exit(1);
    }
    return {e.negative && !low.isZero(), low};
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

std::string wide128(const Enclosure& e, int fractionBits) { return words(fixed(e, fractionBits).magnitude, 2); }

std::string signedWide128(const Enclosure& e, int fractionBits) {
    const FixedValue v = fixed(e, fractionBits);
    return std::string("{") + (v.negative ? "true" : "false") + ", " + words(v.magnitude, 2) + "}";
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
    const Enclosure one = W::exactInteger(1);
    std::printf("// The constants and tables of the fast evaluations of the elementary functions\n"
                "// (real/elementary_tables.h), each the exact value rounded to nearest in its\n"
                "// format unless said otherwise.\n"
                "// Generated by tools/make_elementary_tables.cpp; do not edit.\n\n");

    std::printf("// Extended values: π and π × log2 e = π / ln 2.\n");
    std::printf("inline constexpr Extended piExtended%s;\n", extendedText(pi).c_str());
    std::printf("inline constexpr Extended piTimesLog2eExtended%s;\n\n", extendedText(arithmetic.divide(pi, ln2)).c_str());

    std::printf("// ln 2 in units of 2^−192 (three words, highest first).\n");
    std::printf("inline constexpr Wide192 ln2Units192%s;\n", words(fixed(ln2, 192).magnitude, 3).c_str());
    std::printf("// log2 e = 1 / ln 2 and π/2 in units of 2^−127.\n");
    std::printf("inline constexpr Wide128 log2eUnits127%s;\n", wide128(arithmetic.divide(one, ln2), 127).c_str());
    std::printf("inline constexpr Wide128 halfPiUnits127%s;\n", wide128(W::scaled(pi, -1), 127).c_str());

    // 2/π to the table's bits, from π at that precision.
    const int tableBits = 64 * twoOverPiWords;
    const EnclosureArithmetic wide(tableBits + 128);
    const BigNatural twoOverPi = fixed(wide.divide(W::exactInteger(2), enclosedPi(wide)), tableBits, false).magnitude;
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

    // The logarithm: for the significand's interval i, a reciprocal R of its
    // middle (of half the significand from the first halved interval on), in
    // units of 2^−16, so that m × R / 2^16 is within about 2^−8 of 1; 1 itself
    // for the two intervals beside 1.
    std::printf("// The logarithm's reciprocals R (units of 2^−16) with −ln(R/2^16) and −log2(R/2^16),\n"
                "// both in units of 2^−128, for the intervals of the significand's top %d bits.\n",
                logarithmIndexBits);
    std::printf("inline constexpr LogarithmEntry logarithmTable[%d] = {\n", logarithmEntries);
    for (int i = 0; i < logarithmEntries; ++i) {
        // The middle of the interval in units of 2^−(index bits + 1 + 1).
        const bool halved = i >= firstHalvedLogarithmEntry;
        std::uint32_t reciprocal = 1u << 16;
        if (i != 0 && i != logarithmEntries - 1) {
            // R = round(2^16 / middle), middle = (2^bits + i + 1/2) / 2^bits, halved when so.
            const std::uint64_t numerator = (std::uint64_t{1} << (16 + logarithmIndexBits + 1)) << (halved ? 1 : 0);
            const std::uint64_t denominator = 2 * ((std::uint64_t{1} << logarithmIndexBits) + i) + 1;
            reciprocal = static_cast<std::uint32_t>((2 * numerator / denominator + 1) / 2);
        }
        const ExtendedReal r = ratio(reciprocal, 16);
        std::printf("    {%uu, %s, %s},\n", reciprocal,
                    signedWide128(W::negated(enclosedNaturalLogarithm(arithmetic, r)), 128).c_str(),
                    signedWide128(W::negated(enclosedBinaryLogarithm(arithmetic, r)), 128).c_str());
    }
    std::printf("};\n\n");

    // The second reduction of the logarithm's first step: for the step j of
    // t₁, R₂ = round(2^24 / (1 + (j + ½) 2^−13)) = round(2^38 / (2^14 + 2j + 1)),
    // and the bound on t₂ of real/elementary_table_layout.h checked at both
    // ends of the step, u = 1 + j' 2^−13 for j' = j and j + 1:
    //     |u R₂/2^24 − 1| × 2^37 = |(2^13 + j') R₂ − 2^37| ≤ 1009/1000 × 2^23.
    std::printf("// The logarithm's second reciprocals R₂ (units of 2^−%d) for the steps of 2^−%d of t₁,\n"
                "// j + %d for j from −%d to %d, with −ln(R₂/2^%d) in units of 2^−128, two's complement;\n"
                "// over each step |(1 + t₁) R₂/2^%d − 1| ≤ %" PRIu64 "/1000 × 2^−14.\n",
                logarithmFineReciprocalBits, logarithmFineStepBits, logarithmFineEntries / 2, logarithmFineEntries / 2,
                logarithmFineEntries / 2 - 1, logarithmFineReciprocalBits, logarithmFineReciprocalBits,
                logarithmFineReducedBoundThousandths);
    static_assert(logarithmFineReciprocalBits + 1 + logarithmFineStepBits == 38 && logarithmFineStepBits == 13);
    std::printf("inline constexpr LogarithmFineEntry logarithmFineTable[%d] = {\n", logarithmFineEntries);
    for (int k = 0; k < logarithmFineEntries; ++k) {
        const std::int64_t j = k - logarithmFineEntries / 2;
        const std::int64_t denominator = (std::int64_t{1} << 14) + 2 * j + 1;
        const std::int64_t numerator = std::int64_t{1} << 38;
        const auto reciprocal = static_cast<std::uint32_t>((2 * numerator / denominator + 1) / 2);
        for (const std::int64_t end : {j, j + 1}) {
            const std::int64_t reduced = ((std::int64_t{1} << 13) + end) * std::int64_t{reciprocal} - (std::int64_t{1} << 37);
            const std::int64_t magnitude = reduced < 0 ? -reduced : reduced;
            if (1000 * magnitude > static_cast<std::int64_t>(logarithmFineReducedBoundThousandths) * (std::int64_t{1} << 23)) {
                std::fprintf(stderr, "make_elementary_tables: the second reduction of the logarithm at step %" PRId64
                             " exceeds its bound\n", j);
                return 1;
            }
        }
        const FixedValue value =
            fixed(W::negated(enclosedNaturalLogarithm(arithmetic, ratio(reciprocal, logarithmFineReciprocalBits))), 128);
        // Two's complement of the magnitude for a negative value: 2^128 − |v|.
        const BigNatural twoTo128 = BigNatural(1).shiftedLeft(128);
        const BigNatural bits = value.negative ? twoTo128 - value.magnitude : value.magnitude;
        if (value.magnitude.bitLength() > 126) {
            std::fprintf(stderr, "make_elementary_tables: a second logarithm does not fit its format\n");
            return 1;
        }
        std::printf("    {%uu, %s},\n", reciprocal, words(bits, 2).c_str());
    }
    std::printf("};\n\n");

    std::printf("// 2^(j/%d) for j from −%d to %d, in units of 2^−127.\n", binaryPowerSteps, binaryPowerSteps / 2,
                binaryPowerSteps / 2);
    std::printf("inline constexpr Wide128 binaryPowerTable[%d] = {\n", binaryPowerSteps + 1);
    for (int j = -binaryPowerSteps / 2; j <= binaryPowerSteps / 2; ++j) {
        std::printf("    %s,\n", wide128(enclosedBinaryPower(arithmetic, ratio(j, binaryPowerStepBits)), 127).c_str());
    }
    std::printf("};\n\n");

    std::printf("// 2^(l/%d) for l from 0 to %d, in units of 2^−127.\n", 1 << binaryPowerFineStepBits,
                binaryPowerFineSteps - 1);
    std::printf("inline constexpr Wide128 binaryPowerFineTable[%d] = {\n", binaryPowerFineSteps);
    for (int l = 0; l < binaryPowerFineSteps; ++l) {
        std::printf("    %s,\n", wide128(enclosedBinaryPower(arithmetic, ratio(l, binaryPowerFineStepBits)), 127).c_str());
    }
    std::printf("};\n");
    std::printf("// (ln 2)^n / n! for n from %d on, in units of 2^−%d, 2^−%d, 2^−%d.\n",
                binaryPowerFirstSeriesFirstDegree, binaryPowerFirstSeriesFractionBits[0],
                binaryPowerFirstSeriesFractionBits[1], binaryPowerFirstSeriesFractionBits[2]);
    std::printf("inline constexpr std::uint64_t binaryPowerFirstSeries[%zu] = {\n",
                std::size(binaryPowerFirstSeriesFractionBits));
    Enclosure power = one;
    std::uint32_t factorial = 1;
    for (int n = 1; n < binaryPowerFirstSeriesFirstDegree; ++n) {
        power = arithmetic.multiply(power, ln2);
        factorial *= static_cast<std::uint32_t>(n);
    }
    for (std::size_t i = 0; i < std::size(binaryPowerFirstSeriesFractionBits); ++i) {
        const auto n = static_cast<std::uint32_t>(binaryPowerFirstSeriesFirstDegree) + static_cast<std::uint32_t>(i);
        power = arithmetic.multiply(power, ln2);
        factorial *= n;
        const BigNatural coefficient =
            fixed(arithmetic.dividedBySmall(power, factorial), binaryPowerFirstSeriesFractionBits[i]).magnitude;
        const std::string word = words(coefficient, 1);
        std::printf("    %s,\n", word.substr(1, word.size() - 2).c_str());
    }
    std::printf("};\n\n");

    std::printf("// sin(j/%d) and cos(j/%d) for j from 0 to %d, in units of 2^−127.\n", sineCosineSteps, sineCosineSteps,
                sineCosineEntries - 1);
    std::printf("inline constexpr SineCosineEntry sineCosineTable[%d] = {\n", sineCosineEntries);
    for (int j = 0; j < sineCosineEntries; ++j) {
        const ExtendedReal a = ratio(j, sineCosineStepBits);
        std::printf("    {%s, %s},\n", wide128(enclosedSine(arithmetic, a), 127).c_str(), wide128(enclosedCosine(arithmetic, a), 127).c_str());
    }
    std::printf("};\n\n");

    std::printf("// atan(j/%d) for j from 0 to %d, in units of 2^−128.\n", arctangentSteps, arctangentSteps);
    std::printf("inline constexpr Wide128 arctangentTable[%d] = {\n", arctangentSteps + 1);
    for (int j = 0; j <= arctangentSteps; ++j) {
        std::printf("    %s,\n", wide128(enclosedArctangent(arithmetic, ratio(j, arctangentStepBits)), 128).c_str());
    }
    std::printf("};\n\n");

    std::printf("// The enclosure evaluation's constants at %d and %d bits (real/elementary_table_layout.h):\n"
                "// the magnitude's top bits rounded down, within ±(centre ± 1) × 2^exponent.\n",
                firstTabulatedEnclosurePrecision, largestTabulatedEnclosurePrecision);
    printEnclosureConstants<(firstTabulatedEnclosurePrecision + 63) / 64>(firstTabulatedEnclosurePrecision);
    printEnclosureConstants<(largestTabulatedEnclosurePrecision + 63) / 64>(largestTabulatedEnclosurePrecision);
    return 0;
}
