#include "terminal/standard_streams.h"

#include "terminal/terminal_guard.h"
#include "terminal/write_all.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

extern char** environ;

namespace vantrelo {

const char* const* processEnvironment() { return environ; }

const char* const* programArguments(int, char** arguments) { return arguments; }

void prepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

// A signal recorded while the write waits is honoured there.
void StandardOutput::flush() {
    if (pending_.empty()) return;
    const int error = writeAll(STDOUT_FILENO, pending_,
                               {terminalGuard::signalPending() ? terminalGuard::hurriedPatience : -1,
                                terminalGuard::honourPendingSignal});
    pending_.clear();
    if (error != 0) failed(error);
}

std::optional<std::uint8_t> StandardInput::nextByte() {
    while (next_ == filled_) {
        if (atEnd_) return std::nullopt;
        // Every read passes here: a signal recorded meanwhile is honoured
        // even while input keeps coming.
        terminalGuard::honourPendingSignal();
        const ssize_t got = ::read(STDIN_FILENO, buffer_, sizeof buffer_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A non-blocking input that is empty for now has not ended: wait
            // for it (or for a signal).
            pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {terminalGuard::wakeDescriptor(), POLLIN, 0}};
            ::poll(watched, watched[1].fd >= 0 ? 2 : 1, -1);
            continue;
        }
        if (got < 0) {
            failed(errno);
            return std::nullopt;
        }
        if (got == 0) {
            atEnd_ = true;
            return std::nullopt;
        }
        next_ = 0;
        filled_ = static_cast<std::size_t>(got);
    }
    return buffer_[next_++];
}

}  // namespace vantrelo
