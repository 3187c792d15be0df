// The number text: the one form in which the system shows a double.
//
//   number text = sign position, body
//   sign position: "-" for a negative value, a blank for a positive value or a
//                  zero of either sign
//   body:          "0" for a zero; otherwise formed from the digit string
//                  d1 … dn (n from 1 to 16, d1 and dn not 0) and the decimal
//                  exponent e, the magnitude being 0.d1 … dn × 10^e:
//     exponent form, when e > 16 or n − e > 16:
//         d1 ["." d2 … dn] "D" ("+" | "-") |e − 1|   (two digits, three from 100)
//     e ≤ 0:      "." (−e zeros) d1 … dn
//     e ≥ n:      d1 … dn (e − n zeros)
//     otherwise:  d1 … de "." de+1 … dn
//   An infinity has the digit string "1#INF", a NaN "1#NAN", the NaN with the
//   bits FFF8000000000000 "1#IND", each with e = 1: 1.#INF, 1.#NAN, -1.#IND.
//
// The digit string comes from one fixed computation in the 64-bit-significand
// arithmetic, x = m × 2^(E − 16383) with 1 ≤ m < 2 and B the top 8 bits of m:
//   1. k = ⌊(19728·E + 77·⌊E/256⌋ + 154·B − 323162868) / 65536⌋, an estimate
//      with 10^(k−1) ≤ x < 10^(k+1);
//   2. F = x × 10^−k, scaled by the octal digits of k (decimal/power_of_ten.h);
//   3. if F ≥ 1 − 922 × 2^−64: k = k + 1, F = F × 0.1 (rounded);
//   4. G = F + 922 × 2^−64 exactly, so that 0.1 ≤ G < 1;
//   5. the digits are ⌊G × 10^16⌋, 16 of them, trailing zeros removed; e = k.
// The bias is just under half a unit of the 16th digit: the outcome is the
// magnitude rounded at 16 significant digits, but an exact half whose scaling
// is exact rounds down (2^−24 gives 5960464477539062).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrelo {

// The longest number text: sign, 16 digits, point, "D", exponent sign, three digits.
inline constexpr int longestNumberText = 23;

struct NumberText {
    std::array<char, longestNumberText> characters;
    std::uint8_t length;
    std::string_view view() const { return {characters.data(), length}; }
};

NumberText numberText(double value);

// The 16 digits of step 5 before trailing zeros are removed, as an integer from
// 10^15 to 10^16 − 1, and the decimal exponent e; for a finite nonzero value.
struct SixteenDigits {
    std::uint64_t digits;
    int exponent;
};

SixteenDigits sixteenDigits(double value);

}  // namespace vantrelo
