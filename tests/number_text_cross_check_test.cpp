// Cross-checks of the digit string of the number text against references that
// share no code with it: exact big-integer comparisons for the exponent
// estimate, the C library's exact decimal expansion for the rounding, and the
// processor's own 80-bit arithmetic for the whole computation.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decimal/number_text.h"
#include "decimal/power_of_ten.h"
#include "tools/big_unsigned.h"
#include "tests/support/sanitized.h"
#include "tests/support/x87_reference.h"

namespace vantrelo {
namespace {

using tools::BigUnsigned;

using support::sanitized;

constexpr std::uint64_t tenToThe15 = 1'000'000'000'000'000;
constexpr std::uint64_t tenToThe16 = 10'000'000'000'000'000;
constexpr int exponentBias = 16383;

// The first estimate of the decimal exponent from the biased binary exponent E
// and the top 8 bits B of the significand (128 to 255), rounded down.
int estimatedExponent(std::int64_t biased, std::int64_t topBits) {
    const std::int64_t numerator = 19728 * biased + 77 * (biased / 256) + 154 * topBits - 323162868;
    std::int64_t quotient = numerator / 65536;
    if (numerator % 65536 < 0) --quotient;
    return static_cast<int>(quotient);
}

// A random finite nonzero double of either sign; one in 16 subnormal.
double randomDouble(std::mt19937_64& random) {
    for (;;) {
        std::uint64_t bits = random();
        if (random() % 16 == 0) bits &= ~(std::uint64_t{0x7FF} << 52);
        const double value = std::bit_cast<double>(bits);
        if (std::isfinite(value) && value != 0) return value;
    }
}

// --- The exact rounding, from the C library ------------------------------------

// The exact magnitude rounded at 16 significant digits, from the C library's
// expansion to 51 digits (glibc prints the exact expansion, correctly rounded
// at the last digit shown). The computation is off from the exact value by at
// most eight roundings of 2^−64 relative (three factors and three products,
// plus one factor and one product of the 0.1 correction), under 0.0044 of a
// unit of the 16th digit, and its bias 922 × 2^−64 rounds up only from 0.50018
// of a unit: a discarded part from 0.495 to 0.505 may go either way.
struct ExactRounding {
    SixteenDigits nearest;
    SixteenDigits other;  // the other neighbour, when the discarded part is that close to one half
    bool eitherWay;
};

SixteenDigits carried(std::uint64_t digits, int exponent) {
    return digits == tenToThe16 ? SixteenDigits{tenToThe15, exponent + 1} : SixteenDigits{digits, exponent};
}

ExactRounding exactRounding(double value) {
    char text[80];
    std::snprintf(text, sizeof text, "%.50e", std::fabs(value));
    // "d.ddd…de±n": 51 digits, value = d.ddd… × 10^n = 0.dddd… × 10^(n+1).
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 50);
    const int exponent = std::atoi(text + 53) + 1;
    const std::uint64_t kept = std::strtoull(digits.substr(0, 16).c_str(), nullptr, 10);
    const int discarded = std::atoi(digits.substr(16, 3).c_str());  // thousandths of a unit
    const SixteenDigits down{kept, exponent};
    const SixteenDigits up = carried(kept + 1, exponent);
    const bool roundsUp = discarded >= 500;
    return {roundsUp ? up : down, roundsUp ? down : up, discarded >= 495 && discarded < 505};
}

bool operator==(SixteenDigits a, SixteenDigits b) { return a.digits == b.digits && a.exponent == b.exponent; }

std::string shown(SixteenDigits s) { return std::to_string(s.digits) + " e" + std::to_string(s.exponent); }

// --- The exponent estimate --------------------------------------------------

class PowersOfTen {
public:
    explicit PowersOfTen(int largest) {
        powers_.emplace_back(1);
        for (int i = 1; i <= largest; ++i) {
            powers_.push_back(powers_.back());
            powers_.back().multiplySmall(10);
        }
    }
    // The sign of multiple × 2^binary − 10^decimal, exactly: both sides are
    // multiplied by 2^max(0, −binary) × 10^max(0, −decimal) to make them whole.
    std::strong_ordering compare(std::uint32_t multiple, int binary, int decimal) const {
        BigUnsigned left(multiple);
        BigUnsigned right(1);
        if (decimal >= 0) {
            right = powers_.at(static_cast<std::size_t>(decimal));
        } else {
            left = powers_.at(static_cast<std::size_t>(-decimal));
            left.multiplySmall(multiple);
        }
        if (binary >= 0) left.shiftLeft(binary);
        else right.shiftLeft(-binary);
        return left <=> right;
    }

private:
    std::vector<BigUnsigned> powers_;
};

// For every cell of 2^−7 of a binade that a double can fall in, the estimate k
// brackets the cell: 10^(k−1) ≤ B/128 × 2^(E−16383) and
// (B+1)/128 × 2^(E−16383) ≤ 10^(k+1), so that the scaled value lies in [0.1, 10)
// and one correction by 0.1 suffices. The text's exponent is then k or k + 1.
// Within a binade the cells with the same k need the lower bound checked only at
// the lowest of them and the upper bound only at the highest.
// The estimate is this test's copy of the formula; the number text's own is
// held to it at both ends of every cell, where a cell that it fails to bracket
// shows: there the exponent is k or k + 1 and the digits are the exact ones.
TEST(NumberTextCrossCheck, ExponentEstimateBracketsEveryCell) {
    const PowersOfTen tens(340);
    int failures = 0;
    for (int biased = exponentBias - 1074; biased <= exponentBias + 1023; ++biased) {
        const int binary = biased - exponentBias - 7;  // the cell's ends are multiples of 2^binary
        std::map<int, std::pair<int, int>> cellsByEstimate;  // k → lowest and highest B
        for (int top = 128; top <= 255; ++top) {
            const int k = estimatedExponent(biased, top);
            const auto entry = cellsByEstimate.try_emplace(k, top, top).first;
            entry->second.second = top;
            const double lowEnd = std::ldexp(static_cast<double>(top), binary);
            if (std::ldexp(lowEnd, -binary) != top) continue;  // not a double (too deep in the subnormals)
            // The highest double of the cell, where the cell's upper end is one.
            const double next = std::ldexp(top + 1.0, binary);
            const double highEnd = std::ldexp(next, -binary) == top + 1 ? std::nextafter(next, 0.0) : lowEnd;
            for (const double value : {lowEnd, highEnd}) {
                const SixteenDigits digits = sixteenDigits(value);
                const ExactRounding exact = exactRounding(value);
                const bool exponentFits = digits.exponent == k || digits.exponent == k + 1;
                if (exponentFits && (digits == exact.nearest || (exact.eitherWay && digits == exact.other))) continue;
                ADD_FAILURE() << "E = " << biased << ", B = " << top << ", " << std::hexfloat << value
                              << std::defaultfloat << ": got " << shown(digits) << ", estimate " << k
                              << ", exact rounding " << shown(exact.nearest);
                if (++failures > 10) return;
            }
        }
        for (const auto& [k, tops] : cellsByEstimate) {
            const bool lowEndAbove = tens.compare(static_cast<std::uint32_t>(tops.first), binary, k - 1) >= 0;
            const bool highEndBelow = tens.compare(static_cast<std::uint32_t>(tops.second) + 1, binary, k + 1) <= 0;
            if (!lowEndAbove || !highEndBelow) {
                ADD_FAILURE() << "E = " << biased << ", B = " << tops.first << " to " << tops.second << ", k = " << k
                              << (lowEndAbove ? "" : ": the cells start below 10^(k-1)")
                              << (highEndBelow ? "" : ": the cells reach beyond 10^(k+1)");
                if (++failures > 10) return;
            }
        }
    }
}

// --- Rounding against the exact decimal expansion ----------------------------

TEST(NumberTextCrossCheck, DigitsAreTheExactValueRoundedAtSixteenDigits) {
    std::vector<double> values;
    // The doubles at and next to each power of ten: the estimate, the
    // correction by 0.1 and the carry to a new decade meet there.
    for (int power = -323; power <= 308; ++power) {
        const double nearest = std::strtod(("1e" + std::to_string(power)).c_str(), nullptr);
        values.insert(values.end(), {std::nextafter(nearest, 0.0), nearest, std::nextafter(nearest, HUGE_VAL)});
    }
    values.insert(values.end(), {DBL_MAX, DBL_MIN, DBL_TRUE_MIN, std::nextafter(DBL_MIN, 0.0), 1.0, 0.5});
    std::mt19937_64 random(0x5EED0016);
    const int randomCount = sanitized ? 60'000 : 200'000;
    for (int i = 0; i < randomCount; ++i) values.push_back(randomDouble(random));

    int failures = 0;
    for (const double value : values) {
        const SixteenDigits digits = sixteenDigits(value);
        const ExactRounding exact = exactRounding(value);
        if (digits == exact.nearest || (exact.eitherWay && digits == exact.other)) continue;
        ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << ": got " << shown(digits) << ", exact rounding "
                      << shown(exact.nearest);
        if (++failures > 10) return;
    }
}

// An exact half whose scaling is exact (no scaling, or by an exact power of
// ten with an exact product) meets the bias alone and rounds down, even where
// ties to even would go up. Worked out by hand:
//   2^−24 = 5.9604644775390625E-8: k = −7, F = 2^−24 × 10^7 exactly;
//   2^−23 = 1.1920928955078125E-7: k = −6, F = 2^−23 × 10^6 exactly;
//   65539 / 2^17 = 0.50002288818359375: k = 0, F = x.
TEST(NumberTextCrossCheck, ExactHalvesWithExactScalingRoundDown) {
    struct Case {
        double value;
        std::uint64_t digits;
        int exponent;
    };
    const Case cases[] = {
        {std::ldexp(1.0, -24), 5960464477539062, -7},
        {-std::ldexp(1.0, -24), 5960464477539062, -7},
        {std::ldexp(1.0, -23), 1192092895507812, -6},
        {65539.0 / 131072.0, 5000228881835937, 0},
    };
    for (const Case& c : cases) {
        const SixteenDigits digits = sixteenDigits(c.value);
        EXPECT_EQ(digits.digits, c.digits) << c.value;
        EXPECT_EQ(digits.exponent, c.exponent) << c.value;
    }
}

// --- The whole computation in the processor's 80-bit arithmetic ---------------

#if LDBL_MANT_DIG == 64 && defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Unsigned128;

using support::longDoubleFactors;
using support::scaledByOctalDigits;

// The biased exponent and top 8 bits of a finite nonzero double, normalised
// like any other (a subnormal gets an exponent below the normal range).
struct BinaryCell {
    int biased;
    int topBits;
};

BinaryCell binaryCellOf(double value) {
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1) × 2^exponent
    return {exponent - 1 + exponentBias, static_cast<int>(fraction * 256)};
}

