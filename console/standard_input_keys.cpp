/*
 * Gives one key event for each byte of standard input, whether or not the caller wants to wait,
 * and none without a byte.
 */
#include "console/standard_input_keys.h"

namespace vantrelo {

std::optional<KeyEvent> StandardInputKeys::readKeyEvent(bool) {
    const std::optional<std::uint8_t> byte = input_.nextByte();
    if (!byte) return std::nullopt;
    if (fromDumbTerminal_ && *byte == control::lineFeed) return KeyEvent::character(control::enter);
    if (*byte == 0xFE) return KeyEvent::extended(0xFE);
    return KeyEvent::character(*byte);
}

}  // namespace vantrelo
