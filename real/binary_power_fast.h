// The two steps of the fast evaluation of 2^x (real/binary_power_fast.cpp),
// each alone, for the tests that hold each to its bound: fastBinaryPower
// (real/elementary_evaluations.h) gives the first step's approximation where
// it decides the rounding, else the second step's. Both take the arguments
// fastBinaryPower takes, −16446 < x < 16384 and not an integer.
#pragma once

#include <optional>

#include "real/correct_rounding.h"
#include "real/extended_real.h"

namespace vantrelo {

// Within 2^−75 of 2^x, from two tables and mostly 64-bit products.
std::optional<Approximation> firstBinaryPowerStep(const ExtendedReal& x);
// Within about 2^−101 of 2^x, in 128-bit products.
std::optional<Approximation> secondBinaryPowerStep(const ExtendedReal& x);

}  // namespace vantrelo
