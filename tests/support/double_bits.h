// A double's bits, for comparing doubles exactly: a NaN equals itself, and
// -0 differs from +0.
#pragma once

#include <bit>
#include <cstdint>

namespace vantrelo::support {

inline std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

}  // namespace vantrelo::support
