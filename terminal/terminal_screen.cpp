#include "terminal/terminal_screen.h"

#include "terminal/code_page_437.h"
#include "terminal/escape_sequences.h"
#include "terminal/terminal_guard.h"

namespace vantrelo {

TerminalScreen::TerminalScreen(Terminal& terminal, int columns) : terminal_(terminal), columns_(columns) {}

void TerminalScreen::moveTo(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    pending_ += escape::moveCursor(row, column).view();
    cursorRow_ = row;
    cursorColumn_ = column;
}

void TerminalScreen::put(int row, int column, std::uint8_t code) {
    moveTo(row, column);
    appendGlyph(pending_, code, terminal_.utf8());
    // Past the last column terminals differ (a pending wrap), so the next
    // character is placed explicitly.
    cursorColumn_ = column < columns_ ? column + 1 : 0;
}

void TerminalScreen::scrollUp(int top, int bottom) {
    if (top >= bottom) {
        // A window of one row (a terminal of one or two rows) has no region
        // to scroll: its row is blanked.
        for (int column = 1; column <= columns_; ++column) put(top, column, ' ');
        return;
    }
    if (!regionSet_) {
        pending_ += escape::setRegion(top, bottom).view();
        regionSet_ = true;
        terminalGuard::noteRegionSet(bottom);
        cursorRow_ = cursorColumn_ = 0;  // setting the region moves the cursor
    }
    moveTo(bottom, 1);
    pending_ += escape::index;
}

void TerminalScreen::showCursor(int row, int column, CursorShape shape) {
    moveTo(row, column);
    if (!shapeKnown_ || shape != shape_) {
        pending_ += escape::cursorShape(shape, terminal_.isLinuxConsole());
        shape_ = shape;
        shapeKnown_ = true;
    }
    pending_ += escape::showCursor;
    terminalGuard::noteCursorShown(shape);
}

void TerminalScreen::hideCursor() {
    pending_ += escape::hideCursor;
    terminalGuard::noteCursorHidden();
}

void TerminalScreen::resize(int columns, int windowBottom) {
    columns_ = columns;
    cursorRow_ = cursorColumn_ = 0;
    if (!regionSet_) return;
    if (windowBottom <= 1) {  // no region for a window of one row
        pending_ += escape::resetRegion;
        regionSet_ = false;
        terminalGuard::noteRegionSet(0);
        return;
    }
    pending_ += escape::setRegion(1, windowBottom).view();
    terminalGuard::noteRegionSet(windowBottom);
}

void TerminalScreen::flush() {
    if (pending_.empty()) return;
    terminal_.write(pending_);
    pending_.clear();
    // Where a handler's putting back leaves the cursor (terminal_guard.h).
    if (cursorRow_ != 0) terminalGuard::noteCursorPlace(cursorRow_, cursorColumn_ != 0 ? cursorColumn_ : columns_);
}

}  // namespace vantrelo
