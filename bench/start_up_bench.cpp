// A whole run of the calculator as a user meets it, beside /bin/true and an
// empty program linked as the calculator is (`int main() {}`, statically):
//
//   redirected:  printf '2\r3\r0\r' | vantrelo > /dev/null, as a script runs
//                it: standard input a pipe that already holds the three
//                numbers, standard output /dev/null;
//   at a terminal: the program on a pseudo-terminal of its own (25 rows, 80
//                columns, TERM=xterm) as its controlling terminal, this
//                program the terminal: it answers the cursor-position request
//                ESC [ 6 n as a terminal does (the program asks before it
//                shows anything, the cursor at the top left: ESC [ 1 ; 1 R),
//                types 2 Enter 3 Enter 0 Enter once the first prompt shows and
//                a blank at PRESS ANY KEY TO CONTINUE, and reads everything
//                the program writes until it has closed the terminal.
//
// /bin/true and the empty program are started the same way, each way. A run
// is timed from the fork to the return of wait4, whose resource usage gives
// the child's CPU time and peak resident memory (ru_maxrss). The three
// programs take turns (in each round one starts first, the order rotating),
// so that a drift of the machine's speed falls on all alike; the ratios are
// the medians of the ratios of each round.
//
// Goals, for a redirected run: at most the time of a run of /bin/true (the
// median ratio at most 1.0), and a peak resident memory of at most 1 MiB: the
// larger of ru_maxrss and of the high-water mark that /proc shows at the
// closing key wait (VmHWM, see highWaterAtKeyWait). A run at a terminal waits
// for its terminal's replies and keys, and has no such goal.
//
// A forked child starts with a copy of this program's own memory, and until
// its exec that copy counts towards its ru_maxrss. This program is linked like
// the calculator (statically, where the calculator is) to keep that copy
// small (about 130 KiB).
//
// Usage: start_up_bench [--runs N] [PROGRAM [EMPTY_PROGRAM]]
//        (N: 300; PROGRAM and EMPTY_PROGRAM: the ones built beside this one)
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::string_view keys = "2\r3\r0\r";
constexpr std::string_view expectedOutput =
    "Calculate a^(b,c) to polar and rectangular coordinates\r\n"
    "a? 2\r\nb? 3\r\nc? 0\r\n"
    "a= 2  b= 3  c= 0 \r\n"
    "answer in polar coordinates\r\n( 8 angle 0 )\r\n"
    "answer in rectangular coordinates\r\n( 8 , 0 )\r\n"
    "\r\nPRESS ANY KEY TO CONTINUE\r\n";
constexpr std::string_view firstPrompt = "a? ";
constexpr std::string_view keyWait = "PRESS ANY KEY TO CONTINUE";
constexpr std::string_view lastAnswer = "( 8 , 0 )";
constexpr std::string_view positionRequest = "\x1b[6n";
constexpr std::string_view positionReply = "\x1b[1;1R";
constexpr unsigned short terminalRows = 25, terminalColumns = 80;
constexpr int warmUpRounds = 10;
constexpr int highWaterRuns = 20;
constexpr int terminalTimeoutMilliseconds = 5000;
constexpr long goalPeakKibibytes = 1024;
constexpr double goalRatio = 1.0;

enum class Way { redirected, terminal };
constexpr std::array ways = {Way::redirected, Way::terminal};
const char* nameOf(Way way) { return way == Way::redirected ? "redirected" : "terminal"; }

struct Run {
    double wallMicroseconds;
    double cpuMicroseconds;  // user + system
    long peakKibibytes;      // ru_maxrss
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "start_up_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(EXIT_FAILURE);
}

[[noreturn]] void failWith(const char* program, const char* what, const std::string& output = {}) {
    std::fprintf(stderr, "start_up_bench: %s %s\n", program, what);
    if (!output.empty()) std::fprintf(stderr, "%s\n", output.c_str());
    std::exit(EXIT_FAILURE);
}

