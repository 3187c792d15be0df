/*
 * Runs the Windows console through handles that open chooses. takeOver hands the state it finds to
 * the guard and then switches the input to raw events. measure stores the window's origin in the
 * screen buffer, which putCell, scrollUp and showCursor add to their window positions, so
 * measureAtStart has to run before anything is drawn. Input flows from console events through
 * readEvents into pending_, from which nextByte hands out single bytes; a resize is measured at
 * once but reported later through changePending_.
 */
#include "terminal/terminal.h"

#include <string>

#include <windows.h>

#include "terminal/console_key_bytes_windows.h"
#include "terminal/terminal_guard.h"

namespace vantrelo {
namespace {

HANDLE handleOf(void* handle) { return static_cast<HANDLE>(handle); }

// A console handle: a character device that has a console mode (NUL is a
// character device too, but no console).
bool isConsole(HANDLE handle) {
    // The mode's value is not used: only whether the call succeeds tells a console from another
    // character device.
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode) != 0;
}

// The first conversion call only measures. The length is passed explicitly, so no closing NUL is
// counted in `size`. An empty text returns early because the API treats a length of 0 as an error.
std::wstring utf16Of(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    return text;
}

}  // namespace

bool Terminal::standardInputIsTerminal() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }
bool Terminal::standardOutputIsTerminal() { return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

// Output is settled first, and input_ is set only once there is somewhere to show the editing.
// With keys redirected but output on the console, input_ stays null and the call still succeeds;
// later methods test for that null.
bool Terminal::open(bool stdinIsTerminal, bool stdoutIsTerminal) {
    keysFromTerminal_ = stdinIsTerminal;
    if (stdoutIsTerminal) {
        output_ = GetStdHandle(STD_OUTPUT_HANDLE);
    } else if (stdinIsTerminal) {
        // Standard output goes elsewhere: the editing is shown on the console itself.
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        // CreateFileW signals failure with INVALID_HANDLE_VALUE, not with null.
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
    // These values stand in for the cursor's state if the query below fails.
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    GetConsoleMode(handleOf(output_), &outputMode);
    GetConsoleCursorInfo(handleOf(output_), &cursor);
    if (input_ != nullptr) GetConsoleMode(handleOf(input_), &inputMode);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(handleOf(output_), &info);
    // The guard must get these values before SetConsoleMode runs below, or it would record the raw
    // mode as the one to put back.
    terminalGuard::noteTakeOver(input_, output_, inputMode, outputMode, cursor.dwSize, cursor.bVisible != 0,
                                GetConsoleCP(), GetConsoleOutputCP(), info.srWindow.Top, info.srWindow.Left);
    if (input_ != nullptr) {
        // Key events alone: no line input, no echo, no processed input (Ctrl+C
        // is a key), no mouse and no escape sequences for keys; the window's
        // size changes are reported.
        DWORD raw = inputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                                                   ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        // Without this flag the console queues no buffer-size events, and readEvents would not
        // learn of a resize. Mode bits not named above keep the values they had.
        raw |= ENABLE_WINDOW_INPUT;
        SetConsoleMode(handleOf(input_), raw);
    }
}

// The input mode was not changed when keys do not come from the console.
void Terminal::giveKeysBackToTerminal() {}

ConsoleGeometry Terminal::measure() {
    ConsoleGeometry geometry;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // On failure the default geometry is returned and the window's origin stays as last measured.
    if (GetConsoleScreenBufferInfo(handleOf(output_), &info) == 0) return geometry;
    const SMALL_RECT& window = info.srWindow;
    windowTop_ = window.Top;
    windowLeft_ = window.Left;
    terminalGuard::noteWindow(windowTop_, windowLeft_);
    // The window's edges are inclusive: Left 0 and Right 79 make 80 columns.
    geometry.columns = window.Right - window.Left + 1;
    geometry.rows = window.Bottom - window.Top + 1;
    // The cursor is given in buffer coordinates. With the window's top at 100, a cursor at Y 124
    // stands in row 25.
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
    // The colours are read here and not in measure, so that a later resize does not replace them
    // with whatever is current then.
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
        // One call may take only part of the text, so the loop goes on from where it stopped.
        // Giving up when nothing was written keeps it from spinning forever.
        if (WriteConsoleW(handleOf(output_), next, left, &written, nullptr) == 0 || written == 0) return;
        next += written;
        left -= written;
    }
}

void Terminal::readEvents() {
    INPUT_RECORD records[32];
    DWORD got = 0;
    // ReadConsoleInputW blocks while the queue is empty; nextByte calls this method only after
    // counting at least one event.
    if (ReadConsoleInputW(handleOf(input_), records, 32, &got) == 0) return;
    for (DWORD i = 0; i < got; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT) {
            pending_ += bytesOfKeyEvent(record.Event.KeyEvent);
        } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            // measured_ is already current when the change is reported. Several resizes before
            // that report merge into one, since only a flag is kept.
            measured_ = measure();
            changePending_ = true;
        }
    }
}

