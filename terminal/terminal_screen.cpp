#include "terminal/terminal_screen.h"

#include "terminal/code_page_437.h"
#include "terminal/terminal_guard.h"

namespace vantrelo {

TerminalScreen::TerminalScreen(Terminal& terminal, int columns) : terminal_(terminal), columns_(columns) {}

void TerminalScreen::moveTo(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_) return;
    pending_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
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
    if (!regionSet_) {
        pending_ += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
        regionSet_ = true;
        terminalGuard::noteRegionSet(bottom);
        cursorRow_ = cursorColumn_ = 0;  // setting the region moves the cursor
    }
    moveTo(bottom, 1);
    pending_ += "\x1b" "D";
}

void TerminalScreen::showCursor(int row, int column, CursorShape shape) {
    moveTo(row, column);
    if (!shapeKnown_ || shape != shape_) {
        if (terminal_.isLinuxConsole()) {
            pending_ += shape == CursorShape::block ? "\x1b[?4c" : "\x1b[?2c";
        } else {
            pending_ += shape == CursorShape::block ? "\x1b[2 q" : "\x1b[4 q";
        }
        shape_ = shape;
        shapeKnown_ = true;
    }
    pending_ += "\x1b[?25h";
    terminalGuard::noteCursor(shape == CursorShape::block ? terminalGuard::CursorState::block
                                                          : terminalGuard::CursorState::underline);
}

void TerminalScreen::hideCursor() {
    pending_ += "\x1b[?25l";
    terminalGuard::noteCursor(terminalGuard::CursorState::hidden);
}

void TerminalScreen::flush() {
    if (pending_.empty()) return;
    terminal_.write(pending_);
    pending_.clear();
}

std::string TerminalScreen::restoreSequence(int row, int column) const {
    std::string sequence;
    if (regionSet_) sequence += "\x1b[r";
    sequence += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
    if (shapeKnown_) sequence += terminal_.isLinuxConsole() ? "\x1b[?0c" : "\x1b[0 q";
    sequence += "\x1b[?25h";
    return sequence;
}

}  // namespace vantrelo
