// The screen on the Windows console: each cell written as its UTF-16 glyph
// in the colours found at start, the window's rows scrolled in the screen
// buffer, the cursor placed and shaped through the console API. Every call
// acts at once: there is nothing to gather.
#include "terminal/terminal_screen.h"

#include "terminal/code_page_437.h"
#include "terminal/terminal_guard.h"

namespace vantrelo {

TerminalScreen::TerminalScreen(Terminal& terminal, int columns) : terminal_(terminal), columns_(columns) {}

void TerminalScreen::moveTo(int row, int column) {
    cursorRow_ = row;
    cursorColumn_ = column;
}

void TerminalScreen::put(int row, int column, std::uint8_t code) {
    terminal_.putCell(row, column, static_cast<char16_t>(unicodeOfCodePage437(code)));
}

void TerminalScreen::scrollUp(int top, int bottom) {
    if (top >= bottom) {
        // A window of one row has nothing to scroll: its row is blanked.
        for (int column = 1; column <= columns_; ++column) put(top, column, ' ');
        return;
    }
    terminal_.scrollUp(top, bottom);
}

void TerminalScreen::showCursor(int row, int column, CursorShape shape) {
    moveTo(row, column);
    shapeKnown_ = true;
    shape_ = shape;
    terminal_.showCursor(row, column, shape);
    terminalGuard::noteCursorPlace(row, column);
}

void TerminalScreen::hideCursor() { terminal_.hideCursor(); }

void TerminalScreen::resize(int columns, int windowBottom) {
    columns_ = columns;
    regionSet_ = windowBottom > 0;
}

void TerminalScreen::flush() {}

}  // namespace vantrelo
