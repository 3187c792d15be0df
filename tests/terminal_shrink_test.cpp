// A window shrunk while a line is typed at its last row, in a real terminal
// (tmux): the terminal keeps the cursor's row in view, so that the line now
// stands on the bottom row, the key line's. The program shows the prompt and
// the line again in the window, no stale copy of them stays, and the bottom
// row is the key line's again.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_session.h"

namespace vantrelo {
namespace {

using support::PaneView;
using support::TmuxSession;

int rowsShowing(const PaneView& view, const std::string& text) {
    int count = 0;
    for (const std::string& row : view.rows) count += row.find(text) != std::string::npos ? 1 : 0;
    return count;
}

TEST(TerminalShrink, AShrinkLeavesNoStaleCopyOfTheLine) {
    struct Case {
        const char* name;
        bool keyLineShown;
        int rowsAfter;
    };
    const Case cases[] = {
        {"by four rows", false, 8},
        {"by one row", false, 11},
        {"to two rows", false, 2},
        {"by four rows, the key line shown", true, 8},
    };
    for (const Case& c : cases) {
        constexpr int columns = 80, rows = 12;
        TmuxSession session(columns, rows, TmuxSession::Shell::sh);
        // The shell's cursor on the bottom row: the dialogue scrolls up from
        // there, its prompt on the window's last row.
        session.startProgram("printf '\\033[H\\033[2J'; printf '\\n%.0s' 1 2 3 4 5 6 7 8 9 10 11");
        session.waitFor([](const PaneView& v) { return rowsShowing(v, "a?") == 1; });
        if (c.keyLineShown) session.sendKeys({"C-t"});
        session.sendKeys({"12"});
        const PaneView typed = session.waitFor([](const PaneView& v) { return v.row(v.cursorRow) == "a? 12"; });
        ASSERT_EQ(typed.cursorRow, rows - 1) << c.name << "\n" << typed.describe();

        session.resize(columns, c.rowsAfter);
        const PaneView shrunk = session.waitFor([&](const PaneView& v) {
            return v.row(v.cursorRow) == "a? 12" && v.cursorRow == c.rowsAfter - 1 && rowsShowing(v, "a? 12") == 1;
        });
        EXPECT_EQ(rowsShowing(shrunk, "a? 12"), 1) << c.name << ": a stale copy stays\n" << shrunk.describe();
        EXPECT_EQ(shrunk.cursorRow, c.rowsAfter - 1) << c.name << "\n" << shrunk.describe();
        EXPECT_EQ(shrunk.row(shrunk.cursorRow), "a? 12") << c.name << "\n" << shrunk.describe();
        // The bottom row as before the shrink: the key line, or blank.
        EXPECT_EQ(shrunk.row(c.rowsAfter), typed.row(rows)) << c.name << "\n" << shrunk.describe();
        EXPECT_EQ(typed.row(rows).empty(), !c.keyLineShown) << c.name << "\n" << typed.describe();

        // The line is kept and goes on as typed.
        session.sendKeys({"3", "Enter"});
        const PaneView next = session.waitFor([](const PaneView& v) { return v.row(v.cursorRow) == "b?"; });
        if (c.rowsAfter > 2) {  // else the window's one row has scrolled it away
            EXPECT_EQ(next.row(next.cursorRow - 1), "a? 123") << c.name << "\n" << next.describe();
            EXPECT_EQ(rowsShowing(next, "a? 12"), 1) << c.name << "\n" << next.describe();
        }
        session.sendKeys({"C-c"});
        session.endWithKey("x", true);
    }
}

}  // namespace
}  // namespace vantrelo
