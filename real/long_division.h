// Division of unsigned integers of any length, in 32-bit digits (lowest
// first), by Knuth's algorithm D: every quotient digit is estimated from the
// top two digits of the running remainder and the top digit of the divisor,
// normalised so that the estimate is at most 2 too large, and then corrected.
// Only 64-bit integer arithmetic is used, so every processor gives the same
// bits. One routine serves the enclosure evaluations; the quotient of a
// 128-bit number by a 64-bit one (divideWide, below) serves the quotient of
// two extended values.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrelo {

// quotient = ⌊u / v⌋ and remainder = u mod v. v has no leading zero digit
// (its last digit is nonzero); quotient has u.size() − v.size() + 1 digits and
// remainder v.size() digits. `scratch` holds u.size() + 1 + v.size() digits.
constexpr void divideDigits(std::span<const std::uint32_t> u, std::span<const std::uint32_t> v,
                            std::span<std::uint32_t> quotient, std::span<std::uint32_t> remainder,
                            std::span<std::uint32_t> scratch) {
    const std::size_t m = u.size();
    const std::size_t n = v.size();
    assert(n >= 1 && m >= n && v[n - 1] != 0);
    assert(quotient.size() == m - n + 1 && remainder.size() == n && scratch.size() >= m + 1 + n);
    constexpr std::uint64_t base = std::uint64_t{1} << 32;

    if (n == 1) {
        // One-digit divisor: short division, each step a 64-by-32-bit quotient.
        std::uint64_t rest = 0;
        for (std::size_t j = m; j-- > 0;) {
            const std::uint64_t current = (rest << 32) | u[j];
            quotient[j] = static_cast<std::uint32_t>(current / v[0]);
            rest = current % v[0];
        }
        remainder[0] = static_cast<std::uint32_t>(rest);
        return;
    }

    // Normalise: shift both so that the divisor's top digit has its top bit set.
    const int shift = std::countl_zero(v[n - 1]);
    const std::span<std::uint32_t> un = scratch.subspan(0, m + 1);
    const std::span<std::uint32_t> vn = scratch.subspan(m + 1, n);
    for (std::size_t i = n - 1; i > 0; --i) {
        vn[i] = shift == 0 ? v[i] : (v[i] << shift) | (v[i - 1] >> (32 - shift));
    }
    vn[0] = v[0] << shift;
    un[m] = shift == 0 ? 0 : u[m - 1] >> (32 - shift);
    for (std::size_t i = m - 1; i > 0; --i) {
        un[i] = shift == 0 ? u[i] : (u[i] << shift) | (u[i - 1] >> (32 - shift));
    }
    un[0] = u[0] << shift;

    for (std::size_t j = m - n + 1; j-- > 0;) {
        // The estimate from the top two digits, lowered while the next digit
        // shows it too large (at most twice).
        const std::uint64_t top = (std::uint64_t{un[j + n]} << 32) | un[j + n - 1];
        std::uint64_t estimate = top / vn[n - 1];
        std::uint64_t rest = top % vn[n - 1];
        while (estimate >= base || estimate * vn[n - 2] > ((rest << 32) | un[j + n - 2])) {
            --estimate;
            rest += vn[n - 1];
            if (rest >= base) break;
        }
        // Multiply and subtract; a borrow out of the top means one more correction.
        std::int64_t borrow = 0;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t product = estimate * vn[i] + carry;
            carry = product >> 32;
            const std::int64_t difference =
                static_cast<std::int64_t>(un[i + j]) - borrow - static_cast<std::int64_t>(product & 0xFFFFFFFFu);
            un[i + j] = static_cast<std::uint32_t>(difference);
            borrow = difference < 0 ? 1 : 0;
        }
        const std::int64_t last = static_cast<std::int64_t>(un[j + n]) - borrow - static_cast<std::int64_t>(carry);
        un[j + n] = static_cast<std::uint32_t>(last);
        if (last < 0) {
            --estimate;
            std::uint64_t sum = 0;
            for (std::size_t i = 0; i < n; ++i) {
                sum = std::uint64_t{un[i + j]} + vn[i] + (sum >> 32);
                un[i + j] = static_cast<std::uint32_t>(sum);
            }
            un[j + n] = static_cast<std::uint32_t>(un[j + n] + (sum >> 32));
        }
        quotient[j] = static_cast<std::uint32_t>(estimate);
    }
    // Undo the normalisation of the remainder.
    for (std::size_t i = 0; i < n; ++i) {
        remainder[i] = shift == 0 ? un[i] : (un[i] >> shift) | (un[i + 1] << (32 - shift));
    }
}

// The same for numbers of a fixed number of digits, without allocation.
template <std::size_t M, std::size_t N>
struct FixedDivision {
    std::array<std::uint32_t, M - N + 1> quotient{};
    std::array<std::uint32_t, N> remainder{};
};

template <std::size_t M, std::size_t N>
constexpr FixedDivision<M, N> divideFixed(const std::array<std::uint32_t, M>& u, const std::array<std::uint32_t, N>& v) {
    static_assert(M >= N && N >= 1);
    FixedDivision<M, N> result;
    std::array<std::uint32_t, M + 1 + N> scratch{};
    divideDigits(u, v, result.quotient, result.remainder, scratch);
    return result;
}

// 64-bit words to 32-bit digits and back, lowest first.
template <std::size_t Words>
constexpr std::array<std::uint32_t, 2 * Words> digitsOfWords(const std::array<std::uint64_t, Words>& words) {
    std::array<std::uint32_t, 2 * Words> digits{};
    for (std::size_t i = 0; i < Words; ++i) {
        digits[2 * i] = static_cast<std::uint32_t>(words[i]);
        digits[2 * i + 1] = static_cast<std::uint32_t>(words[i] >> 32);
    }
    return digits;
}

constexpr std::uint64_t wordOfDigits(std::span<const std::uint32_t> digits, std::size_t word) {
    const std::size_t low = 2 * word;
    const std::uint64_t lowDigit = low < digits.size() ? digits[low] : 0;
    const std::uint64_t highDigit = low + 1 < digits.size() ? digits[low + 1] : 0;
    return lowDigit | (highDigit << 32);
}

// ⌊(high × 2^64 + low) / divisor⌋ and the remainder, for a divisor with its
// top bit set and high below it, so that the quotient fits in 64 bits.
struct WideDivision {
    std::uint64_t quotient;
    std::uint64_t remainder;
    friend constexpr bool operator==(const WideDivision&, const WideDivision&) = default;
};

// By the long division above, in 32-bit digits.
constexpr WideDivision divideWidePortable(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
    assert((divisor >> 63) != 0 && high < divisor);
    const auto division = divideFixed(digitsOfWords<2>({low, high}), digitsOfWords<1>({divisor}));
    return {wordOfDigits(division.quotient, 0), wordOfDigits(division.remainder, 0)};
}

// By the compiler's 128-bit integer where it has one (on x86-64 a single
// division instruction inside its run-time routine), else as above: the same
// bits either way, which the tests compare.
constexpr WideDivision divideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor) {
#if defined(__SIZEOF_INT128__)
    assert((divisor >> 63) != 0 && high < divisor);
    __extension__ using Unsigned128 = unsigned __int128;
    const Unsigned128 dividend = (static_cast<Unsigned128>(high) << 64) | low;
    const auto quotient = static_cast<std::uint64_t>(dividend / divisor);
    return {quotient, low - quotient * divisor};  // the remainder, below 2^64, from the low words
#else
    return divideWidePortable(high, low, divisor);
#endif
}

}  // namespace vantrelo
