// A program started on Windows with its standard input fed from bytes and its
// outputs collected: the one way the Windows test programs start a process
// (runProgram of run_program.h, and the runner of tools/test-windows's
// redirected runs, tests/cross/run_cases_windows.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrelo::support {

struct ProcessStart {
    // The program and the words after it on its command line, as UTF-8.
    std::string program;
    std::vector<std::string> arguments;
    // NAME=value entries, as UTF-8, replacing the inherited environment;
    // none: the environment is inherited.
    std::optional<std::vector<std::string>> environment;
    // Standard error on a pipe of its own; else on the output's pipe, the
    // two interleaved as written.
    bool errorsApart = true;
    // Opened for standard output instead of a pipe, when given.
    const char* stdoutPath = nullptr;
    // Started without a console, so that none can be reached.
    bool detached = false;
    // How long the program may run before it is ended with status 137
    // (a hung program); none: as long as it takes.
    std::optional<unsigned> patienceMilliseconds;
};

struct ProcessEnd {
    bool started = false;
    unsigned startError = 0;  // GetLastError() of the last try, when it did not start
    std::string output;       // standard output (and error, unless apart), byte for byte
    std::string errors;       // standard error, when apart
    unsigned long exitStatus = 0;
};

// Runs the program with `input` on its standard input (closed at its end).
// Under Wine a start fails now and then on a busy machine: it is tried again,
// three times at the most.
ProcessEnd runProcess(const std::string& input, const ProcessStart& start);

}  // namespace vantrelo::support
