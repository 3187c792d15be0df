#include "decimal/number_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <optional>

#include "decimal/byte_words.h"
#include "decimal/digit_step.h"
#include "decimal/power_of_ten.h"
#include "decimal/wide_power_of_ten.h"
#include "real/extended_magnitude.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t tenToThe8 = 100'000'000;
[[maybe_unused]] constexpr std::uint64_t tenToThe15 = 1'000'000'000'000'000;
constexpr std::uint64_t tenToThe16 = 10'000'000'000'000'000;

// Step 1: the estimate k of the decimal exponent of a nonzero x.
int exponentEstimate(ExtendedMagnitude x) {
    const std::int64_t biased = x.biasedExponent();
    const std::int64_t topBits = static_cast<std::int64_t>(x.significand >> 56);
    // E is above 0 for every double, even the smallest subnormal, so E / 256 is
    // E >> 8. Floor division by 65536: the shift of a negative value rounds down.
    assert(biased > 0);
    return static_cast<int>((19728 * biased + 77 * (biased >> 8) + 154 * topBits - 323162868) >> 16);
}

}  // namespace

namespace detail {

// Steps 1 to 5 of the head comment of number_text.h, exactly as stated: the
// definition of the digits.
SixteenDigits sixteenDigitsReference(double value) {
    const ExtendedMagnitude x = magnitudeFromDouble(value);
    assert(!x.isZero());
    int k = exponentEstimate(x);
    ExtendedMagnitude fraction = scaleByPowerOfTen(x, -k);
    if (isAtLeast(fraction, oneLessDigitBias)) {
        fraction = multiplyRounded(fraction, nearestToTenth);
        ++k;
    }
    const std::uint64_t digits = wholePartOfProduct(addDigitBias(fraction), tenToThe16);
    assert(digits >= tenToThe15 && digits < tenToThe16);
    return {digits, k};
}

}  // namespace detail

