// The terminal put back on every way out, signals and crashes included.
//
// A signal-safe record is kept of what the run changed on the terminal: the
// saved settings (and the raw ones in force), whether the scrolling region is
// set, and the cursor's state. With it:
//
//   Every asynchronous signal whose default action ends the process (SIGTERM,
//   SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, …, and SIGINT while keys come
//   from redirected input): the handler only records the signal and wakes the
//   program; the program then puts the terminal back as at a normal end and
//   dies of the same signal, so that its caller sees it. A second such signal
//   before that is handled at once, as a crash is.
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP: the handler
//   puts the settings back, resets the region (keeping the cursor where it
//   is), shows the cursor in the shape it had at start, and the program dies
//   of the signal.
//   SIGTSTP: the same putting back, then the program stops; when it is
//   continued (or was never stopped, as an orphaned process group is not),
//   the terminal is taken over again as it was (raw settings, region, cursor).
//   SIGCONT after any stop does the same.
//
//   SIGINT while keys come from the terminal: the break key of the keyboard.
//   A signal that was ignored when the program started stays ignored.
//
// The handled signals are blocked while the few bytes of an escape sequence
// are written, so none is ever cut in two; never across a wait.
#pragma once

#include <signal.h>
#include <termios.h>

#include "terminal/screen.h"

namespace vantrelo::terminalGuard {

// Takes note of the terminal once its settings are saved and raw ones set.
// The settings are not copied: `saved` and `raw` must stay for the run.
void arm(int settingsDescriptor, int outputDescriptor, const termios& saved, const termios& raw, bool linuxConsole);
void noteRegionSet(int bottomRow);
void noteCursorShown(CursorShape shape);
void noteCursorHidden();
// The shape the terminal reported at start, put back instead of its default.
void noteCursorShapeAsFound(int shape);
// Bracketed paste and Alt as ESC prefix are on; which of them to turn off again.
void noteKeyModes(bool putBackPaste, bool putBackAltEscape);
// After the normal putting back: the record is no longer needed.
void disarm();

// Installs the handlers. `breakFromKeyboard`: SIGINT is the break key (else it
// ends the program like SIGTERM). `putBack` is called by the program, outside
// any handler, before it dies of a recorded signal.
void installHandlers(bool breakFromKeyboard, void (*putBack)());

// A descriptor that becomes readable when a signal has been recorded, for the
// waits of the program to watch.
int wakeDescriptor();
// Whether the terminal was resized (SIGWINCH, while keys come from it) or the
// program continued after a stop since the last call; takes the note.
bool takeTerminalChange();
// With `breakFromKeyboard`: a descriptor that becomes readable when SIGINT
// has come, and the taking of that break (true when there was one).
int breakDescriptor();
bool takeBreak();
// If a signal is recorded: puts the terminal back and dies of it.
void honourPendingSignal();
// A signal is recorded and about to be honoured.
bool signalPending();
// How long a write waits for the terminal while a signal is honoured, or
// in a handler: a stalled terminal must not keep the program from its end.
inline constexpr int hurriedPatience = 100;

// Blocks the handled signals for the life of the object.
class WriteGuard {
public:
    WriteGuard();
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;

private:
    sigset_t previous_;
};

}  // namespace vantrelo::terminalGuard
