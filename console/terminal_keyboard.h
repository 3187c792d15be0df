// The terminal's keyboard as key events, decoded from its escape sequences.
#pragma once

#include <optional>

#include "console/key_event_source.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal.h"

namespace vantrelo {

class TerminalKeyboard final : public KeyEventSource {
public:
    TerminalKeyboard(Terminal& terminal, DecoderSettings settings);

    std::optional<KeyEvent> readKeyEvent(bool wait) override;
    bool keyWaiting() override;
    void idle() override;
    bool atEnd() const override { return !waiting_ && decoder_.endOfInput(); }
    bool redirected() const override { return false; }

    // Throws away every key typed so far.
    void discardTypedKeys();

private:
    Terminal& terminal_;
    KeyDecoder decoder_;
    std::optional<KeyEvent> waiting_;  // a key taken to see whether one was waiting
};

}  // namespace vantrelo
