// The source of key events that the line editor and the key poll read: the
// terminal's keyboard (terminal_keyboard.h), or standard input's bytes taken
// one per event (standard_input_keys.h).
#pragma once

#include <optional>

#include "terminal/key_event.h"

namespace vantrelo {

class KeyEventSource {
public:
    virtual ~KeyEventSource() = default;

    // The next key event; without `wait`, none when no key is waiting. None
    // also at the end of a redirected standard input (then atEnd() is true).
    virtual std::optional<KeyEvent> readKeyEvent(bool wait) = 0;
    // Whether a key press is waiting (the terminal's keyboard only).
    virtual bool keyWaiting() = 0;
    // Whether the next event can be taken without waiting: a key press
    // waiting, or bytes of standard input already read in.
    virtual bool eventWaiting() { return keyWaiting(); }
    // Sleeps until a key, the break key, a signal or the end of the input
    // arrives, so that a poll without waiting does not spin. Standard input
    // is read waiting, so for it there is nothing to sleep for.
    virtual void idle() = 0;
    virtual bool atEnd() const = 0;
    // True when the events come from standard input bytes, not the keyboard.
    virtual bool redirected() const = 0;
    // True when the terminal itself shows what is typed and ends the line
    // (a dumb terminal's own line editing): the line is not echoed again.
    virtual bool echoedByTerminal() const { return false; }
};

}  // namespace vantrelo
