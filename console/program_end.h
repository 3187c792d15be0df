// Every end of the program. The four the program takes, none of which
// returns:
//
//   endProgram           the normal end: nothing written; status 0.
//   breakProgram         "*Break*" right behind the typed text; status 130.
//   raiseRunTimeError    line end, the message, for a numbered error the suffix
//                        " in " "module " "VANTRELO" " at address " SSSS:OOOO,
//                        line end; status 1.
//   endAfterStreamFailure  at the first write that standard output could not
//                        take, or the first read of standard input that
//                        failed (not its end: that ends a prompted read with
//                        "Input past end of file" and the key wait normally):
//                        a line end where standard output still takes one,
//                        nothing else; status 1.
//
// Then the end sequence: the error pause (only after an error or the break,
// only when neither standard handle is redirected and the keys have not ended: line end, "Hit any key
// to return to system", a short pause, the keys typed so far discarded, one
// key waited for, line end); the terminal put back as it was found; the exit.
// A write that standard output could not take and a read of standard input
// that failed are each named in one line on standard error, after the
// terminal is put back ("vantrelo: write error on standard output: " and
// "vantrelo: read error on standard input: ", then the cause as strerror
// words it), and the status is then at least 1.
//
// And the ends by a signal, at a terminal (terminal_guard.h): a signal that
// ends the process (SIGTERM, SIGHUP when the terminal hangs up, SIGQUIT, …)
// is honoured by the program at its next wait or write: the terminal put back
// as above, no error pause, and the program dies of the signal; a crash
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, …) or a second such signal puts
// the terminal back in the handler and dies of it; SIGTSTP puts it back and
// stops, and it is taken over again when the program continues. Every one of
// them puts the terminal back by the same routine. A terminal that hangs up
// without a SIGHUP is the end of the keys, taken as the end of redirected
// input is.
#pragma once

#include <string_view>

#include "console/error_numbers.h"
#include "console/failure_place.h"

namespace vantrelo {

// What the ends need of the console of the run.
class EndConsole {
public:
    virtual ~EndConsole() = default;
    virtual bool stdinRedirected() const = 0;
    virtual bool stdoutRedirected() const = 0;
    // The keys have ended (a terminal that hung up): no pause waits for one.
    virtual bool inputEnded() const = 0;
    // Characters to standard output at the output position, one at a time;
    // gathered until the next line end or send.
    virtual void writeEndText(std::string_view text) = 0;
    // CR LF; on the console column 1 and the next row, the window moving its
    // text up at its last row. Sends what has gathered.
    virtual void writeEndLine() = 0;
    // Sends what has gathered, before a wait.
    virtual void sendEndText() = 0;
    virtual void discardTypedKeys() = 0;
    virtual void waitForOneKey() = 0;
    // The terminal as it was found: settings, scrolling region, cursor.
    virtual void putBack() = 0;
    // The errno of the first write that standard output could not take, or 0.
    virtual int outputFailure() const = 0;
    // The errno of the read of standard input that failed, or 0.
    virtual int inputFailure() const = 0;
};

// Registered once by the start-up, before the console of the run is started
// (whose first line may already find standard output failing).
void setEndConsole(EndConsole* console);

[[noreturn]] void endProgram();
[[noreturn]] void breakProgram();
[[noreturn]] void raiseRunTimeError(ErrorNumber error, FailurePlace place);
[[noreturn]] void endAfterStreamFailure();

// The exit statuses.
inline constexpr int exitNormal = 0;
inline constexpr int exitAfterError = 1;
inline constexpr int exitAfterBreak = 130;

}  // namespace vantrelo
