// Every way out by a signal, sent to the running program at a real terminal:
// the terminal afterwards has its settings back, the cursor shown, the
// scrolling region reset, and the program died of the signal (or, for job
// control, stopped and came back).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <stdlib.h>

#include "tests/support/tmux_session.h"

namespace vantrelo {
namespace {

using support::PaneView;
using support::TmuxSession;
using namespace std::chrono_literals;

constexpr int columns = 80, rows = 12;
// The shell's cursor on the bottom row, so that the program's first output
// scrolls its window and sets the scrolling region.
const std::string startOnTheBottomRow = "printf '\\033[H\\033[2J'; printf '\\n%.0s' 1 2 3 4 5 6 7 8 9 10 11";

struct SignalCase {
    const char* name;
    int signalNumber;
    bool atTheKeyWait;  // else while a number is typed
};

class SignalEnd : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalEnd, PutsTheTerminalBackAndDiesOfTheSignal) {
    const SignalCase& c = GetParam();
    TmuxSession session(columns, rows, TmuxSession::Shell::sh);
    session.startProgram(startOnTheBottomRow);
    ASSERT_TRUE(shows(session.waitFor([](const PaneView& v) { return shows(v, "a?"); }), "a?"));
    if (c.atTheKeyWait) {
        session.sendKeys({"2", "Enter", "3", "Enter", "0", "Enter"});
        const PaneView waiting = session.waitFor([](const PaneView& v) { return shows(v, "PRESS ANY KEY"); });
        ASSERT_TRUE(shows(waiting, "PRESS ANY KEY")) << waiting.describe();
        ASSERT_FALSE(waiting.cursorShown);
    } else {
        session.sendKeys({"12"});
        ASSERT_TRUE(shows(session.waitFor([](const PaneView& v) { return shows(v, "a? 12"); }), "a? 12"));
    }
    const std::optional<int> program = session.programId();
    ASSERT_TRUE(program);
    ASSERT_EQ(::kill(*program, c.signalNumber), 0);

