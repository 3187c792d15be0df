// The place of a failure in the run-time error report: two 16-bit numbers,
// segment and offset, shown as four capital hexadecimal digits, a colon and
// four more. Every failing call of the calculator has a fixed place of its own.
#pragma once

#include <cstdint>

#include "runtime/failure_site.h"

namespace vantrelo {

struct FailurePlace {
    std::uint16_t segment;
    std::uint16_t offset;
};

FailurePlace failurePlaceOf(FailureSite site);

}  // namespace vantrelo
