// The one loop that hands bytes to a descriptor until all of them are taken.
#pragma once

#include <string_view>

namespace vantrelo {

// Writes every byte, retrying after an interruption and waiting while a
// non-blocking descriptor is full. Returns 0, or the errno of the failure
// that stopped it (EIO for a write that took nothing). Safe in a signal handler.
int writeAll(int descriptor, std::string_view bytes);

}  // namespace vantrelo
