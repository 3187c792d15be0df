// The start-up of the calculator beside that of /bin/true, the smallest
// program there is: each run is a whole redirected computation, as a script
// makes it,
//
//   printf '2\r3\r0\r' | vantrelo > /dev/null
//
// started with fork and exec, its standard input a pipe that already holds
// the three numbers and its standard output /dev/null. The runs of the two
// programs alternate (A B, then B A, …), so that a drift of the machine's
// speed falls on both alike. Each run is timed from the fork to the return of
// wait4, whose resource usage gives the child's CPU time and peak resident
// memory (ru_maxrss).
//
// Goals: a run of the calculator takes at most the time of a run of /bin/true
// (the median of the pair ratios at most 1.0), and its peak resident memory
// is at most 1 MiB: the larger of ru_maxrss and of the high-water mark that
// /proc shows at the closing key wait (see residentAtKeyWait).
//
// A forked child starts with a copy of this program's own memory, and until
// its exec that copy counts towards its ru_maxrss. This program is linked like
// the calculator (statically, where the calculator is) to keep that copy
// small (about 130 KiB).
//
// Usage: start_up_bench [--runs N] [PROGRAM]   (N: 300; PROGRAM: the one built)
#include <algorithm>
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::string_view input = "2\r3\r0\r";
constexpr std::string_view expectedOutput =
    "Calculate a^(b,c) to polar and rectangular coordinates\r\n"
    "a? 2\r\nb? 3\r\nc? 0\r\n"
    "a= 2  b= 3  c= 0 \r\n"
    "answer in polar coordinates\r\n( 8 angle 0 )\r\n"
    "answer in rectangular coordinates\r\n( 8 , 0 )\r\n"
    "\r\nPRESS ANY KEY TO CONTINUE\r\n";
constexpr int warmUpRuns = 10;
constexpr int highWaterRuns = 20;
constexpr long goalPeakKibibytes = 1024;
constexpr double goalRatio = 1.0;

struct Run {
    double wallMicroseconds;
    double cpuMicroseconds;  // user + system
    long peakKibibytes;      // ru_maxrss
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "start_up_bench: %s: %s\n", what, std::strerror(errno));
    std::exit(EXIT_FAILURE);
}

// One run of `program`, its standard output to `outputFd`; the exit status
// must be 0.
Run runOnce(const char* program, int outputFd) {
    int toChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) fail("pipe");
    // The whole input fits in the pipe: it is there before the child starts.
    if (::write(toChild[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) fail("write");
    ::close(toChild[1]);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(outputFd, STDOUT_FILENO);
        char* const arguments[] = {const_cast<char*>(program), nullptr};
        ::execve(program, arguments, environ);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) fail("wait4");
    }
    const auto end = std::chrono::steady_clock::now();
    ::close(toChild[0]);
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "start_up_bench: %s was killed by signal %d\n", program, WTERMSIG(status));
        std::exit(EXIT_FAILURE);
    }
    if (WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "start_up_bench: %s exited with status %d\n", program, WEXITSTATUS(status));
        std::exit(EXIT_FAILURE);
    }
    const auto microseconds = [](const timeval& time) { return time.tv_sec * 1e6 + static_cast<double>(time.tv_usec); };
    return {std::chrono::duration<double, std::micro>(end - start).count(),
            microseconds(usage.ru_utime) + microseconds(usage.ru_stime), usage.ru_maxrss};
}

// The program must do the whole computation before it is timed.
void checkOutput(const char* program) {
    char path[] = "/tmp/start_up_bench.XXXXXX";
    const int file = ::mkstemp(path);
    if (file < 0) fail("mkstemp");
    ::unlink(path);
    runOnce(program, file);
    std::string output(4096, '\0');
    const ssize_t got = ::pread(file, output.data(), output.size(), 0);
    ::close(file);
    output.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (output != expectedOutput) {
        std::fprintf(stderr, "start_up_bench: %s wrote something other than the answer to 2, 3, 0:\n%s\n", program,
                     output.c_str());
        std::exit(EXIT_FAILURE);
    }
}

