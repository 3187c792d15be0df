/*
 * Serves key events from the decoder through a one-event buffer, waiting_, which a poll or an idle
 * period fills. The buffered event was taken before anything still in the decoder, so the next
 * read gives it first.
 */
#include "console/terminal_keyboard.h"

namespace vantrelo {

TerminalKeyboard::TerminalKeyboard(Terminal& terminal, DecoderSettings settings)
    : terminal_(terminal), decoder_(terminal, settings) {}

std::optional<KeyEvent> TerminalKeyboard::readKeyEvent(bool wait) {
    if (waiting_) {
        const KeyEvent event = *waiting_;
        waiting_.reset();
        return event;
    }
    return decoder_.next(wait);
}

bool TerminalKeyboard::keyWaiting() {
    if (!waiting_) waiting_ = decoder_.next(false);
    return waiting_.has_value();
}

void TerminalKeyboard::discardTypedKeys() {
    waiting_.reset();
    while (decoder_.next(false)) {
    }
}

void TerminalKeyboard::idle() {
    if (waiting_ || decoder_.hasPendingBytes()) return;
    const ByteRead read = terminal_.nextByte(-1);
    if (read.isByte()) {
        const char pending = static_cast<char>(read.value);
        // The byte may begin an escape sequence, so it goes back to the decoder instead of
        // becoming a key here.
        decoder_.pushBack({&pending, 1});
    } else if (read.kind == ByteRead::Kind::breakKey) {
        waiting_ = KeyEvent::breakKey();
    } else if (read.kind == ByteRead::Kind::terminalChanged) {
        waiting_ = KeyEvent::terminalChanged();
    }
}

}  // namespace vantrelo
