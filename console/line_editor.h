// The line editor: one line typed at a prompt, with the system's own editing
// keys, shown on the console as it changes.
//
// Each key event's action is in the table editKeys below, with the names of
// the control characters it uses.
//
// Placed characters gather in a pending group of up to 16, placed at the
// cursor when no key is waiting at the console, when the group is full, or
// before any other action. A group that would make the line longer than 255
// characters is dropped whole, with one beep.
//
// What the keys change on the screen, and their beeps, are sent when the
// editor waits for the next key, in one write (or every keysTakenUnsent keys
// where they keep coming): keys typed ahead, a paste or redirected bytes
// already read in are taken at once, without showing the cursor in between.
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
#include <optional>
#include <string>
#include <string_view>

#include "console/console_output.h"
#include "console/key_event_source.h"

namespace vantrelo {

// What a key event does; "word": a run of letters and digits.
enum class EditAction : std::uint8_t {
    place,          // the character joins the pending group
    nothing,
    beep,
    accept,         // the line is accepted, the cursor moved to its end
    breakKey,       // the line broken off, the cursor moved to its end
    wordLeft,       // to the start of the word the cursor is in or follows
    wordRight,      // to the start of the next word, or the line's end
    cursorLeft,     // one left, none at the start
    cursorRight,    // one right; at the end of the line a blank is typed
    toStart,        // to the start of the line
    toEnd,          // to the end of the line
    eraseToEnd,     // the characters from the cursor on erased
    eraseLine,      // the whole line erased
    backspace,      // the character before the cursor erased; at the start, the one under it
    del,            // the character under the cursor erased
    tab,            // blanks up to the next multiple of 8 placed as one group
    switchInsert,   // insert mode switched
    switchKeyLine,  // the function-key line on the bottom row shown or hidden
    pasteBegin,     // a bracketed paste gathered until its end
    pasteEnd,       // the paste placed
    reshowAfterTerminalChange,  // the terminal changed: the prompt and the line shown again
};

struct EditKey {
    KeyEvent event;
    EditAction action;
    bool endsInsert;  // insertMode is set to false before the action
};

// The key events and their actions. Every other extended key beeps (Up, Down,
// PgUp, PgDn, Ctrl+Home, Ctrl+PgDn, Alt with a key, …), except F1 … F12, which
// do nothing. The character 0 is placed as 0xFE: only redirected input gives
// it (at the keyboard Ctrl+2 is an extended key, and a paste drops its
// controls), and there it stands for the character 0xFE, whose own byte is read
// as an extended key (StandardInputKeys, console/standard_input_keys.h). Every
// other character is placed: 1, 4, 15, 16, 17, 19, 22 … 26 and 32 … 255.
inline constexpr EditKey editKeys[] = {
    {KeyEvent::character(control::ctrlB), EditAction::wordLeft, true},
    {KeyEvent::extended(scan::ctrlLeft), EditAction::wordLeft, true},
    {KeyEvent::character(control::ctrlC), EditAction::breakKey, true},
    {KeyEvent::breakKey(), EditAction::breakKey, true},
    {KeyEvent::character(control::ctrlE), EditAction::eraseToEnd, true},
    {KeyEvent::extended(scan::ctrlEnd), EditAction::eraseToEnd, true},
    {KeyEvent::character(control::ctrlF), EditAction::wordRight, true},
    {KeyEvent::extended(scan::ctrlRight), EditAction::wordRight, true},
    {KeyEvent::character(control::lineFeed), EditAction::nothing, true},
    {KeyEvent::character(control::ctrlK), EditAction::toStart, true},
    {KeyEvent::extended(scan::home), EditAction::toStart, true},
    {KeyEvent::character(control::enter), EditAction::accept, true},
    {KeyEvent::character(control::ctrlN), EditAction::toEnd, true},
    {KeyEvent::extended(scan::end), EditAction::toEnd, true},
    {KeyEvent::character(control::ctrlU), EditAction::eraseLine, true},
    {KeyEvent::character(control::escape), EditAction::eraseLine, true},
    {KeyEvent::character(control::ctrlBackslash), EditAction::cursorRight, true},
    {KeyEvent::extended(scan::right), EditAction::cursorRight, true},
    {KeyEvent::character(control::ctrlRightBracket), EditAction::cursorLeft, true},
    {KeyEvent::extended(scan::left), EditAction::cursorLeft, true},
    {KeyEvent::character(control::backspace), EditAction::backspace, false},
    {KeyEvent::character(control::tab), EditAction::tab, false},
    {KeyEvent::character(control::ctrlR), EditAction::switchInsert, false},
    {KeyEvent::extended(scan::insert), EditAction::switchInsert, false},
    {KeyEvent::character(control::ctrlT), EditAction::switchKeyLine, false},
    {KeyEvent::extended(scan::del), EditAction::del, false},
    {KeyEvent::character(control::ctrlG), EditAction::beep, false},
    {KeyEvent::character(control::ctrlL), EditAction::beep, false},
    {KeyEvent::character(control::ctrlCaret), EditAction::beep, false},
    {KeyEvent::character(control::ctrlUnderscore), EditAction::beep, false},
    {KeyEvent::pasteBegin(), EditAction::pasteBegin, false},
    {KeyEvent::pasteEnd(), EditAction::pasteEnd, false},
    {KeyEvent::terminalChanged(), EditAction::reshowAfterTerminalChange, false},
};

inline constexpr std::size_t lineCapacity = 255;
inline constexpr std::size_t pendingCapacity = 16;
// The most key events taken one after another without a wait before what
// they drew is sent: as many as standard input takes in at one read.
inline constexpr int keysTakenUnsent = 4096;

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
    LineEditor(ConsoleOutput& output, KeyEventSource& input);

    // Runs one line from the current output position, where `prompt` has just
    // been written (it is shown again when the terminal changes). On the break
    // key and at the end of redirected input the cursor is first moved to the
    // line's end.
    EditOutcome editLine(std::string_view prompt = {});
    // The terminal was resized or the program continued after a stop, outside
    // a line: the new size and place are taken, the key line shown again on
    // the new bottom row if it is shown.
    void terminalChanged();

    // The line being edited, for tests that watch the editor's invariants.
    const InputLine& line() const { return line_; }

private:
    struct Step {
        EditAction action;
        bool endsInsert;
        std::uint8_t placed;  // the character placed, for EditAction::place
    };
    static Step stepFor(KeyEvent event);
    void startLine(std::string_view prompt);
    std::optional<KeyEvent> nextEvent();
    void gatherPasted(std::uint8_t code);
    void take(Step step);
    void perform(EditAction action);
    void addPending(std::uint8_t character);

    // The actions.
    void wordLeft();
    void wordRight();
    void cursorLeft();
    void cursorRight();
    void toStart();
    void toEnd();
    void eraseToEnd();
    void eraseLine();
    void backspace();
    void del();
    void tab();
    void switchInsert();
    void switchKeyLine();
    void beep();
    void pasteBegin();
    void placePaste();
    void reshowAfterTerminalChange();
    void breakKey();
    void accept();
    void endOfInput();

    void placePending();
    void placeGroup(const std::string& group);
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
    KeyEventSource& input_;
    InputLine line_;
    std::optional<EditOutcome> outcome_;  // set by the action that ends the line
    bool keyLineShown_ = false;
    bool pasting_ = false;
    int takenUnsent_ = 0;  // key events taken without a wait since the last send
    std::string pasted_;  // the printable characters of the paste so far
    std::string prompt_;
    int startRow_ = 1;
    int startColumn_ = 1;
};

}  // namespace vantrelo
