// Which key event gives which bytes: the key presses by their virtual-key
// codes and modifiers, the release of Alt by its character alone.
#include "terminal/console_key_bytes_windows.h"

#include <cstdint>
#include <optional>

#include "terminal/code_page_437.h"
#include "terminal/key_event.h"
#include "terminal/key_sequences.h"

namespace vantrelo {
namespace {

// A character's code in code page 437, or nothing for 0 (Shift, Ctrl, Alt
// alone; keys without a character) and for a character beyond the code page.
std::string bytesOfCharacter(wchar_t character) {
    if (character == 0) return {};
    if (character >= 0xD800 && character <= 0xDFFF) return {};
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    const std::optional<std::uint8_t> code = codePage437FromUnicode(character);
    if (!code) return {};
    return std::string(1, static_cast<char>(*code));
}

// The two-character form of an extended key: 0, then its scan code.
std::string extendedKey(std::optional<std::uint8_t> scanCode) {
    if (!scanCode) return {};
    return std::string{'\0', static_cast<char>(*scanCode)};
}

// What one key press gives. The extended keys and their modifiers are those
// of the POSIX terminal's grammar (key_sequences.h): exactly one of Shift,
// Ctrl and Alt, and only where key_event.h has a scan code.
std::string bytesOfKeyPress(const KEY_EVENT_RECORD& key) {
    namespace ks = keySequence;
    const DWORD state = key.dwControlKeyState;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool shift = (state & SHIFT_PRESSED) != 0;
    unsigned modifiers = 0;
    if (shift) modifiers |= ks::shift;
    if (ctrl) modifiers |= ks::ctrl;
    if (alt) modifiers |= ks::alt;
    const WORD vk = key.wVirtualKeyCode;
    const wchar_t character = key.uChar.UnicodeChar;

    int named = -1;
    switch (vk) {
        case VK_UP: named = ks::up; break;
        case VK_DOWN: named = ks::down; break;
        case VK_RIGHT: named = ks::right; break;
        case VK_LEFT: named = ks::left; break;
        case VK_HOME: named = ks::home; break;
        case VK_END: named = ks::end; break;
        case VK_INSERT: named = ks::insert; break;
        case VK_DELETE: named = ks::deleteKey; break;
        case VK_PRIOR: named = ks::pageUp; break;
        case VK_NEXT: named = ks::pageDown; break;
        default:
            if (vk >= VK_F1 && vk <= VK_F12) named = ks::f1 + (vk - VK_F1);
            break;
    }
    if (named >= 0) return extendedKey(ks::scanCodeOf(named, modifiers));
    if (vk == VK_SNAPSHOT) return ctrl && !alt && !shift ? extendedKey(scan::ctrlPrintScreen) : std::string{};
    if (vk == VK_TAB && shift && !ctrl && !alt) return extendedKey(scan::shiftTab);
    if (vk == VK_CANCEL) return {};  // Ctrl+Break: the control handler's
    // Alt with a letter, a digit, "-" or "=" (not AltGr, which is Ctrl+Alt
    // and types characters): the key of its own of a PC keyboard.
    if (alt && !ctrl) {
        int byte = 0;
        if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) byte = vk;
        if (vk == VK_OEM_MINUS) byte = '-';
        if (vk == VK_OEM_PLUS) byte = '=';
        if (byte != 0) return extendedKey(ks::altScanCode(byte));
    }
    // Ctrl+2 (Ctrl+@): the key that gives the character 0.
    if (ctrl && !alt && (vk == '2' || (character == 0 && vk == VK_OEM_3))) return extendedKey(scan::ctrl2);
    // Esc, Enter, Backspace and Tab give their characters (Wine gives Esc without it).
    if (character == 0 && !alt) {
        if (vk == VK_ESCAPE) return std::string(1, '\x1b');
        if (vk == VK_RETURN) return std::string(1, '\r');
        if (vk == VK_BACK) return std::string(1, '\b');
        if (vk == VK_TAB && !ctrl) return std::string(1, '\t');
    }
    return bytesOfCharacter(character);
}

}  // namespace

std::string bytesOfKeyEvent(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown)
        return event.wVirtualKeyCode == VK_MENU ? bytesOfCharacter(event.uChar.UnicodeChar) : std::string{};
    const std::string bytes = bytesOfKeyPress(event);
    std::string repeated = bytes;
    for (WORD n = 1; n < event.wRepeatCount; ++n) repeated += bytes;
    return repeated;
}

}  // namespace vantrelo
