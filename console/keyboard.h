// The two sources of key events: the terminal's keyboard, decoded from its
// escape sequences, and a redirected standard input, one byte per event.
#pragma once

#include <optional>

#include "terminal/key_decoder.h"
#include "console/key_input.h"
#include "terminal/standard_streams.h"
#include "terminal/terminal.h"

namespace vantrelo {

class ConsoleKeyboard final : public KeyInput {
public:
    ConsoleKeyboard(Terminal& terminal, DecoderSettings settings);

    std::optional<KeyEvent> readKeyEvent(bool wait) override;
    bool keyWaiting() override;
    bool atEnd() const override { return !waiting_ && decoder_.endOfInput(); }
    bool redirected() const override { return false; }

    // Throws away every key typed so far.
    void discardTypedKeys();
    // Sleeps until a key, the break key, a signal or the end of the input
    // arrives, so that polling does not spin.
    void idle();

private:
    Terminal& terminal_;
    KeyDecoder decoder_;
    std::optional<KeyEvent> waiting_;  // a key taken to see whether one was waiting
};

// Standard input, one byte per event: the character of its code, but for the
// byte 0xFE. A stream of bytes has no extended keys, and this byte takes their
// part: it is read as the extended key of scan code 0xFE, which no key has, so
// the line editor beeps at it as at every extended key without a use, and the
// key poll gives it as an extended key's text, the character 0 and 0xFE. (The
// line editor places the character 0xFE for the byte 0: editKeys in
// console/line_editor.h.)
class RedirectedKeyboard final : public KeyInput {
public:
    // `fromDumbTerminal`: the bytes are a dumb terminal's lines, typed and
    // echoed by the terminal itself and sent whole at Enter, which may end
    // them with LF as well as CR.
    RedirectedKeyboard(StandardInput& input, bool fromDumbTerminal)
        : input_(input), fromDumbTerminal_(fromDumbTerminal) {}

    std::optional<KeyEvent> readKeyEvent(bool) override;
    bool keyWaiting() override { return false; }
    bool atEnd() const override { return input_.atEnd(); }
    bool redirected() const override { return true; }
    bool echoedByTerminal() const override { return fromDumbTerminal_; }

private:
    StandardInput& input_;
    bool fromDumbTerminal_;
};

}  // namespace vantrelo
