// Every escape sequence the program sends to a terminal, in one place:
//
//   ESC [ r ; c H     cursor to row r, column c
//   ESC [ t ; b r     scrolling region rows t to b (so that row H never scrolls)
//   ESC [ r           scrolling region reset
//   ESC 7 / ESC 8     save / restore the cursor (around a region change made
//                     while the cursor must stay where it is)
//   ESC D             index: at the region's bottom row, scroll the region up one row
//   ESC [ ? 25 l / h  hide / show the cursor
//   ESC [ n SP q      cursor shape: 4 underline, 2 block, 0 the terminal's default
//   ESC [ ? n c       the same on the Linux console: 2 underline, 4 half block, 0 default
//   ESC [ 6 n         ask for the cursor position (the reply is ESC [ r ; c R)
//   ESC 7 ESC [ 999 ; 999 H ESC [ 6 n ESC 8   ask for the size, where nothing
//                     else tells it: the cursor's position at the far corner
//   ESC [ ? 2004 h / l   bracketed paste on / off (pastes come as
//                     ESC [ 200 ~ … ESC [ 201 ~)
//   ESC [ ? 1036 h / l   Alt sends ESC before the key / not (xterm's metaSendsEscape)
//   ESC [ ? n $ p     ask whether private mode n is set (DECRQM; the reply is
//                     ESC [ ? n ; s $ y, s 1 or 3 set, 2 or 4 reset, 0 unknown)
//   ESC P $ q SP q ESC \   ask for the cursor shape (DECRQSS; the reply is
//                     ESC P 1 $ r n SP q ESC \, n as in ESC [ n SP q); not
//                     sent to the Linux console, where ESC P sets the palette
//
// The texts are built in a fixed buffer without allocation, so that the
// signal handlers can send them too.
#pragma once

#include <cstddef>
#include <string_view>

#include "terminal/screen.h"

namespace vantrelo::escape {

inline constexpr std::string_view hideCursor = "\x1b[?25l";
inline constexpr std::string_view showCursor = "\x1b[?25h";
inline constexpr std::string_view resetRegion = "\x1b[r";
inline constexpr std::string_view saveCursor = "\x1b" "7";
inline constexpr std::string_view restoreCursor = "\x1b" "8";
inline constexpr std::string_view index = "\x1b" "D";
inline constexpr std::string_view askCursorPosition = "\x1b[6n";
inline constexpr std::string_view askFarCorner = "\x1b" "7\x1b[999;999H\x1b[6n\x1b" "8";
inline constexpr std::string_view askCursorShape = "\x1bP$q q\x1b\\";
inline constexpr std::string_view askKeyModes = "\x1b[?2004$p\x1b[?1036$p";
inline constexpr std::string_view keyModesOn = "\x1b[?2004h\x1b[?1036h";
inline constexpr std::string_view bracketedPasteOff = "\x1b[?2004l";
inline constexpr std::string_view altSendsEscapeOff = "\x1b[?1036l";

// The shape sequence for the terminal kind.
constexpr std::string_view cursorShape(CursorShape shape, bool linuxConsole) {
    if (linuxConsole) return shape == CursorShape::block ? "\x1b[?4c" : "\x1b[?2c";
    return shape == CursorShape::block ? "\x1b[2 q" : "\x1b[4 q";
}
constexpr std::string_view defaultCursorShape(bool linuxConsole) { return linuxConsole ? "\x1b[?0c" : "\x1b[0 q"; }

// The shape the terminal reported at start, or was taken to have (0 to 9),
// or its default shape where none is known (`found` negative).
class ShapeAsFound {
public:
    ShapeAsFound(int found, bool linuxConsole) {
        if (found < 0 || found > 9 || linuxConsole) {
            const std::string_view fallback = defaultCursorShape(linuxConsole);
            for (const char c : fallback) bytes_[length_++] = c;
        } else {
            for (const char c : {'\x1b', '[', static_cast<char>('0' + found), ' ', 'q'}) bytes_[length_++] = c;
        }
    }
    std::string_view view() const { return {bytes_, length_}; }

private:
    char bytes_[8];
    std::size_t length_ = 0;
};

// A sequence with two numbers, ESC [ first ; second final.
class TwoNumbers {
public:
    TwoNumbers(int first, int second, char final) {
        put('\x1b');
        put('[');
        putNumber(first);
        put(';');
        putNumber(second);
        put(final);
    }
    std::string_view view() const { return {bytes_, length_}; }

private:
    void put(char c) { bytes_[length_++] = c; }
    void putNumber(int value) {
        char digits[10];
        std::size_t count = 0;
        unsigned rest = value > 0 ? static_cast<unsigned>(value) : 0u;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest > 0);
        while (count > 0) put(digits[--count]);
    }
    char bytes_[2 + 10 + 1 + 10 + 1];
    std::size_t length_ = 0;
};

inline TwoNumbers moveCursor(int row, int column) { return {row, column, 'H'}; }
inline TwoNumbers setRegion(int top, int bottom) { return {top, bottom, 'r'}; }

}  // namespace vantrelo::escape
