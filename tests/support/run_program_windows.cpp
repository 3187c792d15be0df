// runProgram on Windows: the program started by runProcess
// (windows_process.h) without a console, its standard input, output and
// error on pipes, and an environment block of exactly the entries given.
#include "tests/support/run_program.h"

#include <stdexcept>

#include "tests/support/windows_process.h"

namespace vantrelo::support {

// The program runs in the same Wine (or on Windows itself): no emulator.
bool programRunsUnderEmulator() { return false; }

ProgramRun runProgram(const RunSettings& settings) {
    if (settings.inputRepeated || settings.stdinPath != nullptr || settings.outputTaken != static_cast<std::size_t>(-1)) {
        throw std::logic_error("runProgram: a setting for POSIX only");
    }
    ProcessStart start;
    start.program = VANTRELO_PROGRAM;
    start.arguments = settings.arguments;
    start.environment = settings.environment;
    start.stdoutPath = settings.stdoutPath;
    start.detached = true;               // no console may be reached
    start.patienceMilliseconds = 10000;  // a hung program fails the test
    const ProcessEnd end = runProcess(settings.input, start);
    if (!end.started) throw std::runtime_error("CreateProcessW: error " + std::to_string(end.startError));
    ProgramRun run;
    run.output = end.output;
    run.errors = end.errors;
    run.exitStatus = static_cast<int>(end.exitStatus);
    return run;
}

}  // namespace vantrelo::support