    EXPECT_EQ(session.waitForExit(), 128 + c.signalNumber);
    EXPECT_EQ(session.settingsAfter(), session.settingsBefore());
    const PaneView after = session.waitFor([](const PaneView& v) { return v.cursorShown; });
    EXPECT_TRUE(after.cursorShown) << after.describe();
    // With the region reset, output at the bottom scrolls the whole screen:
    // the last row shows the shell's prompt again after a few lines.
    session.sendKeys({"seq 1 20", "Enter"});
    const PaneView scrolled =
        session.waitFor([](const PaneView& v) { return v.row(rows - 1) == "20" && v.row(rows) == "vt$"; });
    EXPECT_EQ(scrolled.row(rows), "vt$") << scrolled.describe();
    EXPECT_EQ(scrolled.row(rows - 1), "20") << scrolled.describe();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalEnd,
                         ::testing::Values(SignalCase{"Term", SIGTERM, false}, SignalCase{"Hangup", SIGHUP, false},
                                           SignalCase{"Quit", SIGQUIT, true}, SignalCase{"TermAtKeyWait", SIGTERM, true},
                                           SignalCase{"Segv", SIGSEGV, true}, SignalCase{"Bus", SIGBUS, false},
                                           SignalCase{"Fpe", SIGFPE, true}, SignalCase{"Abort", SIGABRT, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// SIGTSTP: the terminal is put back before the program stops; after fg it is
// raw again and the editing goes on.
TEST(SignalStop, PutsTheTerminalBackWhileStopped) {
    TmuxSession session(columns, rows, TmuxSession::Shell::sh);
    session.startProgram(startOnTheBottomRow);
    ASSERT_TRUE(shows(session.waitFor([](const PaneView& v) { return shows(v, "a?"); }), "a?"));
    session.sendKeys({"12"});
    ASSERT_TRUE(shows(session.waitFor([](const PaneView& v) { return shows(v, "a? 12"); }), "a? 12"));
    const std::optional<int> program = session.programId();
    ASSERT_TRUE(program);
    const std::string terminal = session.paneTerminal();
    ASSERT_NE(support::terminalSettings(terminal).find("-icanon"), std::string::npos) << "raw while running";

    ASSERT_EQ(::kill(*program, SIGTSTP), 0);
    // The shell takes the stopped job as ended for now and records the terminal.
    EXPECT_EQ(session.waitForExit(), 128 + SIGTSTP);
    EXPECT_EQ(session.settingsAfter(), session.settingsBefore());
    EXPECT_TRUE(session.waitFor([](const PaneView& v) { return v.cursorShown; }).cursorShown);

    session.sendKeys({"fg", "Enter"});
    const auto raw = [&] { return support::terminalSettings(terminal).find("-icanon") != std::string::npos; };
    for (int i = 0; i < 100 && !raw(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(raw()) << "raw again after fg";
    session.sendKeys({"3", "Enter", "4", "Enter"});
    const PaneView going = session.waitFor([](const PaneView& v) { return shows(v, "c?"); });
    EXPECT_TRUE(shows(going, "c?")) << going.describe();
    ASSERT_EQ(::kill(*program, SIGTERM), 0);
}

// SIGINT from outside is the break key while a number is typed, and is not a
// key at the closing wait.
TEST(SignalInterrupt, IsTheBreakKeyWhileTypingAndIgnoredAtTheKeyWait) {
    TmuxSession typing(columns, rows, TmuxSession::Shell::sh);
    typing.startProgram("printf '\\033[H\\033[2J'");
    ASSERT_TRUE(shows(typing.waitFor([](const PaneView& v) { return shows(v, "a?"); }), "a?"));
    typing.sendKeys({"12"});
    ASSERT_TRUE(shows(typing.waitFor([](const PaneView& v) { return shows(v, "a? 12"); }), "a? 12"));
    ASSERT_EQ(::kill(*typing.programId(), SIGINT), 0);
    const PaneView broken = typing.waitFor([](const PaneView& v) { return shows(v, "Hit any key"); });
    EXPECT_EQ(broken.row(2), "a? 12*Break*") << broken.describe();
    EXPECT_EQ(typing.endWithKey("x", true), 130);
    EXPECT_EQ(typing.settingsAfter(), typing.settingsBefore());

    TmuxSession waiting(columns, rows, TmuxSession::Shell::sh);
    waiting.startProgram("printf '\\033[H\\033[2J'");
    ASSERT_TRUE(shows(waiting.waitFor([](const PaneView& v) { return shows(v, "a?"); }), "a?"));
    waiting.sendKeys({"2", "Enter", "3", "Enter", "0", "Enter"});
    ASSERT_TRUE(shows(waiting.waitFor([](const PaneView& v) { return shows(v, "PRESS ANY KEY"); }), "PRESS ANY KEY"));
    ASSERT_EQ(::kill(*waiting.programId(), SIGINT), 0);
    EXPECT_FALSE(waiting.waitForExit(300ms)) << "the interrupt ended the key wait";
    EXPECT_EQ(waiting.endWithKey("x", false), 0);
    EXPECT_EQ(waiting.settingsAfter(), waiting.settingsBefore());
}

}  // namespace
}  // namespace vantrelo

namespace vantrelo {
namespace {

// A bad argument is refused before the terminal is touched: two lines on
// standard error and nothing else, the settings as they were.
TEST(TerminalUntouched, ByABadArgument) {
    TmuxSession session(columns, rows);
    session.startProgram("printf '\\033[H\\033[2J'", "--frobnicate");
    EXPECT_EQ(session.waitForExit(), 2);
    EXPECT_EQ(session.settingsAfter(), session.settingsBefore());
    const PaneView view = session.waitFor([](const PaneView& v) { return v.row(3) == "vt$"; });
    EXPECT_EQ(view.row(1), "vantrelo: unrecognized option '--frobnicate'") << view.describe();
    EXPECT_EQ(view.row(2), "Try 'vantrelo --help' for more information.");
    EXPECT_EQ(view.row(3), "vt$");
    EXPECT_TRUE(view.cursorShown);
}

}  // namespace
}  // namespace vantrelo

namespace vantrelo {
namespace {

std::string contentsOf(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// Waits until the program started with its output redirected has taken the
// terminal over. Nothing shows that it has started (the prompt goes to the
// file), and keys typed before would meet the shell's line settings. The
// process id is written just before the program starts (while the shell's
// own line editor, which also clears icanon, is not running).
bool tookTheTerminalOver(const TmuxSession& session) {
    if (!session.programId()) return false;
    const std::string terminal = session.paneTerminal();
    for (int i = 0; i < 500; ++i) {
        if (support::terminalSettings(terminal).find("-icanon") != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// With one handle redirected an error report has no pause: the program ends
// at once. Standard output to a file: the report goes into the file, while the
// editing was shown on the terminal.
TEST(HalfRedirected, ErrorReportWithoutPause) {
    char directory[] = "/tmp/vantrelo-half-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string output = std::string(directory) + "/out", input = std::string(directory) + "/in";

    TmuxSession toFile(columns, rows);
    toFile.startProgram("printf '\\033[H\\033[2J'", "> " + output);
    ASSERT_TRUE(tookTheTerminalOver(toFile)) << "the program did not take the terminal over";
    toFile.sendKeys({"0", "Enter", "1", "Enter", "1", "Enter"});
    EXPECT_EQ(toFile.waitForExit(), 1);
    EXPECT_EQ(contentsOf(output),
              "Calculate a^(b,c) to polar and rectangular coordinates\r\na? 0\r\nb? 1\r\nc? 1\r\n"
              "\r\nIllegal function call in module VANTRELO at address 0D8C:00A1\r\n");
    const PaneView shown = toFile.waitFor([](const PaneView& v) { return v.row(4) == "vt$"; });
    EXPECT_EQ(shown.row(1), "0") << shown.describe();  // only the editing reaches the terminal
    EXPECT_EQ(shown.row(2), "1");
    EXPECT_EQ(shown.row(3), "1");
    EXPECT_EQ(toFile.settingsAfter(), toFile.settingsBefore());

    // Standard input from a file with two numbers: the report on the terminal.
    {
        FILE* file = std::fopen(input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("2\r3\r", file);
        std::fclose(file);
    }
    TmuxSession fromFile(columns, rows);
    fromFile.startProgram("printf '\\033[H\\033[2J'", "< " + input);
    EXPECT_EQ(fromFile.waitForExit(), 1);
    const PaneView report = fromFile.waitFor([](const PaneView& v) { return v.row(6) == "vt$"; });
    EXPECT_EQ(report.row(1), "Calculate a^(b,c) to polar and rectangular coordinates") << report.describe();
    EXPECT_EQ(report.row(3), "b? 3");
    EXPECT_EQ(report.row(4), "c?");
    EXPECT_EQ(report.row(5), "Input past end of file in module VANTRELO at address 0D8C:0078");
    EXPECT_EQ(fromFile.settingsAfter(), fromFile.settingsBefore());
    std::filesystem::remove_all(directory);
}

// The fit rule on standard output takes the terminal's width, on every line:
// at 79 columns the echo line of three numbers of 24 columns each breaks
// before the third.
TEST(HalfRedirected, TheFitRuleTakesTheTerminalsWidth) {
    char directory[] = "/tmp/vantrelo-half-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string output = std::string(directory) + "/out";
    TmuxSession toFile(79, rows);
    toFile.startProgram("printf '\\033[H\\033[2J'", "> " + output);
    ASSERT_TRUE(tookTheTerminalOver(toFile)) << "the program did not take the terminal over";
    const std::string value = "-1.2345678901234567E-100", number = "-1.234567890123457D-100";
    toFile.sendKeys({value, "Enter", value, "Enter", value, "Enter", "x"});
    EXPECT_EQ(toFile.waitForExit(), 0);
    const std::string written = contentsOf(output);
    const std::string echo = "\r\na=" + number + "  b=" + number + "  c=\r\n" + number + " \r\n";
    EXPECT_NE(written.find(echo), std::string::npos) << written;
    std::filesystem::remove_all(directory);
}

// Ctrl+C with standard output redirected: the keys typed behind it are
// discarded with it, not left for the shell to run.
TEST(HalfRedirected, BreakDiscardsTheKeysTypedBehindIt) {
    TmuxSession toNothing(columns, rows);
    toNothing.startProgram("printf '\\033[H\\033[2J'", "> /dev/null");
    ASSERT_TRUE(tookTheTerminalOver(toNothing)) << "the program did not take the terminal over";
    toNothing.sendKeys({"12", "C-c", "echo typed behind", "Enter"});
    EXPECT_EQ(toNothing.waitForExit(), 130);
    const auto ranTheKeys = [](const PaneView& v) { return shows(v, "typed behind"); };
    const PaneView view = toNothing.waitFor(ranTheKeys, 1s);
    EXPECT_FALSE(ranTheKeys(view)) << view.describe();
    EXPECT_EQ(view.row(1), "12vt$") << view.describe();  // "*Break*" and the line ends went to the file
}

}  // namespace
}  // namespace vantrelo
