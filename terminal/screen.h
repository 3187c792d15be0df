// What the console output and the line editor need of a screen: a grid of
// W columns and H rows, counted from 1, with a text window of rows 1 to H − 1
// that scrolls, and a text cursor. The terminal implements it with escape
// sequences; nothing above this interface knows about them.
#pragma once

#include <cstdint>

namespace vantrelo {

// The screen's size and where the cursor stands, as measured at start.
struct ConsoleGeometry {
    int columns = 80;  // W
    int rows = 25;     // H
    int cursorRow = 1;
    int cursorColumn = 1;
};

enum class CursorShape : std::uint8_t {
    underline,  // overwrite mode
    block,      // insert mode
};

class Screen {
public:
    virtual ~Screen() = default;

    // Shows the glyph of a code-page-437 code at a row and column, in the
    // normal colours. Never interprets the code as a control.
    virtual void put(int row, int column, std::uint8_t code) = 0;
    // Moves rows top to bottom, columns 1 to W, up by one row; the bottom row
    // becomes blank. Rows outside stay as they are.
    virtual void scrollUp(int top, int bottom) = 0;
    virtual void showCursor(int row, int column, CursorShape shape) = 0;
    virtual void hideCursor() = 0;
    // The size and the cursor position as last measured: at start, or after
    // the terminal changed (a resize, a continue after a stop).
    virtual ConsoleGeometry measured() const = 0;
    // The screen is `columns` wide now; a scrolling region already set is set
    // again to rows 1 to `windowBottom`.
    virtual void resize(int columns, int windowBottom) = 0;
    // Sends what has been gathered since the last flush, at once.
    virtual void flush() = 0;
};

// Standard output as a byte stream, when it is not the console.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual void put(std::uint8_t byte) = 0;
    virtual void flush() = 0;
};

}  // namespace vantrelo
