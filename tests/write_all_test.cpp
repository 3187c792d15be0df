// The one write loop: every byte handed over, and with a patience a
// descriptor that takes nothing for that long given up, however often
// signals interrupt the wait.
#include "terminal/write_all.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

namespace vantrelo {
namespace {

using Clock = std::chrono::steady_clock;

// A signal every 20 ms, for at most two seconds, each one interrupting
// whatever waits (no restart). A write that never gives up is freed after a
// second: the pipe's reading end is closed under it, and it fails (EPIPE).
volatile sig_atomic_t ticksLeft = 0;
volatile sig_atomic_t readingEnd = -1;
void onTick(int) {
    ticksLeft = ticksLeft - 1;
    if (ticksLeft == 50 && readingEnd >= 0) {
        ::close(readingEnd);
        readingEnd = -1;
    }
    if (ticksLeft > 0) return;
    const itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
}

class SignalsEvery20Ms {
public:
    explicit SignalsEvery20Ms(int reading) {
        readingEnd = reading;
        ::signal(SIGPIPE, SIG_IGN);
        struct sigaction action{};
        action.sa_handler = onTick;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &previous_);
        ticksLeft = 100;
        const itimerval every{{0, 20'000}, {0, 20'000}};
        ::setitimer(ITIMER_REAL, &every, nullptr);
    }
    ~SignalsEvery20Ms() {
        const itimerval stop{};
        ::setitimer(ITIMER_REAL, &stop, nullptr);
        ::sigaction(SIGALRM, &previous_, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (readingEnd >= 0) ::close(readingEnd);
        readingEnd = -1;
    }

private:
    struct sigaction previous_{};
};

TEST(WriteAll, GivesUpAFullDescriptorAfterItsPatienceThroughSignals) {
    struct Row {
        const char* what;
        bool full;  // the pipe already holds all it can
        int patience;
        int expected;
    };
    const Row rows[] = {
        {"a pipe with room", false, 200, 0},
        {"a full pipe", true, 200, ETIMEDOUT},
        {"a full pipe and no patience", true, 0, ETIMEDOUT},
    };
    for (const Row& row : rows) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        if (row.full) {
            ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
            const std::string block(4096, 'x');
            while (::write(ends[1], block.data(), block.size()) > 0) {
            }
            ::fcntl(ends[1], F_SETFL, 0);
        }
        int result = -1;
        const auto start = Clock::now();
        {
            const SignalsEvery20Ms signals(ends[0]);
            result = writeAll(ends[1], "bytes", {row.patience, nullptr});
        }
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        EXPECT_EQ(result, row.expected) << row.what;
        EXPECT_LT(took, 1000) << row.what << ": ms until writeAll returned";
        ::close(ends[1]);
    }
}

}  // namespace
}  // namespace vantrelo
