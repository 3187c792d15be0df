#include "real/big_natural.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "real/long_division.h"

namespace vantrelo {

BigNatural::BigNatural(std::uint64_t value) {
    while (value != 0) {
        digits_.push_back(static_cast<std::uint32_t>(value));
        value >>= 32;
    }
}

BigNatural BigNatural::fromWords(const std::vector<std::uint64_t>& words, int shift) {
    BigNatural result;
    for (std::uint64_t word : words) {
        result.digits_.push_back(static_cast<std::uint32_t>(word));
        result.digits_.push_back(static_cast<std::uint32_t>(word >> 32));
    }
    result.trim();
    return result.shiftedLeft(shift);
}

void BigNatural::trim() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
}

int BigNatural::bitLength() const {
    if (digits_.empty()) return 0;
    return static_cast<int>(digits_.size()) * 32 - std::countl_zero(digits_.back());
}

bool BigNatural::bit(std::int64_t index) const {
    if (index < 0) return false;
    const auto digit = static_cast<std::size_t>(index / 32);
    return digit < digits_.size() && ((digits_[digit] >> (index % 32)) & 1) != 0;
}

bool BigNatural::anyBitBelow(std::int64_t index) const {
    if (index <= 0) return false;
    const auto whole = static_cast<std::size_t>(index / 32);
    for (std::size_t i = 0; i < std::min(whole, digits_.size()); ++i) {
        if (digits_[i] != 0) return true;
    }
    const int part = static_cast<int>(index % 32);
    return part != 0 && whole < digits_.size() && (digits_[whole] & ((std::uint32_t{1} << part) - 1)) != 0;
}

std::uint64_t BigNatural::word(std::int64_t lowest) const {
    std::uint64_t result = 0;
    for (int i = 63; i >= 0; --i) result = (result << 1) | (bit(lowest + i) ? 1 : 0);
    return result;
}

BigNatural operator+(const BigNatural& a, const BigNatural& b) {
    BigNatural sum;
    const std::size_t size = std::max(a.digits_.size(), b.digits_.size());
    sum.digits_.resize(size + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < size; ++i) {
        carry += (i < a.digits_.size() ? a.digits_[i] : 0u);
        carry += (i < b.digits_.size() ? b.digits_[i] : 0u);
        sum.digits_[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    sum.digits_[size] = static_cast<std::uint32_t>(carry);
    sum.trim();
    return sum;
}

BigNatural operator-(const BigNatural& a, const BigNatural& b) {
    assert(a >= b);
    BigNatural difference = a;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < difference.digits_.size(); ++i) {
        std::int64_t d = std::int64_t{difference.digits_[i]} - borrow - (i < b.digits_.size() ? b.digits_[i] : 0);
        borrow = d < 0 ? 1 : 0;
        difference.digits_[i] = static_cast<std::uint32_t>(d + (borrow << 32));
    }
    difference.trim();
    return difference;
}

BigNatural operator*(const BigNatural& a, const BigNatural& b) {
    BigNatural product;
    if (a.isZero() || b.isZero()) return product;
    product.digits_.assign(a.digits_.size() + b.digits_.size(), 0);
    for (std::size_t i = 0; i < a.digits_.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.digits_.size(); ++j) {
            const std::uint64_t t = std::uint64_t{a.digits_[i]} * b.digits_[j] + product.digits_[i + j] + carry;
            product.digits_[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product.digits_[i + b.digits_.size()] = static_cast<std::uint32_t>(carry);
    }
    product.trim();
    return product;
}

BigNatural BigNatural::timesSmall(std::uint32_t factor) const {
    BigNatural product;
    product.digits_.resize(digits_.size() + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < digits_.size(); ++i) {
        const std::uint64_t t = std::uint64_t{digits_[i]} * factor + carry;
        product.digits_[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    product.digits_[digits_.size()] = static_cast<std::uint32_t>(carry);
    product.trim();
    return product;
}

BigNatural BigNatural::dividedBySmall(std::uint32_t divisor, std::uint32_t* remainder) const {
    assert(divisor != 0);
    BigNatural quotient;
    quotient.digits_.resize(digits_.size());
    std::uint64_t rest = 0;
    for (std::size_t i = digits_.size(); i-- > 0;) {
        const std::uint64_t current = (rest << 32) | digits_[i];
        quotient.digits_[i] = static_cast<std::uint32_t>(current / divisor);
        rest = current % divisor;
    }
    quotient.trim();
    if (remainder != nullptr) *remainder = static_cast<std::uint32_t>(rest);
    return quotient;
}

BigNatural BigNatural::dividedBy(const BigNatural& divisor, bool* exact) const {
    assert(!divisor.isZero());
    if (*this < divisor) {
        if (exact != nullptr) *exact = isZero();
        return BigNatural{};
    }
    const std::size_t m = digits_.size();
    const std::size_t n = divisor.digits_.size();
    BigNatural quotient;
    quotient.digits_.resize(m - n + 1);
    Digits remainder;
    remainder.resize(n);
    Digits scratch;
    scratch.resize(m + 1 + n);
    divideDigits(std::span<const std::uint32_t>(digits_.data(), m), std::span<const std::uint32_t>(divisor.digits_.data(), n),
                 std::span<std::uint32_t>(quotient.digits_.data(), m - n + 1), std::span<std::uint32_t>(remainder.data(), n),
                 std::span<std::uint32_t>(scratch.data(), m + 1 + n));
    quotient.trim();
    if (exact != nullptr) {
        *exact = std::all_of(remainder.data(), remainder.data() + n, [](std::uint32_t d) { return d == 0; });
    }
    return quotient;
}

BigNatural BigNatural::dividedByRoundingUp(const BigNatural& divisor) const {
    bool exact = false;
    BigNatural quotient = dividedBy(divisor, &exact);
    return exact ? quotient : quotient + BigNatural(1);
}

BigNatural BigNatural::shiftedLeft(std::int64_t bits) const {
    assert(bits >= 0);
    if (isZero() || bits == 0) return *this;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    BigNatural result;
    result.digits_.assign(whole + digits_.size() + 1, 0);
    for (std::size_t i = 0; i < digits_.size(); ++i) {
        const std::uint64_t shifted = std::uint64_t{digits_[i]} << part;
        result.digits_[whole + i] |= static_cast<std::uint32_t>(shifted);
        result.digits_[whole + i + 1] |= static_cast<std::uint32_t>(shifted >> 32);
    }
    result.trim();
    return result;
}

BigNatural BigNatural::shiftedRight(std::int64_t bits) const {
    assert(bits >= 0);
    const auto whole = static_cast<std::size_t>(bits / 32);
    if (whole >= digits_.size()) return BigNatural{};
    const int part = static_cast<int>(bits % 32);
    BigNatural result;
    result.digits_.resize(digits_.size() - whole);
    for (std::size_t i = 0; i < result.digits_.size(); ++i) {
        const std::uint64_t low = digits_[whole + i];
        const std::uint64_t high = whole + i + 1 < digits_.size() ? digits_[whole + i + 1] : 0;
        result.digits_[i] = static_cast<std::uint32_t>(((high << 32) | low) >> part);
    }
    result.trim();
    return result;
}

std::strong_ordering operator<=>(const BigNatural& a, const BigNatural& b) {
    if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
    for (std::size_t i = a.digits_.size(); i-- > 0;) {
        if (a.digits_[i] != b.digits_[i]) return a.digits_[i] <=> b.digits_[i];
    }
    return std::strong_ordering::equal;
}

}  // namespace vantrelo
