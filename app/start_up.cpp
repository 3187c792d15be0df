// The start-up: from the process start to the calculator's first step.
//   0. the standard streams prepared (prepareStandardStreams): a closed pipe
//      must not end the program before the terminal is back, so the failed
//      write ends the run as any other failed write does, and their bytes are
//      written as they are;
//   1. the command line: --help, --version, or a refusal, before anything
//      touches the terminal;
//   2. NO87: its value written before everything else;
//   3. the redirection flags, from whether standard input and standard output
//      are terminals;
//   4. the terminal taken over where the cursor stands (no clearing, no mode
//      change), every value of the calculator at zero;
//   5. the calculator, which ends the program.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "calc/calculator.h"
#include "console/console_session.h"
#include "app/command_line.h"
#include "app/no87.h"
#include "console/program_end.h"
#include "terminal/standard_streams.h"

namespace {

// Text to standard output for --help and --version; a write error is named
// as the calculator names it, with status 1.
int writeAndExit(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "vantrelo: write error on standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    vantrelo::prepareStandardStreams();
    const vantrelo::CommandLine line =
        vantrelo::readCommandLine(argumentCount, vantrelo::programArguments(argumentCount, arguments));
    switch (line.action) {
        case vantrelo::CommandLine::Action::showHelp: return writeAndExit(vantrelo::usageText());
        case vantrelo::CommandLine::Action::showVersion: return writeAndExit(vantrelo::versionText());
        case vantrelo::CommandLine::Action::refuse:
            std::fprintf(stderr, "%s\nTry 'vantrelo --help' for more information.\n", line.complaint.c_str());
            return vantrelo::exitBadUsage;
        case vantrelo::CommandLine::Action::runCalculator: break;
    }
    static vantrelo::ConsoleSession session;
    vantrelo::setEndConsole(&session);  // the start's own first line may fail to be written
    session.start(vantrelo::no87Text(vantrelo::processEnvironment()).value_or(""));
    vantrelo::runCalculator(session.output(), session.input());
}