// A negative timeout waits without limit and 0 only polls. Bytes already decoded go out before a
// break, and a break before a resize.
ByteRead Terminal::nextByte(int timeoutMilliseconds) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (!pending_.empty()) {
            const auto byte = static_cast<unsigned char>(pending_.front());
            pending_.erase(0, 1);
            return ByteRead::of(byte);
        }
        if (terminalGuard::takeBreak()) return ByteRead::breakKey();
        // A call with a positive timeout leaves the flag standing, so a resize does not interrupt
        // a timed wait; the next call without one reports it.
        if (changePending_ && timeoutMilliseconds <= 0) {
            changePending_ = false;
            return ByteRead::terminalChanged();
        }
        if (input_ == nullptr) return ByteRead::endOfInput();
        DWORD count = 0;
        if (GetNumberOfConsoleInputEvents(handleOf(input_), &count) == 0) return ByteRead::endOfInput();
        if (count > 0) {
            readEvents();
            // The events may have produced no byte, a resize for example, so all the checks are
            // made again.
            continue;
        }
        DWORD wait = INFINITE;
        if (timeoutMilliseconds >= 0) {
            // Time is counted from the start of the call, so events that yield no byte do not
            // restart the timeout. With 500 asked and 120 gone, the next wait is 380.
            const ULONGLONG elapsed = GetTickCount64() - start;
            if (elapsed >= static_cast<ULONGLONG>(timeoutMilliseconds)) return ByteRead::none();
            wait = static_cast<DWORD>(static_cast<ULONGLONG>(timeoutMilliseconds) - elapsed);
        }
        HANDLE watched[2] = {handleOf(input_), handleOf(terminalGuard::breakEvent())};
        // What ended the wait is not examined beyond failure: the next pass finds the input, the
        // break or the elapsed time by itself. The break event is watched only when its handle
        // exists.
        const DWORD woken = WaitForMultipleObjects(watched[1] != nullptr ? 2 : 1, watched, FALSE, wait);
        if (woken == WAIT_FAILED) return ByteRead::endOfInput();
    }
}

void Terminal::discardTypedInput() {
    // Typed keys can sit in two places, decoded here or still queued in the console, and both have
    // to be emptied.
    pending_.clear();
    if (input_ != nullptr) FlushConsoleInputBuffer(handleOf(input_));
}

void Terminal::putCell(int row, int column, char16_t glyph) {
    // Window positions count from 1 and buffer positions from 0: row 1 of a window whose top is
    // 100 is buffer row 100.
    const COORD at{static_cast<SHORT>(windowLeft_ + column - 1), static_cast<SHORT>(windowTop_ + row - 1)};
    const wchar_t cell = static_cast<wchar_t>(glyph);
    DWORD written = 0;
    WriteConsoleOutputCharacterW(handleOf(output_), &cell, 1, at, &written);
    FillConsoleOutputAttribute(handleOf(output_), attributes_, 1, at, &written);
}

void Terminal::scrollUp(int top, int bottom) {
    const auto left = static_cast<SHORT>(windowLeft_);
    const auto right = static_cast<SHORT>(windowLeft_ + measured_.columns - 1);
    // With the window's top at 100, scrolling rows 1 to 24 clips to buffer rows 100 to 123 and
    // moves 101 to 123 up by one. This needs top < bottom, which TerminalScreen::scrollUp sees to.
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
    // A column past the edge is held at the last one, because the console scrolls its window to
    // follow a cursor placed outside it.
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
    // Reading the current state first keeps the cursor's size, since the call below sets size and
    // visibility together.
    GetConsoleCursorInfo(handleOf(output_), &cursor);
    cursor.bVisible = FALSE;
    SetConsoleCursorInfo(handleOf(output_), &cursor);
}

}  // namespace vantrelo
