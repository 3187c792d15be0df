// Job control at a real terminal: a tmux pane running an interactive bash,
// the program started in the background and brought to the foreground, and
// stopped and continued while a line is typed. The program takes the
// terminal over once it is in the foreground, and after a stop it shows the
// prompt and the line being typed again where the cursor is.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/tmux_session.h"

namespace vantrelo {
namespace {

using support::PaneView;
using support::TmuxSession;
using namespace std::chrono_literals;

constexpr int columns = 80, rows = 30;

// The first row that shows `text`, or 0.
int rowShowing(const PaneView& view, const std::string& text) {
    for (std::size_t i = 0; i < view.rows.size(); ++i) {
        if (view.rows[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    }
    return 0;
}

// The process state letter from /proc (T: stopped), or none once it is gone.
std::optional<char> processState(int id) {
    std::ifstream file("/proc/" + std::to_string(id) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return std::nullopt;
    return stat[nameEnd + 2];
}

bool becomesStopped(int id) {
    for (int i = 0; i < 300; ++i) {
        if (processState(id) == 'T') return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// The line editor waits on the cursor's row, which shows `line`, with the
// cursor in `column`.
auto editing(const std::string& line, int column) {
    return [line, column](const PaneView& v) {
        return v.row(v.cursorRow) == line && v.cursorColumn == column && v.cursorShown;
    };
}

// The program's status as the shell saw it at the end of the job.
std::optional<int> statusShown(TmuxSession& session) {
    session.sendKeys({"echo status=$?", "Enter"});
    const PaneView view = session.waitFor([](const PaneView& v) {
        for (const std::string& row : v.rows) {
            if (row.starts_with("status=")) return true;
        }
        return false;
    });
    for (const std::string& row : view.rows) {
        if (row.starts_with("status=")) return std::stoi(row.substr(7));
    }
    return std::nullopt;
}

// `vantrelo &` in a cleared window: the program's id, once it waits there,
// stopped, before taking the terminal over.
std::optional<int> stoppedInTheBackground(TmuxSession& session) {
    session.startProgram("printf '\\033[H\\033[2J'", "&");
    const std::optional<int> program = session.programId();
    if (!program || !becomesStopped(*program)) return std::nullopt;
    return program;
}

// `vantrelo &`, then `fg`: the program waits, stopped, in the background and
// takes the terminal over once in the foreground, as if started there.
TEST(JobControl, StartedInTheBackgroundTakesTheTerminalOverAtFg) {
    TmuxSession session(columns, rows);
    const std::string terminal = session.paneTerminal();
    const std::string atThePrompt = support::terminalSettings(terminal);
    const std::optional<int> program = stoppedInTheBackground(session);
    ASSERT_TRUE(program) << "not stopped in the background\n" << session.view().describe();
    EXPECT_FALSE(shows(session.view(), "a?")) << "the dialogue began in the background\n" << session.view().describe();

    session.sendKeys({"fg", "Enter"});
    const PaneView first = session.waitFor(editing("a?", 4));
    ASSERT_EQ(first.row(first.cursorRow), "a?") << first.describe();
    session.sendKeys({"2", "Enter"});
    // Typed once, and Enter accepts the line.
    const PaneView second = session.waitFor(editing("b?", 4));
    ASSERT_EQ(second.row(second.cursorRow), "b?") << second.describe();
    EXPECT_EQ(second.row(second.cursorRow - 1), "a? 2") << second.describe();
    session.sendKeys({"3", "Enter", "0", "Enter"});
    const PaneView answer = session.waitFor([](const PaneView& v) { return shows(v, "PRESS ANY KEY"); });
    EXPECT_TRUE(shows(answer, "a= 2  b= 3  c= 0")) << answer.describe();
    session.sendKeys({"x"});
    EXPECT_EQ(statusShown(session), 0);
    EXPECT_EQ(support::terminalSettings(terminal), atThePrompt);
}

// Stopped in the background before the take-over, then two ending signals
// and a continue: the second signal ends it at once, with nothing to put
// back (the terminal was never taken over), and it dies of that signal.
TEST(JobControl, TwoEndingSignalsBeforeTheTakeOverEndItByTheSecond) {
    TmuxSession session(columns, rows);
    const std::string terminal = session.paneTerminal();
    const std::string atThePrompt = support::terminalSettings(terminal);
    const std::optional<int> program = stoppedInTheBackground(session);
    ASSERT_TRUE(program) << "not stopped in the background\n" << session.view().describe();

    ASSERT_EQ(::kill(*program, SIGHUP), 0);
    ASSERT_EQ(::kill(*program, SIGTERM), 0);
    ASSERT_EQ(::kill(*program, SIGCONT), 0);
    session.sendKeys({"wait $!", "Enter"});
    EXPECT_EQ(statusShown(session), 128 + SIGTERM) << session.view().describe();
    EXPECT_FALSE(shows(session.view(), "a?")) << session.view().describe();
    EXPECT_EQ(support::terminalSettings(terminal), atThePrompt);
}

// Left in the background by a shell that has ended (an orphaned process
// group, which no stop can hold and whose every change of the terminal's
// settings fails): the program goes on without taking the terminal over,
// shows its first prompt and does not spin on the settings it cannot change:
// it waits asleep for keys, or, where the terminal refuses it a read as well,
// has ended as at a hang-up (which of the two is the kernel's and the pane
// shell's timing). It starts once the
// shell has ended: a stop of it that met the shell's end would bring the
// hang-up of an orphaned group with a stopped member, which ends it.
TEST(JobControl, LeftInTheBackgroundOfAnEndedShellGoesOnToThePrompt) {
    char directory[] = "/tmp/vantrelo-orphan-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string pidFile = std::string(directory) + "/pid";
    TmuxSession session(columns, rows);
    session.startProgram("printf '\\033[H\\033[2J'", "",
                         "sh -c 'set -m; (sleep 0.2; exec \"$@\") & echo $! > " + pidFile + "' sh");
    std::optional<int> program;
    for (int i = 0; i < 300 && !program; ++i) {
        std::ifstream file(pidFile);
        if (int id = 0; file >> id) program = id;
        else std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(program);
    const PaneView view = session.waitFor([](const PaneView& v) { return shows(v, "a?"); });
    EXPECT_TRUE(shows(view, "a?")) << view.describe();
    std::this_thread::sleep_for(200ms);
    const std::optional<char> state = processState(*program);
    EXPECT_TRUE(!state || *state == 'S' || *state == 'Z') << "spinning at the prompt: state " << *state;
    ::kill(*program, SIGKILL);
    std::filesystem::remove_all(directory);
}

// Stopped while a line is typed (in insert mode, the cursor inside it), then
// `fg`: the prompt and the line are shown again where the cursor now is, the
// cursor and the mode as they were; the shell's lines stay as it wrote them.
TEST(JobControl, AfterAStopAndFgThePromptAndTheLineAreShownAgain) {
    TmuxSession session(columns, rows);
    const std::string terminal = session.paneTerminal();
    const std::string atThePrompt = support::terminalSettings(terminal);
    session.startProgram("printf '\\033[H\\033[2J'");
    ASSERT_EQ(session.waitFor(editing("a?", 4)).row(2), "a?") << session.view().describe();
    session.sendKeys({"12", "Left", "IC"});
    const PaneView typed = session.waitFor(editing("a? 12", 5));
    ASSERT_EQ(typed.cursorColumn, 5) << typed.describe();
    const std::optional<int> program = session.programId();
    ASSERT_TRUE(program);

    ASSERT_EQ(::kill(*program, SIGTSTP), 0);
    ASSERT_TRUE(becomesStopped(*program));
    const PaneView stopped = session.waitFor([](const PaneView& v) { return shows(v, "Stopped"); });
    const int stoppedRow = rowShowing(stopped, "Stopped");
    ASSERT_NE(stoppedRow, 0) << stopped.describe();

    session.sendKeys({"fg", "Enter"});
    const PaneView again = session.waitFor(editing("a? 12", 5));
    EXPECT_EQ(again.row(again.cursorRow), "a? 12") << "not shown again after fg\n" << again.describe();
    EXPECT_EQ(again.cursorColumn, 5) << again.describe();
    EXPECT_GT(again.cursorRow, stoppedRow) << again.describe();

    session.sendKeys({"3"});  // inserted before the 2
    const PaneView inserted = session.waitFor(editing("a? 132", 6));
    EXPECT_EQ(inserted.row(inserted.cursorRow), "a? 132") << inserted.describe();
    session.sendKeys({"Enter", "0", "Enter", "0", "Enter"});
    const PaneView answer = session.waitFor([](const PaneView& v) { return shows(v, "PRESS ANY KEY"); });
    EXPECT_TRUE(shows(answer, "a= 132  b= 0  c= 0")) << answer.describe();
    EXPECT_EQ(rowShowing(answer, "Stopped"), stoppedRow) << "the shell's lines were written over\n"
                                                         << answer.describe();
    session.sendKeys({"x"});
    EXPECT_EQ(statusShown(session), 0);
    EXPECT_EQ(support::terminalSettings(terminal), atThePrompt);
}

}  // namespace
}  // namespace vantrelo
