/*
 * Arithmetic on natural numbers of unbounded length, held as 64-bit digits, lowest first, with
 * zero as the empty sequence. Results are built by sizing the digit storage for the largest
 * possible outcome, writing each digit, and then trimming zero digits off the top. That trimmed
 * form is a shared invariant: comparison, bit length and division read the size and the top digit
 * directly and go wrong without it. Carries travel upwards through two small helpers, while
 * general division is handed to the 32-bit digit routine of real/long_division.h.
 */
#include "real/big_natural.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <span>

#include "real/long_division.h"
#include "real/wide_multiply.h"

namespace vantrelo {
namespace {

// x × y + a + b, which never exceeds 128 bits: the high digit, the low one in `low`.
inline std::uint64_t multiplyAdd(std::uint64_t x, std::uint64_t y, std::uint64_t a, std::uint64_t b, std::uint64_t& low) {
    // The largest case just fits: (2^64 − 1)² + 2 × (2^64 − 1) = 2^128 − 1, so the increments of
    // the high digit cannot overflow it. A sum has wrapped exactly when it is below the addend.
    const Wide128 product = multiplyWide(x, y);
    std::uint64_t high = product.high;
    std::uint64_t sum = product.low + a;
    high += sum < a ? 1 : 0;
    sum += b;
    high += sum < b ? 1 : 0;
    low = sum;
    return high;
}

// x + y + carry (a carry of 0 or 1), the carry out in `carry`.
inline std::uint64_t addWithCarry(std::uint64_t x, std::uint64_t y, std::uint64_t& carry) {
    const std::uint64_t partial = x + y;
    const std::uint64_t sum = partial + carry;
    // At most one of the two tests holds: if x + y wrapped, partial is at most 2^64 − 2 and a
    // carry of 1 cannot wrap it again.
    carry = (partial < x ? 1 : 0) | (sum < partial ? 1 : 0);
    return sum;
}

}  // namespace

BigNatural::BigNatural(std::uint64_t value) {
    // Zero stores no digit, which keeps the top digit nonzero whenever there is one.
    if (value != 0) digits_.push_back(value);
}

// The value is words × 2^shift, lowest word first; shift must not be negative, as shiftedLeft
// asserts.
BigNatural BigNatural::fromWords(const std::vector<std::uint64_t>& words, int shift) {
    return fromWords(words.data(), words.size()).shiftedLeft(shift);
}

BigNatural BigNatural::fromWords(const std::uint64_t* words, std::size_t count) {
    BigNatural result;
    result.digits_.resizeForOverwrite(count);
    std::copy(words, words + count, result.digits_.data());
    // The caller's words may end in zeros, so the invariant has to be restored here.
    result.trim();
    return result;
}

// Gives each value a single representation. Needed after any operation that may leave the top
// digit 0, such as a subtraction or an unused carry digit.
void BigNatural::trim() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
}

int BigNatural::bitLength() const {
    if (digits_.empty()) return 0;
    // Relies on a nonzero top digit: the digits {0, 1}, which are 2^64, give 2 × 64 − 63 = 65.
    return static_cast<int>(digits_.size()) * 64 - std::countl_zero(digits_.back());
}

bool BigNatural::bit(std::int64_t index) const {
    if (index < 0) return false;
    const auto digit = static_cast<std::size_t>(index / 64);
    return digit < digits_.size() && ((digits_[digit] >> (index % 64)) & 1) != 0;
}

// Tells whether a right shift by index would drop a nonzero bit. For index 70 it tests digit 0
// whole and then the low 6 bits of digit 1; an index past the top tests the digits there are.
bool BigNatural::anyBitBelow(std::int64_t index) const {
    if (index <= 0) return false;
    const auto whole = static_cast<std::size_t>(index / 64);
    for (std::size_t i = 0; i < std::min(whole, digits_.size()); ++i) {
        if (digits_[i] != 0) return true;
    }
    const int part = static_cast<int>(index % 64);
    return part != 0 && whole < digits_.size() && (digits_[whole] & ((std::uint64_t{1} << part) - 1)) != 0;
}

