// 64 × 64 → 128-bit unsigned multiplication, the one primitive the
// 64-bit-significand arithmetic is built on.
//
// Two implementations give the same bits: the compiler's 128-bit integer where
// it has one (a single instruction on 64-bit processors), and a portable form in
// 32-bit halves that any C++20 compiler accepts. Tests compare the two.
#pragma once

#include <cstdint>

namespace vantrelo {

struct Wide128 {
    std::uint64_t high;
    std::uint64_t low;
    friend bool operator==(const Wide128&, const Wide128&) = default;
};

constexpr Wide128 multiplyWidePortable(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    // The middle column: at most three 32-bit quantities, so no overflow.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFFu) + (highLow & 0xFFFFFFFFu);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

constexpr Wide128 multiplyWide(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Unsigned128 = unsigned __int128;
    const Unsigned128 product = static_cast<Unsigned128>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return multiplyWidePortable(a, b);
#endif
}

// The top 128 bits of the 192-bit product of a 64-bit and a 128-bit number:
// ⌊a × b / 2^64⌋, the bits below dropped.
constexpr Wide128 multiplyWideTop(std::uint64_t a, Wide128 b) {
    const Wide128 upper = multiplyWide(a, b.high);
    const Wide128 lower = multiplyWide(a, b.low);
    const std::uint64_t middle = upper.low + lower.high;
    return {upper.high + (middle < upper.low ? 1 : 0), middle};
}

}  // namespace vantrelo
