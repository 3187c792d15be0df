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

int writeAll(int descriptor, std::string_view bytes, WriteRules rules) {
    while (!bytes.empty()) {
        if (rules.checkpoint != nullptr) rules.checkpoint();
        if (rules.patience >= 0) {
            pollfd writable{descriptor, POLLOUT, 0};
            const int ready = ::poll(&writable, 1, rules.patience);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return ETIMEDOUT;
        }
        const std::size_t size = rules.patience >= 0 ? std::min(bytes.size(), boundedChunk) : bytes.size();
        const ssize_t written = ::write(descriptor, bytes.data(), size);
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{descriptor, POLLOUT, 0};
            if (::poll(&writable, 1, rules.patience >= 0 ? rules.patience : 100) == 0 && rules.patience >= 0) {
                return ETIMEDOUT;
            }
        } else {
            return written < 0 ? errno : EIO;
        }
    }
    return 0;
}

}  // namespace vantrelo
