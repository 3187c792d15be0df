// The built program in a real terminal (a tmux pane, and GNU screen and dvtm
// in it): what the screen shows while the dialogue runs and the line is
// edited, where the cursor stands, how the program ends, and that the
// terminal is put back as it was.
//
// Rows and columns count from 1. The text window is rows 1 … H − 1; row H is
// never written by the normal output and never scrolled.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/support/tmux_session.h"

namespace vantrelo {
namespace {

using support::PaneView;
using support::TmuxSession;

struct Cursor {
    int row;
    int column;
};

// What a view must show; unset parts are not looked at.
struct Expect {
    std::vector<std::pair<int, std::string>> rows = {};
    std::optional<Cursor> cursor = std::nullopt;
    std::optional<bool> cursorShown = std::nullopt;
    std::optional<bool> bell = std::nullopt;
};

struct Step {
    std::vector<std::string> keys;
    Expect expect;
};

struct Scenario {
    const char* name;
    int columns;
    int rows;
    std::string setup;  // shell commands run just before the program
    std::vector<Step> steps;
    std::string closingKey;
    bool afterErrorPause;  // the closing key answers "Hit any key to return to system"
    int status;
    Expect afterEnd;  // the shell's prompt "vt$ " back; the cursor is shown in any case
};

const std::string clearScreen = "printf '\\033[H\\033[2J'";
const std::string title = "Calculate a^(b,c) to polar and rectangular coordinates";
const std::string hitAnyKey = "Hit any key to return to system";

std::string mismatches(const Expect& expect, const PaneView& view) {
    std::string found;
    for (const auto& [row, full] : expect.rows) {
        const std::string text = full.substr(0, full.find_last_not_of(' ') + 1);  // as capture-pane gives it
        if (view.row(row) != text) {
            found += "row " + std::to_string(row) + ": expected \"" + text + "\", shown \"" + view.row(row) + "\"\n";
        }
    }
    if (expect.cursor && (view.cursorRow != expect.cursor->row || view.cursorColumn != expect.cursor->column)) {
        found += "cursor: expected row " + std::to_string(expect.cursor->row) + " column " +
                 std::to_string(expect.cursor->column) + "\n";
    }
    if (expect.cursorShown && view.cursorShown != *expect.cursorShown) {
        found += *expect.cursorShown ? "cursor: expected shown\n" : "cursor: expected hidden\n";
    }
    if (expect.bell && view.bellRung != *expect.bell) {
        found += *expect.bell ? "bell: expected\n" : "bell: none expected\n";
    }
    return found;
}

Expect promptOn(int row) { return {.rows = {{row, "vt$"}}, .cursor = Cursor{row, 5}}; }

// The dialogue 2, 3, 0 from the top of a cleared screen, up to the key wait.
std::vector<Step> dialogueFromTop() {
    return {
        {{}, {.rows = {{1, title}, {2, "a? "}}, .cursor = Cursor{2, 4}, .cursorShown = true}},
        {{"2", "Enter", "3", "Enter", "0", "Enter"},
         {.rows = {{1, title},
                   {2, "a? 2"},
                   {3, "b? 3"},
                   {4, "c? 0"},
                   {5, "a= 2  b= 3  c= 0"},
                   {6, "answer in polar coordinates"},
                   {7, "( 8 angle 0 )"},
                   {8, "answer in rectangular coordinates"},
                   {9, "( 8 , 0 )"},
                   {10, ""},
                   {11, "PRESS ANY KEY TO CONTINUE"},
                   {12, ""}},
          .cursorShown = false}},
    };
}

// The editing keys on one line at "a? " (row 2, the line starts in column 4).
std::vector<Step> editingSteps() {
    const auto at = [](const char* text, int column) {
        return Expect{.rows = {{2, std::string("a? ") + text}}, .cursor = Cursor{2, column}, .cursorShown = true};
    };
    Expect noBell = at("qz", 5);
    noBell.bell = false;
    Expect bell = at("qz", 5);
    bell.bell = true;
    return {
        {{"12345"}, at("12345", 9)},
        {{"Home"}, at("12345", 4)},
        {{"Right"}, at("12345", 5)},
        {{"DC"}, at("1345", 5)},
        {{"End"}, at("1345", 8)},
        {{"BSpace"}, at("134", 7)},
        {{"Home", "9"}, at("934", 5)},         // overwrite
        {{"IC", "8"}, at("9834", 6)},          // insert
        {{"Left", "7"}, at("9734", 6)},        // Left ends insert
        {{"C-u"}, at("", 4)},
        {{"abc", "Tab"}, at("abc", 12)},       // 8 - 3 blanks
        {{"d"}, at("abc     d", 13)},
        {{"C-Left"}, at("abc     d", 12)},
        {{"C-Left"}, at("abc     d", 4)},
        {{"C-Right"}, at("abc     d", 12)},
        {{"C-e"}, at("abc", 12)},
        {{"Right", "e"}, at("abc      e", 14)},  // Right at the end adds a blank
        {{"Escape"}, at("", 4)},
        {{"xyz", "Home", "BSpace"}, at("yz", 4)},  // Backspace at 0 takes the first character
        {{"F1", "q"}, noBell},
        {{"Up"}, bell},
        {{"C-r", "w"}, at("qwz", 6)},
        // The control keys by their own bytes, as the terminal sends them.
        {{"C-k"}, at("qwz", 4)},
        {{"C-n"}, at("qwz", 7)},
        {{"C-]"}, at("qwz", 6)},
        {{"C-\\"}, at("qwz", 7)},
        {{"C-b"}, at("qwz", 4)},
        {{"C-f"}, at("qwz", 7)},
        {{"C-h"}, at("qw", 6)},
        {{"C-j"}, at("qw", 6)},
        {{"C-c"}, {.rows = {{2, "a? qw*Break*"}, {3, hitAnyKey}}}},
    };
}

std::vector<Step> refusedLines() {
    return {
        {{"IC", "12abc", "Enter"},
         {.rows = {{2, "a? 12abc"}, {3, ""}, {4, "Redo from start"}, {5, "a? "}}, .cursor = Cursor{5, 4}}},
        // Overwrite again on the new line: "2E999" becomes "1E999".
        {{"2E999", "Home", "1"}, {.rows = {{5, "a? 1E999"}}, .cursor = Cursor{5, 5}}},
        {{"Enter"},
         {.rows = {{6, ""}, {7, "Overflow"}, {8, "Redo from start"}, {9, "a? "}}, .cursor = Cursor{9, 4}}},
        {{"5.5%", "Enter"},
         {.rows = {{9, "a? 5.5%"}, {10, ""}, {11, "Type mismatch"}, {12, "Redo from start"}, {13, "a? "}},
          .cursor = Cursor{13, 4}}},
        {{"C-c"}, {.rows = {{13, "a? *Break*"}, {14, hitAnyKey}}}},
    };
}

std::vector<Step> lineLimit() {
    const std::string ones(255, '1');
    const std::vector<std::pair<int, std::string>> shown = {
        {2, "a? " + ones.substr(0, 77)}, {3, ones.substr(0, 80)}, {4, ones.substr(0, 80)}, {5, ones.substr(0, 18)}};
    return {
        {{ones}, {.rows = shown, .cursor = Cursor{5, 19}, .bell = false}},
        {{"1"}, {.rows = shown, .cursor = Cursor{5, 19}, .bell = true}},  // the 256th: refused
        {{"Enter", "0", "Enter", "0", "Enter"},
         {.rows = {{6, "b? 0"},
                   {7, "c? 0"},
                   {8, "a= 1.111111111111111D+254  b= 0  c= 0"},
                   {9, "answer in polar coordinates"},
                   {10, "( 1 angle 0 )"},
                   {11, "answer in rectangular coordinates"},
                   {12, "( 1 , 0 )"},
                   {14, "PRESS ANY KEY TO CONTINUE"}},
          .cursorShown = false}},
    };
}

// Started on row 25 of 25 with L1 … L24 above and L25 on row 25.
std::vector<Step> wrapAtTheBottom() {
    std::string typed;
    for (int i = 0; i < 12; ++i) typed += "0123456789";
    const std::string first = typed.substr(0, 77), rest = typed.substr(77);
    return {
        {{}, {.rows = {{1, "L3"}, {22, "L24"}, {23, title}, {24, "a? "}, {25, "L25"}}, .cursor = Cursor{24, 4}}},
        // The row is full: the cursor goes to column 1 of the next row, which
        // the window scrolls up to make.
        {{first},
         {.rows = {{1, "L4"}, {21, "L24"}, {22, title}, {23, "a? " + first}, {24, ""}, {25, "L25"}},
          .cursor = Cursor{24, 1}}},
        {{rest}, {.rows = {{22, title}, {23, "a? " + first}, {24, rest}, {25, "L25"}}, .cursor = Cursor{24, 44}}},
        {{"C-c"}, {.rows = {{22, "a? " + first}, {23, rest + "*Break*"}, {24, hitAnyKey}, {25, "L25"}}}},
    };
}

std::vector<Step> keyLine() {
    std::string numbers(80, ' ');
    for (int key = 1; key <= 10; ++key) {
        const std::string number = std::to_string(key);
        numbers.replace(static_cast<std::size_t>((key - 1) * 8), number.size(), number);
    }
    numbers.erase(numbers.find_last_not_of(' ') + 1);
    return {
        {{"12", "C-t"}, {.rows = {{2, "a? 12"}, {24, ""}, {25, numbers}}, .cursor = Cursor{2, 6}}},
        {{"C-t"}, {.rows = {{2, "a? 12"}, {25, ""}}, .cursor = Cursor{2, 6}}},
        {{"3"}, {.rows = {{2, "a? 123"}, {25, ""}}, .cursor = Cursor{2, 7}}},
        {{"C-c"}, {.rows = {{2, "a? 123*Break*"}, {3, hitAnyKey}}}},
    };
}

// a = b = c = -1.2345678901234567E-100: each number is 24 columns with its
// blank, the echo line 80.
std::vector<Step> longEcho(int columns) {
    const std::string value = "-1.2345678901234567E-100";
    const std::string number = "-1.234567890123457D-100";
    const std::string upToC = "a=" + number + "  b=" + number + "  c=";
    std::vector<std::pair<int, std::string>> rows = {{2, "a? " + value}, {3, "b? " + value}, {4, "c? " + value}};
    if (columns == 80) {
        rows.insert(rows.end(), {{5, upToC + number},
                                 {6, "answer in polar coordinates"},
                                 {8, "answer in rectangular coordinates"},
                                 {10, ""},
                                 {11, "PRESS ANY KEY TO CONTINUE"}});
    } else {  // 79: the number of c no longer fits and starts the next row
        rows.insert(rows.end(), {{5, upToC},
                                 {6, number},
                                 {7, "answer in polar coordinates"},
                                 {9, "answer in rectangular coordinates"},
                                 {11, ""},
                                 {12, "PRESS ANY KEY TO CONTINUE"}});
    }
    return {{{value, "Enter", value, "Enter", value, "Enter"}, {.rows = rows, .cursorShown = false}}};
}

std::vector<Scenario> scenarios() {
    const std::string fromTop = clearScreen;
    return {
        {"DialogueEndedByALetter", 80, 25, fromTop, dialogueFromTop(), "x", false, 0, promptOn(12)},
        {"DialogueAt100x30EndedByF1", 100, 30, fromTop, dialogueFromTop(), "F1", false, 0, promptOn(12)},
        {"DialogueAt100x30EndedByCtrlC", 100, 30, fromTop, dialogueFromTop(), "C-c", false, 0, promptOn(12)},
        {"DialogueEndedByEscapeAlone", 80, 25, fromTop, dialogueFromTop(), "Escape", false, 0, promptOn(12)},
        {"EditingKeys", 80, 25, fromTop, editingSteps(), "x", true, 130, promptOn(4)},
        {"RefusedLines", 80, 25, fromTop, refusedLines(), "x", true, 130, promptOn(15)},
        {"LineLimit", 80, 25, fromTop, lineLimit(), "x", false, 0, promptOn(15)},
        {"WrapAndScrollFromTheBottomRow", 80, 25,
         clearScreen + "; for i in $(seq 1 24); do echo L$i; done; printf 'L25\\r'", wrapAtTheBottom(), "x", true,
         130, {.rows = {{23, hitAnyKey}, {24, "vt$"}, {25, "L25"}}, .cursor = Cursor{24, 5}}},
        {"StartMidScreen", 80, 25, clearScreen + "; printf 'one\\ntwo\\nthree'",
         {{{}, {.rows = {{1, "one"}, {2, "two"}, {3, "three" + title}, {4, "a? "}}, .cursor = Cursor{4, 4}}},
          {{"C-c"}, {.rows = {{4, "a? *Break*"}, {5, hitAnyKey}}}}},
         "x", true, 130, promptOn(6)},
        {"FunctionKeyLine", 80, 25, fromTop, keyLine(), "x", true, 130, promptOn(4)},
        {"EchoLineOfExactlyTheWidth", 80, 25, fromTop, longEcho(80), "x", false, 0, promptOn(12)},
        {"EchoLineOneColumnShort", 79, 25, fromTop, longEcho(79), "x", false, 0, promptOn(13)},
        {"BreakWhileTyping", 80, 25, fromTop,
         {{{"12", "C-c"}, {.rows = {{2, "a? 12*Break*"}, {3, hitAnyKey}, {4, ""}}}}}, "x", true, 130, promptOn(4)},
        {"ZeroBase", 80, 25, fromTop,
         {{{"0", "Enter", "1", "Enter", "1", "Enter"},
           {.rows = {{4, "c? 1"},
                     {5, ""},
                     {6, "Illegal function call in module VANTRELO at address 0D8C:00A1"},
                     {7, ""},
                     {8, hitAnyKey}}}}},
         "x", true, 1, promptOn(9)},
    };
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

class TerminalRun : public ::testing::TestWithParam<Scenario> {};

std::string keyList(const std::vector<std::string>& keys) {
    std::string list;
    for (const std::string& key : keys) {
        list += (list.empty() ? "" : " ") + (key.size() > 20 ? key.substr(0, 20) + "…" : key);
    }
    return list;
}

TEST_P(TerminalRun, Screens) {
    const Scenario& scenario = GetParam();
    TmuxSession session(scenario.columns, scenario.rows);
    session.startProgram(scenario.setup);
    // Keys sent before the program reads the terminal would go to the shell.
    const PaneView first =
        session.waitFor([](const PaneView& v) { return v.row(v.cursorRow) == "a?" && v.cursorShown; });
    ASSERT_EQ(first.row(first.cursorRow), "a?") << "no first prompt\n" << first.describe();
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        session.sendKeys(step.keys);
        const PaneView view = session.waitFor([&](const PaneView& v) { return mismatches(step.expect, v).empty(); });
        ASSERT_EQ(mismatches(step.expect, view), "")
            << "step " << i + 1 << ", keys: " << keyList(step.keys) << "\n" << view.describe();
    }

    if (scenario.afterErrorPause) {
        // The pause waits for a key, well past its first quarter second.
        ASSERT_FALSE(session.waitForExit(std::chrono::milliseconds(750)).has_value()) << "the program ended without a key";
    }
    const std::optional<int> status = session.endWithKey(scenario.closingKey, scenario.afterErrorPause);
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << session.view().describe();
    EXPECT_EQ(*status, scenario.status);
    EXPECT_NE(session.settingsBefore(), "");
    EXPECT_EQ(session.settingsAfter(), session.settingsBefore());

    Expect back = scenario.afterEnd;
    back.cursorShown = true;
    const PaneView view = session.waitFor([&](const PaneView& v) { return mismatches(back, v).empty(); });
    EXPECT_EQ(mismatches(back, view), "") << "after the end\n" << view.describe();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, TerminalRun, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The terminal's own erase character (here Ctrl+X, set with stty) is
// Backspace; DEL, which then is not the erase character, is Del.
TEST(TerminalRunKeys, TheEraseCharacterOfTheSettingsIsBackspace) {
    TmuxSession session(80, 25);
    session.startProgram(clearScreen + "; stty erase '^X'");
    const PaneView first =
        session.waitFor([](const PaneView& v) { return v.row(v.cursorRow) == "a?" && v.cursorShown; });
    ASSERT_EQ(first.row(first.cursorRow), "a?") << "no first prompt\n" << first.describe();
    const std::vector<Step> steps = {
        {{"12", "C-x", "3"}, {.rows = {{2, "a? 13"}}, .cursor = Cursor{2, 6}, .cursorShown = true}},
        {{"Home", "BSpace"}, {.rows = {{2, "a? 3"}}, .cursor = Cursor{2, 4}, .cursorShown = true}},
    };
    for (const Step& step : steps) {
        session.sendKeys(step.keys);
        const PaneView view = session.waitFor([&](const PaneView& v) { return mismatches(step.expect, v).empty(); });
        ASSERT_EQ(mismatches(step.expect, view), "") << "keys: " << keyList(step.keys) << "\n" << view.describe();
    }
    session.sendKeys({"C-c"});
    EXPECT_EQ(session.endWithKey("x", true), 130);
}

// Under GNU screen (itself in the tmux pane, its host terminal): screen
// answers no cursor-shape or mode request, and the body of a shape request
// (a device control string) it writes to its host as text. Nothing may show
// before the title, on the top row where the cleared screen had the cursor;
// nor when screen is told to call its terminal an xterm (`term` in a
// .screenrc, or -T), where only screen's own variable tells it is there.
struct UnderScreen {
    const char* name;
    const char* options;
};

void PrintTo(const UnderScreen& run, std::ostream* out) { *out << run.name; }

class TerminalRunUnderScreen : public ::testing::TestWithParam<UnderScreen> {};

TEST_P(TerminalRunUnderScreen, ShowsNoRequestAsText) {
    if (std::system("command -v screen >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU screen is not installed";
    TmuxSession session(80, 25);
    const std::string name = "vantrelo-test-" + std::to_string(::getpid()) + "-" + GetParam().name;
    session.startProgram(clearScreen, "", "screen -S " + name + " " + GetParam().options);
    const PaneView first = session.waitFor([](const PaneView& v) { return v.row(2) == "a?" && v.cursorShown; });
    EXPECT_EQ(first.row(1), "Calculate a^(b,c) to polar and rectangular coordinates") << first.describe();
    ASSERT_EQ(first.row(2), "a?") << first.describe();
    session.sendKeys({"2", "Enter", "3", "Enter", "0", "Enter"});
    const PaneView answer = session.waitFor([](const PaneView& v) { return v.row(11) == "PRESS ANY KEY TO CONTINUE"; });
    EXPECT_EQ(answer.row(1), "Calculate a^(b,c) to polar and rectangular coordinates") << answer.describe();
    EXPECT_EQ(answer.row(5), "a= 2  b= 3  c= 0") << answer.describe();
    EXPECT_EQ(session.endWithKey("x", false), 0) << session.view().describe();
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalRunUnderScreen,
                         ::testing::Values(UnderScreen{"TermScreen", ""}, UnderScreen{"TermXterm", "-T xterm-256color"}),
                         [](const ::testing::TestParamInfo<UnderScreen>& info) { return std::string(info.param.name); });

// Under dvtm (itself in the tmux pane): dvtm reports the cursor position
// counted from 0. The title goes on the row below the last line shown before
// the program, and that line stays.
TEST(TerminalRunUnderDvtm, StartsBelowTheLinesShownBefore) {
    if (std::system("command -v dvtm >/dev/null 2>&1") != 0) GTEST_SKIP() << "dvtm is not installed";
    TmuxSession session(80, 25);
    // dvtm runs its window's command with the shell; the program is $0.
    session.startProgram(clearScreen, "", R"(sh -c 'exec dvtm "echo line-1; echo line-2; echo line-3; exec $0"')");
    const PaneView first = session.waitFor([](const PaneView& v) { return support::shows(v, "a?") && v.cursorShown; });
    const std::vector<std::string> start = {"line-1", "line-2", "line-3", title, "a?"};
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(first.row(row), start[row - 1]) << first.describe();
    session.sendKeys({"2", "Enter", "3", "Enter", "0", "Enter"});
    const PaneView answer = session.waitFor([](const PaneView& v) { return v.row(14) == "PRESS ANY KEY TO CONTINUE"; });
    EXPECT_EQ(answer.row(3), "line-3") << answer.describe();
    EXPECT_EQ(answer.row(8), "a= 2  b= 3  c= 0") << answer.describe();
    // The window whose program ended is given a shell of its own; dvtm ends with it.
    session.sendKeys({"x"});
    const PaneView after = session.waitFor([](const PaneView& v) { return !support::shows(v, title); });
    ASSERT_FALSE(support::shows(after, title)) << "the program did not end\n" << after.describe();
    session.sendKeys({"exit", "Enter"});
    EXPECT_EQ(session.waitForExit(), 0) << session.view().describe();
}

}  // namespace
}  // namespace vantrelo
