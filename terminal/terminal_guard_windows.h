// The console put back on every way out, on Windows (terminal_guard.h
// includes this file there).
//
// One record keeps what the take-over changed: the input and output modes,
// the cursor's size and visibility and the input and output code pages as
// found, and where the cursor is to stand for the shell. One routine undoes
// all of it, in this order, and nothing else ever puts the console back:
//
//   the cursor moved to its place for the shell (the program's output
//   position, as on POSIX);
//   the cursor's size and visibility as found;
//   the input and output modes as found;
//   the input and output code pages as found.
//
// The ways out, each through that routine:
//
//   The normal end, an error's end and the break's end (program_end.h): the
//   program puts the console back before it exits.
//   Ctrl+Break while keys come from the console: the break key of the
//   keyboard (Ctrl+C is a key then). Ctrl+C and Ctrl+Break while keys come
//   from redirected input: the end a SIGINT gives on POSIX, status 130.
//   A closed console window, a logoff, a shutdown: the end a SIGHUP (129)
//   or a SIGTERM (143) gives on POSIX. The control handler runs on a thread
//   of its own; it puts the console back and ends the process there, before
//   the system does.
#pragma once

#include "terminal/screen.h"

namespace vantrelo::terminalGuard {

// Takes note of the console once its state is saved (the handles are
// HANDLEs). `windowTop`, `windowLeft`: the screen buffer's cell of the
// window's first row and column, for the cursor's place.
void noteTakeOver(void* input, void* output, unsigned long inputMode, unsigned long outputMode,
                  unsigned long cursorSize, bool cursorVisible, unsigned inputCodePage, unsigned outputCodePage,
                  int windowTop, int windowLeft);
// The window moved in the screen buffer (a resize).
void noteWindow(int windowTop, int windowLeft);
void noteCursorPlace(int row, int column);

// The program's own putting back, at its end: everything in the record
// undone as listed above, once (a second call does nothing).
void putBack();

// Installs the control handler at start, before anything is taken over (and
// for good when there is no console to take over, both streams redirected):
// until installHandlers, Ctrl+C and Ctrl+Break end the program with 130, a
// closed window with 129, a logoff or shutdown with 143, as the matching
// signals on POSIX, not with the system's STATUS_CONTROL_C_EXIT.
void installEndsBeforeTheTakeOver();

// Installs the control handler. `breakFromKeyboard`: Ctrl+Break is the break
// key (else Ctrl+C and Ctrl+Break end the program). `endOfTheProgram` is
// called before the program ends from the handler: it sends the output still
// gathered, notes the cursor's place and calls putBack().
void installHandlers(bool breakFromKeyboard, void (*endOfTheProgram)());

// An event (a HANDLE) that is set when the break key came, for the waits of
// the program to watch, and the taking of that break (true when there was one).
void* breakEvent();
bool takeBreak();

}  // namespace vantrelo::terminalGuard
