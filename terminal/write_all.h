// The one loop that hands bytes to a descriptor until all of them are taken.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace vantrelo {

// When a wait for room gives up: none for as long as it takes.
using RoomDeadline = std::optional<std::chrono::steady_clock::time_point>;
// The deadline `patience` milliseconds from now; none for −1.
RoomDeadline roomDeadlineIn(int patience);

// One wait until `descriptor` can take bytes, at most until `deadline`:
// 1 when it can, 0 when the deadline has passed (or the poll failed), −1
// when a signal interrupted the wait, which is then waited again to the same
// deadline, so that no number of signals draws it out. Safe in a signal
// handler.
int awaitRoom(int descriptor, RoomDeadline deadline);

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