// The program's resident high-water mark (VmHWM, KiB) at its closing key
// wait, where it has done all its work: its input stays open, so that it
// waits there while /proc is read. ru_maxrss is taken from counters that
// the kernel keeps per processor and adds up only now and then (from Linux
// 6.2 on): it can read low by up to about 128 KiB. VmHWM is added up in full.
long residentAtKeyWait(const char* program) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) fail("pipe");
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        ::dup2(toChild[0], STDIN_FILENO);
        ::dup2(fromChild[1], STDOUT_FILENO);
        char* const arguments[] = {const_cast<char*>(program), nullptr};
        ::execve(program, arguments, environ);
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    if (::write(toChild[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) fail("write");
    std::string output;
    char buffer[4096];
    while (!output.ends_with(expectedOutput.substr(expectedOutput.rfind("PRESS")))) {
        const ssize_t got = ::read(fromChild[0], buffer, sizeof buffer);
        if (got <= 0) {
            std::fprintf(stderr, "start_up_bench: %s ended before its closing key wait\n", program);
            std::exit(EXIT_FAILURE);
        }
        output.append(buffer, static_cast<std::size_t>(got));
    }
    long kibibytes = -1;
    const std::string statusPath = "/proc/" + std::to_string(child) + "/status";
    if (std::FILE* status = std::fopen(statusPath.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kibibytes) == 1) break;
        }
        std::fclose(status);
    }
    ::close(toChild[1]);  // the end of the input ends the key wait
    while (::read(fromChild[0], buffer, sizeof buffer) > 0) {
    }
    ::close(fromChild[0]);
    int exitStatus = 0;
    while (::waitpid(child, &exitStatus, 0) < 0) {
        if (errno != EINTR) fail("waitpid");
    }
    if (kibibytes < 0) {
        std::fprintf(stderr, "start_up_bench: no VmHWM in %s\n", statusPath.c_str());
        std::exit(EXIT_FAILURE);
    }
    return kibibytes;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Summary {
    double wallMedian, wallMean, cpuMedian, peakMedian;
    long peakMax;
};

Summary summarize(const std::vector<Run>& runs) {
    std::vector<double> wall, cpu, peak;
    double wallSum = 0;
    long peakMax = 0;
    for (const Run& run : runs) {
        wall.push_back(run.wallMicroseconds);
        cpu.push_back(run.cpuMicroseconds);
        peak.push_back(static_cast<double>(run.peakKibibytes));
        wallSum += run.wallMicroseconds;
        peakMax = std::max(peakMax, run.peakKibibytes);
    }
    return {median(wall), wallSum / static_cast<double>(runs.size()), median(cpu), median(peak), peakMax};
}

void printRow(const char* name, const Summary& summary) {
    std::printf("  %-12s %8.1f µs %8.1f µs %8.1f µs %11.0f KiB %8ld KiB\n", name, summary.wallMedian,
                summary.wallMean, summary.cpuMedian, summary.peakMedian, summary.peakMax);
}

// The last part of a path.
const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    int runCount = 300;
    const char* program = VANTRELO_PROGRAM;
    for (int i = 1; i < argumentCount; ++i) {
        if (std::strcmp(arguments[i], "--runs") == 0 && i + 1 < argumentCount) {
            runCount = std::max(1, std::atoi(arguments[++i]));
        } else if (arguments[i][0] != '-') {
            program = arguments[i];
        } else {
            std::fprintf(stderr, "usage: start_up_bench [--runs N] [PROGRAM]\n");
            return 2;
        }
    }
    const char* const reference = "/bin/true";
    ::unsetenv("NO87");  // its text would come before the title
    std::signal(SIGPIPE, SIG_IGN);  // a program that ends early is reported, not fatal here
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull < 0) fail("/dev/null");
    checkOutput(program);

    for (int i = 0; i < warmUpRuns; ++i) {
        runOnce(program, devNull);
        runOnce(reference, devNull);
    }
    std::vector<Run> ours, theirs;
    std::vector<double> pairRatios;
    for (int i = 0; i < runCount; ++i) {
        Run a, b;
        if (i % 2 == 0) {
            a = runOnce(program, devNull);
            b = runOnce(reference, devNull);
        } else {
            b = runOnce(reference, devNull);
            a = runOnce(program, devNull);
        }
        ours.push_back(a);
        theirs.push_back(b);
        pairRatios.push_back(a.wallMicroseconds / b.wallMicroseconds);
    }
    long highWaterMark = 0;
    for (int i = 0; i < highWaterRuns; ++i) highWaterMark = std::max(highWaterMark, residentAtKeyWait(program));

    const Summary oursSummary = summarize(ours), theirsSummary = summarize(theirs);
    std::printf("Start-up: printf '2\\r3\\r0\\r' | PROGRAM > /dev/null, %d runs of each, alternated\n", runCount);
    std::printf("PROGRAM: %s\n", program);
    std::printf("  %-12s %11s %11s %11s %15s %12s\n", "", "wall median", "wall mean", "cpu median", "maxrss median",
                "maxrss max");
    printRow(baseName(program), oursSummary);
    printRow(reference, theirsSummary);

    const double ratio = median(pairRatios);
    std::printf("start-up / %s = %.3f  (median of the pair ratios; of the medians %.3f; goal at most %.2f: %s)\n",
                reference, ratio, oursSummary.wallMedian / theirsSummary.wallMedian, goalRatio,
                ratio <= goalRatio ? "met" : "missed");
    const long peak = std::max(highWaterMark, oursSummary.peakMax);
    std::printf("start-up peak RSS = %ld KiB  (VmHWM at the key wait, the largest of %d runs: %ld KiB; ru_maxrss: %ld KiB;"
                " goal at most %ld KiB: %s)\n",
                peak, highWaterRuns, highWaterMark, oursSummary.peakMax, goalPeakKibibytes,
                peak <= goalPeakKibibytes ? "met" : "missed");
    return 0;
}
