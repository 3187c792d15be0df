// A tiny arbitrary-size unsigned integer: just enough exact arithmetic to
// derive the extended values nearest to powers of ten from first principles,
// and to check the number conversions against exact values.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

#include "real/extended_magnitude.h"

namespace vantrelo::tools {

// The value is held in 32-bit limbs, lowest first, with no zero limb at the top; zero has no limbs
// at all. Comparison, bitLength and isZero rely on this single form, so every operation that could
// leave a zero on top ends with trim.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t value = 0) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    static BigUnsigned powerOfTen(int power) {
        BigUnsigned result(1);
        for (int i = 0; i < power; ++i) result.multiplySmall(10);
        return result;
    }

    void multiplySmall(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            // Cannot overflow: (2^32 − 1)² + (2^32 − 1) is still below 2^64.
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        // Needed for a factor of 0, which leaves only zero limbs.
        trim();
    }

    void shiftLeft(int bits) {
        // Whole limbs are put in as zeros at the bottom, the rest is shifted limb by limb: 33 bits
        // are one limb and one bit. `bits` must not be negative.
        const int whole = bits / 32, part = bits % 32;
        limbs_.insert(limbs_.begin(), static_cast<std::size_t>(whole), 0);
        // With part 0 the shift by 32 − part would be by the limb's full width, which is
        // undefined.
        if (part != 0) {
            std::uint32_t carry = 0;
            for (auto& limb : limbs_) {
                const std::uint32_t next = limb >> (32 - part);
                limb = (limb << part) | carry;
                carry = next;
            }
            if (carry != 0) limbs_.push_back(carry);
        }
        // Zero shifted by 32 or more has just been given zero limbs.
        trim();
    }

    // *this −= other; requires *this ≥ other.
    void subtract(const BigUnsigned& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            // A negative difference borrows 2^32 from the next limb: for 2^32 − 1, limb 0 gives
            // −1, stored as 0xFFFFFFFF, and limb 1 gives 1 − 1 = 0, which trim removes.
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow - (i < other.limbs_.size() ? other.limbs_[i] : 0);
            borrow = difference < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(difference + (borrow << 32));
        }
        trim();
    }

    int bitLength() const {
        if (limbs_.empty()) return 0;
        int length = static_cast<int>(limbs_.size() - 1) * 32;
        for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++length;
        return length;
    }

    // Positions below 0 or above the top read as 0, so nearestExtendedPowerOfTen can ask for 64
    // bits of a shorter number.
    bool bit(int index) const {
        const auto limb = static_cast<std::size_t>(index / 32);
        return index >= 0 && limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
    }

    bool isZero() const { return limbs_.empty(); }

    friend std::strong_ordering operator<=>(const BigUnsigned& a, const BigUnsigned& b) {
        // With no zero limb on top, more limbs means a larger value; only equal counts need the
        // limbs compared, highest first.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
        }
        return std::strong_ordering::equal;
    }
    friend bool operator==(const BigUnsigned& a, const BigUnsigned& b) { return a.limbs_ == b.limbs_; }

private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }
    std::vector<std::uint32_t> limbs_;
};

// The extended value nearest to 10^power, rounded to nearest (a power of ten
// other than an exact one is never a tie: 5^n is odd).
inline ExtendedMagnitude nearestExtendedPowerOfTen(int power) {
    if (power >= 0) {
        const BigUnsigned value = BigUnsigned::powerOfTen(power);
        const int length = value.bitLength();
        std::uint64_t significand = 0;
        // Takes the top 64 bits, filling with zeros below: 10 is 1010 in binary, so the
        // significand is 0xA000000000000000 and the exponent 3.
        for (int i = 0; i < 64; ++i) significand = (significand << 1) | (value.bit(length - 1 - i) ? 1 : 0);
        bool rest = false;
        for (int i = 0; i < length - 65; ++i) rest = rest || value.bit(i);
        // `half` is the first bit dropped and `rest` tells whether any lower one is set; exactly
        // half goes to the even significand.
        const bool half = value.bit(length - 65);
        std::int32_t exponent = length - 1;
        if (half && (rest || (significand & 1) != 0)) {
            // A significand of all ones wraps to 0 when raised: the value is then the next power
            // of two, hence the top bit alone and an exponent one higher.
            if (++significand == 0) {
                significand = significandTopBit;
                ++exponent;
            }
        }
        return {significand, exponent};
    }
    // 10^−m = 2^−s × ⌊2^s / 10^m⌋ (+ rounding), by restoring division, one
    // quotient bit at a time, until the quotient has 64 bits.
    const BigUnsigned divisor = BigUnsigned::powerOfTen(-power);
    BigUnsigned remainder(1);
    std::uint64_t quotient = 0;
    int steps = 0;
    // The remainder stays below the divisor between steps, so once doubled it holds the divisor at
    // most once and one subtraction is enough. Leading zero bits count as steps too.
    while ((quotient & significandTopBit) == 0) {
        remainder.shiftLeft(1);
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder.subtract(divisor);
            quotient |= 1;
        }
        ++steps;
    }
    // value = quotient × 2^−steps (plus remainder/divisor × 2^−steps)
    std::int32_t exponent = 63 - steps;
    BigUnsigned twiceRemainder = remainder;
    twiceRemainder.shiftLeft(1);
    // Compares the remainder with half the divisor without dividing. Equality needs no case:
    // 1/10^m has no finite binary expansion, so it is never a tie.
    if (twiceRemainder > divisor) {
        if (++quotient == 0) {
            quotient = significandTopBit;
            ++exponent;
        }
    }
    return {quotient, exponent};
}

}  // namespace vantrelo::tools
