// A Screen that keeps what it is shown in a grid of codes, for tests of the
// console logic without a terminal: what was put where, what scrolled, where
// the cursor was shown. It models the Screen interface only, no terminal.
#pragma once

#include <string>
#include <vector>

#include "terminal/screen.h"

namespace vantrelo::support {

class GridScreen final : public Screen {
public:
    GridScreen(int columns, int rows)
        : columns_(columns), cells_(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(columns), ' ')) {}

    void put(int row, int column, std::uint8_t code) override {
        checkInRange(row, column);
        cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = static_cast<char>(code);
    }
    void scrollUp(int top, int bottom) override {
        for (int row = top; row < bottom; ++row) cells_[static_cast<std::size_t>(row - 1)] = cells_[static_cast<std::size_t>(row)];
        cells_[static_cast<std::size_t>(bottom - 1)] = std::string(static_cast<std::size_t>(columns_), ' ');
        ++scrolls;
    }
    void showCursor(int row, int column, CursorShape shape) override {
        checkInRange(row, column);
        cursorRow = row;
        cursorColumn = column;
        cursorShape = shape;
        cursorVisible = true;
    }
    void hideCursor() override { cursorVisible = false; }
    ConsoleGeometry measured() const override { return geometry; }
    void resize(int columns, int) override {
        columns_ = columns;
        for (std::string& r : cells_) r.resize(static_cast<std::size_t>(columns), ' ');
    }
    void flush() override {}

    // Row r (from 1), its trailing blanks removed.
    std::string row(int r) const {
        std::string text = cells_[static_cast<std::size_t>(r - 1)];
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }
    char at(int r, int c) const { return cells_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]; }

    int cursorRow = 0, cursorColumn = 0;
    CursorShape cursorShape = CursorShape::underline;
    bool cursorVisible = false;
    int scrolls = 0;
    ConsoleGeometry geometry;  // what measured() gives
    bool outOfRange = false;  // something was put outside the grid

private:
    void checkInRange(int r, int c) {
        if (r < 1 || r > static_cast<int>(cells_.size()) || c < 1 || c > columns_) outOfRange = true;
    }
    int columns_;
    std::vector<std::string> cells_;
};

// Standard output as collected bytes.
class CollectedStream final : public ByteStream {
public:
    void put(std::uint8_t byte) override { bytes.push_back(static_cast<char>(byte)); }
    void flush() override {}
    std::string bytes;
};

}  // namespace vantrelo::support
