// The start-up: from the process start to the calculator's first step.
//   1. a closed pipe must not end the program before the terminal is back:
//      SIGPIPE is ignored, and the failed write is remembered instead;
//   2. the redirection flags, from whether standard input and standard output
//      are terminals;
//   3. the terminal taken over where the cursor stands (no clearing, no mode
//      change);
//   4. the calculator, which ends the program.
#include <csignal>

#include "calc/calculator.h"
#include "console/console_session.h"
#include "runtime/program_end.h"

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    static vantrelo::ConsoleSession session;
    session.start();
    vantrelo::setEndConsole(&session);
    vantrelo::runCalculator(session.output(), session.input());
}
