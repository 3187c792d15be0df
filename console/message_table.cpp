#include "console/message_table.h"

#include <algorithm>
#include <iterator>

namespace vantrelo {
namespace {

struct MessageRecord {
    std::uint16_t key;  // 0x1000 + n for the error n, else a MessageKey
    std::string_view text;
};

constexpr std::uint16_t keyOfNumberedError = 0x1000;
constexpr std::uint16_t keyUnprintableError = 0x10FF;

constexpr std::uint16_t keyOf(ErrorNumber error) { return static_cast<std::uint16_t>(keyOfNumberedError + error); }
constexpr std::uint16_t keyOf(MessageKey key) { return static_cast<std::uint16_t>(key); }

// The texts this program can write, in table order; keys are unique. The
// records of operations it never performs (files, devices, strings, data,
// control flow) are left out.
constexpr MessageRecord messageTable[] = {
    {keyOf(errorIllegalFunctionCall), "Illegal function call"},
    {keyOf(errorOverflow), "Overflow"},
    {keyOf(errorTypeMismatch), "Type mismatch"},
    {keyOf(errorInputPastEnd), "Input past end of file"},
    {keyUnprintableError, "Unprintable error"},
    {keyOf(MessageKey::redoFromStart), "Redo from start"},
    {keyOf(MessageKey::hitAnyKey), "Hit any key to return to system"},
    {keyOf(MessageKey::in), " in "},
    {keyOf(MessageKey::module), "module "},
    {keyOf(MessageKey::atAddress), " at address "},
    {keyOf(MessageKey::breakKey), "*Break*"},
};

// The record of a key, or null.
const MessageRecord* recordOf(std::uint16_t key) {
    const auto* end = std::end(messageTable);
    const auto* found = std::find_if(std::begin(messageTable), end, [key](const MessageRecord& r) { return r.key == key; });
    return found == end ? nullptr : found;
}

}  // namespace

std::string_view messageOfError(ErrorNumber error) {
    const MessageRecord* record = isNumberedError(error) ? recordOf(keyOf(error)) : nullptr;
    return (record != nullptr ? record : recordOf(keyUnprintableError))->text;
}

std::string_view messageText(MessageKey key) { return recordOf(keyOf(key))->text; }

}  // namespace vantrelo
