/*
 * Holds the fixed texts and turns a key or error number into one of them. A lookup scans the table
 * from its start and yields nothing when no record matches; the writing form adds a fallback, so
 * its caller gets some text for every number.
 */
#include "console/message_table.h"

#include <algorithm>
#include <iterator>

namespace vantrelo {

// The texts this program can write. The records of operations it never
// performs (files, devices, strings, data, control flow) are left out.
const MessageRecord messageTable[] = {
    {keyOfNumberedError + errorIllegalFunctionCall, "Illegal function call"},
    {keyOfNumberedError + errorOverflow, "Overflow"},
    {keyOfNumberedError + errorTypeMismatch, "Type mismatch"},
    {keyOfNumberedError + errorInputPastEnd, "Input past end of file"},
    {keyUnprintableError, "Unprintable error"},
    {keyRedoFromStart, "Redo from start"},
    {keyHitAnyKey, "Hit any key to return to system"},
    {keyIn, " in "},
    {keyModule, "module "},
    {keyAtAddress, " at address "},
    {keyBreak, "*Break*"},
};
const std::size_t messageTableSize = std::size(messageTable);

std::optional<std::string_view> messageText(MessageKey key) {
    const auto* end = messageTable + messageTableSize;
    const auto* found = std::find_if(messageTable, end, [key](const MessageRecord& r) { return r.key == key; });
    if (found == end) return std::nullopt;
    return found->text;
}

std::string_view messageToWrite(std::uint16_t keyOrError) {
    // Error 6 becomes 0x1006, while 0x8000 is used as it stands.
    const MessageKey key = keyOrError < 256 ? static_cast<MessageKey>(keyOfNumberedError + keyOrError) : keyOrError;
    if (const auto text = messageText(key)) return *text;
    // Dereferenced without a check, so the table must keep its record for this key.
    return *messageText(keyUnprintableError);
}

}  // namespace vantrelo
