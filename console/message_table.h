// The message texts: those of the numbered run-time errors, by error number,
// and the dialogue's own texts, by message key. In the table a numbered error
// n (1 to 255) has the key 0x1000 + n; the dialogue's keys are from 0x8000
// on. The high byte of a key is its class: 0x10 numbered errors, 0x80 the
// dialogue.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/error_numbers.h"

namespace vantrelo {

// The dialogue's texts, each with a record in the table.
enum class MessageKey : std::uint16_t {
    redoFromStart = 0x8000,
    hitAnyKey = 0x8007,
    in = 0x8008,
    module = 0x800B,
    atAddress = 0x800C,
    breakKey = 0x800D,
};

// The text of an error number's message; "Unprintable error" for a number
// without one (0 among them).
std::string_view messageOfError(ErrorNumber error);
// The text of one of the dialogue's messages.
std::string_view messageText(MessageKey key);

}  // namespace vantrelo
