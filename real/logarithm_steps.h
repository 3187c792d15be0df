// The two steps of the fast evaluation of ln and log2 (real/logarithm_fast.cpp)
// one by one, for the tests that hold each to its bound: fastNaturalLogarithm
// and fastBinaryLogarithm (real/elementary_evaluations.h) give the first
// step's approximation where it decides, else the second's.
#pragma once

#include <optional>

#include "real/correct_rounding.h"
#include "real/extended_real.h"

namespace vantrelo {

struct LogarithmSteps {
    std::optional<Approximation> natural;
    std::optional<Approximation> binary;
};

// Mostly in 64-bit products, within about 2^−80; empty within 2^−13 of 1.
LogarithmSteps firstLogarithmStep(const ExtendedReal& x);
// In 128 bits, within about 2^−103.
LogarithmSteps secondLogarithmStep(const ExtendedReal& x);

}  // namespace vantrelo
