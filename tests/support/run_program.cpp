/*
 * Starts the built program as a child in a session of its own, exchanges bytes with it over pipes
 * or a socket, and turns its end into one number. Both entry points set up the descriptors as
 * spawn file actions, hand these to a common helper that builds the argument and environment
 * arrays, then run a poll loop under a deadline. A loop that gives up sets a hung flag, which
 * makes the final wait kill the child at once. Failing to create the descriptors or to spawn
 * throws instead.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

extern char** environ;

namespace vantrelo::support {

namespace {
// A cross build's programs run as EMULATOR … PROGRAM ARGUMENTS.
#ifdef VANTRELO_EMULATOR
const char* const emulatorWords[] = {VANTRELO_EMULATOR};
#else
// An array cannot be empty, so a single null stands for no emulator; both readers of the array
// test for it.
const char* const emulatorWords[] = {nullptr};
#endif

// Starts the program with `actions` for its descriptors, in a new session:
// no controlling terminal may be reached.
pid_t spawnProgram(posix_spawn_file_actions_t& actions, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    // posix_spawn wants pointers to writable characters, so the strings are copied first. The
    // pointers are taken once each copy is complete, and the copies must outlive the call.
    std::vector<std::string> entries = environment;
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (const char* word : emulatorWords) {
        if (word != nullptr) argv.push_back(const_cast<char*>(word));
    }
    argv.push_back(const_cast<char*>(VANTRELO_PROGRAM));
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child;
    // The first word is also the path to execute, so under an emulator it is the emulator that
    // starts and the program is its argument. PATH is not searched.
    if (posix_spawn(&child, argv.front(), &actions, &attributes, argv.data(), envp.data()) != 0) {
        throw std::runtime_error("spawn");
    }
    // The caller's actions are used up here: it initialises them, but must not use or destroy them
    // after this call.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

// The status of a program, waited for at most ten seconds (at once killed
// when `hung`): 128 + the signal that ended it.
int statusOf(pid_t child, bool hung) {
    int status = 0;
    // waitpid gives 0 while the child still runs; 1000 rounds of 10 ms make the ten seconds.
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (hung || waited == 1000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    // A child killed here for hanging reports 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool programRunsUnderEmulator() { return emulatorWords[0] != nullptr; }

ProgramRun runProgram(const RunSettings& settings) {
    const std::string& input = settings.input;
    const char* const stdoutPath = settings.stdoutPath;
    int toChild[2], fromChild[2], errorsFromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0 || ::pipe(errorsFromChild) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (settings.stdinPath != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, settings.stdinPath, O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    }
    if (stdoutPath != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild[1], STDERR_FILENO);
    // Closed after the dup2 actions, since actions run in the order added. A child that kept the
    // write end of its own input pipe would never read end of file.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    const pid_t child = spawnProgram(actions, settings.environment, settings.arguments);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(errorsFromChild[1]);

    ProgramRun run;
    // An empty view means from here on that nothing is left to feed and the write end is closed.
    // It points into the settings' string, which is not copied.
    std::string_view left = settings.stdinPath != nullptr ? std::string_view{} : std::string_view{input};
    ::signal(SIGPIPE, SIG_IGN);
    if (left.empty()) ::close(toChild[1]);
    pollfd watched[3] = {{fromChild[0], POLLIN, 0}, {errorsFromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}};
    // Ten seconds in all: a hung program fails the test (also one that keeps
    // taking repeated input).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool hung = false;
    // Counts the two output pipes still open. The loop ends when both are closed, not when the
    // child exits, so output written just before the exit is still gathered.
    int open = 2;
    // The assignment inside the condition keeps the reason for leaving: hung stays false when both
    // pipes have closed.
    while (open > 0 && !(hung = std::chrono::steady_clock::now() > deadline)) {
        // Once the input is done its descriptor is closed and could be reused, so the third entry
        // is left out of the poll.
        const int count = left.empty() ? 2 : 3;
        if (::poll(watched, static_cast<nfds_t>(count), 10000) <= 0) {
            hung = true;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd >= 0 && (watched[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                // With outputTaken 5000, a full first read takes 4096 bytes and the next asks for
                // 904 at most. The size therefore never passes the limit and the subtraction
                // cannot wrap.
                const std::size_t wanted = i == 0 ? std::min(sizeof buffer, settings.outputTaken - run.output.size())
                                                  : sizeof buffer;
                const ssize_t got = ::read(watched[i].fd, buffer, wanted);
                if (got > 0) {
                    (i == 0 ? run.output : run.errors).append(buffer, static_cast<std::size_t>(got));
                }
                if (got <= 0 || (i == 0 && run.output.size() == settings.outputTaken)) {
                    ::close(watched[i].fd);
                    // poll skips negative descriptors, so the other pipe can go on alone.
                    watched[i].fd = -1;
                    --open;
                }
            }
        }
        if (!left.empty() && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t written = ::write(toChild[1], left.data(), left.size());
            if (written > 0) left.remove_prefix(static_cast<std::size_t>(written));
            if (written > 0 && left.empty() && settings.inputRepeated) left = input;
            // With SIGPIPE ignored, a reader that has gone shows as a failed write. That ends the
            // feeding without counting as a hang.
            if (written < 0 || left.empty()) {
                left = {};
                ::close(toChild[1]);
            }
        }
    }
    // Still open when the program closed both outputs before taking all its input, or when time
    // ran out.
    if (!left.empty()) ::close(toChild[1]);
    run.exitStatus = statusOf(child, hung);
    return run;
}

ProgramRun runProgramOnAResetSocket(const std::string& input, const std::string& resetOnceOutputHolds) {
    int ends[2], errorsFromChild[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0 || ::pipe(errorsFromChild) != 0) {
        throw std::runtime_error("socketpair");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild[1], STDERR_FILENO);
    for (int fd : {ends[0], ends[1], errorsFromChild[0], errorsFromChild[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    const pid_t child = spawnProgram(actions, {}, {});
    ::close(ends[1]);
    ::close(errorsFromChild[1]);
    ::signal(SIGPIPE, SIG_IGN);

    ProgramRun run;
    // The whole input goes in one write before any output is looked at; a partial write counts as
    // hung.
    bool hung = ::write(ends[0], input.data(), input.size()) != static_cast<ssize_t>(input.size());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The output is only looked at, never read: it is still there when the
    // end closes.
    while (!hung && run.output.find(resetOnceOutputHolds) == std::string::npos) {
        pollfd readable{ends[0], POLLIN, 0};
        hung = ::poll(&readable, 1, 10000) <= 0 || std::chrono::steady_clock::now() > deadline;
        std::string peeked(1 << 16, '\0');
        const ssize_t got = ::recv(ends[0], peeked.data(), peeked.size(), MSG_PEEK);
        if (got <= 0) break;
        // A peek starts at the first unread byte each time, so the result replaces the earlier
        // output instead of being appended to it.
        peeked.resize(static_cast<std::size_t>(got));
        // Unread bytes keep the socket readable and poll returns at once; the pause stops the loop
        // from spinning while nothing new comes.
        if (peeked == run.output) ::usleep(1000);
        run.output = std::move(peeked);
    }
    ::close(ends[0]);
    char buffer[4096];
    // Errors are read only after the socket is closed, up to end of file, so what the program
    // reports about the reset is included.
    while (!hung) {
        pollfd readable{errorsFromChild[0], POLLIN, 0};
        hung = ::poll(&readable, 1, 10000) <= 0;
        const ssize_t got = hung ? 0 : ::read(errorsFromChild[0], buffer, sizeof buffer);
        if (got <= 0) break;
        run.errors.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(errorsFromChild[0]);
    run.exitStatus = statusOf(child, hung);
    return run;
}

}  // namespace vantrelo::support