// The 64 bits from bit `lowest` upwards, with zeros read below bit 0 and above the top digit.
std::uint64_t BigNatural::word(std::int64_t lowest) const {
    const auto digitAt = [this](std::int64_t i) -> std::uint64_t {
        return i >= 0 && static_cast<std::size_t>(i) < digits_.size() ? digits_[static_cast<std::size_t>(i)] : 0;
    };
    // Floor division, so that bits below 0 read as 0 through digitAt.
    const std::int64_t digit = lowest >= 0 ? lowest / 64 : -((-lowest + 63) / 64);
    // Floor division keeps part in 0 to 63 for negative positions too: lowest = −10 gives digit −1
    // and part 54, so the result is digit 0 shifted left by 10.
    const int part = static_cast<int>(lowest - digit * 64);
    // Handled apart because the shift by 64 − part below would be by 64, which is undefined.
    if (part == 0) return digitAt(digit);
    return (digitAt(digit) >> part) | (digitAt(digit + 1) << (64 - part));
}

BigNatural BigNatural::bitsFrom(std::int64_t lowest, std::int64_t count) const {
    assert(lowest >= 0 && count >= 0);
    // Clamping to the bits that exist keeps a large count from allocating digits that would only
    // be zero; a start past the top yields zero.
    const std::int64_t available = std::min<std::int64_t>(count, bitLength() - lowest);
    BigNatural result;
    if (available <= 0) return result;
    const auto size = static_cast<std::size_t>((available + 63) / 64);
    result.digits_.resizeForOverwrite(size);
    for (std::size_t i = 0; i < size; ++i) result.digits_[i] = word(lowest + 64 * static_cast<std::int64_t>(i));
    const int top = static_cast<int>(available % 64);
    // word always reads 64 bits, so those beyond the requested count are masked off the last
    // digit.
    if (top != 0) result.digits_[size - 1] &= (std::uint64_t{1} << top) - 1;
    result.trim();
    return result;
}

BigNatural operator+(const BigNatural& a, const BigNatural& b) {
    const BigNatural& longer = a.digits_.size() >= b.digits_.size() ? a : b;
    const BigNatural& shorter = a.digits_.size() >= b.digits_.size() ? b : a;
    const std::size_t size = longer.digits_.size();
    const std::size_t common = shorter.digits_.size();
    BigNatural sum;
    // One digit more than the longer operand, for the final carry; trim removes it when that is 0.
    sum.digits_.resizeForOverwrite(size + 1);
    std::uint64_t* s = sum.digits_.data();
    const std::uint64_t* l = longer.digits_.data();
    const std::uint64_t* t = shorter.digits_.data();
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < common; ++i) s[i] = addWithCarry(l[i], t[i], carry);
    for (std::size_t i = common; i < size; ++i) {
        s[i] = l[i] + carry;
        carry = s[i] < carry ? 1 : 0;
    }
    s[size] = carry;
    sum.trim();
    return sum;
}

BigNatural& BigNatural::operator+=(std::uint64_t addend) {
    // The addend itself serves as the first carry; after one digit the carry is only 0 or 1. No
    // trim is needed: if the top digit wraps to 0, a 1 is pushed above it.
    std::uint64_t carry = addend;
    for (std::size_t i = 0; i < digits_.size() && carry != 0; ++i) {
        digits_[i] += carry;
        carry = digits_[i] < carry ? 1 : 0;
    }
    if (carry != 0) digits_.push_back(carry);
    return *this;
}

BigNatural operator-(const BigNatural& a, const BigNatural& b) {
    assert(a >= b);
    BigNatural difference = a;
    std::uint64_t* d = difference.digits_.data();
    const std::uint64_t* s = b.digits_.data();
    std::uint64_t borrow = 0;
    std::size_t i = 0;
    for (; i < b.digits_.size(); ++i) {
        const std::uint64_t subtrahend = s[i] + borrow;
        const bool under = subtrahend < borrow || d[i] < subtrahend;  // s[i] + borrow overflowed, or d[i] is below it
        // When s[i] + borrow wraps to 0, d[i] stays as it is and the borrow remains 1, which
        // amounts to subtracting 2^64.
        d[i] -= subtrahend;
        borrow = under ? 1 : 0;
    }
    for (; borrow != 0 && i < difference.digits_.size(); ++i) {
        borrow = d[i] == 0 ? 1 : 0;
        d[i] -= 1;
    }
    difference.trim();
    return difference;
}

