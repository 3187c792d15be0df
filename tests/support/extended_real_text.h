// An ExtendedReal made from its sign, significand and binary exponent, and
// written out so for failure messages: the sign, the 64-bit significand in
// hexadecimal and the exponent of its top bit (1 is +8000000000000000 e0).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "real/extended_real.h"

namespace vantrelo::support {

inline ExtendedReal real(bool negative, std::uint64_t significand, std::int32_t exponent) {
    return {negative, {significand, exponent}};
}

inline std::string describe(const ExtendedReal& x) {
    char text[64];
    std::snprintf(text, sizeof text, "%c%016llX e%d", x.negative ? '-' : '+',
                  static_cast<unsigned long long>(x.significand()), static_cast<int>(x.exponent()));
    return text;
}

}  // namespace vantrelo::support
