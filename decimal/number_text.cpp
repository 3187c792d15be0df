#include "decimal/number_text.h"

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "decimal/byte_words.h"
#include "decimal/digit_step.h"
#include "decimal/power_of_ten.h"
#include "real/extended.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t tenToThe8 = 100'000'000;
[[maybe_unused]] constexpr std::uint64_t tenToThe15 = 1'000'000'000'000'000;
constexpr std::uint64_t tenToThe16 = 10'000'000'000'000'000;

// Step 1: the estimate k of the decimal exponent of a nonzero x.
int exponentEstimate(Extended x) {
    const std::int64_t biased = x.biasedExponent();
    const std::int64_t topBits = static_cast<std::int64_t>(x.significand >> 56);
    // E is above 0 for every double, even the smallest subnormal, so E / 256 is
    // E >> 8. Floor division by 65536: the shift of a negative value rounds down.
    assert(biased > 0);
    return static_cast<int>((19728 * biased + 77 * (biased >> 8) + 154 * topBits - 323162868) >> 16);
}

}  // namespace

// Steps 1 to 5 of the head comment of number_text.h, exactly as stated.
SixteenDigits sixteenDigits(double value) {
    const Extended x = extendedFromDouble(value);
    assert(!x.isZero());
    int k = exponentEstimate(x);
    Extended fraction = scaleByPowerOfTen(x, -k);
    if (isAtLeast(fraction, oneLessDigitBias)) {
        fraction = multiplyRounded(fraction, nearestToTenth);
        ++k;
    }
    const std::uint64_t digits = wholePartOfProduct(addDigitBias(fraction), tenToThe16);
    assert(digits >= tenToThe15 && digits < tenToThe16);
    return {digits, k};
}

namespace {

// The four 2-digit pairs of a value v below 10^8, the first in the lowest of
// four 16-bit fields, from its quotients t_i = ⌊v / 10^i⌋: pair j (from 0) is
// t_(6−2j) − 100 × t_(8−2j). With arithmetic modulo 2^64 the fields come out
// of one sum of the quotients, each times a constant:
//   t6 (1 − 100 × 2^16) + t4 (2^16 − 100 × 2^32) + t2 (2^32 − 100 × 2^48) + v × 2^48.
constexpr std::uint64_t pairFieldsOf(std::uint64_t value) {
    constexpr std::uint64_t field0 = 1 - (std::uint64_t{100} << 16);
    constexpr std::uint64_t field1 = (std::uint64_t{1} << 16) - (std::uint64_t{100} << 32);
    constexpr std::uint64_t field2 = (std::uint64_t{1} << 32) - (std::uint64_t{100} << 48);
    return value / 1'000'000 * field0 + value / 10'000 * field1 + value / 100 * field2 + (value << 48);
}

// --- Writing the text ---------------------------------------------------------
//
// The characters are gathered in 64-bit words, the first character in the
// lowest byte, and stored straight into the zeroed text with fixed-size copies
// that all lie inside its 23 characters. Every byte past the end of the text
// stays 0. Nothing stored is read back.

// The 8 digit values (not yet characters) of the pairs of pairFieldsOf, the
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
int writeBody(SixteenDigits sixteen, char* text) {
    const std::uint64_t high = digitValuesOfPairs(pairFieldsOf(sixteen.digits / tenToThe8));
    const std::uint64_t low = digitValuesOfPairs(pairFieldsOf(sixteen.digits % tenToThe8));
    // n: the digits up to the last nonzero one, the last digits being the top
    // bytes; the first digit is never 0. The characters d1 … dn, 0 after them.
    const bool lowHasDigits = low != 0;
    const int zerosOfLow = std::countl_zero(low) & 56, zerosOfHigh = std::countl_zero(high) & 56;
    const int count = lowHasDigits ? 16 - (zerosOfLow >> 3) : 8 - (zerosOfHigh >> 3);
    constexpr std::uint64_t allOnes = ~std::uint64_t{0};
    const Characters16 digits{high | (everyByte('0') & (lowHasDigits ? allOnes : allOnes >> zerosOfHigh)),
                              low | (everyByte('0') & (lowHasDigits ? allOnes >> zerosOfLow : 0))};
    const int exponent = sixteen.exponent;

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
        length = writeBody(sixteenDigits(value), out);
    }
    assert(length <= longestNumberText);
    text.length = static_cast<std::uint8_t>(length);
    return text;
}

}  // namespace vantrelo