BigNatural operator*(const BigNatural& a, const BigNatural& b) {
    BigNatural product;
    // The first row reads x[0], which a zero operand does not have.
    if (a.isZero() || b.isZero()) return product;
    const std::size_t na = a.digits_.size();
    const std::size_t nb = b.digits_.size();
    product.digits_.resizeForOverwrite(na + nb);
    std::uint64_t* p = product.digits_.data();
    const std::uint64_t* x = a.digits_.data();
    const std::uint64_t* y = b.digits_.data();
    // The first row writes its digits; the others add to them.
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < nb; ++j) carry = multiplyAdd(x[0], y[j], carry, 0, p[j]);
    p[nb] = carry;
    for (std::size_t i = 1; i < na; ++i) {
        carry = 0;
        // Digit p[i + j] is passed by value before it is overwritten through `low`, so it can be
        // both addend and destination.
        for (std::size_t j = 0; j < nb; ++j) carry = multiplyAdd(x[i], y[j], p[i + j], carry, p[i + j]);
        // Earlier rows reach only p[i + nb − 1], so this digit is assigned rather than added to.
        p[i + nb] = carry;
    }
    product.trim();
    return product;
}

BigNatural BigNatural::timesSmall(std::uint32_t factor) const {
    BigNatural product;
    if (isZero() || factor == 0) return product;
    const std::size_t n = digits_.size();
    product.digits_.resizeForOverwrite(n + 1);
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) carry = multiplyAdd(digits_[i], factor, carry, 0, product.digits_[i]);
    product.digits_[n] = carry;
    product.trim();
    return product;
}

BigNatural BigNatural::dividedBySmall(std::uint32_t divisor, std::uint32_t* remainder) const {
    assert(divisor != 0);
    BigNatural quotient;
    quotient.digits_.resizeForOverwrite(digits_.size());
    // Two 64-by-32-bit steps per digit, the running remainder below the divisor.
    std::uint64_t rest = 0;
    for (std::size_t i = digits_.size(); i-- > 0;) {
        // As rest < divisor, each partial quotient is below 2^32 and the halves join without
        // overlap. For 2^64 / 10 the top digit leaves rest 1, then 2^32 / 10 gives 429496729 rest
        // 6, and 6 × 2^32 / 10 gives 2576980377 rest 6, the remainder.
        const std::uint64_t high = (rest << 32) | (digits_[i] >> 32);
        const std::uint64_t highQuotient = high / divisor;
        rest = high % divisor;
        const std::uint64_t low = (rest << 32) | (digits_[i] & 0xFFFFFFFFu);
        const std::uint64_t lowQuotient = low / divisor;
        rest = low % divisor;
        quotient.digits_[i] = (highQuotient << 32) | lowQuotient;
    }
    quotient.trim();
    if (remainder != nullptr) *remainder = static_cast<std::uint32_t>(rest);
    return quotient;
}

BigNatural BigNatural::dividedBy(const BigNatural& divisor, bool* exact) const {
    assert(!divisor.isZero());
    // Besides being quick, this ensures m ≥ n below, so that the quotient length m − n + 1 is at
    // least 1.
    if (*this < divisor) {
        if (exact != nullptr) *exact = isZero();
        return BigNatural{};
    }
    // Knuth's algorithm D of real/long_division.h, in 32-bit digits: the
    // operands split into halves, the quotient put back together.
    const auto halves = [](const BigNatural& n, std::uint32_t* out) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < n.digits_.size(); ++i) {
            out[count++] = static_cast<std::uint32_t>(n.digits_[i]);
            out[count++] = static_cast<std::uint32_t>(n.digits_[i] >> 32);
        }
        while (count > 0 && out[count - 1] == 0) --count;
        // The upper half of a nonzero 64-bit digit may still be 0, so the count is trimmed again
        // to leave a nonzero top 32-bit digit.
        return count;
    };
    // One buffer per thread, kept between calls to spare allocations, holds dividend, divisor,
    // quotient, remainder and scratch one after another. The pointers into it are taken after the
    // resize, which may move it.
    thread_local std::vector<std::uint32_t> work;
    const std::size_t capacity = 2 * digits_.size();
    const std::size_t divisorCapacity = 2 * divisor.digits_.size();
    work.resize(capacity + divisorCapacity + (capacity + 1) + divisorCapacity + (capacity + 1 + divisorCapacity));
    std::uint32_t* u = work.data();
    std::uint32_t* v = u + capacity;
    std::uint32_t* q = v + divisorCapacity;
    std::uint32_t* r = q + capacity + 1;
    std::uint32_t* scratch = r + divisorCapacity;
    const std::size_t m = halves(*this, u);
    const std::size_t n = halves(divisor, v);
    divideDigits(std::span<const std::uint32_t>(u, m), std::span<const std::uint32_t>(v, n),
                 std::span<std::uint32_t>(q, m - n + 1), std::span<std::uint32_t>(r, n),
                 std::span<std::uint32_t>(scratch, m + 1 + n));
    BigNatural quotient;
    const std::size_t quotientDigits = m - n + 1;
    quotient.digits_.resizeForOverwrite((quotientDigits + 1) / 2);
    for (std::size_t i = 0; i < quotient.digits_.size(); ++i) {
        // An odd number of 32-bit quotient digits leaves the last upper half without a source, so
        // it is 0: three halves make two digits.
        const std::uint64_t high = 2 * i + 1 < quotientDigits ? q[2 * i + 1] : 0;
        quotient.digits_[i] = q[2 * i] | (high << 32);
    }
    quotient.trim();
    if (exact != nullptr) *exact = std::all_of(r, r + n, [](std::uint32_t d) { return d == 0; });
    return quotient;
}

