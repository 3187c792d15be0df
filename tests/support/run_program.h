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

// Whether the program runs under an emulator, as a cross build's does under
// qemu-user (which comes first on its command line). The emulator keeps one
// entry per name of the environment it is given.
bool programRunsUnderEmulator();

}  // namespace vantrelo::support
