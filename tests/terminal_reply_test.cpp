// The terminal's replies found among the bytes read from it: the cursor
// position, the cursor shape (DECRQSS) and the private-mode reports
// (DECRQM), each with keys typed ahead around it, in its 8-bit form, cut
// short, malformed or out of range. Each row: the bytes, and the reply with
// its place, or none.
#include "terminal/terminal_replies.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace vantrelo {
namespace {

struct Found {
    int value1;  // row, shape, or set (1) / not set (0)
    int value2;  // column; unused otherwise
    std::size_t start;
    std::size_t end;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& found, std::ostream* out) {
    *out << "{" << found.value1 << ", " << found.value2 << ", at " << found.start << " to " << found.end << "}";
}

struct Row {
    const char* what;
    std::string bytes;
    std::optional<Found> found;
};

std::optional<Found> position(std::string_view bytes) {
    const auto reply = findPositionReply(bytes);
    if (!reply) return std::nullopt;
    return Found{reply->row, reply->column, reply->start, reply->end};
}

std::optional<Found> shape(std::string_view bytes) {
    const auto reply = findShapeReply(bytes);
    if (!reply) return std::nullopt;
    return Found{reply->shape, 0, reply->start, reply->end};
}

std::optional<Found> pasteMode(std::string_view bytes) {
    const auto reply = findModeReply(bytes, "2004");
    if (!reply) return std::nullopt;
    return Found{reply->set ? 1 : 0, 0, reply->start, reply->end};
}

TEST(TerminalReplies, CursorPosition) {
    const Row rows[] = {
        {"plain", "\x1b[12;40R", Found{12, 40, 0, 8}},
        {"keys typed ahead and after", "ab\x1b[3;7Rcd", Found{3, 7, 2, 8}},
        {"8-bit CSI", "\x9b" "5;80R", Found{5, 80, 0, 6}},
        {"8-bit CSI after a typed ASCII key", "x\x9b" "5;80R", Found{5, 80, 1, 7}},
        // 0xC3 0x9B is U+00DB: the 0x9B continues it and begins nothing.
        {"0x9B inside a UTF-8 character", "\xc3\x9b" "5;80R", std::nullopt},
        // A column of 0: the terminal counts from 0 (dvtm), both numbers are moved to count from 1.
        {"column 0: counted from 0", "\x1b[3;0R", Found{4, 1, 0, 6}},
        {"row 0, column 0: the top left corner", "\x1b[0;0R", Found{1, 1, 0, 6}},
        {"8-bit CSI, column 0", "\x9b" "23;0R", Found{24, 1, 0, 6}},
        {"the largest row, column 0", "\x1b[99999;0R", Found{100000, 1, 0, 10}},
        {"row 0 alone: as given", "\x1b[0;5R", Found{0, 5, 0, 6}},
        {"leading zeros", "\x1b[007;012R", Found{7, 12, 0, 10}},
        {"the largest number taken", "\x1b[99999;1R", Found{99999, 1, 0, 10}},
        {"a number too large", "\x1b[100000;1R", std::nullopt},
        {"cut after the first number", "\x1b[12;", std::nullopt},
        {"cut before the final", "\x1b[12;40", std::nullopt},
        {"ESC alone", "\x1b", std::nullopt},
        {"no column", "\x1b[12R", std::nullopt},
        {"an empty row", "\x1b[;40R", std::nullopt},
        {"an empty column", "\x1b[12;R", std::nullopt},
        {"three numbers", "\x1b[1;2;3R", std::nullopt},
        {"another final", "\x1b[12;40H", std::nullopt},
        {"a private marker", "\x1b[?12;40R", std::nullopt},
        {"a broken one, then a whole one", "\x1b[12;\x1b[3;4R", Found{3, 4, 5, 11}},
        {"the first of two", "\x1b[1;2R\x1b[3;4R", Found{1, 2, 0, 6}},
    };
    for (const Row& row : rows) EXPECT_EQ(position(row.bytes), row.found) << row.what;
}

TEST(TerminalReplies, CursorPositionSplitAcrossReads) {
    // As the reads come in: no reply until its final byte, then the whole.
    const std::string reply = "k\x1b[24;1R";
    for (std::size_t cut = 0; cut < reply.size(); ++cut) {
        EXPECT_EQ(position(reply.substr(0, cut)), std::nullopt) << "cut after " << cut << " bytes";
    }
    EXPECT_EQ(position(reply), (Found{24, 1, 1, 8}));
}

TEST(TerminalReplies, CursorShape) {
    const Row rows[] = {
        {"steady block", "\x1bP1$r2 q\x1b\\", Found{2, 0, 0, 10}},
        {"the default shape", "\x1bP1$r0 q\x1b\\", Found{0, 0, 0, 10}},
        {"9, the largest", "\x1bP1$r9 q\x1b\\", Found{9, 0, 0, 10}},
        {"8-bit DCS and ST", "\x90" "1$r4 q\x9c", Found{4, 0, 0, 8}},
        {"ESC P with an 8-bit ST", "\x1bP1$r4 q\x9c", Found{4, 0, 0, 9}},
        {"keys around it", "ab\x1bP1$r3 q\x1b\\cd", Found{3, 0, 2, 12}},
        {"not understood: consumed, no shape", "\x1bP0$r\x1b\\", Found{-1, 0, 0, 7}},
        {"two digits: no shape", "\x1bP1$r12 q\x1b\\", Found{-1, 0, 0, 11}},
        {"another setting: no shape", "\x1bP1$r0m\x1b\\", Found{-1, 0, 0, 9}},
        {"no ST yet", "\x1bP1$r2 q", std::nullopt},
        {"half an ST", "\x1bP1$r2 q\x1b", std::nullopt},
        {"nothing but keys", "abc", std::nullopt},
        // U+00D0 is 0xC3 0x90 and U+00DC 0xC3 0x9C: typed ahead, neither is
        // a DCS or an ST, and the reply after them is found whole.
        {"a typed character holding 0x90", "\xc3\x90\x1bP1$r2 q\x1b\\", Found{2, 0, 2, 12}},
        {"a typed character holding 0x9C", "\x1bP1$r2 q\xc3\x9c\x1b\\", Found{-1, 0, 0, 12}},
    };
    for (const Row& row : rows) EXPECT_EQ(shape(row.bytes), row.found) << row.what;
}

TEST(TerminalReplies, PrivateModeReports) {
    const Row rows[] = {
        {"set", "\x1b[?2004;1$y", Found{1, 0, 0, 11}},
        {"permanently set", "\x1b[?2004;3$y", Found{1, 0, 0, 11}},
        {"reset", "\x1b[?2004;2$y", Found{0, 0, 0, 11}},
        {"permanently reset", "\x1b[?2004;4$y", Found{0, 0, 0, 11}},
        {"not recognised", "\x1b[?2004;0$y", Found{0, 0, 0, 11}},
        {"8-bit CSI", "\x9b?2004;1$y", Found{1, 0, 0, 10}},
        {"after another mode's report", "\x1b[?1036;1$y\x1b[?2004;2$y", Found{0, 0, 11, 22}},
        {"keys around it", "a\x1b[?2004;1$yb", Found{1, 0, 1, 12}},
        {"another mode only", "\x1b[?1036;1$y", std::nullopt},
        {"a longer mode number", "\x1b[?20040;1$y", std::nullopt},
        {"cut before $y", "\x1b[?2004;1", std::nullopt},
        {"cut before y", "\x1b[?2004;1$", std::nullopt},
        {"no state", "\x1b[?2004;$y", std::nullopt},
        {"no private marker", "\x1b[2004;1$y", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(pasteMode(row.bytes), row.found) << row.what;
}

}  // namespace
}  // namespace vantrelo