namespace {

// --- The fast path ------------------------------------------------------------
//
// The reference's F differs from the exact x × 10^−k only by its roundings:
// each factor of step 2 is the extended value nearest to its power of ten and
// each product is rounded to nearest, so each of the at most 3 factors and 3
// products multiplies the value by some 1 + ε with |ε| ≤ u = 2^−64; step 3
// adds the factor nearest to 0.1 and a fourth product:
//     F = x × 10^−k × (1 + δ),        |δ| ≤ (1 + u)^6 − 1 < 6u + 16u²   without step 3,
//     F = x × 10^−(k+1) × (1 + δ′),   |δ′| ≤ (1 + u)^8 − 1 < 8u + 29u²  with it.
// By the estimate of step 1, 0.1 ≤ x × 10^−k and x × 10^−(k+1) < 1.
// All quantities below are in units of 2^−64 of F × 10^8.
//
// The fast path forms W, the exact V = x × 10^(8−k) × 2^64 rounded down to
// within 2 (V − 2 < W ≤ V), as one product of x's significand and the 128-bit
// power of ten 10^(8−k), itself at most one unit low. Let R = F × 10^8 × 2^64
// for the reference's F before step 3.
//
//   Step 3 is taken when R ≥ T = 10^8 × (2^64 − 922). Near T, V < 10^8 × 2^64,
//   so |R − V| < 6 × 10^8 + 1 and |R − W| < 6 × 10^8 + 3: a W further than
//   A = 6 × 10^8 + 16 from T puts R on the same side of T as W. (Far above T
//   the error grows with W, but R ≥ (1 − δ) W grows with it.)
//
//   Without step 3 the digits are D = ⌊(R + 922 × 10^8) × 10^8 / 2^64⌋.
//   U = W + 922 × 10^8 is within 6 × 10^8 + 3 of R + 922 × 10^8, so U × 10^8
//   is within C = 6 × 10^16 + 10^9 of what the reference takes the whole part
//   of. The product splits as U × 10^8 = (first × 10^8 + last) × 2^64 + g with
//   first = ⌊U / 2^64⌋ and (last, g) the two words of (U mod 2^64) × 10^8:
//   D is first × 10^8 + last unless g lies within C of 0 or of 2^64.
//
//   With step 3 the same holds for W′, the V′ = x × 10^(7−k) × 2^64 of the
//   power 10^(7−k), and the reference's R′ for the F of step 3, now with
//   |R′ − V′| < 8 × 10^8 + 1 and the bound C′ = 8 × 10^16 + 10^9.
//
// Where a rounding boundary lies within the bound, the reference decides:
// about 1 double in 140. An exact half of a unit of the 16th digit, such as
// 2^−24, is always among them (there g / 2^64 is 0.9998…).
constexpr std::uint64_t stepThreeBound = 600'000'016;                  // A
constexpr std::uint64_t digitBoundWithoutStepThree = 60'001'000'000'000'000;  // C
constexpr std::uint64_t digitBoundWithStepThree = 80'001'000'000'000'000;     // C′
constexpr std::uint64_t digitBiasScaled = digitBiasUnits * tenToThe8;          // 922 × 10^8

// The bounds against the derivation: one 2^−64 per rounding of the reference
// (6 without step 3, 8 with it), each a unit of 2^−64 of F × 10^8, plus the 3
// units that W lies below V and the factor below 10^(8−k).
constexpr std::uint64_t roundingsWithoutStepThree = 6;
constexpr std::uint64_t roundingsWithStepThree = 8;
constexpr std::uint64_t unitsOfW = 3;
static_assert(stepThreeBound >= roundingsWithoutStepThree * tenToThe8 + unitsOfW);
static_assert(digitBoundWithoutStepThree >= (roundingsWithoutStepThree * tenToThe8 + unitsOfW) * tenToThe8);
static_assert(digitBoundWithStepThree >= (roundingsWithStepThree * tenToThe8 + unitsOfW) * tenToThe8);

// The 16 digits as two integers of 8 digits, and e. (Whole words: the
// halves are not packed into one.)
struct DigitHalves {
    std::uint64_t first;      // d1 … d8
    std::uint64_t last;       // d9 … d16
    std::uint64_t lastPairs;  // d9 … d16 as pairs, see pairFields
    std::int64_t exponent;
    bool decided;             // false where the fast path leaves the digits to the reference
};

// The four 2-digit pairs of a value v below 10^8, the first in the lowest of
// four 16-bit fields, from its quotients t_i = ⌊v / 10^i⌋: pair j (from 0) is
// t_(6−2j) − 100 × t_(8−2j). With arithmetic modulo 2^64 the fields come out
// of one sum of the quotients, each times a constant:
//   t6 (1 − 100 × 2^16) + t4 (2^16 − 100 × 2^32) + t2 (2^32 − 100 × 2^48) + v × 2^48.
constexpr std::uint64_t pairFields(std::uint64_t t6, std::uint64_t t4, std::uint64_t t2, std::uint64_t value) {
    constexpr std::uint64_t field0 = 1 - (std::uint64_t{100} << 16);
    constexpr std::uint64_t field1 = (std::uint64_t{1} << 16) - (std::uint64_t{100} << 32);
    constexpr std::uint64_t field2 = (std::uint64_t{1} << 32) - (std::uint64_t{100} << 48);
    return t6 * field0 + t4 * field1 + t2 * field2 + (value << 48);
}

constexpr std::uint64_t pairFieldsOf(std::uint64_t value) {
    return pairFields(value / 1'000'000, value / 10'000, value / 100, value);
}

// ⌊f × m / 2^64⌋ for a fraction f in units of 2^−64.
constexpr std::uint64_t wholePart(std::uint64_t fraction, std::uint64_t factor) {
    return multiplyWide(fraction, factor).high;
}

// x × 10^power × 2^64, rounded down to within 2, for the powers used here: the
// 192-bit product W of the significand and the 128-bit power is the value ×
// 2^(64 + shift).
Wide128 scaledByPowerOfTen(ExtendedMagnitude x, int power) {
    const auto [top, middle] = multiplyWideTop(x.significand, widePowerOfTen(power));
    const int shift = 62 - x.exponent - binaryExponentOfPowerOfTen(power);
    assert(shift > 0 && shift < 64);
    return {top >> shift, (middle >> shift) | (top << (64 - shift))};
}

DigitHalves fastDigits(ExtendedMagnitude x) {
    const int k = exponentEstimate(x);
    Wide128 biased = scaledByPowerOfTen(x, 8 - k);
    biased.low += digitBiasScaled;
    biased.high += biased.low < digitBiasScaled ? 1 : 0;
    assert(biased.high >= tenToThe8 / 10 - 1 && biased.high < 10 * tenToThe8);
    // U against T + 922 × 10^8 = 10^8 × 2^64.
    const bool nearStepThree = (biased.high == tenToThe8 && biased.low <= stepThreeBound) ||
                               (biased.high == tenToThe8 - 1 && biased.low >= 0 - stepThreeBound);
    if (nearStepThree) return {0, 0, 0, 0, false};
    const bool stepThree = biased.high >= tenToThe8;
    if (stepThree) {
        biased = scaledByPowerOfTen(x, 7 - k);
        biased.low += digitBiasScaled;
        biased.high += biased.low < digitBiasScaled ? 1 : 0;
    }
    const Wide128 rest = multiplyWide(biased.low, tenToThe8);
    const std::uint64_t bound = stepThree ? digitBoundWithStepThree : digitBoundWithoutStepThree;
    const bool decided = rest.low >= bound && rest.low <= ~bound;
    // The quotients of the last 8 digits by 10^6, 10^4 and 10^2 straight from
    // the fraction, as ⌊⌊y⌋ / m⌋ = ⌊y / m⌋.
    const std::uint64_t lastPairs = pairFields(wholePart(biased.low, 100), wholePart(biased.low, 10'000),
                                               wholePart(biased.low, 1'000'000), rest.high);
    return {biased.high, rest.high, lastPairs, k + (stepThree ? 1 : 0), decided};
}

// The 16 digits, by the fast path where it tells them, else by the reference.
DigitHalves digitHalves(double value) {
    const ExtendedMagnitude x = magnitudeFromDouble(value);
    assert(!x.isZero());
    const DigitHalves fast = fastDigits(x);
    if (fast.decided) {
        assert(fast.first >= tenToThe8 / 10 && fast.first < tenToThe8 && fast.last < tenToThe8);
        return fast;
    }
    const SixteenDigits reference = detail::sixteenDigitsReference(value);
    const std::uint64_t last = reference.digits % tenToThe8;
    return {reference.digits / tenToThe8, last, pairFieldsOf(last), reference.exponent, true};
}

SixteenDigits joined(DigitHalves halves) {
    return {halves.first * tenToThe8 + halves.last, static_cast<int>(halves.exponent)};
}

// --- Writing the text ---------------------------------------------------------
//
// The characters are gathered in 64-bit words, the first character in the
// lowest byte, and stored straight into the zeroed text with fixed-size copies
// that all lie inside its 23 characters. Every byte past the end of the text
// stays 0. Nothing stored is read back.

// The 8 digit values (not yet characters) of the pairs of pairFields, the
// first in the lowest byte: every field c < 100 is split into its two digits,
// with q = ⌊c / 10⌋ = ⌊c × 103 / 2^10⌋ (exact below 179):
//   q + (c − 10 q) × 2^8 = c × 2^8 − q × (10 × 2^8 − 1),
// non-negative in every field, so one subtraction serves them all. c × 103
// fits in its field, and what the shift brings down from the field above lies
// above q, which the mask removes.
constexpr std::uint64_t digitValuesOfPairs(std::uint64_t pairs) {
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Fu;
    return (pairs << 8) - tens * (10 * 256 - 1);
}

// A mask of the lowest `count` bytes of a word: none for a count of 0 or less, all from 8.
constexpr std::uint64_t lowBytes(int count) {
    if (count <= 0) return 0;
    return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// Up to 16 characters in two words, `low` holding the first 8.
struct Characters16 {
    std::uint64_t low;
    std::uint64_t high;

    // The first `count` characters, the others made 0.
    constexpr Characters16 first(int count) const {
        return {low & lowBytes(count), high & lowBytes(count - 8)};
    }
    // The characters from the `count`th on (count from 0 to 16), moved to the front.
    constexpr Characters16 from(int count) const {
        if (count >= 16) return {0, 0};
        if (count >= 8) return {high >> (8 * (count - 8)), 0};
        if (count == 0) return *this;
        return {(low >> (8 * count)) | (high << (64 - 8 * count)), high >> (8 * count)};
    }
    // The characters moved `count` places on (count from 0 to 16), with 0 in
    // front; the last ones drop off.
    constexpr Characters16 after(int count) const {
        if (count >= 16) return {0, 0};
        if (count >= 8) return {0, low << (8 * (count - 8))};
        if (count == 0) return *this;
        return {low << (8 * count), (high << (8 * count)) | (low >> (64 - 8 * count))};
    }
    constexpr Characters16 operator|(Characters16 other) const { return {low | other.low, high | other.high}; }
};

void store(char* at, std::uint64_t word) { storeCharacters(at, word); }
void store(char* at, std::uint32_t word) { storeCharacters(at, word); }
void store(char* at, Characters16 characters) {
    store(at, characters.low);
    store(at + 8, characters.high);
}

// The exponent part "D" sign |e − 1| of the exponent form, for every e of a
// finite double (−323 to 309): its characters from the lowest byte (4 or 5 of
// them), and its length in the top byte.
constexpr int smallestShownExponent = -324, largestShownExponent = 308;
constexpr auto exponentTails = [] {
    std::array<std::uint64_t, largestShownExponent - smallestShownExponent + 1> tails{};
    for (int shown = smallestShownExponent; shown <= largestShownExponent; ++shown) {
        const unsigned magnitude = static_cast<unsigned>(shown < 0 ? -shown : shown);
        std::uint64_t tail = 'D' | (static_cast<std::uint64_t>(shown < 0 ? '-' : '+') << 8);
        int length = 2;
        if (magnitude >= 100) tail |= std::uint64_t{'0' + magnitude / 100} << (8 * length++);
        tail |= std::uint64_t{'0' + magnitude / 10 % 10} << (8 * length++);
        tail |= std::uint64_t{'0' + magnitude % 10} << (8 * length++);
        tails[static_cast<std::size_t>(shown - smallestShownExponent)] = tail | (std::uint64_t(length) << 56);
    }
    return tails;
}();

std::uint64_t exponentTail(int shown) {
    assert(shown >= smallestShownExponent && shown <= largestShownExponent);
    return exponentTails[static_cast<std::size_t>(shown - smallestShownExponent)];
}

// The body of a finite nonzero value from its 16 digits (trailing zeros kept)
// and the exponent e, written from text[1] on into zeros; gives the length of
// the text. The stores reach text[22] at most.
int writeBody(DigitHalves halves, char* text) {
    const std::uint64_t high = digitValuesOfPairs(pairFieldsOf(halves.first));
    const std::uint64_t low = digitValuesOfPairs(halves.lastPairs);
    // n: the digits up to the last nonzero one, the last digits being the top
    // bytes; the first digit is never 0. The characters d1 … dn, 0 after them.
    const bool lowHasDigits = low != 0;
    const int zerosOfLow = std::countl_zero(low) & 56, zerosOfHigh = std::countl_zero(high) & 56;
    const int count = lowHasDigits ? 16 - (zerosOfLow >> 3) : 8 - (zerosOfHigh >> 3);
    constexpr std::uint64_t allOnes = ~std::uint64_t{0};
    const Characters16 digits{high | (everyByte('0') & (lowHasDigits ? allOnes : allOnes >> zerosOfHigh)),
                              low | (everyByte('0') & (lowHasDigits ? allOnes >> zerosOfLow : 0))};
    const int exponent = static_cast<int>(halves.exponent);

    if (exponent > 16 || count - exponent > 16) {
        // d1 ["." d2 … dn] "D" sign |e − 1|, the letter over the "." when n is 1
        text[1] = static_cast<char>(digits.low);
        text[2] = '.';
        store(text + 3, digits.from(1));  // text[3] to text[18]
        const int letterAt = count > 1 ? count + 2 : 2;
        const std::uint64_t tail = exponentTail(exponent - 1);
        store(text + letterAt, static_cast<std::uint32_t>(tail));
        text[letterAt + 4] = static_cast<char>(tail >> 32);
        return letterAt + static_cast<int>(tail >> 56);
    }
    if (exponent <= 0) {
        // "." (−e zeros) d1 … dn, text[2] to text[17]
        text[1] = '.';
        store(text + 2, Characters16{everyByte('0'), everyByte('0')}.first(-exponent) | digits.after(-exponent));
        return 2 - exponent + count;
    }
    if (exponent >= count) {
        // d1 … dn (e − n zeros): the first e of the 16 digits, which end in zeros
        const Characters16 all{high | everyByte('0'), low | everyByte('0')};
        store(text + 1, all.first(exponent));
        return 1 + exponent;
    }
    // d1 … de "." de+1 … dn: text[1] to text[16], then d16 (or 0 for n < 16) in text[17]
    store(text + 1, digits.first(exponent) | Characters16{'.', 0}.after(exponent) |
                        digits.from(exponent).after(exponent + 1));
    text[17] = static_cast<char>(digits.high >> 56);
    return 2 + count;
}

}  // namespace

namespace detail {

std::optional<SixteenDigits> sixteenDigitsFast(double value) {
    const ExtendedMagnitude x = magnitudeFromDouble(value);
    assert(!x.isZero());
    const DigitHalves fast = fastDigits(x);
    if (!fast.decided) return std::nullopt;
    return joined(fast);
}

}  // namespace detail

SixteenDigits sixteenDigits(double value) { return joined(digitHalves(value)); }

NumberText numberText(double value) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    NumberText text{};
    char* const out = text.characters.data();
    out[0] = (bits >> 63) != 0 ? '-' : ' ';
    int length;
    if ((bits & ~(std::uint64_t{1} << 63)) == 0) {
        out[0] = ' ';
        out[1] = '0';
        length = 2;
    } else if (((bits >> 52) & 0x7FF) == 0x7FF) {
        // The digit string "1#INF", "1#IND" or "1#NAN" with e = 1.
        const char* body = (bits & ((std::uint64_t{1} << 52) - 1)) == 0 ? "1.#INF"
                           : bits == 0xFFF8000000000000u                ? "1.#IND"
                                                                        : "1.#NAN";
        std::memcpy(out + 1, body, 6);
        length = 7;
    } else {
        length = writeBody(digitHalves(value), out);
    }
    assert(length <= longestNumberText);
    text.length = static_cast<std::uint8_t>(length);
    return text;
}

}  // namespace vantrelo
