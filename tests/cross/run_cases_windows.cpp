// The Windows side of tools/test-windows: runs the program once for each
// line "a b c" of standard input, with "a CR b CR c CR" as its standard input
// and one pipe for both its outputs, and writes for each run
//
//   [run N]
//   what it wrote
//   [exit status S]
//
// to standard output, as bytes. One process under Wine starts every run, so
// that Wine's own start-up is paid once per batch, not once per run.
//
//   cross_run_cases PROGRAM < cases > results
#include <cstdio>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <io.h>

#include "tests/support/windows_process.h"

namespace {

// The program run with `input` as its standard input; what it wrote to
// both outputs, and its exit status. A program that never ran (there is
// nothing of it to compare) gives status 255 and says so.
std::string runOnce(const std::string& program, const std::string& input, unsigned long& status) {
    vantrelo::support::ProcessStart start;
    start.program = program;
    start.errorsApart = false;
    const vantrelo::support::ProcessEnd end = vantrelo::support::runProcess(input, start);
    if (!end.started) {
        status = 255;
        return "cannot start " + program + " (error " + std::to_string(end.startError) + ")";
    }
    status = end.exitStatus;
    return end.output;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    if (argumentCount != 2) {
        std::fputs("usage: cross_run_cases PROGRAM < cases > results\n", stderr);
        return 2;
    }
    const std::string program = arguments[1];
    _setmode(_fileno(stdout), _O_BINARY);  // the results as bytes, no line end turned into CR LF
    std::string a, b, c;
    for (long run = 0; std::cin >> a >> b >> c; ++run) {
        unsigned long status = 0;
        const std::string output = runOnce(program, a + '\r' + b + '\r' + c + '\r', status);
        const std::string result =
            "[run " + std::to_string(run) + "]\n" + output + "\n[exit status " + std::to_string(status) + "]\n";
        std::fwrite(result.data(), 1, result.size(), stdout);
    }
    return 0;
}
