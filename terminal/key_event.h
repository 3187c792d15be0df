// What the keyboard delivers for one key press.
//
//   character: an 8-bit code, for every key that gives a character (Enter 13,
//              Backspace 8, Tab 9, Esc 27, Ctrl+A to Ctrl+Z 1 to 26, named
//              in `control` below, and the code-page-437 code of a typed
//              glyph);
//   extended:  a key without a character, by its PC keyboard scan code;
//   break:     the break key (a SIGINT sent to the program).
//
// The extended keys the system knows; any other is dropped by the keyboard
// layer and never becomes an event:
//
//   F1 … F10                                   0x3B … 0x44
//   F11, F12                                   0x85, 0x86
//   Shift / Ctrl / Alt + F11, F12              0x87, 0x88 / 0x89, 0x8A / 0x8B, 0x8C
//   Shift + F1 … F10                           0x54 … 0x5D
//   Ctrl + F1 … F10                            0x5E … 0x67
//   Alt + F1 … F10                             0x68 … 0x71
//   Alt + Q W E R T Y U I O P                  0x10 … 0x19
//   Alt + A S D F G H J K L                    0x1E … 0x26
//   Alt + Z X C V B N M                        0x2C … 0x32
//   Alt + 1 … 9, 0, -, =                       0x78 … 0x83
//   Ctrl+2 (the key that gives the character 0) 0x03
//   Shift+Tab                                  0x0F
//   Home 0x47, Up 0x48, PgUp 0x49, Left 0x4B, Right 0x4D,
//   End 0x4F, Down 0x50, PgDn 0x51, Ins 0x52, Del 0x53
//   Ctrl + PrtSc 0x72, Left 0x73, Right 0x74, End 0x75, PgDn 0x76,
//          Home 0x77, PgUp 0x84
#pragma once

#include <cstdint>

namespace vantrelo {

struct KeyEvent {
    // terminalChanged is no key: the terminal was resized, or the program was
    // continued after a stop, and the screen is to be taken up again.
    // pasteBegin and pasteEnd enclose a bracketed paste: the character events
    // between them are the pasted text (controls included), never keys.
    enum class Kind : std::uint8_t { character, extended, breakKey, terminalChanged, pasteBegin, pasteEnd };

    Kind kind = Kind::character;
    std::uint8_t code = 0;  // the character code, or the scan code of an extended key

    static constexpr KeyEvent character(std::uint8_t code) { return {Kind::character, code}; }
    static constexpr KeyEvent extended(std::uint8_t scanCode) { return {Kind::extended, scanCode}; }
    static constexpr KeyEvent breakKey() { return {Kind::breakKey, 0}; }
    static constexpr KeyEvent terminalChanged() { return {Kind::terminalChanged, 0}; }
    static constexpr KeyEvent pasteBegin() { return {Kind::pasteBegin, 0}; }
    static constexpr KeyEvent pasteEnd() { return {Kind::pasteEnd, 0}; }
    friend constexpr bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The control characters that the keys give and the line editor acts on, each
// named by the key that types it (Ctrl with a letter gives the letter's place
// in the alphabet).
namespace control {
enum Code : std::uint8_t {
    ctrlB = 2,
    ctrlC = 3,
    ctrlE = 5,
    ctrlF = 6,
    ctrlG = 7,              // the bell character
    backspace = 8,          // Backspace, Ctrl+H
    tab = 9,                // Tab, Ctrl+I
    lineFeed = 10,          // Ctrl+J, Ctrl+Enter
    ctrlK = 11,
    ctrlL = 12,
    enter = 13,             // Enter, Ctrl+M
    ctrlN = 14,
    ctrlR = 18,
    ctrlT = 20,
    ctrlU = 21,
    escape = 27,            // Esc
    ctrlBackslash = 28,     // Ctrl+Backslash
    ctrlRightBracket = 29,  // Ctrl+]
    ctrlCaret = 30,         // Ctrl+^
    ctrlUnderscore = 31,    // Ctrl+_
};
}  // namespace control

namespace scan {
inline constexpr std::uint8_t ctrl2 = 0x03;
inline constexpr std::uint8_t shiftTab = 0x0F;
inline constexpr std::uint8_t altQ = 0x10;  // Alt + Q … P: 0x10 … 0x19
inline constexpr std::uint8_t altA = 0x1E;  // Alt + A … L: 0x1E … 0x26
inline constexpr std::uint8_t altZ = 0x2C;  // Alt + Z … M: 0x2C … 0x32
inline constexpr std::uint8_t f1 = 0x3B;    // F1 … F10: 0x3B … 0x44
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t pageUp = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t pageDown = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shiftF1 = 0x54;  // Shift + F1 … F10: 0x54 … 0x5D
inline constexpr std::uint8_t ctrlF1 = 0x5E;   // Ctrl + F1 … F10: 0x5E … 0x67
inline constexpr std::uint8_t altF1 = 0x68;    // Alt + F1 … F10: 0x68 … 0x71
inline constexpr std::uint8_t ctrlPrintScreen = 0x72;
inline constexpr std::uint8_t ctrlLeft = 0x73;
inline constexpr std::uint8_t ctrlRight = 0x74;
inline constexpr std::uint8_t ctrlEnd = 0x75;
inline constexpr std::uint8_t ctrlPageDown = 0x76;
inline constexpr std::uint8_t ctrlHome = 0x77;
inline constexpr std::uint8_t alt1 = 0x78;  // Alt + 1 … 9, 0, -, =: 0x78 … 0x83
inline constexpr std::uint8_t ctrlPageUp = 0x84;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shiftF11 = 0x87;
inline constexpr std::uint8_t shiftF12 = 0x88;
inline constexpr std::uint8_t ctrlF11 = 0x89;
inline constexpr std::uint8_t ctrlF12 = 0x8A;
inline constexpr std::uint8_t altF11 = 0x8B;
inline constexpr std::uint8_t altF12 = 0x8C;
}  // namespace scan

}  // namespace vantrelo
