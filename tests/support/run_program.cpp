/*
 * Starts the built program as a child on three pipes, feeds its input while collecting its output
 * and errors, and returns those with its exit status. Descriptors and argument lists are set up
 * first, then the child is spawned, and one poll loop serves all the pipes so that neither output
 * stream waits for the other. The child is reaped only after that loop, since it may still be
 * writing until then.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace vantrelo::support {

namespace {
// A cross build's programs run as EMULATOR … PROGRAM ARGUMENTS.
#ifdef VANTRELO_EMULATOR
const char* const emulatorWords[] = {VANTRELO_EMULATOR};
#else
// A lone null stands for no emulator, as an array cannot be empty; the argument loop skips it.
const char* const emulatorWords[] = {nullptr};
#endif
}  // namespace

bool programRunsUnderEmulator() { return emulatorWords[0] != nullptr; }

ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment, const char* stdoutPath,
                      const std::vector<std::string>& arguments) {
    int toChild[2], fromChild[2], errorsFromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0 || ::pipe(errorsFromChild) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    if (stdoutPath != nullptr) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath, O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errorsFromChild[1], STDERR_FILENO);
    // The child must not keep toChild[1]: holding a write end of its own standard input, it would
    // never see end of file there.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1], errorsFromChild[0], errorsFromChild[1]}) {
        posix_spawn_file_actions_addclose(&actions, fd);
    }
    // No controlling terminal may be reached: a new session has none.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

    // Copies, because the spawn call takes pointers to mutable characters; they must stay
    // unchanged until it returns.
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
    // The first word is the emulator's if there is one, else the program's; it is taken as a path,
    // with no PATH search.
    if (posix_spawn(&child, argv.front(), &actions, &attributes, argv.data(), envp.data()) != 0) {
        throw std::runtime_error("spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(errorsFromChild[1]);

    ProgramRun run;
    std::string_view left = input;
    ::signal(SIGPIPE, SIG_IGN);
    if (left.empty()) ::close(toChild[1]);
    pollfd watched[3] = {{fromChild[0], POLLIN, 0}, {errorsFromChild[0], POLLIN, 0}, {toChild[1], POLLOUT, 0}};
    // Counts the two output pipes only: the loop ends once both reach end of file, even with input
    // left. With stdoutPath set, the first ends at once and output stays empty.
    int open = 2;
    while (open > 0) {
        const int count = left.empty() ? 2 : 3;
        if (::poll(watched, static_cast<nfds_t>(count), 10000) <= 0) break;  // a hung program fails the test
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd >= 0 && (watched[i].revents & (POLLIN | POLLHUP)) != 0) {
                char buffer[4096];
                const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? run.output : run.errors).append(buffer, static_cast<std::size_t>(got));
                } else {
                    ::close(watched[i].fd);
                    // poll passes over a negative descriptor, so a finished stream is not read
                    // again.
                    watched[i].fd = -1;
                    --open;
                }
            }
        }
        if (!left.empty() && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            const ssize_t written = ::write(toChild[1], left.data(), left.size());
            if (written > 0) left.remove_prefix(static_cast<std::size_t>(written));
            // A failed write, as when the child has closed its input, drops the rest; the output
            // is still gathered.
            if (written < 0 || left.empty()) {
                left = {};
                ::close(toChild[1]);
            }
        }
    }
    if (!left.empty()) ::close(toChild[1]);
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1000) {  // ten seconds: a hung program fails the test
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    // A child killed by SIGKILL (9) gives 128 + 9 = 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace vantrelo::support
