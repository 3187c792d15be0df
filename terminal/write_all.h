// The one loop that hands bytes to a descriptor until all of them are taken.
#pragma once

#include <string_view>

namespace vantrelo {

struct WriteRules {
    // How long to wait for the descriptor to take more bytes, in
    // milliseconds; −1 for as long as it takes. With a bound, a descriptor
    // that takes nothing for that long (a stalled terminal) is given up.
    int patience = -1;
    // Called before every write and after every wait; may end the program
    // (a recorded signal honoured). Null for none.
    void (*checkpoint)() = nullptr;
};

// Writes every byte, retrying after an interruption and waiting while the
// descriptor is full. Returns 0, or the errno of the failure that stopped it
// (EIO for a write that took nothing, ETIMEDOUT when the patience ran out).
// Without a checkpoint it is safe in a signal handler.
int writeAll(int descriptor, std::string_view bytes, WriteRules rules = {});

}  // namespace vantrelo
