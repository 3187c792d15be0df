/*
 * Turns a double into text of at most 16 significant digits: a sign place, blank or '-', then the
 * body. numberText settles zero, the infinities and the NaNs itself and sends other values through
 * sixteenDigits, which gives a 16-digit integer and a decimal exponent. The integer is written as
 * two halves of eight digits, stripped of its trailing zeros and laid out by writeBody. The
 * exponent e counts from a point before the first digit: the value is 0.d1d2… × 10^e.
 */
#include "console/number_text.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "runtime/extended.h"
#include "runtime/power_of_ten.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t tenToThe8 = 100'000'000;
// Read only by the assertion in sixteenDigits, so a build with NDEBUG leaves it without a use.
[[maybe_unused]] constexpr std::uint64_t tenToThe15 = 1'000'000'000'000'000;
constexpr std::uint64_t tenToThe16 = 10'000'000'000'000'000;

// "00", "01", … "99": two digits at a time.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the 8 decimal digits of a value below 10^8.
void writeEightDigits(std::uint32_t value, char* out) {
    const std::uint32_t high = value / 10000, low = value % 10000;
    std::memcpy(out + 0, &digitPairs[2 * (high / 100)], 2);
    std::memcpy(out + 2, &digitPairs[2 * (high % 100)], 2);
    std::memcpy(out + 4, &digitPairs[2 * (low / 100)], 2);
    std::memcpy(out + 6, &digitPairs[2 * (low % 100)], 2);
}

// The body from a digit string d1 … dn and the exponent e; gives its length.
int writeBody(const char* digits, int count, int exponent, char* out) {
    char* const start = out;
    // count - exponent is the number of places after the point. 1E15 has exponent 16 and is
    // written out in full; 1E16 has exponent 17 and becomes 1D+16.
    if (exponent > 16 || count - exponent > 16) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
            out += count - 1;
        }
        *out++ = 'D';
        int shown = exponent - 1;
        *out++ = shown >= 0 ? '+' : '-';
        if (shown < 0) shown = -shown;
        if (shown >= 100) {
            *out++ = static_cast<char>('0' + shown / 100);
            shown %= 100;
        }
        std::memcpy(out, &digitPairs[static_cast<std::size_t>(2 * shown)], 2);
        out += 2;
    } else if (exponent <= 0) {
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-exponent));
        out += -exponent;
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
    } else if (exponent >= count) {
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
        std::memset(out, '0', static_cast<std::size_t>(exponent - count));
        out += exponent - count;
    } else {
        std::memcpy(out, digits, static_cast<std::size_t>(exponent));
        out += exponent;
        *out++ = '.';
        std::memcpy(out, digits + exponent, static_cast<std::size_t>(count - exponent));
        out += count - exponent;
    }
    return static_cast<int>(out - start);
}

}  // namespace

SixteenDigits sixteenDigits(double value) {
    const Extended x = extendedFromDouble(value);
    assert(!x.isZero());
    const std::int64_t biased = x.biasedExponent();
    const std::int64_t topBits = static_cast<std::int64_t>(x.significand >> 56);
    // Floor division by 65536: the shift of a negative value rounds down.
    int k = static_cast<int>((19728 * biased + 77 * (biased / 256) + 154 * topBits - 323162868) >> 16);

    Extended fraction = scaleByPowerOfTen(x, -k);
    // The estimate k can come out one too low, which leaves the fraction at 1 or above; one factor
    // of 0.1 and one more in k make up for it. The same step takes a fraction just below 1 that
    // the digit bias would carry to 1.
    if (isAtLeast(fraction, oneLessDigitBias)) {
        fraction = multiplyRounded(fraction, nearestToTenth);
        ++k;
    }
    const std::uint64_t digits = wholePartOfProduct(addDigitBias(fraction), tenToThe16);
    assert(digits >= tenToThe15 && digits < tenToThe16);
    return {digits, k};
}

NumberText numberText(double value) {
    NumberText text{};
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    char* out = text.characters.data();
    *out++ = (bits >> 63) != 0 && value != 0 ? '-' : ' ';

    int bodyLength;
    // With the sign bit masked off, −0 comes here too, after a blank sign. sixteenDigits needs a
    // nonzero value.
    if ((bits & ~(std::uint64_t{1} << 63)) == 0) {
        *out = '0';
        bodyLength = 1;
    } else if (((bits >> 52) & 0x7FF) == 0x7FF) {
        const char* digits = (bits & ((std::uint64_t{1} << 52) - 1)) == 0 ? "1#INF"
                             : bits == 0xFFF8000000000000u                ? "1#IND"
                                                                          : "1#NAN";
        // Five characters with exponent 1 put the point after the first: 1.#INF, 1.#IND or 1.#NAN.
        bodyLength = writeBody(digits, 5, 1, out);
    } else {
        const SixteenDigits sixteen = sixteenDigits(value);
        char digits[16];
        writeEightDigits(static_cast<std::uint32_t>(sixteen.digits / tenToThe8), digits);
        writeEightDigits(static_cast<std::uint32_t>(sixteen.digits % tenToThe8), digits + 8);
        // The integer is at least 10^15, so its first digit is nonzero and the stripping stops at
        // count 1 at the latest.
        int count = 16;
        while (digits[count - 1] == '0') --count;
        bodyLength = writeBody(digits, count, sixteen.exponent, out);
    }
    text.length = static_cast<std::uint8_t>(1 + bodyLength);
    return text;
}

}  // namespace vantrelo
