// The Windows console's key events as the bytes the key decoder reads: key
// presses by their keys, characters and modifiers, and the release of Alt
// with the character typed with Alt and the numeric keypad (or pasted).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include <windows.h>

#include "terminal/console_key_bytes_windows.h"

namespace vantrelo {
namespace {

// Table-driven checks of bytesOfKeyEvent: each row describes one console event and the exact bytes
// expected for it. The two tests, one for presses and one for releases, pass their rows to
// expectBytesOfEvents, which builds a fresh KEY_EVENT_RECORD per row and compares the result. Rows
// share no state, so their order does not matter. The expected bytes are a std::string because an
// extended key's first byte is 0, which would end a C string.
struct KeyEventCase {
    const char* what;
    bool pressed;
    WORD repeatCount;
    WORD virtualKey;
    wchar_t character;
    DWORD controlKeyState;
    std::string bytes;
};

// Each event's bytes, by the case's description.
void expectBytesOfEvents(std::initializer_list<KeyEventCase> cases) {
    for (const KeyEventCase& c : cases) {
        // Zeroed first, so the fields not set below, such as wVirtualScanCode, stay 0: the 0x4b
        // expected for VK_LEFT has to be derived from the virtual key.
        KEY_EVENT_RECORD event{};
        event.bKeyDown = c.pressed ? TRUE : FALSE;
        event.wRepeatCount = c.repeatCount;
        event.wVirtualKeyCode = c.virtualKey;
        event.uChar.UnicodeChar = c.character;
        event.dwControlKeyState = c.controlKeyState;
        // A mismatch does not stop the loop; the description tells which row failed, since all
        // rows report this same line.
        EXPECT_EQ(bytesOfKeyEvent(event), c.bytes) << c.what;
    }
}

constexpr bool press = true;
constexpr bool release = false;
constexpr DWORD alt = LEFT_ALT_PRESSED;

// Keypad digits pressed with Alt must give nothing, as their character comes with Alt's release;
// bytes here would add extra input.
TEST(ConsoleKeyBytes, OfKeyPresses) {
    expectBytesOfEvents({
        KeyEventCase{"a letter", press, 1, 'A', L'a', 0, "a"},
        KeyEventCase{"a character beyond ASCII: its code page 437 code", press, 1, VK_OEM_7, L'\u00e9', 0, "\x82"},
        KeyEventCase{"a character beyond the code page", press, 1, 'E', L'\u20ac',
                     RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, ""},
        KeyEventCase{"a press repeated, as often as its count", press, 3, 'X', L'x', 0, "xxx"},
        KeyEventCase{"a count of 0, once", press, 0, 'X', L'x', 0, "x"},
        KeyEventCase{"an extended key: 0 and its scan code", press, 1, VK_LEFT, 0, 0, std::string("\0\x4b", 2)},
        KeyEventCase{"Alt with a letter: the PC keyboard's key", press, 1, 'Q', L'q', alt, std::string("\0\x10", 2)},
        KeyEventCase{"Esc without its character", press, 1, VK_ESCAPE, 0, 0, "\x1b"},
        KeyEventCase{"Alt alone", press, 1, VK_MENU, 0, alt, ""},
        KeyEventCase{"a keypad digit typed with Alt", press, 1, VK_NUMPAD5, 0, alt | NUMLOCK_ON, ""},
        KeyEventCase{"a keypad digit typed with Alt, NumLock off", press, 1, VK_CLEAR, 0, alt, ""},
    });
}

// Only VK_MENU's release gives bytes, and once whatever the count: 2 with 'b' gives "b", whereas a
// press counted 3 gives "xxx". Bytes for the release of 'A' would double each typed letter.
TEST(ConsoleKeyBytes, OfKeyReleases) {
    expectBytesOfEvents({
        KeyEventCase{"Alt with a character (Alt+0233, or pasted)", release, 1, VK_MENU, L'\u00e9', 0, "\x82"},
        KeyEventCase{"Alt with a picture of the code page (Alt+5)", release, 1, VK_MENU, L'\u2663', 0, "\x05"},
        KeyEventCase{"Alt with an ASCII character", release, 1, VK_MENU, L'7', 0, "7"},
        KeyEventCase{"Alt with a letter, Alt still held: the character, no Alt key", release, 1, VK_MENU, L'q', alt,
                     "q"},
        KeyEventCase{"Alt with a character, a count of 2: once", release, 2, VK_MENU, L'b', 0, "b"},
        KeyEventCase{"Alt with a character beyond the code page", release, 1, VK_MENU, L'\u20ac', 0, ""},
        KeyEventCase{"Alt alone", release, 1, VK_MENU, 0, 0, ""},
        KeyEventCase{"another key with its character", release, 1, 'A', L'a', 0, ""},
        KeyEventCase{"an extended key", release, 1, VK_LEFT, 0, 0, ""},
    });
}

}  // namespace
}  // namespace vantrelo
