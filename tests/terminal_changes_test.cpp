// The terminal changing under the program, and terminals of other kinds, on a
// pseudo-terminal the test drives byte by byte: a window resized while a line
// is typed, a dumb terminal that takes no escape sequence at all, and the
// cursor shape the terminal reports at start, put back at the end.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo {
namespace {

using support::ControlSequence;
using support::PositionReply;
using support::ProgramEnd;
using support::PtyDriver;
using support::PtyOptions;
using namespace std::chrono_literals;

// The control sequences of the output from byte `from` on with this final.
std::vector<ControlSequence> sequencesEndingIn(const std::string& output, std::size_t from, char final) {
    std::vector<ControlSequence> found;
    for (const ControlSequence& sequence : support::controlSequences(output)) {
        if (sequence.at >= from && sequence.final == final) found.push_back(sequence);
    }
    return found;
}

// A window made smaller while b is typed: from then on every move and the
// scrolling region keep to the new size, the region is set again for the new
// bottom row, and the prompt and the line are shown again at the new width,
// from column 1 of a row of their own (the row after the cursor's, when it
// stands further right); the line is kept, and accepted as typed.
TEST(TerminalChanges, AResizeTakesUpTheNewSize) {
    struct Case {
        int columns;
        int rows;
        int cursorRow;
        int cursorColumn;
        std::vector<std::vector<int>> redrawAt;  // the first moves after the resize; empty: not looked at
    };
    // At 2 columns the prompt "b? " wraps: its space opens row 5, the line
    // follows it there and wraps on at the new width.
    const Case cases[] = {{30, 10, 10, 12, {}}, {2, 10, 3, 2, {{4, 1}, {5, 1}, {6, 1}}}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.columns) + " x " + std::to_string(c.rows);
        PtyOptions options;
        options.columns = 80;
        options.rows = 24;
        options.reply = PositionReply::at(3, 1);
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? "));
        ASSERT_TRUE(run.type("2\r"));
        ASSERT_TRUE(run.waitForOutput("b? "));
        ASSERT_TRUE(run.type("1.500000"));
        ASSERT_TRUE(run.waitForOutput("1.50000"));
        run.keepGoing(100ms);
        const std::size_t mark = run.output().size();
        run.resize(c.columns, c.rows, PositionReply::at(c.cursorRow, c.cursorColumn));
        ASSERT_TRUE(run.waitFor([&](const std::string& o) {
            return support::shownText(o.substr(mark)).find("b? 1.500000") != std::string::npos;
        })) << name << ": " << support::shownText(run.output().substr(mark));
        ASSERT_TRUE(run.type("\r0\r"));
        ASSERT_TRUE(run.waitFor([&](const std::string& o) {
            return support::shownText(o.substr(mark)).find("PRESS ANY KEY TO CONTINUE") != std::string::npos;
        })) << name << ": " << support::shownText(run.output().substr(mark));
        ASSERT_TRUE(run.type("x"));
        ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));

        const std::string& output = run.output();
        EXPECT_NE(support::shownText(output.substr(mark)).find("a= 2  b= 1.5  c= 0"), std::string::npos) << name;
        const std::vector<ControlSequence> moves = sequencesEndingIn(output, mark, 'H');
        for (const ControlSequence& move : moves) {
            const std::vector<int> n = move.numbers();
            EXPECT_TRUE(n[0] >= 1 && n[0] <= c.rows && n.size() > 1 && n[1] >= 1 && n[1] <= c.columns)
                << name << ": ESC[" << move.parameters << "H after the resize";
        }
        if (!c.redrawAt.empty()) {
            std::vector<std::vector<int>> firstMoves;
            for (std::size_t i = 0; i < moves.size() && i < c.redrawAt.size(); ++i) firstMoves.push_back(moves[i].numbers());
            EXPECT_EQ(firstMoves, c.redrawAt) << name << ": " << support::visible(output.substr(mark));
        }
        const std::vector<ControlSequence> regions = sequencesEndingIn(output, mark, 'r');
        ASSERT_FALSE(regions.empty()) << name << ": the scrolling region was not set again";
        EXPECT_EQ(regions.front().parameters, "1;9") << name;
    }
}