// Execs `program` in a forked child whose standard input is `input` and
// standard output and error `output`, after `prepare` (run in the child);
// gives the child.
template <typename Prepare>
pid_t start(const char* program, int input, int output, Prepare prepare) {
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        prepare();
        ::dup2(input, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        char* const arguments[] = {const_cast<char*>(program), nullptr};
        ::execve(program, arguments, environ);
        ::_exit(127);
    }
    return child;
}

// Waits for the child; its exit status must be 0.
rusage reap(const char* program, pid_t child) {
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) fail("wait4");
    }
    if (WIFSIGNALED(status)) failWith(program, ("was killed by signal " + std::to_string(WTERMSIG(status))).c_str());
    if (WEXITSTATUS(status) != 0) failWith(program, ("exited with status " + std::to_string(WEXITSTATUS(status))).c_str());
    return usage;
}

double microseconds(const timeval& time) { return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_usec); }

Run measured(std::chrono::steady_clock::time_point started, const rusage& usage) {
    const auto ended = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::micro>(ended - started).count(),
            microseconds(usage.ru_utime) + microseconds(usage.ru_stime), usage.ru_maxrss};
}

// The program's resident high-water mark (VmHWM, KiB) now. ru_maxrss is
// taken from counters that the kernel keeps per processor and adds up only
// now and then (from Linux 6.2 on): it can read low by up to about 128 KiB.
// VmHWM is added up in full.
long highWaterOf(const char* program, pid_t child) {
    long kibibytes = -1;
    const std::string statusPath = "/proc/" + std::to_string(child) + "/status";
    if (std::FILE* status = std::fopen(statusPath.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kibibytes) == 1) break;
        }
        std::fclose(status);
    }
    if (kibibytes < 0) failWith(program, ("has no VmHWM in " + statusPath).c_str());
    return kibibytes;
}

// --- Redirected ------------------------------------------------------------------

// One redirected run, its standard output to `outputFd`.
Run runRedirected(const char* program, int outputFd) {
    int toChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) fail("pipe");
    // The whole input fits in the pipe: it is there before the child starts.
    if (::write(toChild[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) fail("write");
    ::close(toChild[1]);
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = start(program, toChild[0], outputFd, [] {});
    const rusage usage = reap(program, child);
    const Run run = measured(started, usage);
    ::close(toChild[0]);
    return run;
}

// The calculator must do the whole computation before it is timed.
void checkRedirectedOutput(const char* program) {
    char path[] = "/tmp/start_up_bench.XXXXXX";
    const int file = ::mkstemp(path);
    if (file < 0) fail("mkstemp");
    ::unlink(path);
    runRedirected(program, file);
    std::string output(4096, '\0');
    const ssize_t got = ::pread(file, output.data(), output.size(), 0);
    ::close(file);
    output.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (output != expectedOutput) failWith(program, "wrote something other than the answer to 2, 3, 0:", output);
}

// The high-water mark at the closing key wait of a redirected run, where the
// program has done all its work: its input stays open, so that it waits there
// while /proc is read.
long redirectedHighWater(const char* program) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) fail("pipe");
    const pid_t child = start(program, toChild[0], fromChild[1], [] {});
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (::write(toChild[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) fail("write");
    std::string output;
    char buffer[4096];
    while (output.find(keyWait) == std::string::npos) {
        const ssize_t got = ::read(fromChild[0], buffer, sizeof buffer);
        if (got <= 0) failWith(program, "ended before its closing key wait", output);
        output.append(buffer, static_cast<std::size_t>(got));
    }
    const long kibibytes = highWaterOf(program, child);
    ::close(toChild[1]);  // the end of the input ends the key wait
    while (::read(fromChild[0], buffer, sizeof buffer) > 0) {
    }
    ::close(fromChild[0]);
    reap(program, child);
    return kibibytes;
}

// --- At a terminal ---------------------------------------------------------------

struct TerminalRun {
    Run run;
    std::string output;
    long highWater;  // VmHWM at the key wait, when asked for; else −1
};

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) fail("write to the terminal");
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

