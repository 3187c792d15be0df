// The screen on a terminal, by the escape sequences of escape_sequences.h
// gathered into one buffer and sent in one write at each flush. The bell is
// written by the console output, not here.
//
// Characters are the glyphs of their code-page-437 codes, in UTF-8 where the
// locale says so: no byte of a shown character is ever a control.
#pragma once

#include <string>

#include "terminal/screen.h"
#include "terminal/terminal.h"

namespace vantrelo {

class TerminalScreen final : public Screen {
public:
    TerminalScreen(Terminal& terminal, int columns);

    void put(int row, int column, std::uint8_t code) override;
    void scrollUp(int top, int bottom) override;
    void showCursor(int row, int column, CursorShape shape) override;
    void hideCursor() override;
    ConsoleGeometry measured() const override { return terminal_.measured(); }
    void resize(int columns, int windowBottom) override;
    void flush() override;

private:
    void moveTo(int row, int column);

    Terminal& terminal_;
    int columns_;
    std::string pending_;
    bool regionSet_ = false;
    int cursorRow_ = 0;  // where the terminal's cursor stands; 0 when not known
    int cursorColumn_ = 0;
    bool shapeKnown_ = false;  // a shape was sent
    CursorShape shape_ = CursorShape::underline;
};

}  // namespace vantrelo