// TERM=dumb: no escape sequence, no position request, the terminal's settings
// untouched; its lines, ended by LF as a dumb terminal sends them, are taken
// whole, and any line ends the key wait.
TEST(TerminalChanges, ADumbTerminalGetsNoEscapeSequence) {
    PtyOptions options;
    options.environment = {"TERM=dumb", "LANG=C.UTF-8"};
    options.reply = PositionReply::withheld();
    PtyDriver run(options);
    ASSERT_TRUE(run.waitForOutput("a? "));
    const auto during = run.settingsNow();
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *during), "");
    ASSERT_TRUE(run.type("2\n"));
    ASSERT_TRUE(run.waitForOutput("b? "));
    ASSERT_TRUE(run.type("1x\n"));
    ASSERT_TRUE(run.waitForOutput("Redo from start"));
    ASSERT_TRUE(run.type("3\n"));
    ASSERT_TRUE(run.waitForOutput("c? "));
    ASSERT_TRUE(run.type("1\n"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    ASSERT_TRUE(run.type("\n"));
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));

    const std::string& output = run.output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_EQ(run.positionRequests(), 0);
    // The terminal echoes the typed lines itself (its line end included); the
    // program writes its texts as on a stream, each line once.
    const std::string shown = support::shownText(output);
    for (const char* text : {"a? 2b? 1xRedo from startb? 3c? 1a= 2  b= 3  c= 1 answer in polar coordinates",
                             "( 8 angle .6931471805599454 )answer in rectangular coordinates",
                             "( 6.153911210911777 , 5.111690210509078 )PRESS ANY KEY TO CONTINUE"}) {
        EXPECT_NE(shown.find(text), std::string::npos) << text << " not in " << shown;
    }
}

// The same where only the output goes to the dumb terminal, the numbers
// coming from a pipe.
TEST(TerminalChanges, ADumbTerminalWrittenAloneGetsNoEscapeSequence) {
    PtyOptions options;
    options.environment = {"TERM=dumb", "LANG=C.UTF-8"};
    options.input = PtyOptions::Input::pipe;
    options.reply = PositionReply::withheld();
    PtyDriver run(options);
    ASSERT_TRUE(run.feed("2\r3\r0\r"));
    run.closeInput();
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << support::visible(run.output());
    EXPECT_EQ(run.positionRequests(), 0);
    EXPECT_NE(support::shownText(run.output()).find("( 8 , 0 )"), std::string::npos) << run.output();
}

// The cursor shape and the key modes are asked only of a terminal that
// takes the requests: not of a multiplexer, known by its TERM or by STY
// (GNU screen's own variable), nor of the Linux console. The position is
// asked of each.
TEST(TerminalChanges, OnlyATerminalThatTakesThemIsAskedItsShapeAndKeyModes) {
    struct Case {
        std::vector<std::string> environment;
        bool asked;
    };
    const Case cases[] = {
        {{"TERM=xterm-256color"}, true},
        {{"TERM=tmux-256color"}, false},
        {{"TERM=screen.xterm-256color"}, false},
        {{"TERM=dvtm-256color"}, false},
        {{"TERM=xterm-256color", "STY=1.pts-0.host"}, false},
        {{"TERM=linux"}, false},
    };
    for (const Case& c : cases) {
        PtyOptions options;
        options.environment = c.environment;
        options.environment.emplace_back("LANG=C.UTF-8");
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << c.environment.front();
        EXPECT_EQ(run.positionRequests(), 1) << c.environment.front();
        for (const std::string_view request : {"\x1bP$q q\x1b\\", "\x1b[?2004$p", "\x1b[?1036$p"}) {
            EXPECT_EQ(run.output().find(request) != std::string::npos, c.asked)
                << c.environment.front() << (c.environment.size() > 1 ? " " + c.environment.back() : "") << ": "
                << support::visible(request);
        }
    }
}

// On a dumb terminal the output is a stream: an echo line of exactly the 80
// columns fits its row, with no line end inside it.
TEST(TerminalChanges, ADumbTerminalsEchoLineOfExactlyTheWidth) {
    PtyOptions options;
    options.environment = {"TERM=dumb", "LANG=C.UTF-8"};
    options.reply = PositionReply::withheld();
    PtyDriver run(options);
    ASSERT_TRUE(run.waitForOutput("a? "));
    const std::string value = "-1.234567890123456D-100\n";
    for (const char* prompt : {"b? ", "c? ", "PRESS ANY KEY TO CONTINUE"}) {
        ASSERT_TRUE(run.type(value));
        ASSERT_TRUE(run.waitForOutput(prompt)) << prompt;
    }
    ASSERT_TRUE(run.type("\n"));
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    const std::string number = "-1.234567890123456D-100";
    const std::string echo = "a=" + number + "  b=" + number + "  c=" + number + " ";
    ASSERT_EQ(echo.size(), 80u);
    EXPECT_NE(run.output().find("\n" + echo + "\r"), std::string::npos) << run.output();
}

