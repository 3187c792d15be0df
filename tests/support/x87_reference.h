// The scaling by powers of ten done again in the processor's 80-bit
// arithmetic, where the compiler's long double is that format: an independent
// reference for the integer arithmetic of the conversions. x87 multiplication
// with the default 64-bit precision rounds to nearest, ties to even, and its
// exponent range is far wider than any value here needs.
#pragma once

#include <cfloat>
#include <cmath>
#include <map>

#include "decimal/power_of_ten.h"

namespace vantrelo::support {

#if LDBL_MANT_DIG == 64
inline std::map<int, long double> longDoubleFactors() {
    std::map<int, long double> factors;
    for (const PowerOfTenFactor& factor : powerOfTenFactors) {
        factors[factor.power] = std::ldexp(static_cast<long double>(factor.value.significand), factor.value.exponent - 63);
    }
    return factors;
}

// x × 10^power by the octal digits of |power|, lowest first, each product rounded.
inline long double scaledByOctalDigits(long double x, int power, const std::map<int, long double>& factors) {
    const int sign = power < 0 ? -1 : 1;
    int magnitude = power < 0 ? -power : power;
    for (int place = 1; magnitude != 0; magnitude /= 8, place *= 8) {
        if (magnitude % 8 != 0) x *= factors.at(sign * (magnitude % 8) * place);
    }
    return x;
}
#endif

}  // namespace vantrelo::support
