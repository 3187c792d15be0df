// The constants and tables of the fast evaluations of the elementary
// functions, generated from enclosures of their exact values
// (tools/make_elementary_tables.cpp; the layout in
// real/elementary_table_layout.h), and the coefficients of their series,
// which are rational and computed here.
#pragma once

#include <array>
#include <cstdint>

#include "real/elementary_table_layout.h"
#include "real/extended.h"
#include "real/fixed_point.h"
#include "real/long_division.h"

namespace vantrelo {

#include "real/elementary_tables.inc"

// 1/d in units of 2^−127, rounded to nearest (within half a unit): the
// coefficients of the series. 1/1 is 2^127 exactly.
constexpr Wide128 reciprocalUnits127(std::uint64_t d) {
    // ⌊2^128 / d⌋, then halved with rounding.
    const std::array<std::uint32_t, 5> twoTo128{0, 0, 0, 0, 1};
    Wide128 quotient{0, 0};
    if ((d >> 32) == 0) {
        const auto division = divideFixed(twoTo128, std::array<std::uint32_t, 1>{static_cast<std::uint32_t>(d)});
        quotient = {wordOfDigits(division.quotient, 1), wordOfDigits(division.quotient, 0)};
        if (division.quotient[4] != 0) return {significandTopBit, 0};  // d = 1
    } else {
        const auto division = divideFixed(
            twoTo128, std::array<std::uint32_t, 2>{static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d >> 32)});
        quotient = {wordOfDigits(division.quotient, 1), wordOfDigits(division.quotient, 0)};
    }
    const Wide128 halved = shiftedRight(quotient, 1);
    return (quotient.low & 1) != 0 ? halved + Wide128{0, 1} : halved;
}

// 1/d in units of 2^−64 for d ≥ 2, rounded to nearest (within half a unit):
// the coefficients of the series' terms of high degree, evaluated in 64 bits.
constexpr std::uint64_t reciprocalUnits64(std::uint64_t d) {
    // 2^64 = q d + r from ⌊(2^64 − 1)/d⌋.
    std::uint64_t q = ~std::uint64_t{0} / d;
    std::uint64_t r = ~std::uint64_t{0} - q * d + 1;
    if (r == d) ++q, r = 0;
    return r >= d - r ? q + 1 : q;
}

constexpr std::uint64_t factorial(int n) { return n <= 1 ? 1 : static_cast<std::uint64_t>(n) * factorial(n - 1); }

// The coefficients 1/d(0), 1/d(1), … of a series, split as
// hornerInThreeWidths (real/fixed_point.h) takes them: the wideTerms of the
// lowest degrees and the next middleTerms in units of 2^−127, the
// narrowTerms of the highest in units of 2^−64.
template <std::size_t wideTerms, std::size_t middleTerms, std::size_t narrowTerms>
struct ThreeWidthCoefficients {
    std::array<Wide128, wideTerms> wide{};
    std::array<Wide128, middleTerms> middle{};
    std::array<std::uint64_t, narrowTerms> narrow{};
};

template <std::size_t wideTerms, std::size_t middleTerms, std::size_t narrowTerms, typename Denominator>
constexpr ThreeWidthCoefficients<wideTerms, middleTerms, narrowTerms> reciprocalCoefficients(Denominator d) {
    ThreeWidthCoefficients<wideTerms, middleTerms, narrowTerms> coefficients;
    for (std::size_t n = 0; n < wideTerms; ++n) coefficients.wide[n] = reciprocalUnits127(d(n));
    for (std::size_t n = 0; n < middleTerms; ++n) coefficients.middle[n] = reciprocalUnits127(d(wideTerms + n));
    for (std::size_t n = 0; n < narrowTerms; ++n) coefficients.narrow[n] = reciprocalUnits64(d(wideTerms + middleTerms + n));
    return coefficients;
}

template <std::size_t wideTerms, std::size_t middleTerms, std::size_t narrowTerms>
constexpr Wide128 hornerInThreeWidths(const ThreeWidthCoefficients<wideTerms, middleTerms, narrowTerms>& coefficients,
                                      const Wide128& w, bool alternating) {
    return hornerInThreeWidths(coefficients.wide, coefficients.middle, coefficients.narrow, w, alternating);
}

}  // namespace vantrelo
