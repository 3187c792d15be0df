// The message texts, by key. A numbered run-time error n (1 to 255) has the key
// 0x1000 + n; keys from 256 on are the run-time's own texts, their high byte
// their class: 0x10 numbered errors, 0x80 the run-time's dialogue.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/error_numbers.h"

namespace vantrelo {

using MessageKey = std::uint16_t;

inline constexpr MessageKey keyOfNumberedError = 0x1000;
inline constexpr MessageKey keyUnprintableError = 0x10FF;
inline constexpr MessageKey keyRedoFromStart = 0x8000;
inline constexpr MessageKey keyHitAnyKey = 0x8007;
inline constexpr MessageKey keyIn = 0x8008;
inline constexpr MessageKey keyModule = 0x800B;
inline constexpr MessageKey keyAtAddress = 0x800C;
inline constexpr MessageKey keyBreak = 0x800D;

struct MessageRecord {
    MessageKey key;
    std::string_view text;
};

// The records, in table order; keys are unique.
extern const MessageRecord messageTable[];
extern const std::size_t messageTableSize;

// The text of the first record with the key, or none.
std::optional<std::string_view> messageText(MessageKey key);

// The text that is written for a key or error number: a number below 256 is
// first turned into its key; a key without a record gives "Unprintable error".
std::string_view messageToWrite(std::uint16_t keyOrError);

}  // namespace vantrelo
