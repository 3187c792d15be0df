#include "terminal/terminal.h"

#include <string>

#include <windows.h>

#include "terminal/code_page_437.h"
#include "terminal/key_event.h"
#include "terminal/key_sequences.h"
#include "terminal/terminal_guard.h"

namespace vantrelo {
namespace {

HANDLE handleOf(void* handle) { return static_cast<HANDLE>(handle); }

// A console handle: a character device that has a console mode (NUL is a
// character device too, but no console).
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

std::wstring utf16Of(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

// The two-character form of an extended key: 0, then its scan code.
std::string extendedKey(std::optional<std::uint8_t> scanCode) {
    if (!scanCode) return {};
    return std::string{'\0', static_cast<char>(*scanCode)};
}

// What one key press gives, as the bytes the key decoder reads with the
// console's key table (terminal_keys_windows.cpp): the code-page-437 code of
// its character, or 0 and the scan code of an extended key, or nothing for a
// key the system has no event for. The extended keys and their modifiers are
// those of the POSIX terminal's grammar (key_sequences.h): exactly one of
// Shift, Ctrl and Alt, and only where key_event.h has a scan code.
std::string bytesOfKey(const KEY_EVENT_RECORD& key) {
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
    if (character == 0) return {};  // Shift, Ctrl, Alt alone; keys without a character
    if (character >= 0xD800 && character <= 0xDFFF) return {};  // beyond the code page
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    const std::optional<std::uint8_t> code = codePage437FromUnicode(character);
    if (!code) return {};
    return std::string(1, static_cast<char>(*code));
}

}  // namespace

bool Terminal::standardInputIsTerminal() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }
bool Terminal::standardOutputIsTerminal() { return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool Terminal::open(bool stdinIsTerminal, bool stdoutIsTerminal) {
    keysFromTerminal_ = stdinIsTerminal;
    if (stdoutIsTerminal) {
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    } else if (stdinIsTerminal) {
        // Standard output goes elsewhere: the editing is shown on the console itself.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (console == INVALID_HANDLE_VALUE) return false;
        output_ = console;
    } else {
        return false;
    }
    if (stdinIsTerminal) input_ = GetStdHandle(STD_INPUT_HANDLE);
    return true;
}

void Terminal::takeOver() {
    DWORD inputMode = 0, outputMode = 0;
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    GetConsoleMode(handleOf(output_), &outputMode);
    GetConsoleCursorInfo(handleOf(output_), &cursor);
    if (input_ != nullptr) GetConsoleMode(handleOf(input_), &inputMode);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handleOf(output_), &info);
    terminalGuard::noteTakeOver(input_, output_, inputMode, outputMode, cursor.dwSize, cursor.bVisible != 0,
                                GetConsoleCP(), GetConsoleOutputCP(), info.srWindow.Top, info.srWindow.Left);
    if (input_ != nullptr) {
        // Key events alone: no line input, no echo, no processed input (Ctrl+C
        // is a key), no mouse and no escape sequences for keys; the window's
        // size changes are reported.
        DWORD raw = inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                   ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        raw |= ENABLE_WINDOW_INPUT;
        SetConsoleMode(handleOf(input_), raw);
    }
}

// The input mode was not changed when keys do not come from the console.
void Terminal::giveKeysBackToTerminal() {}

ConsoleGeometry Terminal::measure() {
    ConsoleGeometry geometry;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handleOf(output_), &info) == 0) return geometry;
    const SMALL_RECT& window = info.srWindow;
    windowTop_ = window.Top;
    windowLeft_ = window.Left;
    terminalGuard::noteWindow(windowTop_, windowLeft_);
    geometry.columns = window.Right - window.Left + 1;
    geometry.rows = window.Bottom - window.Top + 1;
    const int row = info.dwCursorPosition.Y - window.Top + 1;
    const int column = info.dwCursorPosition.X - window.Left + 1;
    // A cursor outside the window (scrolled away) is taken to stand at the
    // start of the bottom row, as where a terminal does not say.
    if (row < 1 || row > geometry.rows || column < 1 || column > geometry.columns) {
        geometry.cursorRow = geometry.rows;
        geometry.cursorColumn = 1;
    } else {
        geometry.cursorRow = row;
        geometry.cursorColumn = column;
    }
    return geometry;
}

ConsoleGeometry Terminal::measureAtStart() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handleOf(output_), &info) != 0) attributes_ = info.wAttributes;
    measured_ = measure();
    return measured_;
}

