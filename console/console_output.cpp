/*
 * Tracks where the next character goes and sends it either to the screen or, when standard output
 * is redirected, to the byte stream. Items pass the fit rule once and then go character by
 * character through putChar, which picks the side. Each side has its own column, but both measure
 * against the console's width. Output is gathered until a flush, and the geometry should be taken
 * before the first write, or the 80 by 25 defaults apply.
 */
#include "console/console_output.h"

#include <algorithm>

#include "decimal/number_text.h"

namespace vantrelo {

ConsoleOutput::ConsoleOutput(Screen* screen, ByteStream& stream, bool stdoutRedirected)
    : screen_(screen), stream_(stream), stdoutRedirected_(stdoutRedirected) {}

void ConsoleOutput::initConsoleOutput(const ConsoleGeometry& geometry) {
    takeGeometry(geometry);
    streamColumn_ = 1;
}

// A terminal of one row has no row for the key line: its window is that row.
void ConsoleOutput::takeGeometry(const ConsoleGeometry& geometry) {
    // Sizes are clamped first because the cursor is then clamped against them; a reported width of
    // 0 becomes 1.
    lineWidth_ = std::clamp(geometry.columns, 1, largestScreenSide);
    screenRows_ = std::clamp(geometry.rows, 1, largestScreenSide);
    windowBottom_ = std::max(screenRows_ - 1, 1);
    row_ = std::clamp(geometry.cursorRow, 1, screenRows_);
    column_ = std::clamp(geometry.cursorColumn, 1, lineWidth_);
    // With 25 rows the window ends at 24, so a cursor on row 25 becomes row 24 with one scroll
    // owed. With one row the window is row 1 and nothing is owed.
    if (row_ > windowBottom_) {
        row_ = windowBottom_;
        scrollBeforeFirstCharacter_ = true;
    }
}

bool ConsoleOutput::terminalChanged() {
    if (screen_ == nullptr) return false;
    const ConsoleGeometry& measured = screen_->measured();
    takeGeometry(measured);
    screen_->resize(lineWidth_, windowBottom_);
    // Once a character has been shown, beforeFirstCharacter will not run again, so an owed scroll
    // has to happen here.
    if (scrollBeforeFirstCharacter_ && characterShown_) {
        scrollBeforeFirstCharacter_ = false;
        scrollWindow();
    }
    // Tests the measured row, because row_ has already been pulled into the window.
    return measured.cursorRow >= screenRows_ && screenRows_ > 1;
}

void ConsoleOutput::writeItem(std::string_view item) {
    const int used = stdoutRedirected_ ? streamColumn_ - 1 : column_ - 1;
    // At width 80 with 75 columns used, 5 characters still fit and 6 start a new line. An item
    // longer than a whole line gets no line end at column 1 and simply wraps on the console.
    if (used != 0 && used + static_cast<int>(item.size()) > lineWidth_) endLine();
    putCharacters(item);
}

void ConsoleOutput::putCharacters(std::string_view text) {
    for (const char c : text) putChar(static_cast<std::uint8_t>(c));
}

void ConsoleOutput::writeText(std::string_view text) { writeItem(text); }

void ConsoleOutput::writeTextLine(std::string_view text) {
    writeItem(text);
    endLine();
    flush();
}

void ConsoleOutput::writeNumberItem(double value) {
    const NumberText text = numberText(value);
    // The extra place holds the blank, which counts in the fit rule too.
    char item[longestNumberText + 1];
    std::copy_n(text.characters.data(), text.length, item);
    item[text.length] = ' ';
    writeItem({item, static_cast<std::size_t>(text.length) + 1});
}

void ConsoleOutput::writeNumber(double value) { writeNumberItem(value); }

void ConsoleOutput::writeNumberLine(double value) {
    writeNumberItem(value);
    endLine();
    flush();
}

void ConsoleOutput::putChar(std::uint8_t character) {
    if (stdoutRedirected_) {
        stream_.put(character);
        ++streamColumn_;
    } else {
        consolePutChar(character);
    }
}

void ConsoleOutput::beforeFirstCharacter() {
    characterShown_ = true;
    screen_->hideCursor();
    if (scrollBeforeFirstCharacter_) {
        scrollBeforeFirstCharacter_ = false;
        screen_->scrollUp(windowTop, windowBottom_);
    }
}

void ConsoleOutput::consolePutChar(std::uint8_t character) {
    if (screen_ == nullptr) return;
    if (!characterShown_) beforeFirstCharacter();
    if (column_ > lineWidth_) lineAdvance();
    screen_->put(row_, column_, character);
    ++column_;
}

void ConsoleOutput::consoleShow(int showRow, int showColumn, std::uint8_t character) {
    if (screen_ == nullptr) return;
    // Runs an owed scroll first; done later, it would shift the character just shown.
    if (!characterShown_) beforeFirstCharacter();
    screen_->put(showRow, showColumn, character);
}

void ConsoleOutput::moveCursor(int row, int column) {
    row_ = row;
    column_ = column;
}

void ConsoleOutput::scrollWindow() {
    if (screen_ != nullptr) screen_->scrollUp(windowTop, windowBottom_);
}

// After what the console has gathered, and sent with the next flush, so
// that a run of bells (a flood of groups that do not fit) is one write.
void ConsoleOutput::ringBell() {
    if (screen_ != nullptr) screen_->flush();
    stream_.put(7);
}

void ConsoleOutput::endLine() {
    if (stdoutRedirected_) {
        stream_.put('\r');
        stream_.put('\n');
        streamColumn_ = 1;
    } else {
        lineAdvance();
    }
}

void ConsoleOutput::lineAdvance() {
    column_ = 1;
    if (row_ < windowBottom_) {
        ++row_;
    } else {
        // At the bottom row_ stays put and the contents move up instead.
        scrollWindow();
    }
}

void ConsoleOutput::flush() {
    // Both sides are sent whatever the redirection: the editor's display stays on the screen, and
    // a bell waits in the stream.
    if (screen_ != nullptr) screen_->flush();
    stream_.flush();
}

}  // namespace vantrelo
