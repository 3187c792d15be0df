#include "terminal/write_all.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace vantrelo {

namespace {

// With a bound on the wait, no single write may block: a terminal that polls
// writable has room for at least this many bytes.
constexpr std::size_t boundedChunk = 256;

}  // namespace

RoomDeadline roomDeadlineIn(int patience) {
    if (patience < 0) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
}

int awaitRoom(int descriptor, RoomDeadline deadline) {
    int wait = -1;
    if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    pollfd writable{descriptor, POLLOUT, 0};
    const int ready = ::poll(&writable, 1, wait);
    if (ready < 0 && errno == EINTR) return -1;
    return ready > 0 ? 1 : 0;
}

// The patience counts from the last byte taken: a descriptor that takes
// nothing for that long is given up, however often signals wake the wait.
int writeAll(int descriptor, std::string_view bytes, WriteRules rules) {
    RoomDeadline deadline = roomDeadlineIn(rules.patience);
    while (!bytes.empty()) {
        if (rules.checkpoint != nullptr) rules.checkpoint();
        if (rules.patience >= 0) {
            const int room = awaitRoom(descriptor, deadline);
            if (room < 0) continue;
            if (room == 0) return ETIMEDOUT;
        }
        const std::size_t size = rules.patience >= 0 ? std::min(bytes.size(), boundedChunk) : bytes.size();
        const ssize_t written = ::write(descriptor, bytes.data(), size);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            deadline = roomDeadlineIn(rules.patience);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking descriptor that is full: without a patience, a
            // nap of a tenth of a second before the next try.
            if (awaitRoom(descriptor, rules.patience >= 0 ? deadline : roomDeadlineIn(100)) == 0 &&
                rules.patience >= 0) {
                return ETIMEDOUT;
            }
        } else {
            return written < 0 ? errno : EIO;
        }
    }
    return 0;
}

}  // namespace vantrelo
