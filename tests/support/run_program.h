// Runs the built program as a child process with standard input and output
// redirected, and gathers what it writes and how it ends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantrelo::support {

struct ProgramRun {
    std::string output;   // standard output, byte for byte
    std::string errors;   // standard error
    int exitStatus = -1;  // the status, or 128 + the signal that ended it
};

// How the program is fed and drained. `input` is fed to standard input
// (closed at its end); `environment` entries are NAME=value and replace the
// inherited environment; `stdoutPath`, when given, is opened for standard
// output instead of a pipe (for /dev/full); `arguments` follow the program's
// name.
struct RunSettings {
    std::string input;
    std::vector<std::string> environment;
    const char* stdoutPath = nullptr;
    std::vector<std::string> arguments;
    // POSIX only, beyond these:
    // the input fed again and again until the program ends, as `yes` feeds it;
    bool inputRepeated = false;
    // opened for standard input instead of the pipe, when given (for "/");
    const char* stdinPath = nullptr;
    // standard output's pipe closed once this many bytes have come, as
    // `head -c` closes it.
    std::size_t outputTaken = static_cast<std::size_t>(-1);
};
ProgramRun runProgram(const RunSettings& settings);

inline ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment = {},
                             const char* stdoutPath = nullptr, const std::vector<std::string>& arguments = {}) {
    return runProgram(RunSettings{input, environment, stdoutPath, arguments});
}

// Standard input and output one end of a stream socket, as a network
// service's are: `input` sent, then the other end closed once the output
// holds `resetOnceOutputHolds`, with that output unread, which resets the
// connection (POSIX only).
ProgramRun runProgramOnAResetSocket(const std::string& input, const std::string& resetOnceOutputHolds);

// Whether the program runs under an emulator, as a cross build's does under
// qemu-user (which comes first on its command line). The emulator keeps one
// entry per name of the environment it is given.
bool programRunsUnderEmulator();

}  // namespace vantrelo::support