// One run on a new pseudo-terminal, this program at its master. The keys go
// only where the calculator shows its prompt and its key wait, so the other
// programs get none.
TerminalRun runAtTerminal(const char* program, bool takeHighWater) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) fail("posix_openpt");
    char slaveName[64];
    if (::ptsname_r(master, slaveName, sizeof slaveName) != 0) fail("ptsname_r");
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) fail(slaveName);
    const winsize size{terminalRows, terminalColumns, 0, 0};
    if (::ioctl(slave, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");

    static char* terminalEnvironment[] = {const_cast<char*>("TERM=xterm"), const_cast<char*>("LANG=C.UTF-8"), nullptr};
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = start(program, slave, slave, [slave] {
        // A session of its own, with the pty as its controlling terminal.
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        environ = terminalEnvironment;
    });
    ::close(slave);

    TerminalRun result{{}, {}, -1};
    std::string& output = result.output;
    std::size_t scanned = 0;  // the output before this is searched for requests
    bool typed = false, keyed = false;
    char buffer[4096];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        const int count = ::poll(&ready, 1, terminalTimeoutMilliseconds);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            ::kill(child, SIGKILL);
            failWith(program, "stopped at its terminal; it wrote:", output);
        }
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EIO: the last descriptor of the terminal is closed
        output.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t at; (at = output.find(positionRequest, scanned)) != std::string::npos;) {
            writeAll(master, positionReply);
            scanned = at + positionRequest.size();
        }
        // A request cut by the end of this read is found with the next.
        if (output.size() >= positionRequest.size()) {
            scanned = std::max(scanned, output.size() - (positionRequest.size() - 1));
        }
        if (!typed && output.find(firstPrompt) != std::string::npos) {
            writeAll(master, keys);
            typed = true;
        }
        if (!keyed && output.find(keyWait) != std::string::npos) {
            if (takeHighWater) result.highWater = highWaterOf(program, child);
            writeAll(master, " ");
            keyed = true;
        }
    }
    const rusage usage = reap(program, child);
    result.run = measured(started, usage);
    ::close(master);
    return result;
}

// The calculator at a terminal must do the whole computation before it is timed.
void checkTerminalOutput(const char* program) {
    const TerminalRun run = runAtTerminal(program, false);
    if (run.output.find(lastAnswer) == std::string::npos || run.output.find(keyWait) == std::string::npos) {
        failWith(program, "at a terminal wrote no answer to 2, 3, 0:", run.output);
    }
}

// --- The figures -----------------------------------------------------------------

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Summary {
    double wallMinimum, wallMedian, cpuMedian;
    long peakMaximum;  // of ru_maxrss
};

Summary summarize(const std::vector<Run>& runs) {
    std::vector<double> wall, cpu;
    long peakMaximum = 0;
    for (const Run& run : runs) {
        wall.push_back(run.wallMicroseconds);
        cpu.push_back(run.cpuMicroseconds);
        peakMaximum = std::max(peakMaximum, run.peakKibibytes);
    }
    return {*std::min_element(wall.begin(), wall.end()), median(wall), median(cpu), peakMaximum};
}

// The median of the ratios a / b of the runs of each round.
double medianRatio(const std::vector<Run>& a, const std::vector<Run>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i].wallMicroseconds / b[i].wallMicroseconds);
    return median(ratios);
}

// The last part of a path.
const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

constexpr int programCount = 3;  // the calculator, /bin/true, the empty program

struct WayFigures {
    std::array<std::vector<Run>, programCount> runs;
    long highWater = 0;  // the calculator's largest VmHWM at its key wait
};

