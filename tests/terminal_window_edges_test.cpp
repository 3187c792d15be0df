// Windows at the edges of the sizes, on a pseudo-terminal: the smallest ones,
// a line longer than the whole window, more than 255 rows, 1000 columns. The
// output is read back raw: no cursor move and no scrolling region may ever
// reach outside the window, and the dialogue is shown whole.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_driver.h"

namespace vantrelo {
namespace {

using support::ControlSequence;
using support::PositionReply;
using support::ProgramEnd;
using support::PtyDriver;
using support::PtyOptions;
using namespace std::chrono_literals;

// Keys sent, and text the output must show after them (in what they made
// the program write; empty: nothing in particular).
struct Step {
    std::string keys;
    std::string shownAfter;
    int charactersWritten = -1;  // by the keys, blanks included; -1: not counted
};

struct Edge {
    const char* name;
    int columns;
    int rows;
    int cursorRow;  // where the position reply puts the cursor (column 1)
    std::vector<Step> steps;
    std::vector<std::string> shown;  // the whole output shows these, in order
    int columnsUsed = 0;             // where the program takes fewer columns than the window has
};

const std::string title = "Calculate a^(b,c) to polar and rectangular coordinates";
// The texts of the dialogue a = 2, b = 3, c = 0 (a typed line may be drawn
// in pieces in a narrow window, so the prompts are not among them).
const std::vector<std::string> answerOf230 = {title,
                                              "a= 2  b= 3  c= 0",
                                              "answer in polar coordinates",
                                              "( 8 angle 0 )",
                                              "answer in rectangular coordinates",
                                              "( 8 , 0 )",
                                              "PRESS ANY KEY TO CONTINUE"};
const std::vector<Step> dialogue230 = {{"2\r3\r0\r", "PRESS ANY KEY TO CONTINUE"}};

// Every place the output names, checked against the window: moves (H, f),
// rows (d), columns (G) and scrolling regions (r, top above bottom).
std::string outsideTheWindow(const std::string& output, int columns, int rows) {
    std::ostringstream found;
    const auto offRow = [&](int row) { return row < 1 || row > rows; };
    const auto offColumn = [&](int column) { return column < 1 || column > columns; };
    for (const ControlSequence& sequence : support::controlSequences(output)) {
        const std::vector<int> n = sequence.numbers();
        const int first = n.empty() ? 1 : n[0];
        const int second = n.size() > 1 ? n[1] : 1;
        bool wrong = false;
        switch (sequence.final) {
            case 'H':
            case 'f': wrong = offRow(first) || offColumn(second); break;
            case 'd': wrong = offRow(first); break;
            case 'G': wrong = offColumn(first); break;
            case 'r':
                wrong = !sequence.parameters.empty() && (offRow(first) || offRow(second) || first >= second);
                break;
            default: break;
        }
        if (wrong) found << "ESC[" << sequence.parameters << sequence.final << " at byte " << sequence.at << "; ";
    }
    return found.str();
}

// The characters shown, without blanks: a narrow window clears its rows with
// blanks between the pieces of a text.
std::string withoutBlanks(std::string_view output) {
    std::string text = support::shownText(output);
    std::erase(text, ' ');
    return text;
}

bool shows(std::string_view output, const std::string& text) {
    return withoutBlanks(output).find(withoutBlanks(text)) != std::string::npos;
}

// The texts are shown in this order (blanks aside); else the first missing.
std::string missingInOrder(const std::string& output, const std::vector<std::string>& texts) {
    std::vector<std::string> bare;
    for (const std::string& text : texts) bare.push_back(withoutBlanks(text));
    return support::missingInOrder(withoutBlanks(output), bare);
}

void PrintTo(const Edge& edge, std::ostream* out) { *out << edge.name; }

class WindowEdge : public ::testing::TestWithParam<Edge> {};

TEST_P(WindowEdge, KeepsEveryMoveInsideTheWindow) {
    const Edge& edge = GetParam();
    PtyOptions options;
    options.columns = edge.columns;
    options.rows = edge.rows;
    options.reply = PositionReply::at(edge.cursorRow, 1);
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a?"); })) << support::shownText(run.output());
    for (const Step& step : edge.steps) {
        const std::size_t mark = run.output().size();
        ASSERT_TRUE(run.type(step.keys));
        const auto showsIt = [&](const std::string& o) {
            return shows(std::string_view(o).substr(mark), step.shownAfter);
        };
        EXPECT_TRUE(run.waitFor(showsIt, 3000ms))
            << "after the keys " << step.keys.substr(0, 20) << "…, not shown: \"" << step.shownAfter << "\"";
        if (step.charactersWritten >= 0) {
            const auto written = [&] { return support::shownText(run.output().substr(mark)).size(); };
            run.waitFor([&](const std::string&) { return written() >= static_cast<std::size_t>(step.charactersWritten); });
            run.keepGoing(100ms);
            EXPECT_EQ(support::shownText(run.output().substr(mark)).size(), static_cast<std::size_t>(step.charactersWritten))
                << "after the keys " << step.keys.substr(0, 20);
        }
    }
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(outsideTheWindow(run.output(), edge.columnsUsed != 0 ? edge.columnsUsed : edge.columns, edge.rows), "");
    EXPECT_EQ(missingInOrder(run.output(), edge.shown), "");
}

// The title goes where the cursor stands: the first move of the output.
TEST(WindowEdgeRows, MoreThan255RowsStartOnTheCursorsRow) {
    PtyOptions options;
    options.rows = 300;
    options.reply = PositionReply::at(290, 1);
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a?"); }));
    std::vector<int> firstMove;
    for (const ControlSequence& sequence : support::controlSequences(run.output())) {
        if (sequence.final == 'H') {
            firstMove = sequence.numbers();
            break;
        }
    }
    EXPECT_EQ(firstMove, (std::vector<int>{290, 1}));
    ASSERT_TRUE(run.type("2\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    // Eleven lines from row 290 reach the text window's bottom, row 299: the
    // window is scrolled with its region.
    bool regionSet = false;
    for (const ControlSequence& sequence : support::controlSequences(run.output())) {
        if (sequence.final == 'r' && !sequence.parameters.empty()) {
            regionSet = true;
            EXPECT_EQ(sequence.numbers(), (std::vector<int>{1, 299}));
        }
    }
    EXPECT_TRUE(regionSet);
    EXPECT_EQ(outsideTheWindow(run.output(), 80, 300), "");
    EXPECT_EQ(missingInOrder(run.output(), answerOf230), "");
}

// A terminal whose size the kernel does not know (0 × 0, as a serial line
// reports it, or 0 rows of some columns): the size comes from LINES and COLUMNS, or else from the
// terminal itself (where a move to the far corner leaves the cursor, asked
// with the cursor saved and restored around it). Either way the title goes
// where the cursor stands, row 46, and the window is the rows above the key
// line; a size that cannot hold that row (LINES left from another window)
// grows to hold it, and the cursor then stands on the bottom row, the key
// line's: the title goes to the row above, as from any bottom row. Where
// nothing tells the size and the terminal answers nothing, the window is
// 80 × 25, the run starting from its bottom row.
struct UnknownSize {
    const char* name;
    std::vector<std::string> environment;
    std::optional<PtyOptions::Size> corner;
    int rows;  // as the program is to take them
    int titleRow;
    PositionReply reply = PositionReply::at(46, 1);
    int columns = 0;  // as the kernel tells them, with 0 rows
};

void PrintTo(const UnknownSize& size, std::ostream* out) { *out << size.name; }

class WindowOfUnknownSize : public ::testing::TestWithParam<UnknownSize> {};

TEST_P(WindowOfUnknownSize, TakesTheSizeFromTheEnvironmentOrTheTerminal) {
    PtyOptions options;
    options.columns = GetParam().columns;
    options.rows = 0;
    options.environment = GetParam().environment;
    options.corner = GetParam().corner;
    options.reply = GetParam().reply;
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a?"); })) << support::shownText(run.output());
    ASSERT_TRUE(run.type("2\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));

    // The question to the terminal, where it is asked, leaves the cursor
    // where it stood; it is taken out before the places are checked.
    std::string output = run.output();
    const std::string probe = "\x1b" "7\x1b[999;999H\x1b[6n\x1b" "8";
    if (const std::size_t at = output.find(probe); at != std::string::npos) output.erase(at, probe.size());
    EXPECT_EQ(output.find("999;999"), std::string::npos) << "the far corner without the cursor saved around it";
    EXPECT_EQ(run.positionRequests(), GetParam().corner || !GetParam().reply.bytes ? 2 : 1);

    std::vector<int> firstMove;
    std::vector<std::vector<int>> regions;
    for (const ControlSequence& sequence : support::controlSequences(output)) {
        if (sequence.final == 'H' && firstMove.empty()) firstMove = sequence.numbers();
        if (sequence.final == 'r' && !sequence.parameters.empty()) regions.push_back(sequence.numbers());
    }
    EXPECT_EQ(firstMove, (std::vector<int>{GetParam().titleRow, 1}));
    EXPECT_EQ(regions, (std::vector<std::vector<int>>{{1, GetParam().rows - 1}}));
    EXPECT_EQ(outsideTheWindow(output, 100, GetParam().rows), "");
    EXPECT_EQ(missingInOrder(output, answerOf230), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, WindowOfUnknownSize,
    ::testing::Values(
        UnknownSize{"LinesAndColumns", {"TERM=xterm", "LANG=C.UTF-8", "LINES=50", "COLUMNS=100"}, {}, 50, 46},
        UnknownSize{"LinesTooFewForTheCursor", {"TERM=xterm", "LANG=C.UTF-8", "LINES=30", "COLUMNS=100"}, {}, 46, 45},
        UnknownSize{"TheTerminalsAnswer", {"TERM=xterm", "LANG=C.UTF-8"}, PtyOptions::Size{50, 100}, 50, 46},
        UnknownSize{"NoRowsWithColumns", {"TERM=xterm", "LANG=C.UTF-8", "LINES=50", "COLUMNS=100"}, {}, 50, 46,
                    PositionReply::at(46, 1), 80},
        UnknownSize{"NobodyAnswers", {"TERM=xterm", "LANG=C.UTF-8"}, {}, 25, 24, PositionReply::withheld()}),
    [](const ::testing::TestParamInfo<UnknownSize>& info) { return std::string(info.param.name); });

std::vector<Edge> edges() {
    const std::string ones(100, '1');
    return {
        {"OneByOne", 1, 1, 1, dialogue230, answerOf230},
        {"TwoByTwoFromTheTop", 2, 2, 1, dialogue230, answerOf230},
        {"TwoByTwoFromTheBottom", 2, 2, 2, dialogue230, answerOf230},
        // 103 characters with the prompt, in a window of 4 rows of 20.
        {"LineLongerThanTheWindow",
         20,
         5,
         5,
         {{ones, "1111"}, {"\x1b[H", ""}, {"5", "5"}, {"\r0\r0\r", "PRESS ANY KEY TO CONTINUE"}},
         {"a= 5.111111111111111D+99  b= 0  c= 0", "( 1 angle 0 )", "( 1 , 0 )"}},
        // A line of 255 characters fits in one row.
        {"Columns1000",
         1000,
         25,
         25,
         {{std::string(255, '1') + "\r0\r0\r", "PRESS ANY KEY TO CONTINUE"}},
         {"a? " + std::string(255, '1'), "b? 0", "c? 0", "a= 1.111111111111111D+254  b= 0  c= 0", "( 1 angle 0 )",
          "( 1 , 0 )", "PRESS ANY KEY TO CONTINUE"}},
        // The widest window taken, with the key line (keys of 8 columns: the
        // last one, 1250, at column 9993; the row drawn whole), and one column
        // more, not taken.
        {"Columns10000WithTheKeyLine", 10000, 25, 25, {{"\x14", "1249 1250", 10000}, {"2\r3\r0\r", "PRESS ANY KEY"}}, answerOf230},
        {"Columns10001WithTheKeyLine", 10001, 25, 25, {{"\x14", "1249 1250", 10000}, {"2\r3\r0\r", "PRESS ANY KEY"}}, answerOf230,
         10000},
    };
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowEdge, ::testing::ValuesIn(edges()),
                         [](const ::testing::TestParamInfo<Edge>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrelo
