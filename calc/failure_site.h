// The calls of the calculator that can fail, each with a fixed place of its
// own in the run-time error report.
#pragma once

#include <cstdint>

#include "console/failure_place.h"

namespace vantrelo {

enum class FailureSite : std::uint8_t {
    readA,         // the prompted read of a
    readB,         // the prompted read of b
    readC,         // the prompted read of c
    logarithm,     // lnAbsA = ln |a|
    thetaProduct,  // theta = lnAbsA × c
    power,         // modulus = |a| ^ b
    cosine,        // cos(theta)
};

FailurePlace failurePlaceOf(FailureSite site);

}  // namespace vantrelo
