// Where the line editor and the key poll take their key events from: the
// keyboard of the console, or standard input read one byte per event.
#pragma once

#include <optional>

#include "terminal/key_event.h"

namespace vantrelo {

class KeyInput {
public:
    virtual ~KeyInput() = default;

    // The next key event; without `wait`, none when no key is waiting. None
    // also at the end of a redirected standard input (then atEnd() is true).
    virtual std::optional<KeyEvent> readKeyEvent(bool wait) = 0;
    // Whether a key press is waiting (the console only).
    virtual bool keyWaiting() = 0;
    virtual bool atEnd() const = 0;
    // True when the events come from standard input bytes, not the keyboard.
    virtual bool redirected() const = 0;
    // True when the terminal itself shows what is typed and ends the line
    // (a dumb terminal's own line editing): the line is not echoed again.
    virtual bool echoedByTerminal() const { return false; }
};

}  // namespace vantrelo
