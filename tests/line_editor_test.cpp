// The line editor on a modelled screen: its actions, the pending group and
// the 255-character limit, the display across rows, and its invariants under
// random key streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "console/line_editor.h"
#include "tests/support/grid_screen.h"
#include "tests/support/key_events.h"

namespace vantrelo {
namespace {

using support::ch;
using support::CollectedStream;
using support::ext;
using support::GridScreen;

// Keys given in advance; `typedAhead` says whether the console has a key
// waiting behind the one just taken (typed ahead), which keeps the pending
// group open.
class ScriptedKeys final : public KeyEventSource {
public:
    explicit ScriptedKeys(std::deque<KeyEvent> keys) : keys_(std::move(keys)) {}
    std::optional<KeyEvent> readKeyEvent(bool) override {
        if (onRead) onRead();
        if (keys_.empty()) return std::nullopt;
        const KeyEvent key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool keyWaiting() override { return typedAhead && !keys_.empty(); }
    void idle() override {}
    bool atEnd() const override { return keys_.empty(); }
    bool redirected() const override { return false; }

    bool typedAhead = false;
    std::function<void()> onRead;

private:
    std::deque<KeyEvent> keys_;
};

const KeyEvent enter = ch(control::enter);

std::deque<KeyEvent> typed(std::string_view text) {
    std::deque<KeyEvent> keys;
    for (char c : text) keys.push_back(ch(c));
    return keys;
}
std::deque<KeyEvent> operator+(std::deque<KeyEvent> a, const std::deque<KeyEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Editing {
    explicit Editing(std::deque<KeyEvent> keys, int columns = 80, int rows = 25, int startRow = 1, int startColumn = 4)
        : screen(columns, rows), output(&screen, stream, false), keys(std::move(keys)), editor(output, this->keys) {
        output.initConsoleOutput({columns, rows, startRow, startColumn});
    }
    int beeps() const { return static_cast<int>(std::count(stream.bytes.begin(), stream.bytes.end(), '\x07')); }

    GridScreen screen;
    CollectedStream stream;
    ConsoleOutput output;
    ScriptedKeys keys;
    LineEditor editor;
};

struct Row {
    const char* name;
    std::deque<KeyEvent> keys;
    std::string line;
    int beeps;
};

// Each row's keys edited to its line, accepted, with its beeps.
template <std::size_t count>
void expectLines(const Row (&rows)[count]) {
    for (const Row& row : rows) {
        Editing editing(row.keys);
        const EditOutcome outcome = editing.editor.editLine();
        EXPECT_EQ(outcome.kind, EditOutcome::Kind::accepted) << row.name;
        EXPECT_EQ(outcome.text, row.line) << row.name;
        EXPECT_EQ(editing.beeps(), row.beeps) << row.name;
    }
}

TEST(LineEditor, Actions) {
    const Row rows[] = {
        {"enter on an empty line", {enter}, "", 0},
        {"overwrite is the start mode", typed("abc") + std::deque{ext(scan::home)} + typed("x") + std::deque{enter}, "xbc", 0},
        {"insert", typed("abc") + std::deque{ext(scan::home), ext(scan::insert)} + typed("x") + std::deque{enter}, "xabc", 0},
        {"a cursor key ends insert mode",
         typed("abc") + std::deque{ext(scan::home), ext(scan::insert), ext(scan::right)} + typed("x") + std::deque{enter}, "axc", 0},
        {"Ctrl+R switches insert mode", typed("abc") + std::deque{ch(control::ctrlK), ch(control::ctrlR)} + typed("x") + std::deque{enter}, "xabc", 0},
        {"right at the end appends a blank", typed("ab") + std::deque{ext(scan::right), ext(scan::right), enter}, "ab  ", 0},
        {"Ctrl+\\ is right", typed("ab") + std::deque{ch(control::ctrlBackslash)} + typed("c") + std::deque{enter}, "ab c", 0},
        {"backspace", typed("abc") + std::deque{ch(control::backspace), enter}, "ab", 0},
        {"backspace at 0 removes the first character", typed("abc") + std::deque{ext(scan::home), ch(control::backspace), enter}, "bc", 0},
        {"backspace at 0 on a line of one character empties it", typed("a") + std::deque{ext(scan::home), ch(control::backspace), enter}, "", 0},
        {"backspace on an empty line", {ch(control::backspace), enter}, "", 0},
        {"delete", typed("abc") + std::deque{ext(scan::home), ext(scan::del), enter}, "bc", 0},
        {"delete at the end does nothing", typed("abc") + std::deque{ext(scan::del), enter}, "abc", 0},
        {"tab to the next multiple of 8", typed("abc") + std::deque{ch(control::tab)} + typed("x") + std::deque{enter}, "abc     x", 0},
        {"Esc erases the line", typed("abc") + std::deque{ch(control::escape)} + typed("d") + std::deque{enter}, "d", 0},
        {"Ctrl+U erases the line", typed("abc") + std::deque{ch(control::ctrlU), enter}, "", 0},
        {"Ctrl+E erases to the end", typed("abcd") + std::deque{ext(scan::left), ext(scan::left), ch(control::ctrlE), enter}, "ab", 0},
        {"Ctrl+End erases to the end", typed("abcd") + std::deque{ext(scan::home), ext(scan::ctrlEnd), enter}, "", 0},
        {"left at 0 stays", std::deque{ext(scan::left), ch(control::ctrlRightBracket)} + typed("a") + std::deque{enter}, "a", 0},
        {"word left", typed("ab, cd ef") + std::deque{ch(control::ctrlB), ch(control::ctrlB)} + typed("X") + std::deque{enter}, "ab, Xd ef", 0},
        {"word right", typed("ab, cd ef") + std::deque{ext(scan::home), ch(control::ctrlF)} + typed("X") + std::deque{enter}, "ab, Xd ef", 0},
        {"Ctrl+Left and Ctrl+Right",
         typed("one two") + std::deque{ext(scan::ctrlLeft), ext(scan::ctrlLeft), ext(scan::ctrlRight)} + typed("T") +
             std::deque{enter}, "one Two", 0},
        {"End after Home", typed("ab") + std::deque{ext(scan::home), ch(control::ctrlN)} + typed("c") + std::deque{enter}, "abc", 0},
        {"extended End", typed("ab") + std::deque{ext(scan::home), ext(scan::end)} + typed("c") + std::deque{enter}, "abc", 0},
        {"F1 does nothing, Up beeps",
         typed("a") + std::deque{ext(scan::f1), ext(scan::up), ext(scan::f12), ext(scan::pageUp)} + std::deque{enter}, "a", 2},
        {"bell characters beep", std::deque{ch(control::ctrlG), ch(control::ctrlL), ch(control::ctrlCaret), ch(control::ctrlUnderscore), enter}, "", 4},
        {"line feed does nothing", typed("1") + std::deque{ch(control::lineFeed)} + typed("2") + std::deque{enter}, "12", 0},
        {"control characters are placed", std::deque{ch(1), ch(4), ch(26), ch('\x7F'), enter}, "\x01\x04\x1A\x7F", 0},
        {"0xFE from the keyboard is placed", std::deque{KeyEvent::character(0xFE), KeyEvent::character(0xFF), enter}, "\xFE\xFF", 0},
        // Only redirected input gives the character 0; its byte 0xFE comes as this extended key.
        {"the character 0 is placed as 0xFE", std::deque{ch('\0'), ch('1'), enter}, "\xFE" "1", 0},
        {"the extended key 0xFE beeps", std::deque{ext(0xFE), ch('1'), enter}, "1", 1},
    };
    expectLines(rows);
}

// Insert mode on, then the key: the cursor shown after it is an underline
// when the key ended insert mode (or switched it), a block when it kept it.
TEST(LineEditor, WhichKeysEndInsertMode) {
    const struct {
        const char* name;
        KeyEvent key;
        bool endsInsert;
    } rows[] = {
        {"Ctrl+B", ch(control::ctrlB), true},                {"Ctrl+Left", ext(scan::ctrlLeft), true},
        {"Ctrl+E", ch(control::ctrlE), true},                {"Ctrl+End", ext(scan::ctrlEnd), true},
        {"Ctrl+F", ch(control::ctrlF), true},                {"Ctrl+Right", ext(scan::ctrlRight), true},
        {"Ctrl+K", ch(control::ctrlK), true},                {"Home", ext(scan::home), true},
        {"Ctrl+N", ch(control::ctrlN), true},                {"End", ext(scan::end), true},
        {"Ctrl+\\", ch(control::ctrlBackslash), true},       {"Right", ext(scan::right), true},
        {"Ctrl+]", ch(control::ctrlRightBracket), true},     {"Left", ext(scan::left), true},
        {"Ctrl+U", ch(control::ctrlU), true},                {"Esc", ch(control::escape), true},
        {"line feed", ch(control::lineFeed), true},          {"Ctrl+R switches back", ch(control::ctrlR), true},
        {"Ins switches back", ext(scan::insert), true},      {"Backspace", ch(control::backspace), false},
        {"Tab", ch(control::tab), false},                    {"Del", ext(scan::del), false},
        {"Ctrl+T", ch(control::ctrlT), false},               {"bell 7", ch(control::ctrlG), false},
        {"bell 12", ch(control::ctrlL), false},              {"bell 30", ch(control::ctrlCaret), false},
        {"bell 31", ch(control::ctrlUnderscore), false},     {"Up", ext(scan::up), false},
        {"F1", ext(scan::f1), false},                        {"a placed character", ch('x'), false},
        {"Ctrl+A, placed", ch(1), false},
    };
    for (const auto& row : rows) {
        Editing editing(typed("ab") + std::deque{ext(scan::insert), row.key, enter});
        std::vector<CursorShape> shown;
        editing.keys.onRead = [&] { shown.push_back(editing.screen.cursorShape); };
        editing.editor.editLine();
        ASSERT_EQ(shown.size(), 5u) << row.name;
        EXPECT_EQ(shown[3], CursorShape::block) << row.name;  // insert mode, before the key
        EXPECT_EQ(shown[4], row.endsInsert ? CursorShape::underline : CursorShape::block) << row.name;
    }
}

// A group typed ahead in insert mode is placed, inserted, before a key that
// ends insert mode acts.
TEST(LineEditor, TheGroupIsPlacedBeforeTheKeyThatEndsInsertMode) {
    Editing editing(typed("abcd") + std::deque{ext(scan::home), ext(scan::insert)} + typed("xy") +
                    std::deque{ext(scan::right), enter});
    editing.keys.typedAhead = true;
    EXPECT_EQ(editing.editor.editLine().text, "xyabcd");
}

std::deque<KeyEvent> pasted(std::string_view text) {
    return std::deque{KeyEvent::pasteBegin()} + typed(text) + std::deque{KeyEvent::pasteEnd()};
}

// A paste is its printable characters, placed as one group when it ends: a
// line end, a tab or an escape inside it neither accepts the line nor acts.
TEST(LineEditor, Pastes) {
    const Row rows[] = {
        {"a line end inside does not accept", pasted("12\r3") + std::deque{enter}, "123", 0},
        {"controls inside are dropped", pasted("1\t2\x1b[D3\n") + std::deque{enter}, "12[D3", 0},
        {"typed after a paste", pasted("1.5") + typed("E3") + std::deque{enter}, "1.5E3", 0},
        {"blanks are kept", pasted(" 1 2") + std::deque{enter}, " 1 2", 0},
        {"overwrite mode overwrites", typed("abcd") + std::deque{ext(scan::home)} + pasted("xy") + std::deque{enter}, "xycd", 0},
        {"insert mode inserts",
         typed("abcd") + std::deque{ext(scan::home), ext(scan::insert)} + pasted("xy") + std::deque{enter}, "xyabcd", 0},
        {"too long: cut at the limit with one beep", pasted(std::string(10000, '7')) + std::deque{enter},
         std::string(255, '7'), 1},
        {"too long after text", typed("12") + pasted(std::string(300, '9')) + std::deque{enter},
         "12" + std::string(253, '9'), 1},
        {"too long in insert mode: cut to the room the line leaves",
         typed("12") + std::deque{ext(scan::home), ext(scan::insert)} + pasted(std::string(300, '9')) + std::deque{enter},
         std::string(253, '9') + "12", 1},
    };
    expectLines(rows);
}

TEST(LineEditor, BreakAndEndOfInputMoveTheCursorToTheEnd) {
    Editing broken(typed("1234") + std::deque{ext(scan::home), ch(control::ctrlC)});
    EXPECT_EQ(broken.editor.editLine().kind, EditOutcome::Kind::breakKey);
    EXPECT_EQ(broken.output.column(), 8);  // behind "1234", which started in column 4
    Editing ended(typed("12") + std::deque{ext(scan::home)});
    EXPECT_EQ(ended.editor.editLine().kind, EditOutcome::Kind::endOfInput);
    EXPECT_EQ(ended.output.column(), 6);
}

TEST(LineEditor, TheLimitOf255) {
    // One key at a time: the 256th beeps; an overwrite at 255 still goes in.
    Editing full(typed(std::string(256, '7')) + std::deque{ext(scan::home)} + typed("8") + std::deque{enter});
    const EditOutcome outcome = full.editor.editLine();
    EXPECT_EQ(outcome.text, "8" + std::string(254, '7'));
    EXPECT_EQ(full.beeps(), 1);
    // Right at the end of a full line wants a blank, and is refused too.
    Editing right(typed(std::string(255, '7')) + std::deque{ext(scan::right), ch(control::tab), enter});
    EXPECT_EQ(right.editor.editLine().text.size(), 255u);
    EXPECT_EQ(right.beeps(), 2);
    // Typed ahead, keys form groups of 16, placed or dropped whole: the 16th
    // group (characters 241 to 256) would make 256 and is dropped; the last
    // two, "gh", are placed by Enter.
    Editing grouped(typed(std::string(250, '7')) + typed("abcdefgh") + std::deque{enter});
    grouped.keys.typedAhead = true;
    EXPECT_EQ(grouped.editor.editLine().text, std::string(240, '7') + "gh");
    EXPECT_EQ(grouped.beeps(), 1);
}

// 30 columns, 6 rows: the window is rows 1 to 5, row 6 is the key line.
TEST(LineEditorDisplay, WrapsScrollsAndMovesBackAcrossRows) {
    Editing editing(typed(std::string(26, 'a') + std::string(30, 'b') + "cc") +
                        std::deque{ext(scan::left), ext(scan::left), ext(scan::left), enter},
                    30, 6, 4, 5);
    const EditOutcome outcome = editing.editor.editLine();
    ASSERT_EQ(outcome.text.size(), 58u);
    // The line started at row 4, column 5, and needed rows 4 to 6: the window
    // scrolled once, so it now stands on rows 3 to 5.
    EXPECT_EQ(editing.screen.scrolls, 1);
    EXPECT_EQ(editing.screen.row(3), "    " + std::string(26, 'a'));
    EXPECT_EQ(editing.screen.row(4), std::string(30, 'b'));
    EXPECT_EQ(editing.screen.row(5), "cc");
    EXPECT_EQ(editing.screen.row(6), "");  // the bottom row is never written
    // Three lefts from the end: column 30 of row 4; Enter then puts the
    // cursor behind the line.
    EXPECT_EQ(editing.output.row(), 5);
    EXPECT_EQ(editing.output.column(), 3);
}

TEST(LineEditorDisplay, ShrinkingLineIsBlankedAndCursorShownOnARealColumn) {
    // A prompt that filled the row leaves the output at column W + 1: the
    // editing starts on column 1 of the next row.
    int cursorRowSeen = 0, cursorColumnSeen = 0;
    Editing editing(typed("123456") + std::deque{ext(scan::home), ch(control::ctrlE), enter}, 10, 5, 2, 10);
    editing.output.moveCursor(2, 11);  // as a character put into column 10 leaves it
    editing.keys.onRead = [&] {
        cursorRowSeen = editing.screen.cursorRow;
        cursorColumnSeen = editing.screen.cursorColumn;
    };
    editing.editor.editLine();
    EXPECT_EQ(cursorRowSeen, 3);
    EXPECT_EQ(cursorColumnSeen, 1);
    EXPECT_EQ(editing.screen.row(3), "");
}

TEST(LineEditorDisplay, FunctionKeyLineOnTheBottomRow) {
    Editing editing(typed("12") + std::deque{ch(control::ctrlT)} + typed("3") + std::deque{enter}, 80, 25);
    const EditOutcome outcome = editing.editor.editLine();
    EXPECT_EQ(outcome.text, "123");
    std::string expected(80, ' ');
    for (int key = 1; key <= 9; ++key) expected[static_cast<std::size_t>((key - 1) * 8)] = static_cast<char>('0' + key);
    expected.replace(72, 2, "10");
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(editing.screen.row(25), expected);
    EXPECT_EQ(editing.output.row(), 1);  // the output position did not move
    Editing second(std::deque{ch(control::ctrlT), ch(control::ctrlT), enter}, 80, 25);
    second.editor.editLine();
    EXPECT_EQ(second.screen.row(25), "");
}

// Random key streams, random sizes and start positions: after every key the
// line is within its limits, and what the screen shows of it is the line.
TEST(LineEditorInvariants, HoldUnderRandomKeyStreams) {
    std::mt19937 engine(2026);
    const std::uint8_t extendedKeys[] = {scan::home, scan::end, scan::left, scan::right, scan::insert, scan::del,
                                         scan::ctrlLeft, scan::ctrlRight, scan::ctrlEnd, scan::up, scan::f1};
    const char characters[] = {'a',
                               'b',
                               '1',
                               ' ',
                               '.',
                               control::backspace,
                               control::tab,
                               control::ctrlB,
                               control::ctrlF,
                               control::ctrlE,
                               control::ctrlK,
                               control::ctrlN,
                               control::ctrlR,
                               control::ctrlU,
                               control::escape,
                               control::ctrlBackslash,
                               control::ctrlRightBracket,
                               control::ctrlL};
    for (int round = 0; round < 300; ++round) {
        const int columns = 8 + static_cast<int>(engine() % 73), rows = 4 + static_cast<int>(engine() % 22);
        const int startRow = 1 + static_cast<int>(engine() % static_cast<unsigned>(rows - 1));
        // Column W + 1 is where a prompt that filled its row leaves the output.
        const int startColumn = 1 + static_cast<int>(engine() % static_cast<unsigned>(columns + 1));
        std::deque<KeyEvent> keys;
        for (int i = 0; i < 600; ++i) {
            const unsigned pick = engine() % 10;
            if (pick < 6) keys.push_back(ch(static_cast<char>('0' + engine() % 10)));
            else if (pick < 8) keys.push_back(ch(characters[engine() % sizeof characters]));
            else keys.push_back(ext(extendedKeys[engine() % sizeof extendedKeys]));
        }
        keys.push_back(enter);
        Editing editing(keys, columns, rows, startRow, std::min(startColumn, columns));
        editing.output.moveCursor(startRow, startColumn);
        editing.keys.typedAhead = round % 2 == 1;
        const InputLine& line = editing.editor.line();
        int checked = 0;
        editing.keys.onRead = [&] {
            ASSERT_LE(line.text.size(), lineCapacity);
            ASSERT_LE(line.cursor, line.text.size());
            ASSERT_LE(line.pending.size(), pendingCapacity);
            ASSERT_FALSE(editing.screen.outOfRange);
            ASSERT_EQ(editing.screen.row(rows), "") << "round " << round;  // the key line, never written
            ASSERT_GE(editing.output.column(), 1);
            ASSERT_LE(editing.output.column(), columns);
            if (!line.pending.empty()) return;
            // The cursor on a row of the text window, on the column of its
            // position; the line as shown around it, row after row, wherever
            // it is in the window (its start moves up as the window scrolls,
            // and down again when a line longer than the window is shown
            // again from further back). The cursor is shown where the editor
            // waits; a key typed ahead is taken at once, the cursor not shown
            // and the output position where it would be.
            const int cursorLinear = startColumn - 1 + static_cast<int>(line.cursor);
            const bool waits = !editing.keys.typedAhead;
            ASSERT_EQ(editing.screen.cursorVisible, waits);
            const int cursorRow = waits ? editing.screen.cursorRow : editing.output.row();
            const int cursorColumn = waits ? editing.screen.cursorColumn : editing.output.column();
            ASSERT_GE(cursorRow, 1);
            ASSERT_LE(cursorRow, rows - 1);
            ASSERT_EQ(cursorColumn, cursorLinear % columns + 1);
            const int start = cursorRow - cursorLinear / columns;
            for (std::size_t i = 0; i < line.text.size(); ++i) {
                const int linear = startColumn - 1 + static_cast<int>(i);
                const int row = start + linear / columns, column = linear % columns + 1;
                if (row >= 1 && row <= rows - 1) {
                    ASSERT_EQ(editing.screen.at(row, column), line.text[i]) << "round " << round;
                }
            }
            ++checked;
        };
        editing.editor.editLine();
        EXPECT_GT(checked, 0);
    }
}

}  // namespace
}  // namespace vantrelo