BigNatural BigNatural::dividedByRoundingUp(const BigNatural& divisor) const {
    bool exact = false;
    BigNatural quotient = dividedBy(divisor, &exact);
    // The quotient is already rounded down, so any remainder adds exactly one: 7 / 2 gives 3, then
    // 4.
    if (!exact) quotient += 1;
    return quotient;
}

BigNatural BigNatural::shiftedLeft(std::int64_t bits) const {
    assert(bits >= 0);
    if (isZero() || bits == 0) return *this;
    const auto whole = static_cast<std::size_t>(bits / 64);
    const int part = static_cast<int>(bits % 64);
    const std::size_t n = digits_.size();
    BigNatural result;
    result.digits_.resizeForOverwrite(whole + n + 1);
    std::uint64_t* out = result.digits_.data();
    std::fill(out, out + whole, std::uint64_t{0});
    // A shift by whole digits only copies, since the other branch would shift by 64 − 0 places.
    if (part == 0) {
        std::copy(digits_.data(), digits_.data() + n, out + whole);
        out[whole + n] = 0;
    } else {
        std::uint64_t below = 0;
        for (std::size_t i = 0; i < n; ++i) {
            out[whole + i] = (digits_[i] << part) | below;
            // The bits pushed out of this digit become the low bits of the next one; the last of
            // them fill the extra top digit.
            below = digits_[i] >> (64 - part);
        }
        out[whole + n] = below;
    }
    result.trim();
    return result;
}

BigNatural BigNatural::shiftedRight(std::int64_t bits) const {
    assert(bits >= 0);
    const auto whole = static_cast<std::size_t>(bits / 64);
    // Covers zero as well, and guarantees n ≥ 1 for the access to in[n − 1] below.
    if (whole >= digits_.size()) return BigNatural{};
    const int part = static_cast<int>(bits % 64);
    const std::size_t n = digits_.size() - whole;
    BigNatural result;
    result.digits_.resizeForOverwrite(n);
    std::uint64_t* out = result.digits_.data();
    const std::uint64_t* in = digits_.data() + whole;
    if (part == 0) {
        std::copy(in, in + n, out);
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i) out[i] = (in[i] >> part) | (in[i + 1] << (64 - part));
        out[n - 1] = in[n - 1] >> part;
    }
    result.trim();
    return result;
}

BigNatural& BigNatural::operator>>=(std::int64_t bits) {
    assert(bits >= 0);
    const auto whole = static_cast<std::size_t>(bits / 64);
    if (whole >= digits_.size()) {
        digits_.resize(0);
        return *this;
    }
    const int part = static_cast<int>(bits % 64);
    const std::size_t n = digits_.size() - whole;
    std::uint64_t* d = digits_.data();
    // Ascending, each digit read before it is written over.
    if (part == 0) {
        for (std::size_t i = 0; i < n; ++i) d[i] = d[i + whole];
    } else {
        for (std::size_t i = 0; i + 1 < n; ++i) d[i] = (d[i + whole] >> part) | (d[i + whole + 1] << (64 - part));
        d[n - 1] = d[n - 1 + whole] >> part;
    }
    // The size shrinks only after the loop, which still reads the upper digits; the shifted top
    // digit may have become 0, hence the trim.
    digits_.resize(n);
    trim();
    return *this;
}

std::strong_ordering operator<=>(const BigNatural& a, const BigNatural& b) {
    // Without zero digits on top, more digits means a larger value; for equal sizes the highest
    // differing digit decides.
    if (a.digits_.size() != b.digits_.size()) return a.digits_.size() <=> b.digits_.size();
    for (std::size_t i = a.digits_.size(); i-- > 0;) {
        if (a.digits_[i] != b.digits_[i]) return a.digits_[i] <=> b.digits_[i];
    }
    return std::strong_ordering::equal;
}

}  // namespace vantrelo
