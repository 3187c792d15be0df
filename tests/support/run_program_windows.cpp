// runProgram on Windows: the program started by runProcess
// (windows_process.h) without a console, its standard input, output and
// error on pipes, and an environment block of exactly the entries given.
#include "tests/support/run_program.h"

#include <stdexcept>

#include "tests/support/windows_process.h"

namespace vantrelo::support {

// The program runs in the same Wine (or on Windows itself): no emulator.
bool programRunsUnderEmulator() { return false; }

ProgramRun runProgram(const std::string& input, const std::vector<std::string>& environment, const char* stdoutPath,
                      const std::vector<std::string>& arguments) {
    ProcessStart start;
    start.program = VANTRELO_PROGRAM;
    start.arguments = arguments;
    start.environment = environment;
    start.stdoutPath = stdoutPath;
    start.detached = true;               // no console may be reached
    start.patienceMilliseconds = 10000;  // a hung program fails the test
    const ProcessEnd end = runProcess(input, start);
    if (!end.started) throw std::runtime_error("CreateProcessW: error " + std::to_string(end.startError));
    ProgramRun run;
    run.output = end.output;
    run.errors = end.errors;
    run.exitStatus = static_cast<int>(end.exitStatus);
    return run;
}

}  // namespace vantrelo::support
