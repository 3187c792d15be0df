/*
 * Translates between code page 437 codes and Unicode, and writes a code's glyph as terminal bytes.
 * One table indexed by code serves the forward lookup and the output; the reverse lookup searches
 * a copy sorted by code point, derived from it at compile time, so both directions follow the same
 * data.
 */
#include "terminal/code_page_437.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace vantrelo {
namespace {

constexpr std::array<char32_t, 256> glyphs = {
#include "terminal/code_page_437_table.inc"
};

struct ReverseEntry {
    char32_t codePoint;
    std::uint8_t code;
};

// Codes 0x01-0xFF by the code point of their glyph, for a binary search. Code
// 0x00 is left out: its blank belongs to 0x20.
constexpr std::array<ReverseEntry, 255> byCodePoint = [] {
    std::array<ReverseEntry, 255> entries{};
    for (std::size_t code = 1; code < glyphs.size(); ++code) {
        entries[code - 1] = {glyphs[code], static_cast<std::uint8_t>(code)};
    }
    std::sort(entries.begin(), entries.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.codePoint < b.codePoint; });
    return entries;
}();

// Sorting puts equal code points side by side, so comparing neighbours finds every duplicate; with
// one, the reverse lookup could give only one of the two codes.
static_assert(std::adjacent_find(byCodePoint.begin(), byCodePoint.end(),
                                 [](const ReverseEntry& a, const ReverseEntry& b) {
                                     return a.codePoint == b.codePoint;
                                 }) == byCodePoint.end(),
              "two codes share a glyph");
static_assert(std::all_of(glyphs.begin(), glyphs.end(), [](char32_t point) { return point < 0x10000; }),
              "every glyph is in the Basic Multilingual Plane, at most three bytes of UTF-8");

// The UTF-8 form of a code point below U+10000.
void appendUtf8(std::string& out, char32_t point) {
    const auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        // For example U+00E9: 0xE9 >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
        byte(0xC0 | (point >> 6));
        byte(0x80 | (point & 0x3F));
    } else {
        byte(0xE0 | (point >> 12));
        byte(0x80 | ((point >> 6) & 0x3F));
        byte(0x80 | (point & 0x3F));
    }
}

}  // namespace

char32_t unicodeOfCodePage437(std::uint8_t code) { return glyphs[code]; }

std::optional<std::uint8_t> codePage437FromUnicode(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint <= 0x7E) return static_cast<std::uint8_t>(codePoint);
    const auto found = std::lower_bound(
        byCodePoint.begin(), byCodePoint.end(), codePoint,
        [](const ReverseEntry& entry, char32_t point) { return entry.codePoint < point; });
    // lower_bound stops at the first entry not below codePoint, which may be a larger one or the
    // end; the end test must come first, before the dereference.
    if (found == byCodePoint.end() || found->codePoint != codePoint) return std::nullopt;
    return found->code;
}

void appendGlyph(std::string& out, std::uint8_t code, bool utf8) {
    if (utf8) {
        appendUtf8(out, glyphs[code]);
    } else {
        // One code adds exactly one byte here, against one to three in UTF-8.
        out.push_back(code >= 0x20 && code <= 0x7E ? static_cast<char>(code) : '?');
    }
}

}  // namespace vantrelo
