// Code page 437, the IBM PC character set, as the terminal shows it.
//
// Every byte of a typed line is a code page 437 code and is shown as its
// glyph: 0x01-0x1F and 0x7F are the PC's pictures (☺ ☻ ♥ … ▲ ▼, ⌂), 0x20-0x7E
// are ASCII, 0x80-0xFF are Ç ü é … ■ and a no-break space; 0x00 is an empty
// cell, shown as a blank. A UTF-8 terminal gets each glyph in UTF-8; any other
// terminal gets printable ASCII as itself and '?' for the rest, so no byte of
// a line ever reaches the terminal as a control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrelo {

// The Unicode code point of the glyph of a code page 437 code (0x00 shows as a blank).
char32_t unicodeOfCodePage437(std::uint8_t code);

// The code page 437 code of a code point, if it has one (U+0020 gives 0x20, never 0x00).
std::optional<std::uint8_t> codePage437FromUnicode(char32_t codePoint);

// Appends the terminal's form of the glyph of `code`: its UTF-8 bytes when utf8 is set;
// otherwise the byte itself for 0x20–0x7E and '?' for every other code.
void appendGlyph(std::string& out, std::uint8_t code, bool utf8);

}  // namespace vantrelo
