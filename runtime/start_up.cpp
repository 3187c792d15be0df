// The start-up: from the process start to the calculator's first step.
//   1. a closed pipe must not end the program before the terminal is back:
//      SIGPIPE is ignored, and the failed write is remembered instead;
//   2. NO87: its value written before everything else;
//   3. the redirection flags, from whether standard input and standard output
//      are terminals;
//   4. the terminal taken over where the cursor stands (no clearing, no mode
//      change), every value of the calculator at zero;
//   5. the calculator, which ends the program.
#include <csignal>

#include "calc/calculator.h"
#include "console/console_session.h"
#include "runtime/no87.h"
#include "runtime/program_end.h"

extern char** environ;

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    static vantrelo::ConsoleSession session;
    if (const auto text = vantrelo::no87Text(environ)) {
        session.writeBeforeStart(*text);
        session.writeBeforeStart("\r\n");
    }
    session.start();
    vantrelo::setEndConsole(&session);
    vantrelo::runCalculator(session.output(), session.input());
}
