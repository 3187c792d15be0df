// The run-time error numbers that this program meets. 1 to 255 is a numbered
// run-time error; 0 means no error.
#pragma once

#include <cstdint>

namespace vantrelo {

using ErrorNumber = std::uint16_t;

inline constexpr ErrorNumber noError = 0;
inline constexpr ErrorNumber errorIllegalFunctionCall = 5;
inline constexpr ErrorNumber errorOverflow = 6;
inline constexpr ErrorNumber errorTypeMismatch = 13;
inline constexpr ErrorNumber errorInputPastEnd = 62;

constexpr bool isNumberedError(ErrorNumber error) { return error >= 1 && error <= 255; }

}  // namespace vantrelo
