// Natural numbers of any size, in 32-bit digits: the exact integer arithmetic
// under the enclosure evaluations of the elementary functions (real/enclosure.h)
// and the generator of their tables. Plain schoolbook algorithms; the sizes
// met are a few hundred bits.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace vantrelo {

class BigNatural {
public:
    BigNatural() = default;
    explicit BigNatural(std::uint64_t value);

    // value × 2^shift, the value given as 64-bit words, lowest first.
    static BigNatural fromWords(const std::vector<std::uint64_t>& words, int shift = 0);

    bool isZero() const { return digits_.empty(); }
    int bitLength() const;
    bool bit(std::int64_t index) const;
    // Any of the bits below `index` set.
    bool anyBitBelow(std::int64_t index) const;
    // The 64 bits from bit `lowest` up (bits below 0 read as 0).
    std::uint64_t word(std::int64_t lowest) const;

    friend BigNatural operator+(const BigNatural& a, const BigNatural& b);
    // a − b for a ≥ b.
    friend BigNatural operator-(const BigNatural& a, const BigNatural& b);
    friend BigNatural operator*(const BigNatural& a, const BigNatural& b);
    BigNatural timesSmall(std::uint32_t factor) const;
    // ⌊this / divisor⌋, the remainder in `remainder` when given.
    BigNatural dividedBySmall(std::uint32_t divisor, std::uint32_t* remainder = nullptr) const;
    // ⌊this / divisor⌋ for a nonzero divisor, the remainder's being zero in `exact`.
    BigNatural dividedBy(const BigNatural& divisor, bool* exact = nullptr) const;
    // ⌈this / divisor⌉.
    BigNatural dividedByRoundingUp(const BigNatural& divisor) const;
    BigNatural shiftedLeft(std::int64_t bits) const;
    // ⌊this / 2^bits⌋.
    BigNatural shiftedRight(std::int64_t bits) const;

    friend std::strong_ordering operator<=>(const BigNatural& a, const BigNatural& b);
    friend bool operator==(const BigNatural& a, const BigNatural& b) = default;

private:
    void trim();
    std::vector<std::uint32_t> digits_;  // lowest first, no leading zero digit
};

}  // namespace vantrelo
