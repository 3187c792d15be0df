// The place of a failure in the run-time error report: two 16-bit numbers,
// segment and offset, shown as four capital hexadecimal digits, a colon and
// four more.
#pragma once

#include <cstdint>

namespace vantrelo {

struct FailurePlace {
    std::uint16_t segment;
    std::uint16_t offset;
};

}  // namespace vantrelo