SixteenDigits referenceDigits(double value, const std::map<int, long double>& factors) {
    const BinaryCell cell = binaryCellOf(value);
    int k = estimatedExponent(cell.biased, cell.topBits);
    long double fraction = scaledByOctalDigits(std::fabs(static_cast<long double>(value)), -k, factors);
    const long double oneLessBias = 1.0L - std::ldexp(922.0L, -64);  // exact: 2^64 − 922 fits 64 bits
    if (fraction >= oneLessBias) {
        fraction *= 0.1L;
        ++k;
    }
    // fraction = significand × 2^(exponent − 64); in units of 2^−128 it is
    // significand × 2^(exponent + 64), exponent from −3 to 0.
    int exponent = 0;
    const std::uint64_t significand = static_cast<std::uint64_t>(std::ldexp(std::frexp(fraction, &exponent), 64));
    if (exponent < -3 || exponent > 0) return {0, k};  // outside [2^-4, 1): no digits to compare
    const Unsigned128 biased = (static_cast<Unsigned128>(significand) << (exponent + 64)) + (Unsigned128{922} << 64);
    // ⌊biased × 10^16 / 2^128⌋ from the two 64-bit halves.
    const Unsigned128 high = static_cast<Unsigned128>(static_cast<std::uint64_t>(biased >> 64)) * tenToThe16;
    const Unsigned128 low = (static_cast<Unsigned128>(static_cast<std::uint64_t>(biased)) * tenToThe16) >> 64;
    return {static_cast<std::uint64_t>((high + low) >> 64), k};
}
#endif

