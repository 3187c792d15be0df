// The terminal of the run on Windows: the console, driven through the Win32
// console API (terminal.h includes this file on Windows; the interface is the
// POSIX terminal's). Raw key events (ReadConsoleInputW: no line input, no
// echo, no processed input, so that Ctrl+C comes as a key), turned into the
// bytes of the PC keyboard's two-character form (bytesOfKeyEvent,
// console_key_bytes_windows.h) that the key decoder reads (keyTableOfConsole,
// terminal_keys_windows.cpp); the size and the cursor
// position from the screen buffer's information; the glyphs written as UTF-16
// into the cells. The modes, the cursor and the code pages as found are kept
// for the guard (terminal_guard_windows.h), which puts them back at every end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/key_byte_source.h"
#include "terminal/screen.h"

namespace vantrelo {

class Terminal final : public KeyByteSource {
public:
    // No Windows console is a dumb terminal: TERM means nothing here.
    static bool namedDumb() { return false; }
    // Standard input, standard output is a console (not a file, a pipe or NUL).
    static bool standardInputIsTerminal();
    static bool standardOutputIsTerminal();
    // A console handle always takes output.
    static bool standardOutputIsWritableTerminal() { return standardOutputIsTerminal(); }

    // Opens the console: standard output when it is one, else the console's
    // own output (CONOUT$) for the display of the editing. Keys are read from
    // standard input only when it is the console. False when there is no
    // console to show anything on.
    bool open(bool stdinIsTerminal, bool stdoutIsTerminal);

    // Saves the modes, the cursor and the code pages, and switches the input
    // to raw key events.
    void takeOver();
    // When keys do not come from the console: its input mode as found again.
    void giveKeysBackToTerminal();

    // The size of the console's window and where the cursor stands in it.
    ConsoleGeometry measureAtStart();
    const ConsoleGeometry& measured() const { return measured_; }
    // No reply is ever asked of a console: none is owed at the end.
    void awaitAndDropOwedReply() {}

    // Text, as UTF-8, at the cursor (the console moves it and wraps).
    void write(std::string_view bytes) const;

    // One byte of keyboard input, as a KeyByteSource gives it: a key event's
    // character code, or 0 and the scan code of an extended key.
    ByteRead nextByte(int timeoutMilliseconds) override;
    // Throws away what was typed and not yet read.
    void discardTypedInput();

    std::uint8_t eraseCharacter() const { return 0; }  // Backspace is 8, and nothing else
    bool isLinuxConsole() const { return false; }
    bool utf8() const { return true; }  // texts for write() are UTF-8

    // The screen's cells (rows and columns of the window, from 1), for
    // TerminalScreen: a glyph in the colours found at start; rows top to
    // bottom moved up by one; the cursor shown in a shape, or hidden.
    void putCell(int row, int column, char16_t glyph);
    void scrollUp(int top, int bottom);
    void showCursor(int row, int column, CursorShape shape);
    void hideCursor();

private:
    ConsoleGeometry measure();
    void readEvents();

    void* output_ = nullptr;  // HANDLE
    void* input_ = nullptr;   // HANDLE; null when keys do not come from the console
    bool keysFromTerminal_ = false;
    bool changePending_ = false;  // a resize not yet reported
    int windowTop_ = 0;           // the screen buffer's row of the window's first row
    int windowLeft_ = 0;
    std::uint16_t attributes_ = 0x07;  // the colours found at start
    ConsoleGeometry measured_;
    std::string pending_;  // bytes of key events read, not yet handed out
};

}  // namespace vantrelo
