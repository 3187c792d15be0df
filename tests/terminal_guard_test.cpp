// The guard's wake-ups, in a child process of their own (the handlers stay
// there): a resize and an ending signal each make the wake descriptor
// readable, so that a wait that began just before the signal came still
// ends; taking the change empties it again.
#include "terminal/terminal_guard.h"

#include <gtest/gtest.h>

#include <csignal>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrelo {
namespace {

bool wakeDescriptorReadable() {
    pollfd watched{terminalGuard::wakeDescriptor(), POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

// The child's exit status: 0, or the number of the first check that failed.
int wakeUpsInAChild() {
    terminalGuard::installHandlers(true, nullptr);
    if (wakeDescriptorReadable()) return 1;
    ::raise(SIGWINCH);
    if (!wakeDescriptorReadable()) return 2;  // a resize
    if (!terminalGuard::takeTerminalChange()) return 3;
    if (wakeDescriptorReadable()) return 4;
    ::raise(SIGUSR1);
    if (!terminalGuard::signalPending()) return 5;
    if (!wakeDescriptorReadable()) return 6;  // an ending signal
    return 0;
}

TEST(TerminalGuard, AResizeAndAnEndingSignalWakeTheWait) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(wakeUpsInAChild());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "check " << WEXITSTATUS(status) << " failed";
}

}  // namespace
}  // namespace vantrelo
