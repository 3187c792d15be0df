// The message texts: an error number's message, "Unprintable error" for a
// number without one, and the dialogue's texts by their keys.
#include <gtest/gtest.h>

#include "console/message_table.h"

namespace vantrelo {
namespace {

TEST(MessageTable, ErrorNumbersGiveTheirMessages) {
    const struct {
        ErrorNumber error;
        std::string_view text;
    } rows[] = {
        // By the numbers themselves: each error keeps its own.
        {5, "Illegal function call"},
        {6, "Overflow"},
        {13, "Type mismatch"},
        {62, "Input past end of file"},
        {errorIllegalFunctionCall, "Illegal function call"},
        {errorOverflow, "Overflow"},
        {errorTypeMismatch, "Type mismatch"},
        {errorInputPastEnd, "Input past end of file"},
        {noError, "Unprintable error"},
        {1, "Unprintable error"},
        {7, "Unprintable error"},
        {255, "Unprintable error"},
        {256, "Unprintable error"},
        {0x8000 - 0x1000, "Unprintable error"},  // would be the key of "Redo from start"
    };
    for (const auto& row : rows) EXPECT_EQ(messageOfError(row.error), row.text) << row.error;
}

TEST(MessageTable, DialogueKeysGiveTheirTexts) {
    const struct {
        MessageKey key;
        std::string_view text;
    } rows[] = {
        {MessageKey::redoFromStart, "Redo from start"},
        {MessageKey::hitAnyKey, "Hit any key to return to system"},
        {MessageKey::in, " in "},
        {MessageKey::module, "module "},
        {MessageKey::atAddress, " at address "},
        {MessageKey::breakKey, "*Break*"},
    };
    for (const auto& row : rows) EXPECT_EQ(messageText(row.key), row.text) << static_cast<int>(row.key);
}

}  // namespace
}  // namespace vantrelo