// The shape the terminal reports when asked (DECRQSS) is the one the cursor
// gets back at the end. Without an answer, the shape that the terminal's
// entry resets the cursor to (Se: a steady block for xterm, the configured
// default for alacritty); for rxvt-unicode, whose entry has none and whose
// own default is a steady block (its ESC [ 0 SP q makes it blink), that
// block; else the terminal's default, ESC [ 0 SP q.
TEST(TerminalChanges, TheCursorGetsBackTheShapeItHad) {
    struct Case {
        const char* name;
        const char* term;
        std::string reply;
        std::string shapeAtTheEnd;
    };
    const Case cases[] = {
        {"a steady block reported", "xterm", "\x1bP1$r2 q\x1b\\\x1b[1;1R", "2 "},
        {"a steady underline reported in the 8-bit form", "xterm", "\x90" "1$r4 q\x9c\x1b[1;1R", "4 "},
        {"the default reported", "xterm", "\x1bP1$r0 q\x1b\\\x1b[1;1R", "0 "},
        {"no answer from xterm", "xterm", "\x1b[1;1R", "2 "},
        {"the shape request not understood by xterm", "xterm", "\x1bP0$r\x1b\\\x1b[1;1R", "2 "},
        {"no answer from alacritty", "alacritty", "\x1b[1;1R", "0 "},
        {"no answer from rxvt-unicode", "rxvt-unicode-256color", "\x1b[1;1R", "2 "},
        {"no answer from a VT100", "vt100", "\x1b[1;1R", "0 "},
        {"no answer, and no TERM at all", nullptr, "\x1b[1;1R", "0 "},
    };
    for (const Case& c : cases) {
        PtyOptions options;
        options.environment = {"LANG=C.UTF-8"};
        if (c.term != nullptr) options.environment.push_back(std::string("TERM=") + c.term);
        options.reply.bytes = c.reply;
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << c.name;
        ASSERT_TRUE(run.type("2\r3\r0\r")) << c.name;
        ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << c.name;
        ASSERT_TRUE(run.type("x")) << c.name;
        ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0)) << c.name;
        const std::vector<ControlSequence> shapes = sequencesEndingIn(run.output(), 0, 'q');
        ASSERT_FALSE(shapes.empty()) << c.name;
        EXPECT_EQ(shapes.back().parameters, c.shapeAtTheEnd) << c.name;
        // Put back between the move to the place noted and the cursor shown,
        // with no byte of its own around it.
        EXPECT_TRUE(run.output().ends_with("H\x1b[" + c.shapeAtTheEnd + "q\x1b[?25h\x1b[?2004l\x1b[?1036l"))
            << c.name << ": " << support::visible(run.output().substr(shapes.back().at - std::min<std::size_t>(shapes.back().at, 12)));
        // The reply was taken as a reply: nothing of it became a key.
        EXPECT_EQ(support::shownText(run.output()).find("$r"), std::string::npos) << c.name;
    }
}

// A bracketed paste whose end marker never comes (the terminal or the link
// gave out half way): the paste ends after two seconds without a byte, or at
// Ctrl+C, and the keyboard is the user's again. What came of the paste is
// the line's; Ctrl+C breaks the dialogue off as it does outside a paste.
struct CutPaste {
    const char* name;
    std::string keys;       // the paste cut off, and what is typed after it
    std::string shown;      // once the paste has ended
    std::string thenKeys;   // typed once that is shown
    std::string thenShown;
    int status;
};

void PrintTo(const CutPaste& paste, std::ostream* out) { *out << paste.name; }

class PasteThatNeverEnds : public ::testing::TestWithParam<CutPaste> {};

