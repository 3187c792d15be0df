// Eight characters held in one 64-bit word, the first in the lowest byte: the
// number conversions test and form eight digits at a time this way.
#pragma once

#include <cstdint>

namespace vantrelo {

// The word with `byte` in each of its eight bytes.
constexpr std::uint64_t everyByte(std::uint8_t byte) { return 0x0101010101010101u * byte; }

}  // namespace vantrelo
