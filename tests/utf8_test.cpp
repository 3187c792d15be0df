// Well-formed UTF-8: the character at the start of a text, at the edges of
// each length and each lead byte's narrower range, and what is not one.
#include "terminal/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrelo {
namespace {

struct Row {
    std::string bytes;
    std::optional<char32_t> codePoint;  // none: no well-formed character at the start
    std::size_t length = 0;
};

TEST(Utf8, FindsTheWellFormedCharacterAtTheStart) {
    const Row rows[] = {
        {"A", U'A', 1},
        {std::string(1, '\0'), U'\0', 1},
        {"\x7f", U'\x7f', 1},
        {"\xc2\x80", U'\u0080', 2},             // the first of two bytes
        {"\xdf\xbf", U'\u07FF', 2},             // the last of two bytes
        {"\xe0\xa0\x80", U'\u0800', 3},         // the first of three bytes
        {"\xed\x9f\xbf", U'\uD7FF', 3},         // below the surrogates
        {"\xee\x80\x80", U'\uE000', 3},         // above them
        {"\xef\xbf\xbf", U'\uFFFF', 3},
        {"\xf0\x90\x80\x80", U'\U00010000', 4}, // the first of four bytes
        {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4}, // the last code point
        {"\xc3\xa9tc", U'\u00E9', 2},           // what follows is not part of it
        {"", std::nullopt},
        {"\x80", std::nullopt},                 // a continuation byte without its lead
        {"\xbf\xbf", std::nullopt},
        {"\xc0\x80", std::nullopt},             // overlong forms
        {"\xc1\xbf", std::nullopt},
        {"\xe0\x9f\xbf", std::nullopt},
        {"\xf0\x8f\xbf\xbf", std::nullopt},
        {"\xed\xa0\x80", std::nullopt},         // a surrogate
        {"\xed\xbf\xbf", std::nullopt},
        {"\xf4\x90\x80\x80", std::nullopt},     // beyond U+10FFFF
        {"\xf5\x80\x80\x80", std::nullopt},
        {"\xff", std::nullopt},
        {"\xc3", std::nullopt},                 // cut short
        {"\xe2\x82", std::nullopt},
        {"\xf0\x9f\x98", std::nullopt},
        {"\xc3(", std::nullopt},                // a continuation byte missing
        {"\xe2\x82(", std::nullopt},
        {"\xe2(\xac", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::optional<utf8::Character> found = utf8::characterAtStartOf(row.bytes);
        ASSERT_EQ(found.has_value(), row.codePoint.has_value()) << testing::PrintToString(row.bytes);
        if (!found) continue;
        EXPECT_EQ(found->codePoint, *row.codePoint) << testing::PrintToString(row.bytes);
        EXPECT_EQ(found->length, row.length) << testing::PrintToString(row.bytes);
    }
}

// The lead bytes of characters of more than one byte, and none other.
TEST(Utf8, TellsTheLeadBytes) {
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(utf8::isLeadByte(static_cast<std::uint8_t>(byte)), byte >= 0xC2 && byte <= 0xF4) << byte;
        EXPECT_EQ(utf8::CharacterInProgress::startedBy(static_cast<std::uint8_t>(byte)).has_value(),
                  byte >= 0xC2 && byte <= 0xF4)
            << byte;
    }
}

}  // namespace
}  // namespace vantrelo