TEST_P(PasteThatNeverEnds, GivesTheKeyboardBack) {
    const CutPaste& paste = GetParam();
    PtyDriver run(PtyOptions{});
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return support::shownText(o).find("a? ") != std::string::npos; }));
    const std::size_t mark = run.output().size();
    ASSERT_TRUE(run.type(paste.keys));
    const auto showsAfterMark = [&](const std::string& text) {
        return [&, text](const std::string& o) {
            return support::shownText(std::string_view(o).substr(mark)).find(text) != std::string::npos;
        };
    };
    EXPECT_TRUE(run.waitFor(showsAfterMark(paste.shown), 4000ms)) << support::shownText(run.output().substr(mark));
    ASSERT_TRUE(run.type(paste.thenKeys));
    EXPECT_TRUE(run.waitFor(showsAfterMark(paste.thenShown), 4000ms)) << support::shownText(run.output().substr(mark));
    // The end after the break discards the keys of its short pause: a key
    // until it ends.
    std::optional<ProgramEnd> end;
    for (int tries = 0; tries < 10 && !end; ++tries) {
        ASSERT_TRUE(run.type("x"));
        end = run.waitForEnd(500ms);
    }
    EXPECT_EQ(end, ProgramEnd::exited(paste.status));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PasteThatNeverEnds,
    ::testing::Values(CutPaste{"AfterTheSilence", "\x1b[200~12", "12", "\r3\r0\r", "a= 12  b= 3  c= 0", 0},
                      CutPaste{"AtCtrlC", "\x1b[200~12\x03", "12*Break*", "", "Hit any key", 130}),
    [](const ::testing::TestParamInfo<CutPaste>& info) { return std::string(info.param.name); });

// A window resized at the closing key wait (the wait is woken, no key sent),
// once or twice: the program ends at the new size, with the scrolling region
// for its new bottom row (none for a window of one row) and the shell's
// prompt on a row inside it. The window scrolls only when the cursor is
// reported on the bottom row; the shape and the key modes are not asked
// again.
TEST(TerminalChanges, AResizeAtTheKeyWaitIsTakenUpBeforeTheEnd) {
    struct Resize {
        int columns;
        int rows;
        int cursorRow;  // as the terminal reports it after the resize
    };
    struct Case {
        const char* name;
        int startRow;
        std::vector<Resize> resizes;
        std::vector<std::string> regions;  // set after the first resize
        int scrolls;
        std::vector<int> shellPlace;       // the last cursor move
        const char* dialogue = "2\r3\r0\r";
        const char* wait = "PRESS ANY KEY TO CONTINUE";
        int status = 0;
    };
    const Case cases[] = {
        {"to 60 x 8, the cursor on the bottom row", 1, {{60, 8, 8}}, {"1;7", ""}, 1, {7, 1}},
        {"twice, the cursor on the bottom row, then on row 3", 1, {{80, 20, 20}, {80, 21, 3}}, {"1;19", "1;20", ""}, 1, {3, 1}},
        {"from 25 rows to 10", 25, {{80, 10, 10}}, {"1;9", ""}, 1, {9, 1}},
        {"to 3 rows, the fewest with a region", 25, {{80, 3, 3}}, {"1;2", ""}, 1, {2, 1}},
        {"to 2 rows", 25, {{80, 2, 2}}, {""}, 0, {1, 1}},
        {"at the pause after an error report", 1, {{60, 8, 8}}, {"1;7", ""}, 2, {7, 1}, "0\r1\r1\r", "Hit any key", 1},
    };
    for (const Case& c : cases) {
        PtyOptions options;
        options.reply = PositionReply::at(c.startRow, 1);
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << c.name;
        ASSERT_TRUE(run.type(c.dialogue)) << c.name;
        ASSERT_TRUE(run.waitForOutput(c.wait)) << c.name;
        run.keepGoing(c.status == 0 ? 100ms : 400ms);  // past the error pause's quarter second
        const std::size_t mark = run.output().size();
        for (std::size_t i = 0; i < c.resizes.size(); ++i) {
            const Resize& resize = c.resizes[i];
            run.resize(resize.columns, resize.rows, PositionReply::at(resize.cursorRow, 1));
            ASSERT_TRUE(run.waitFor([&](const std::string&) { return run.positionRequests() == static_cast<int>(i) + 2; }))
                << c.name;
            run.keepGoing(200ms);
        }
        ASSERT_TRUE(run.type("x")) << c.name;
        ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(c.status)) << c.name;
        int scrolls = 0;
        for (std::size_t at = run.output().find("\x1b" "D", mark); at != std::string::npos;
             at = run.output().find("\x1b" "D", at + 1)) {
            ++scrolls;
        }
        const std::string after = run.output().substr(mark);
        std::vector<std::string> regions;
        for (const ControlSequence& region : sequencesEndingIn(run.output(), mark, 'r')) regions.push_back(region.parameters);
        EXPECT_EQ(regions, c.regions) << c.name << ": " << after;
        EXPECT_EQ(scrolls, c.scrolls) << c.name << ": " << after;
        const std::vector<ControlSequence> moves = sequencesEndingIn(run.output(), mark, 'H');
        ASSERT_FALSE(moves.empty()) << c.name;
        EXPECT_EQ(moves.back().numbers(), c.shellPlace) << c.name << ": the shell's place: " << after;
        EXPECT_EQ(after.find("$q"), std::string::npos) << c.name << ": the shape asked again";
        EXPECT_EQ(after.find("$p"), std::string::npos) << c.name << ": the key modes asked again";
    }
}

