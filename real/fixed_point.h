// Unsigned fixed-point arithmetic on 128 and 192 bits: the fast evaluations
// of the elementary functions. Each use states where its binary point is;
// the products here drop the bits below that point (they round down, by less
// than one unit), which the error bounds of the functions count.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>

#include "real/wide_multiply.h"

namespace vantrelo {

constexpr bool operator<(const Wide128& a, const Wide128& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

constexpr Wide128 operator+(const Wide128& a, const Wide128& b) {
    const std::uint64_t low = a.low + b.low;
    const std::uint64_t high = a.high + b.high + (low < a.low ? 1 : 0);
    assert(high > a.high || (high == a.high && low >= a.low));  // no carry out
    return {high, low};
}

// a − b for a ≥ b.
constexpr Wide128 operator-(const Wide128& a, const Wide128& b) {
    assert(!(a < b));
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

constexpr Wide128 shiftedRight(const Wide128& a, int shift) {
    assert(shift >= 0);
    if (shift >= 128) return {0, 0};
    if (shift >= 64) return {0, a.high >> (shift - 64)};
    if (shift == 0) return a;
    return {a.high >> shift, (a.low >> shift) | (a.high << (64 - shift))};
}

constexpr Wide128 shiftedLeft(const Wide128& a, int shift) {
    assert(shift >= 0);
    if (shift >= 128) return {0, 0};
    if (shift >= 64) return {a.low << (shift - 64), 0};
    if (shift == 0) return a;
    return {(a.high << shift) | (a.low >> (64 - shift)), a.low << shift};
}

constexpr int leadingZeros(const Wide128& a) {
    return a.high != 0 ? std::countl_zero(a.high) : 64 + std::countl_zero(a.low);
}

// ⌊a × b / 2^128⌋: for fractions in units of 2^−128 their product in the same
// units, rounded down.
constexpr Wide128 multiplyHigh(const Wide128& a, const Wide128& b) {
    const Wide128 highHigh = multiplyWide(a.high, b.high);
    const Wide128 highLow = multiplyWide(a.high, b.low);
    const Wide128 lowHigh = multiplyWide(a.low, b.high);
    const Wide128 lowLow = multiplyWide(a.low, b.low);
    // The column of 2^64: three words, their carries into the column above.
    std::uint64_t middle = highLow.low + lowHigh.low;
    std::uint64_t carries = middle < highLow.low ? 1 : 0;
    middle += lowLow.high;
    carries += middle < lowLow.high ? 1 : 0;
    return Wide128{highHigh.high, highHigh.low} + Wide128{0, highLow.high} + Wide128{0, lowHigh.high} +
           Wide128{0, carries};
}

// ⌊a × b / 2^64⌋ for a 64-bit b.
constexpr Wide128 multiplyHigh(const Wide128& a, std::uint64_t b) { return multiplyWideTop(b, a); }

// Σ_n c_n (±w)^n by Horner's rule, for 0 ≤ w < 1 in units of 2^−128, the
// result in units of 2^−127, each term in the precision it needs: the terms
// of the highest degrees in 64 bits (their coefficients in units of 2^−64,
// w's top 64 bits), then `middleTerms` in 128 bits multiplied by the partial
// sum's top 64 bits only (a 128 × 64-bit product), then the `wideTerms` of the
// lowest degrees in 128 bits throughout (both with coefficients in units of
// 2^−127). Each step is c + w s, or c − w s where `alternating`; each product
// is rounded down. The error (real/error_bound.h, threeWidthHornerError) is
// stated where it is used.
template <std::size_t wideTerms, std::size_t middleTerms, std::size_t narrowTerms>
constexpr Wide128 hornerInThreeWidths(const std::array<Wide128, wideTerms>& wide,
                                      const std::array<Wide128, middleTerms>& middle,
                                      const std::array<std::uint64_t, narrowTerms>& narrow, const Wide128& w,
                                      bool alternating) {
    static_assert(wideTerms > 0 && narrowTerms > 0);
    const std::uint64_t narrowW = w.high;  // units of 2^−64, rounded down
    std::uint64_t narrowSum = narrow[narrowTerms - 1];
    for (std::size_t n = narrowTerms - 1; n-- > 0;) {
        const std::uint64_t product = multiplyWide(narrowW, narrowSum).high;
        narrowSum = alternating ? narrow[n] - product : narrow[n] + product;
    }
    Wide128 sum{narrowSum >> 1, narrowSum << 63};  // units of 2^−127
    for (std::size_t n = middleTerms; n-- > 0;) {
        const Wide128 product = multiplyWideTop(sum.high, w);  // sum's top 64 bits, units of 2^−63
        sum = alternating ? middle[n] - product : middle[n] + product;
    }
    for (std::size_t n = wideTerms; n-- > 0;) {
        const Wide128 product = multiplyHigh(w, sum);
        sum = alternating ? wide[n] - product : wide[n] + product;
    }
    return sum;
}

// A sign and a 128-bit magnitude.
struct SignedWide128 {
    bool negative;
    Wide128 magnitude;
};

constexpr SignedWide128 operator+(const SignedWide128& a, const SignedWide128& b) {
    if (a.negative == b.negative) return {a.negative, a.magnitude + b.magnitude};
    if (a.magnitude < b.magnitude) return {b.negative, b.magnitude - a.magnitude};
    return {a.negative, a.magnitude - b.magnitude};
}

// A 192-bit unsigned number, for sums with an integer part beside a 128-bit fraction.
struct Wide192 {
    std::uint64_t high = 0;
    std::uint64_t middle = 0;
    std::uint64_t low = 0;
};

constexpr Wide192 operator+(const Wide192& a, const Wide192& b) {
    const std::uint64_t low = a.low + b.low;
    const std::uint64_t carryLow = low < a.low ? 1 : 0;
    const std::uint64_t middlePart = a.middle + b.middle;
    const std::uint64_t middle = middlePart + carryLow;
    const std::uint64_t carryMiddle = (middlePart < a.middle ? 1 : 0) + (middle < middlePart ? 1 : 0);
    return {a.high + b.high + carryMiddle, middle, low};
}

// a − b for a ≥ b.
constexpr Wide192 operator-(const Wide192& a, const Wide192& b) {
    const std::uint64_t low = a.low - b.low;
    const std::uint64_t borrowLow = a.low < b.low ? 1 : 0;
    const std::uint64_t middle = a.middle - b.middle - borrowLow;
    const std::uint64_t borrowMiddle = (a.middle < b.middle || (a.middle == b.middle && borrowLow != 0)) ? 1 : 0;
    return {a.high - b.high - borrowMiddle, middle, low};
}

constexpr bool operator<(const Wide192& a, const Wide192& b) {
    if (a.high != b.high) return a.high < b.high;
    if (a.middle != b.middle) return a.middle < b.middle;
    return a.low < b.low;
}

}  // namespace vantrelo
