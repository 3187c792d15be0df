/*
 * Turns terminal input and redirected bytes into key events; on the terminal side keyWaiting and
 * idle may park one event in waiting_, which readKeyEvent hands out before decoding more, keeping
 * the order.
 */
#include "console/keyboard.h"

namespace vantrelo {
ConsoleKeyboard::ConsoleKeyboard(Terminal& terminal, DecoderSettings settings)
    : terminal_(terminal), decoder_(terminal, settings) {}

std::optional<KeyEvent> ConsoleKeyboard::readKeyEvent(bool wait) {
    if (waiting_) {
        const KeyEvent event = *waiting_;
        waiting_.reset();
        return event;
    }
    return decoder_.next(wait);
}

bool ConsoleKeyboard::keyWaiting() {
    // Filled only when empty, so repeated polls never overwrite an untaken event.
    if (!waiting_) waiting_ = decoder_.next(false);
    return waiting_.has_value();
}

void ConsoleKeyboard::discardTypedKeys() {
    waiting_.reset();
    while (decoder_.next(false)) {
    }
}

void ConsoleKeyboard::idle() {
    // Blocking here would leave input already held unserved.
    if (waiting_ || decoder_.hasPendingBytes()) return;
    const ByteRead read = terminal_.nextByte(-1);
    if (read.isByte()) {
        const char pending = static_cast<char>(read.value);
        // Returned undecoded, since it may begin an escape sequence.
        decoder_.pushBack({&pending, 1});
    } else if (read.kind == ByteRead::Kind::breakKey) {
        waiting_ = KeyEvent::breakKey();
    } else if (read.kind == ByteRead::Kind::terminalChanged) {
        waiting_ = KeyEvent::terminalChanged();
    }
}

std::optional<KeyEvent> RedirectedKeyboard::readKeyEvent(bool) {
    const std::optional<std::uint8_t> byte = input_.nextByte();
    if (!byte) return std::nullopt;
    // editKeys does nothing on a line feed.
    if (fromDumbTerminal_ && *byte == '\n') return KeyEvent::character('\r');
    if (*byte == 0xFE) return KeyEvent::extended(0xFE);
    return KeyEvent::character(*byte);
}

}  // namespace vantrelo
