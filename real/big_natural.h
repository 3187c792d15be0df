// Natural numbers of any size, in 64-bit digits: the exact integer arithmetic
// under the enclosure evaluations of the elementary functions (real/enclosure.h)
// and the generator of their tables. Plain schoolbook algorithms on 64-bit
// digits with 128-bit products; the sizes met are a few hundred bits, so the
// digits are held in the number itself up to 1024 bits (a small-buffer
// store), and on the heap only beyond: the operations of an evaluation
// allocate nothing.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vantrelo {

class BigNatural {
public:
    BigNatural() = default;
    explicit BigNatural(std::uint64_t value);

    // value × 2^shift, the value given as 64-bit words, lowest first.
    static BigNatural fromWords(const std::vector<std::uint64_t>& words, int shift = 0);
    // The value of `count` 64-bit words, lowest first.
    static BigNatural fromWords(const std::uint64_t* words, std::size_t count);

    bool isZero() const { return digits_.empty(); }
    int bitLength() const;
    bool bit(std::int64_t index) const;
    // Any of the bits below `index` set.
    bool anyBitBelow(std::int64_t index) const;
    // The 64 bits from bit `lowest` up (bits below 0 read as 0).
    std::uint64_t word(std::int64_t lowest) const;
    // ⌊this / 2^lowest⌋ mod 2^count, for lowest ≥ 0 and count ≥ 0.
    BigNatural bitsFrom(std::int64_t lowest, std::int64_t count) const;

    friend BigNatural operator+(const BigNatural& a, const BigNatural& b);
    BigNatural& operator+=(std::uint64_t addend);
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
    // The same in place.
    BigNatural& operator>>=(std::int64_t bits);

    friend std::strong_ordering operator<=>(const BigNatural& a, const BigNatural& b);
    friend bool operator==(const BigNatural& a, const BigNatural& b) = default;

private:
    // A vector of digits holding up to `inlineDigits` in place.
    class Digits {
    public:
        static constexpr std::size_t inlineDigits = 16;
        Digits() = default;
        Digits(const Digits& other) { copyFrom(other); }
        Digits(Digits&& other) noexcept { moveFrom(other); }
        Digits& operator=(const Digits& other) {
            if (this != &other) copyFrom(other);
            return *this;
        }
        Digits& operator=(Digits&& other) noexcept {
            if (this != &other) moveFrom(other);
            return *this;
        }
        ~Digits() = default;

        bool empty() const { return size_ == 0; }
        std::size_t size() const { return size_; }
        std::uint64_t* data() { return heap_ ? heap_.get() : inline_; }
        const std::uint64_t* data() const { return heap_ ? heap_.get() : inline_; }
        std::uint64_t& operator[](std::size_t i) { return data()[i]; }
        std::uint64_t operator[](std::size_t i) const { return data()[i]; }
        std::uint64_t back() const { return data()[size_ - 1]; }
        void pop_back() { --size_; }
        void push_back(std::uint64_t digit) {
            reserve(size_ + 1);
            data()[size_++] = digit;
        }
        // New digits are zero.
        void resize(std::size_t size) {
            reserve(size);
            if (size > size_) std::fill(data() + size_, data() + size, std::uint64_t{0});
            size_ = size;
        }
        // New digits are left unset, for the caller to write every one.
        void resizeForOverwrite(std::size_t size) {
            reserve(size);
            size_ = size;
        }
        void assign(std::size_t size, std::uint64_t digit) {
            reserve(size);
            std::fill(data(), data() + size, digit);
            size_ = size;
        }
        friend bool operator==(const Digits& a, const Digits& b) {
            return a.size_ == b.size_ && std::equal(a.data(), a.data() + a.size_, b.data());
        }

    private:
        void reserve(std::size_t size) {
            if (size <= capacity_) return;
            const std::size_t capacity = std::max(size, 2 * capacity_);
            auto grown = std::make_unique<std::uint64_t[]>(capacity);
            std::copy(data(), data() + size_, grown.get());
            heap_ = std::move(grown);
            capacity_ = capacity;
        }
        void copyFrom(const Digits& other) {
            size_ = 0;
            reserve(other.size_);
            if (heap_ || other.heap_) {
                std::copy(other.data(), other.data() + other.size_, data());
            } else {
                copyInline(other);
            }
            size_ = other.size_;
        }
        // The whole in-place store, a copy of fixed size that the compiler
        // makes a few moves, cheaper than a copy of the digits in use.
        void copyInline(const Digits& other) { std::memcpy(inline_, other.inline_, sizeof inline_); }
        void moveFrom(Digits& other) noexcept {
            if (other.heap_) {
                heap_ = std::move(other.heap_);
                capacity_ = other.capacity_;
            } else {
                heap_.reset();
                capacity_ = inlineDigits;
                copyInline(other);
            }
            size_ = other.size_;
            other.size_ = 0;
            other.capacity_ = inlineDigits;
        }
        std::unique_ptr<std::uint64_t[]> heap_;
        std::size_t size_ = 0;
        std::size_t capacity_ = inlineDigits;
        std::uint64_t inline_[inlineDigits];  // the first size_ of them set, when not on the heap
    };

    void trim();
    Digits digits_;  // lowest first, no leading zero digit
};

}  // namespace vantrelo
