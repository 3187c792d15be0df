#include "terminal/write_all.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace vantrelo {

int writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{descriptor, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        } else {
            return written < 0 ? errno : EIO;
        }
    }
    return 0;
}

}  // namespace vantrelo
