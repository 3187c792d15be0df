#include "terminal/standard_streams.h"

#include "terminal/terminal_guard.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace vantrelo {

void StandardOutput::flush() {
    std::string_view left = pending_;
    while (!left.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, left.data(), left.size());
        if (written > 0) {
            left.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;  // a recorded signal is honoured at the next wait, not inside a write
        } else if (written < 0 && errno == EAGAIN) {
            pollfd writable{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        } else {
            if (failure_ == 0) failure_ = written < 0 ? errno : EIO;
            break;  // the rest is lost
        }
    }
    pending_.clear();
}

std::optional<std::uint8_t> StandardInput::nextByte() {
    while (next_ == filled_) {
        if (atEnd_) return std::nullopt;
        const ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) {
            terminalGuard::honourPendingSignal();
            continue;
        }
        if (got <= 0) {
            atEnd_ = true;
            return std::nullopt;
        }
        next_ = 0;
        filled_ = static_cast<std::size_t>(got);
    }
    return buffer_[next_++];
}

}  // namespace vantrelo