// A stop and a continue (SIGTSTP does not stop the program here, which
// leads a session of its own, so it is put back and taken over again at
// once): each stop puts the terminal back from its first byte on, the
// continue takes the cursor's shape up again as the line editor last showed
// it, and the key modes are put back only where the program switched them
// on: not on the Linux console, not where the terminal had bracketed paste
// on already.
TEST(TerminalChanges, AStopAndAContinuePutBackAndTakeOverAgain) {
    struct Case {
        const char* name;
        const char* term;
        std::string reply;
        std::string keys;    // typed at "a? " before the stops
        int stops;
        const char* shape;   // the last shape sent after the stops
        int pasteOffs;       // ESC [ ? 2004 l in the whole run
        int altOffs;         // ESC [ ? 1036 l
        int keyModesOns;     // ESC [ ? 2004 h ESC [ ? 1036 h: at the start, and after each continue
    };
    const Case cases[] = {
        {"overwrite mode", "xterm", "\x1b[1;1R", "12", 1, "\x1b[4 q", 2, 2, 2},
        {"insert mode", "xterm", "\x1b[1;1R", "12\x1b[2~", 1, "\x1b[2 q", 2, 2, 2},
        {"two stops", "xterm", "\x1b[1;1R", "12", 2, "\x1b[4 q", 3, 3, 3},
        {"paste mode on already", "xterm", "\x1b[?2004;1$y\x1b[1;1R", "12", 1, "\x1b[4 q", 0, 2, 2},
        {"the Linux console", "linux", "\x1b[1;1R", "12\x1b[2~", 1, "\x1b[?4c", 0, 0, 0},
    };
    for (const Case& c : cases) {
        PtyOptions options;
        options.environment = {"LANG=C.UTF-8"};
        if (c.term != nullptr) options.environment.push_back(std::string("TERM=") + c.term);
        options.reply.bytes = c.reply;
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << c.name;
        ASSERT_TRUE(run.type(c.keys)) << c.name;
        ASSERT_TRUE(run.waitFor([](const std::string& o) {
            return support::shownText(o).find("a? 12") != std::string::npos;
        })) << c.name;
        run.keepGoing(100ms);
        EXPECT_NE(run.output().find(std::string(c.shape) + "\x1b[?25h"), std::string::npos)
            << c.name << ": the shape before the stops, in " << run.output();
        for (int stop = 0; stop < c.stops; ++stop) {
            const std::size_t mark = run.output().size();
            run.sendSignal(SIGTSTP);
            ASSERT_TRUE(run.waitFor([&](const std::string& o) { return o.size() > mark; })) << c.name;
            run.keepGoing(200ms);
            const std::string afterStop = run.output().substr(mark);
            EXPECT_EQ(afterStop.front(), '\x1b') << c.name << ": the putting back begins with a stray byte";
            EXPECT_NE(afterStop.find(std::string(c.shape) + "\x1b[?25h"), std::string::npos)
                << c.name << ": the shape after the continue, in " << afterStop;
        }
        ASSERT_TRUE(run.type("\r3\r0\r")) << c.name;
        ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << c.name;
        ASSERT_TRUE(run.type("x")) << c.name;
        ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0)) << c.name;
        const std::string& output = run.output();
        const auto count = [&](std::string_view sequence) {
            int found = 0;
            for (std::size_t at = output.find(sequence); at != std::string::npos; at = output.find(sequence, at + 1)) ++found;
            return found;
        };
        EXPECT_EQ(count("\x1b[?2004l"), c.pasteOffs) << c.name;
        EXPECT_EQ(count("\x1b[?1036l"), c.altOffs) << c.name;
        EXPECT_EQ(count("\x1b[?2004h"), c.keyModesOns) << c.name;
        EXPECT_EQ(count("\x1b[?1036h"), c.keyModesOns) << c.name;
    }
}

}  // namespace
}  // namespace vantrelo
