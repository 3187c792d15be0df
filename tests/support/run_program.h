// Runs the built program as a child process with standard input and output
// redirected, and gathers what it writes and how it ends.
#pragma once

#include <string>
#include <vector>

namespace vantrelo::support {

struct ProgramRun {
    std::string output;   // standard output, byte for byte
    std::string errors;   // standard error
    int exitStatus = -1;  // the status, or 128 + the signal that ended it
};

// `input` is fed to standard input (closed at its end); `environment` entries
// are NAME=value and replace the inherited environment; `stdoutPath`, when
// given, is opened for standard output instead of a pipe (for /dev/full);
// `arguments` follow the program's name.
ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment = {},
                      const char* stdoutPath = nullptr, const std::vector<std::string>& arguments = {});

// More ways to feed and drain the program than runProgram's (POSIX only).
struct RunSettings {
    std::string input;
    // The input fed again and again until the program ends, as `yes` feeds it.
    bool inputRepeated = false;
    // Opened for standard input instead of the pipe, when given (for "/").
    const char* stdinPath = nullptr;
    const char* stdoutPath = nullptr;
    // Standard output's pipe closed once this many bytes have come, as
    // `head -c` closes it.
    std::size_t outputTaken = static_cast<std::size_t>(-1);
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
};
ProgramRun runProgram(const RunSettings& settings);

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