Run runOnce(Way way, const char* program, int devNull) {
    return way == Way::redirected ? runRedirected(program, devNull) : runAtTerminal(program, false).run;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    int runCount = 300;
    std::array<const char*, programCount> programs = {VANTRELO_PROGRAM, "/bin/true", VANTRELO_EMPTY_PROGRAM};
    int named = 0;
    for (int i = 1; i < argumentCount; ++i) {
        if (std::strcmp(arguments[i], "--runs") == 0 && i + 1 < argumentCount) {
            runCount = std::max(1, std::atoi(arguments[++i]));
        } else if (arguments[i][0] != '-' && named < 2) {
            programs[named == 0 ? 0 : 2] = arguments[i];
            ++named;
        } else {
            std::fprintf(stderr, "usage: start_up_bench [--runs N] [PROGRAM [EMPTY_PROGRAM]]\n");
            return 2;
        }
    }
    const char* const program = programs[0];
    ::unsetenv("NO87");  // its text would come before the title
    std::signal(SIGPIPE, SIG_IGN);  // a program that ends early is reported, not fatal here
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) fail("/dev/null");
    checkRedirectedOutput(program);
    checkTerminalOutput(program);

    std::array<WayFigures, ways.size()> figures;
    for (std::size_t w = 0; w < ways.size(); ++w) {
        const Way way = ways[w];
        for (int round = -warmUpRounds; round < runCount; ++round) {
            // In each round the programs in turn, a different one first.
            for (int turn = 0; turn < programCount; ++turn) {
                const int which = (turn + (round + warmUpRounds)) % programCount;
                const Run run = runOnce(way, programs[static_cast<std::size_t>(which)], devNull);
                if (round >= 0) figures[w].runs[static_cast<std::size_t>(which)].push_back(run);
            }
        }
        for (int i = 0; i < highWaterRuns; ++i) {
            const long highWater = way == Way::redirected ? redirectedHighWater(program)
                                                          : runAtTerminal(program, true).highWater;
            figures[w].highWater = std::max(figures[w].highWater, highWater);
        }
    }

    std::printf("Whole runs: %d of each program each way, the programs taking turns in each round\n", runCount);
    std::printf("  redirected:    printf '2\\r3\\r0\\r' | PROGRAM > /dev/null\n");
    std::printf("  at a terminal: PROGRAM on a pseudo-terminal, 2 Enter 3 Enter 0 Enter typed at its prompt,\n"
                "                 a blank at its key wait, its position request answered\n");
    std::printf("PROGRAM: %s\nempty:   %s (int main() {}, linked as PROGRAM is)\n\n", program, programs[2]);
    std::printf("  %-10s %-10s %10s %12s %11s %11s %13s\n", "way", "program", "wall min", "wall median",
                "cpu median", "maxrss max", "VmHWM at key");
    for (std::size_t w = 0; w < ways.size(); ++w) {
        for (std::size_t p = 0; p < programCount; ++p) {
            const Summary summary = summarize(figures[w].runs[p]);
            char highWater[32] = "";
            if (p == 0) std::snprintf(highWater, sizeof highWater, "%ld KiB", figures[w].highWater);
            std::printf("  %-10s %-10s %7.1f µs %9.1f µs %8.1f µs %7ld KiB %13s\n", p == 0 ? nameOf(ways[w]) : "",
                        p == 2 ? "empty" : baseName(programs[p]), summary.wallMinimum, summary.wallMedian,
                        summary.cpuMedian, summary.peakMaximum, highWater);
        }
    }
    std::printf("\n  %-10s %-22s %-22s\n", "way", "PROGRAM / /bin/true", "PROGRAM / empty");
    for (std::size_t w = 0; w < ways.size(); ++w) {
        const auto& runs = figures[w].runs;
        std::printf("  %-10s %-22.3f %-22.3f\n", nameOf(ways[w]), medianRatio(runs[0], runs[1]),
                    medianRatio(runs[0], runs[2]));
    }
    std::printf("  (the medians of the ratios of each round's wall times)\n\n");

    const auto& redirected = figures[0];
    const double ratio = medianRatio(redirected.runs[0], redirected.runs[1]);
    const long peak = std::max(redirected.highWater, summarize(redirected.runs[0]).peakMaximum);
    std::printf("Goals of a redirected run: time / /bin/true = %.3f, at most %.2f: %s; peak memory %ld KiB"
                " (the larger of VmHWM and ru_maxrss), at most %ld KiB: %s\n",
                ratio, goalRatio, ratio <= goalRatio ? "met" : "missed", peak, goalPeakKibibytes,
                peak <= goalPeakKibibytes ? "met" : "missed");
    return 0;
}