#if LDBL_MANT_DIG == 64 && defined(__SIZEOF_INT128__)
// Each value's digits against the long-double steps, up to ten failures shown.
void expectTheStepsInLongDouble(const std::vector<double>& values) {
    const auto factors = longDoubleFactors();
    int failures = 0;
    for (const double value : values) {
        const SixteenDigits digits = sixteenDigits(value);
        const SixteenDigits reference = referenceDigits(value, factors);
        if (digits == reference) continue;
        ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << ": got " << shown(digits) << ", long double "
                      << shown(reference);
        if (++failures > 10) return;
    }
}
#endif

TEST(NumberTextCrossCheck, DigitsMatchTheSameStepsInLongDouble) {
#if LDBL_MANT_DIG == 64 && defined(__SIZEOF_INT128__)
    std::mt19937_64 random(0x5EED0080);
    std::vector<double> values;
    const int count = sanitized ? 120'000 : 300'000;
    for (int i = 0; i < count; ++i) values.push_back(randomDouble(random));
    expectTheStepsInLongDouble(values);
#else
    GTEST_SKIP() << "long double is not the 80-bit extended format here";
#endif
}

// Where the roundings of the steps decide, and the exact rounding above
// allows either neighbour: a × 2^−q, a odd below 2^53, is exact, and its
// decimal expansion a × 5^q × 10^−q has 17 significant digits, the last a 5,
// when a × 5^q lies in [10^16, 10^17), exactly half a unit of the 16th digit.
// Beside them, the doubles next to each power of ten and of two, where the
// estimate, the correction by 0.1 and the carry to a new decade meet.
TEST(NumberTextCrossCheck, ExactHalvesAndPowersMatchTheSameStepsInLongDouble) {
#if LDBL_MANT_DIG == 64 && defined(__SIZEOF_INT128__)
    std::mt19937_64 random(0x5EED0081);
    std::vector<double> values;
    for (int q = 1; q <= 24; ++q) {
        std::uint64_t fivePower = 1;
        for (int i = 0; i < q; ++i) fivePower *= 5;
        const std::uint64_t lowest = (10 * tenToThe16 + fivePower - 1) / fivePower;
        const std::uint64_t highest = std::min((100 * tenToThe16 - 1) / fivePower, (std::uint64_t{1} << 53) - 1);
        for (int i = 0; i < (sanitized ? 40 : 400) && lowest <= highest; ++i) {
            std::uint64_t a = i == 0 ? lowest : i == 1 ? highest : lowest + random() % (highest - lowest + 1);
            if (a % 2 == 0) a = a < highest ? a + 1 : a - 1;
            if (a < lowest || a > highest || a % 2 == 0) continue;
            const double value = std::ldexp(static_cast<double>(a), -q);
            ASSERT_EQ(std::ldexp(value, q), static_cast<double>(a)) << "not exact";
            values.insert(values.end(), {value, -value});
        }
    }
    ASSERT_GT(values.size(), 1000u);
    const auto around = [&](double value, int spread) {
        double up = value, down = value;
        values.insert(values.end(), {value, -value});
        for (int i = 0; i < spread; ++i) {
            up = std::nextafter(up, HUGE_VAL);
            down = std::nextafter(down, 0.0);
            if (std::isfinite(up)) values.push_back(up);
            if (down != 0) values.push_back(down);
        }
    };
    for (int power = -323; power <= 308; ++power) {
        around(std::strtod(("1e" + std::to_string(power)).c_str(), nullptr), sanitized ? 16 : 64);
    }
    for (int power = -1074; power <= 1023; ++power) around(std::ldexp(1.0, power), 8);
    expectTheStepsInLongDouble(values);
#else
    GTEST_SKIP() << "long double is not the 80-bit extended format here";
#endif
}

}  // namespace
}  // namespace vantrelo
