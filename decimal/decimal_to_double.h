// The conversion of a decimal number to a double, fixed to the last bit:
//
//   1. P is the number of digits before the point, Z the number of leading
//      zeros (before the first nonzero digit, on both sides of the point), X the
//      written exponent, its magnitude limited to 32767.
//   2. Without a nonzero digit the result is +0, whatever the sign.
//   3. M is the first 18 digits from the first nonzero one, padded on the right
//      with zeros to 18 digits; later digits are dropped, not rounded.
//   4. E = X + P − Z − 18, limited to −346 … 314.
//   5. x = M × 10^E in the 64-bit-significand arithmetic, M exact and the
//      factors taken by the octal digits of |E| (decimal/power_of_ten.h).
//   6. x at or above the largest finite double is an overflow (error 6).
//   7. Otherwise x is rounded to a double (ties to even, subnormal or 0 below
//      the normal range) and the sign is applied: -1E-400 gives −0.
// This is not correct rounding: the 18-digit cut and the roundings of step 5
// decide the last bit.
#pragma once

#include <cstdint>

namespace vantrelo {

inline constexpr int significantDigitsKept = 18;
inline constexpr int largestWrittenExponent = 32767;

// A decimal number as read from the line, reduced to what the conversion uses.
struct DecimalNumber {
    bool negative = false;
    std::uint64_t leadingDigits = 0;  // the first up to 18 significant digits, as an integer
    int leadingDigitCount = 0;        // how many digits `leadingDigits` holds, 0 to 18
    int digitsBeforePoint = 0;        // P
    int leadingZeros = 0;             // Z
    int writtenExponent = 0;          // X with its sign
};

struct DecimalConversion {
    double value;   // meaningful when there is no overflow
    bool overflow;  // error 6: the magnitude reaches the largest finite double
};

DecimalConversion decimalToDouble(const DecimalNumber& number);

}  // namespace vantrelo
