// Standard input's bytes as key events, one byte per event: the character of
// its code, but for the byte 0xFE. A stream of bytes has no extended keys,
// and this byte takes their part: it is read as the extended key of scan code
// 0xFE, which no key has, so the line editor beeps at it as at every extended
// key without a use, and the key poll gives it as an extended key's text, the
// character 0 and 0xFE. (The line editor places the character 0xFE for the
// byte 0: editKeys in console/line_editor.h.)
#pragma once

#include <optional>

#include "console/key_event_source.h"
#include "terminal/standard_streams.h"

namespace vantrelo {

class StandardInputKeys final : public KeyEventSource {
public:
    // `fromDumbTerminal`: the bytes are a dumb terminal's lines, typed and
    // echoed by the terminal itself and sent whole at Enter, which may end
    // them with LF as well as CR.
    StandardInputKeys(StandardInput& input, bool fromDumbTerminal)
        : input_(input), fromDumbTerminal_(fromDumbTerminal) {}

    std::optional<KeyEvent> readKeyEvent(bool) override;
    bool keyWaiting() override { return false; }
    bool eventWaiting() override { return input_.bytesBuffered(); }
    void idle() override {}
    bool atEnd() const override { return input_.atEnd(); }
    bool redirected() const override { return true; }
    bool echoedByTerminal() const override { return fromDumbTerminal_; }

private:
    StandardInput& input_;
    bool fromDumbTerminal_;
};

}  // namespace vantrelo
