#include "decimal/number_text.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "decimal/digit_step.h"
#include "decimal/power_of_ten.h"
#include "real/extended_magnitude.h"

namespace vantrelo {
namespace {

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

// Steps 1 to 5 of the head comment of number_text.h, exactly as stated.
SixteenDigits sixteenDigits(double value) {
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

namespace {

// The body of a finite nonzero value by the rules of number_text.h, written
// from text[1] on; gives the length of the text. The text is zeroed before, so
// every byte past its end stays 0.
int writeBody(SixteenDigits sixteen, char* text) {
    char digits[16];
    std::uint64_t rest = sixteen.digits;
    for (int i = 15; i >= 0; --i, rest /= 10) digits[i] = static_cast<char>('0' + rest % 10);
    int count = 16;  // n: d1 is never 0
    while (digits[count - 1] == '0') --count;
    const int exponent = sixteen.exponent;

    char* out = text + 1;
    const auto put = [&out](const char* from, int length) { out = std::copy_n(from, length, out); };
    const auto zeros = [&out](int length) { out = std::fill_n(out, length, '0'); };
    if (exponent > 16 || count - exponent > 16) {
        // d1 ["." d2 … dn] "D" sign |e − 1|, two digits, three from 100
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            put(digits + 1, count - 1);
        }
        const int shown = exponent - 1, magnitude = shown < 0 ? -shown : shown;
        *out++ = 'D';
        *out++ = shown < 0 ? '-' : '+';
        if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
        *out++ = static_cast<char>('0' + magnitude / 10 % 10);
        *out++ = static_cast<char>('0' + magnitude % 10);
    } else if (exponent <= 0) {
        // "." (−e zeros) d1 … dn
        *out++ = '.';
        zeros(-exponent);
        put(digits, count);
    } else if (exponent >= count) {
        // d1 … dn (e − n zeros)
        put(digits, count);
        zeros(exponent - count);
    } else {
        // d1 … de "." de+1 … dn
        put(digits, exponent);
        *out++ = '.';
        put(digits + exponent, count - exponent);
    }
    return static_cast<int>(out - text);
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
