// What the Windows console's key events give the key decoder: the bytes of
// the PC keyboard's two-character form that the console's key table reads
// (terminal_keys_windows.cpp), which the terminal (terminal_windows.h) hands
// out one at a time.
#pragma once

#include <string>

#include <windows.h>

namespace vantrelo {

// The bytes of one key event, as often as its repeat count says (once for a
// count of 0):
//   - a key press: the code-page-437 code of its character, or 0 and the
//     scan code of an extended key, or nothing for a key the system has no
//     event for (Shift, Ctrl or Alt alone, a character beyond the code page);
//   - the release of Alt with a character: that character's code, once. The
//     console gives so what was typed with Alt and the numeric keypad, and
//     what a paste brings that the keyboard's layout has no key for;
//   - any other release: nothing.
std::string bytesOfKeyEvent(const KEY_EVENT_RECORD& event);

}  // namespace vantrelo
