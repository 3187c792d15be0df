// The line editor: one line typed at a prompt, with the system's own editing
// keys, shown on the console as it changes.
//
// Key events and their actions ("ends insert" = insertMode is set to false
// first):
//
//   Ctrl+B, Ctrl+Left      word left                 ends insert
//   Ctrl+C, break          break                     ends insert
//   Ctrl+E, Ctrl+End       erase to the end          ends insert
//   Ctrl+F, Ctrl+Right     word right                ends insert
//   10 (Ctrl+J)            nothing                   ends insert
//   Ctrl+K, Home           cursor to the start       ends insert
//   13 (Enter)             accept the line           ends insert
//   Ctrl+N, End            cursor to the end         ends insert
//   Ctrl+U, Esc            erase the whole line      ends insert
//   28 (Ctrl+\), Right     cursor right              ends insert
//   29 (Ctrl+]), Left      cursor left               ends insert
//   8 (Backspace)          backspace
//   9 (Tab)                tab
//   Ctrl+R, Ins            switch insert mode
//   Ctrl+T                 switch the function-key line
//   Del                    delete
//   7, 12, 30, 31, Up, Down, Ctrl+Home, Ctrl+PgDn, and every other extended
//   key but F1 … F12       beep
//   F1 … F12               nothing
//   from redirected input: the byte 0xFE beeps, the byte 0 places 0xFE
//   every other character  place it
//
// Placed characters gather in a pending group of up to 16, placed at the
// cursor when no key is waiting at the console, when the group is full, or
// before any other action. A group that would make the line longer than 255
// characters is dropped whole, with one beep.
//
// A bracketed paste is placed as one group of its printable characters when
// it ends; its controls (a line end, a tab, an escape) are dropped, so a paste
// never accepts the line or acts as a key. What does not fit within the 255
// characters is cut, with one beep for the whole paste.
//
// The cursor is always on a row of the text window: a line that grows past
// the window's last row scrolls the window; one whose cursor goes back above
// its first row is shown again from there (a line longer than the window).
// When the terminal is resized or the program continued after a stop, the
// prompt and the line are shown again on the row where the terminal says the
// cursor stands (the next one if it is not at the row's start), at the new
// width; text, cursor and mode are kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_output.h"
#include "console/key_input.h"

namespace vantrelo {

inline constexpr std::size_t lineCapacity = 255;
inline constexpr std::size_t pendingCapacity = 16;

struct InputLine {
    std::string text;
    std::size_t cursor = 0;
    bool insertMode = false;
    std::string pending;
};

struct EditOutcome {
    enum class Kind { accepted, breakKey, endOfInput };
    Kind kind;
    std::string text;  // the accepted line, every character of it
};

class LineEditor {
public:
    LineEditor(ConsoleOutput& output, KeyInput& input);

    // Runs one line from the current output position, where `prompt` has just
    // been written (it is shown again when the terminal changes). On the break
    // key and at the end of redirected input the cursor is first moved to the
    // line's end.
    EditOutcome editLine(std::string_view prompt = {});
    // The terminal was resized or the program continued after a stop, outside
    // a line: the new size and place are taken, the key line shown again on
    // the new bottom row if it is shown.
    void terminalChanged();

    bool keyLineShown() const { return keyLineShown_; }
    // The line being edited, for tests that watch the editor's invariants.
    const InputLine& line() const { return line_; }

private:
    enum class Action {
        place, wordLeft, breakKey, eraseToEnd, wordRight, nothing, toStart, accept, toEnd, eraseLine,
        cursorRight, cursorLeft, backspace, tab, switchInsert, switchKeyLine, del, beep, takeUpAgain,
        pasteBegin, pasteEnd,
    };
    struct Step {
        Action action;
        bool endsInsert;
        std::uint8_t placed;  // the character placed, for Action::place
    };
    Step stepFor(KeyEvent event) const;

    void placePending();
    void placeGroup(const std::string& group);
    void placePaste();
    void beep();
    void drawKeyLine();

    // The display: character i of the line stands i positions after the line
    // start, counting on from column 1 of the next row after column W; the
    // prompt stands at the positions before it (negative offsets).
    int rowOf(long offset) const;
    int columnOf(long offset) const;
    bool visible(long offset) const;
    void scrollToShow(long offset);
    void showAt(long offset);
    void makeRowVisible(long offset);
    void redraw(std::size_t from, std::size_t oldLength);
    void redrawWindow();
    void moveCursorTo(std::size_t offset);
    void showPromptAndLineAgain();

    ConsoleOutput& output_;
    KeyInput& input_;
    InputLine line_;
    bool keyLineShown_ = false;
    bool pasting_ = false;
    std::string pasted_;  // the printable characters of the paste so far
    std::string prompt_;
    int startRow_ = 1;
    int startColumn_ = 1;
};

}  // namespace vantrelo
