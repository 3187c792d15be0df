// Code page 437 glyphs: the table, its reverse, and the terminal's form of each code.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "terminal/code_page_437.h"

namespace vantrelo {
namespace {

// Decodes one UTF-8 character that fills all of `bytes`, in its shortest
// form; nullopt for anything else.
std::optional<char32_t> decodeOneUtf8(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t point = 0;
    // The masks read the length from the lead byte's high bits and keep its payload bits. A
    // continuation byte such as 0x98 matches none of them and falls through to nullopt.
    if (lead < 0x80) {
        length = 1, point = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Checked before the loop so that every bytes[i] below exists; it also turns away a second
    // character after the first.
    if (bytes.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 98 BA starts at 0x02, becomes 0x98, then
        // 0x263A.
        point = point << 6 | (next & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to
    // 0x2F, under 0x80, so it is refused as overlong.
    constexpr char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < shortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    return point;
}

// Starts from an empty string, so the result holds the bytes of this code alone. The cast keeps
// only the low eight bits, so callers stay within 0 to 255.
std::string glyph(unsigned code, bool utf8) {
    std::string out;
    appendGlyph(out, static_cast<std::uint8_t>(code), utf8);
    return out;
}

TEST(CodePage437, KnownGlyphs) {
    struct Row {
        unsigned code;
        char32_t point;
    };
    constexpr Row rows[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
        {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(unicodeOfCodePage437(static_cast<std::uint8_t>(row.code)), row.point) << "code " << row.code;
    }
}

TEST(CodePage437, EveryCodeButZeroComesBackFromItsGlyph) {
    // Starts at 1 because codes 0x00 and 0x20 both show a space, and the reverse can give only one
    // of them: 0x20. The counter is wider than a byte so that it can reach 256 and stop.
    for (unsigned code = 1; code < 256; ++code) {
        EXPECT_EQ(codePage437FromUnicode(unicodeOfCodePage437(static_cast<std::uint8_t>(code))), code)
            << "code " << code;
    }
    EXPECT_EQ(codePage437FromUnicode(U' '), 0x20);
}

// Over every code point: the ones with a code are exactly the 255 glyphs of
// codes 0x01-0xFF; controls, €, Ā and the rest have none.
TEST(CodePage437, OnlyTheGlyphsHaveACode) {
    unsigned withCode = 0;
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        const std::optional<std::uint8_t> code = codePage437FromUnicode(point);
        if (!code) continue;
        ++withCode;
        ASSERT_NE(*code, 0) << "U+" << std::hex << static_cast<std::uint32_t>(point);
        ASSERT_EQ(unicodeOfCodePage437(*code), point) << "U+" << std::hex << static_cast<std::uint32_t>(point);
    }
    // Each point found came back from its own code, so no two share one; with 0 excluded, a count
    // of 255 means that every code from 1 to 255 was reached.
    EXPECT_EQ(withCode, 255u);
    for (char32_t point : {U'\0', U'\x01', U'\x1B', U'\x7F', U'\u0080', U'\u20AC', U'\u0100', U'\U0010FFFF'}) {
        EXPECT_EQ(codePage437FromUnicode(point), std::nullopt) << "U+" << std::hex << static_cast<std::uint32_t>(point);
    }
    EXPECT_EQ(codePage437FromUnicode(0x110000), std::nullopt);
    EXPECT_EQ(codePage437FromUnicode(0xFFFFFFFF), std::nullopt);
}

TEST(CodePage437, Utf8FormOfEveryCodeDecodesToItsGlyph) {
    for (unsigned code = 0; code < 256; ++code) {
        // An empty optional never equals a code point, so malformed bytes or more than one
        // character fail here too.
        EXPECT_EQ(decodeOneUtf8(glyph(code, true)), unicodeOfCodePage437(static_cast<std::uint8_t>(code)))
            << "code " << code;
    }
}

TEST(CodePage437, PlainFormIsPrintableAsciiOrAQuestionMark) {
    for (unsigned code = 0; code < 256; ++code) {
        const bool printable = code >= 0x20 && code <= 0x7E;
        EXPECT_EQ(glyph(code, false), std::string(1, printable ? static_cast<char>(code) : '?')) << "code " << code;
    }
}

TEST(CodePage437, NoFormSendsAControlByte) {
    for (bool utf8 : {false, true}) {
        for (unsigned code = 0; code < 256; ++code) {
            for (char byte : glyph(code, utf8)) {
                // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
                // comparison with 0x20.
                const auto value = static_cast<unsigned char>(byte);
                EXPECT_TRUE(value >= 0x20 && value != 0x7F) << "code " << code << " utf8 " << utf8;
            }
        }
    }
}

TEST(CodePage437, AppendKeepsWhatIsThere) {
    std::string out = "x";
    appendGlyph(out, 0x01, true);
    appendGlyph(out, 0x01, false);
    EXPECT_EQ(out, "x\xE2\x98\xBA?");
}

}  // namespace
}  // namespace vantrelo
