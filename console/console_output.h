// Screen output: where the next character goes, how wide a line is, what a
// line end does, and what changes when standard output is not the console.
//
// Writing an item (writeText, writeTextLine, writeNumber, writeNumberLine):
//   1. the item is the text, or the number text of a value and one blank;
//   2. fit rule: with `used` columns already filled on the line (column − 1 on
//      the console, streamColumn − 1 on the stream), if used is not 0 and
//      used + the item's length exceeds W, endLine comes first;
//   3. the characters go out in order through putChar;
//   4. the …Line forms then end the line and send what has gathered: one
//      write per line. (Whoever waits for input sends what is pending first.)
//
// On the console a character in column W leaves `column` at W + 1 without
// leaving the line; the next character, or the line end, moves on. A line end
// there advances one row, not two. lineAdvance goes to column 1 of the next
// row, scrolling the text window (rows 1 to H − 1) at its bottom; row H is
// never written by output and never scrolled.
//
// On the stream a character is one byte, the line end is CR LF, and nothing
// wraps: only the fit rule, with the console's W, puts line ends between items.
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/screen.h"

namespace vantrelo {

// The largest width and height taken from a terminal.
inline constexpr int largestScreenSide = 10000;
// The text window's first row: the window is rows 1 to H − 1.
inline constexpr int windowTop = 1;

class ConsoleOutput {
public:
    // `screen` is the console, or null when there is none (both standard handles
    // redirected); `stream` is standard output as bytes, used while
    // stdoutRedirected is set.
    ConsoleOutput(Screen* screen, ByteStream& stream, bool stdoutRedirected);

    // Takes the console's size and the cursor position at start. A cursor on
    // row H starts one row higher, and the window scrolls once just before the
    // first character reaches the console.
    void initConsoleOutput(const ConsoleGeometry& geometry);
    // The terminal was resized or the program continued after a stop: the
    // size and the cursor position measured again are taken as at start (a
    // cursor on row H moves up with the window at once), the scrolling region
    // set again. Nothing already shown is redrawn. True when the cursor was
    // found on row H, the key line's: what stands there is the caller's to
    // draw again.
    bool terminalChanged();

    void writeText(std::string_view text);
    void writeTextLine(std::string_view text);
    void writeNumber(double value);
    void writeNumberLine(double value);

    void putChar(std::uint8_t character);
    // The characters one by one through putChar, without the fit rule.
    void putCharacters(std::string_view text);
    void endLine();
    // The terminal has ended the line itself (a dumb terminal's Enter): the
    // stream's column starts again, nothing written.
    void lineEndedByTerminal() { streamColumn_ = 1; }
    // The console's line advance (also used where only the console moves).
    void lineAdvance();
    // putChar on the console whatever stdoutRedirected says.
    void consolePutChar(std::uint8_t character);
    // For the line editor's display, which stays on the console: a character
    // shown at a place without moving the output position, and the window
    // scrolled by one row.
    void consoleShow(int row, int column, std::uint8_t character);
    void scrollWindow();
    // The bell: the character 7 straight to standard output, outside the
    // output position (into the stream when standard output is redirected),
    // sent with the next flush.
    void ringBell();
    // Sends the characters gathered for the console and the stream.
    void flush();

    // The output position moved without writing, for the line editor, whose
    // cursor the next output follows: a row of the text window, a column from
    // 1 to W + 1 (W + 1: the row is full, the next character goes on the next).
    void moveCursor(int row, int column);

    Screen* screen() const { return screen_; }
    bool stdoutRedirected() const { return stdoutRedirected_; }

    // The output position on the console (row, column), the console's width
    // W and height H, and the text window's last row (its first: windowTop).
    int row() const { return row_; }
    int column() const { return column_; }
    int lineWidth() const { return lineWidth_; }
    int screenRows() const { return screenRows_; }
    int windowBottom() const { return windowBottom_; }

private:
    void takeGeometry(const ConsoleGeometry& geometry);
    void writeItem(std::string_view item);
    // The number text of a value and its blank, as one item.
    void writeNumberItem(double value);
    void beforeFirstCharacter();

    Screen* screen_;
    ByteStream& stream_;
    bool stdoutRedirected_;
    bool scrollBeforeFirstCharacter_ = false;
    bool characterShown_ = false;
    int row_ = 1;
    int column_ = 1;
    int streamColumn_ = 1;
    int lineWidth_ = 80;
    int screenRows_ = 25;
    int windowBottom_ = 24;
};

}  // namespace vantrelo
