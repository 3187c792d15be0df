// The terminal put back on every way out, signals and crashes included.
//
// One record, safe to read in a signal handler, keeps what the take-over
// changed on the terminal: the settings saved (and the raw ones in force),
// the scrolling region, whether the cursor was hidden or given a shape (and
// the shape the terminal reported at start), the key modes switched on
// (bracketed paste, Alt as an ESC prefix), and where the cursor is to stand
// for the shell. One routine undoes all of it, in this order, and nothing
// else ever puts the terminal back:
//
//   the scrolling region reset, where one is set;
//   the cursor moved to its place for the shell (see below);
//   the cursor's shape as the terminal reported it at start (where it did
//   not say, the shape its entry or its kind gives: terminal.cpp), where
//   the program showed the cursor;
//   the cursor shown;
//   bracketed paste and Alt as an ESC prefix off, each unless the terminal
//   had it on already;
//   the saved settings, exactly (last, with the handled signals blocked, so
//   that a stop can no longer take the terminal over again once they are
//   back).
//
// Once the terminal takes a sequence no longer (gone, or stalled past the
// patience of the write), the rest are not sent; the settings are put back
// all the same.
//
// The cursor's place: the program's output position (where its next
// character would go: the start of the line after its last line end) when
// the program puts the terminal back itself, which is every end but those
// in a handler; in a handler, where the screen last left the cursor, as noted
// at each flush. It is moved there, not saved and restored around the region
// reset: the reset itself homes the cursor, and at a normal end the output
// position lies past a line end the screen never sent (the next character's
// move would have made it), so a restored cursor would leave the shell's
// prompt right behind the program's last text.
//
// The ways out, each through that routine:
//
//   The normal end, an error's end and the break's end (program_end.h): the
//   program puts the terminal back before it exits.
//   Every asynchronous signal whose default action ends the process (SIGTERM,
//   SIGHUP — the terminal hung up —, SIGQUIT, SIGUSR1, SIGALRM, SIGXFSZ, …,
//   and SIGINT while keys come from redirected input): the handler only
//   records the signal and wakes the program; the program then puts the
//   terminal back as at a normal end and dies of the same signal, so that
//   its caller sees it. A second such signal before that is handled at once,
//   as a crash is.
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP: the handler
//   puts the terminal back, and the program dies of the signal.
//   SIGTSTP: the handler puts the terminal back, then the program stops; when
//   it is continued (or was never stopped, as an orphaned process group is
//   not), the terminal is taken over again as the record says (raw settings,
//   region, key modes, cursor). SIGCONT after a stop the program could not
//   see (SIGSTOP) does the same where it finds the terminal's settings
//   changed, as a shell changes them when its job stops. Once
//   the program's own putting back has begun, nothing takes the terminal
//   over again: a stop or a continue that comes during it leaves it as found.
//
//   SIGINT while keys come from the terminal: the break key of the keyboard.
//   A signal that was ignored when the program started stays ignored.
//
// The handled signals are blocked while the few bytes of an escape sequence
// are written, so none is ever cut in two; never across a wait.
#pragma once

#ifdef _WIN32
#include "terminal/terminal_guard_windows.h"
#else

#include <signal.h>
#include <termios.h>

#include "terminal/screen.h"

namespace vantrelo::terminalGuard {

// Takes note of the terminal once its settings are saved and raw ones set.
// The settings are not copied: `saved` and `raw` must stay for the run.
void noteTakeOver(int settingsDescriptor, int outputDescriptor, const termios& saved, const termios& raw,
                  bool linuxConsole);
void noteRegionSet(int bottomRow);
void noteCursorShown(CursorShape shape);
void noteCursorHidden();
// The shape the terminal reported at start (or, where it did not, the one
// it is taken to have), put back instead of its default.
void noteCursorShapeAsFound(int shape);
// Bracketed paste and Alt as ESC prefix are on; which of them to turn off again.
void noteKeyModes(bool putBackPaste, bool putBackAltEscape);
// Where the cursor is to stand once the terminal is put back (row and
// column from 1).
void noteCursorPlace(int row, int column);

// The program's own putting back, at its end: everything in the record
// undone as listed above, and the record given up with the settings (a
// second call does nothing). A sequence waits for room at the terminal as
// long as it takes, open to signals, but only hurriedPatience while a signal
// is honoured; a handler's own putting back uses hurriedPatience.
void putBack();

// Installs the handlers. `breakFromKeyboard`: SIGINT is the break key (else it
// ends the program like SIGTERM). `endOfTheProgram` is called by the program,
// outside any handler, before it dies of a recorded signal: it sends the
// output still gathered, notes the cursor's place and calls putBack().
void installHandlers(bool breakFromKeyboard, void (*endOfTheProgram)());

// A descriptor that becomes readable when a signal has been recorded, for the
// waits of the program to watch.
int wakeDescriptor();
// Whether the wake and break descriptors could be made (with few descriptors
// left they cannot). Without them a signal is still recorded, and a wait that
// is to see it comes back at least every wakelessSlice milliseconds to look.
bool wakeable();
inline constexpr int wakelessSlice = 50;
// What changed since the last call (TerminalChange bits, 0: nothing); takes
// the note. `resized`: SIGWINCH came, while keys come from the terminal (the
// size may be the same). `continuedAfterAStop`: the program was stopped by
// SIGTSTP, or continued (SIGCONT) with the terminal's settings no longer the
// ones it set, as after a SIGSTOP that the shell saw; the terminal is then
// taken over again. A SIGCONT without a stop takes no note.
enum TerminalChange : int { resized = 1, continuedAfterAStop = 2 };
int takeTerminalChange();
// With `breakFromKeyboard`: a descriptor that becomes readable when SIGINT
// has come, and the taking of that break (true when there was one: the
// handler records it whether or not the descriptor could be made).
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
class HandledSignalsBlocked {
public:
    HandledSignalsBlocked();
    ~HandledSignalsBlocked();
    HandledSignalsBlocked(const HandledSignalsBlocked&) = delete;
    HandledSignalsBlocked& operator=(const HandledSignalsBlocked&) = delete;

private:
    sigset_t previous_;
};

}  // namespace vantrelo::terminalGuard

#endif  // _WIN32