void Terminal::write(std::string_view bytes) const {
    const std::wstring text = utf16Of(bytes);
    const wchar_t* next = text.data();
    DWORD left = static_cast<DWORD>(text.size());
    while (left > 0) {
        DWORD written = 0;
        if (WriteConsoleW(handleOf(output_), next, left, &written, nullptr) == 0 || written == 0) return;
        next += written;
        left -= written;
    }
}

void Terminal::readEvents() {
    INPUT_RECORD records[32];
    DWORD got = 0;
    if (ReadConsoleInputW(handleOf(input_), records, 32, &got) == 0) return;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
            const std::string bytes = bytesOfKey(record.Event.KeyEvent);
            for (WORD n = 0; n < record.Event.KeyEvent.wRepeatCount || n == 0; ++n) pending_ += bytes;
        } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            measured_ = measure();
            changePending_ = true;
        }
    }
}

ByteRead Terminal::nextByte(int timeoutMilliseconds) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (!pending_.empty()) {
            const auto byte = static_cast<unsigned char>(pending_.front());
            pending_.erase(0, 1);
            return ByteRead::of(byte);
        }
        if (terminalGuard::takeBreak()) return ByteRead::breakKey();
        if (changePending_ && timeoutMilliseconds <= 0) {
            changePending_ = false;
            return ByteRead::terminalChanged();
        }
        if (input_ == nullptr) return ByteRead::endOfInput();
        DWORD count = 0;
        if (GetNumberOfConsoleInputEvents(handleOf(input_), &count) == 0) return ByteRead::endOfInput();
        if (count > 0) {
            readEvents();
            continue;
        }
        DWORD wait = INFINITE;
        if (timeoutMilliseconds >= 0) {
            const ULONGLONG elapsed = GetTickCount64() - start;
            if (elapsed >= static_cast<ULONGLONG>(timeoutMilliseconds)) return ByteRead::none();
            wait = static_cast<DWORD>(static_cast<ULONGLONG>(timeoutMilliseconds) - elapsed);
        }
        HANDLE watched[2] = {handleOf(input_), handleOf(terminalGuard::breakEvent())};
        const DWORD woken = WaitForMultipleObjects(watched[1] != nullptr ? 2 : 1, watched, FALSE, wait);
        if (woken == WAIT_FAILED) return ByteRead::endOfInput();
    }
}

void Terminal::discardTypedInput() {
    pending_.clear();
    if (input_ != nullptr) FlushConsoleInputBuffer(handleOf(input_));
}

void Terminal::putCell(int row, int column, char16_t glyph) {
    const COORD at{static_cast<SHORT>(windowLeft_ + column - 1), static_cast<SHORT>(windowTop_ + row - 1)};
    const wchar_t cell = static_cast<wchar_t>(glyph);
    DWORD written = 0;
    WriteConsoleOutputCharacterW(handleOf(output_), &cell, 1, at, &written);
    FillConsoleOutputAttribute(handleOf(output_), attributes_, 1, at, &written);
}

void Terminal::scrollUp(int top, int bottom) {
    const auto left = static_cast<SHORT>(windowLeft_);
    const auto right = static_cast<SHORT>(windowLeft_ + measured_.columns - 1);
    const SMALL_RECT rows{left, static_cast<SHORT>(windowTop_ + top - 1), right, static_cast<SHORT>(windowTop_ + bottom - 1)};
    // The rows below the top one moved onto it; the clip keeps every other
    // row as it is, and the bottom row, left behind, is blanked.
    const SMALL_RECT moved{left, static_cast<SHORT>(rows.Top + 1), right, rows.Bottom};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attributes_;
    ScrollConsoleScreenBufferW(handleOf(output_), &moved, &rows, COORD{left, rows.Top}, &blank);
}

void Terminal::showCursor(int row, int column, CursorShape shape) {
    if (column > measured_.columns) column = measured_.columns;
    SetConsoleCursorPosition(handleOf(output_),
                             COORD{static_cast<SHORT>(windowLeft_ + column - 1), static_cast<SHORT>(windowTop_ + row - 1)});
    // The overwrite mode's underline and the insert mode's half-height block,
    // in percent of the cell.
    const CONSOLE_CURSOR_INFO cursor{shape == CursorShape::block ? 50u : 25u, TRUE};
    SetConsoleCursorInfo(handleOf(output_), &cursor);
}

void Terminal::hideCursor() {
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    GetConsoleCursorInfo(handleOf(output_), &cursor);
    cursor.bVisible = FALSE;
    SetConsoleCursorInfo(handleOf(output_), &cursor);
}

}  // namespace vantrelo
