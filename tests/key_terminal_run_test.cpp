// The keys at a real terminal: the built program on a pseudo-terminal, its
// first number typed with the keys of a terminal type as that terminal sends
// them (its terminfo entry read at start), a key split across reads as a slow
// link delivers it, ESCDELAY, a bracketed paste and the 8-bit CSI; the number
// the program then shows in its echo line tells what the keys did.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/pty_driver.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo {
namespace {

using support::Milliseconds;
using support::PtyDriver;
using support::PtyOptions;
using namespace std::chrono_literals;

// A step of the typing: bytes, or a pause that lets the pty run; during the
// pause, where `resizeEvery` is set, a SIGWINCH that often (as a window being
// dragged to a new size sends them).
struct Typed {
    std::string bytes;
    Milliseconds pause{0};
    Milliseconds resizeEvery{0};
};

void pause(PtyDriver& run, const Typed& step) {
    if (step.resizeEvery.count() == 0) return run.keepGoing(step.pause);
    for (Milliseconds waited{0}; waited < step.pause; waited += step.resizeEvery) {
        run.keepGoing(step.resizeEvery);
        run.sendSignal(SIGWINCH);
    }
}

// The run's first number typed as `steps`, then b = c = 1: the echo line's
// "a= …", or "Redo from start" when the line was refused.
std::string firstNumber(const std::vector<std::string>& environment, const std::vector<Typed>& steps) {
    PtyOptions options;
    options.environment = environment;
    PtyDriver run(options);
    if (!run.waitFor([](const std::string& o) { return support::shownText(o).find("a? ") != std::string::npos; })) {
        return "no prompt";
    }
    for (const Typed& step : steps) {
        if (!step.bytes.empty() && !run.type(step.bytes)) return "keys not taken";
        if (step.pause.count() > 0) pause(run, step);
    }
    const auto shows = [&](const std::string& text) { return support::shownText(run.output()).find(text) != std::string::npos; };
    if (!run.waitFor([&](const std::string&) { return shows("b? ") || shows("Redo from start"); })) return "no answer";
    if (shows("Redo from start")) return "Redo from start";
    if (!run.type("1\r1\r") || !run.waitForOutput("PRESS ANY KEY TO CONTINUE")) return "no end";
    run.type("x");
    run.waitForEnd();
    const std::string shown = support::shownText(run.output());
    const std::size_t at = shown.find("a=");
    return at == std::string::npos ? "no echo line" : shown.substr(at, shown.find("b=", at) - at);
}

const std::string utf8 = "LANG=C.UTF-8";

TEST(KeysAtATerminal, TheTerminalsOwnKeyStrings) {
    struct Row {
        const char* what;
        std::vector<std::string> environment;
        std::vector<Typed> steps;
        const char* shown;
    };
    const Row rows[] = {
        // sun's Home is CSI 2 1 4 z: the 1 then overwrites the 2.
        {"sun Home", {"TERM=sun", utf8}, {{"23\033[214z1\r"}}, "a= 13  "},
        {"the same bytes on xterm", {"TERM=xterm", utf8}, {{"23\033[214z1\r"}}, "a= 231  "},
        // cons25's Ins is CSI L: the 2 is inserted at Home.
        {"cons25 Home, Ins", {"TERM=cons25", utf8}, {{"13\033[H\033[L2\r"}}, "a= 213  "},
        {"an unknown TERM: the grammar alone", {"TERM=no-such-terminal", utf8}, {{"12\033[D3\r"}}, "a= 13  "},
        {"Left as 8-bit CSI", {"TERM=xterm", utf8}, {{"12\x9b" "D3\r"}}, "a= 13  "},
        // ti928-8's End is 0x9F 1 0x9C, led by the last C1 byte.
        {"ti928-8 Home, End in the C locale", {"TERM=ti928-8", "LANG=C"}, {{"12\x9bH\2371\2343\r"}}, "a= 123  "},
        {"1\u00e9: a letter after the digit", {"TERM=xterm", utf8}, {{"1\xc3\xa9\r"}}, "Redo from start"},
    };
    for (const Row& row : rows) EXPECT_EQ(firstNumber(row.environment, row.steps), row.shown) << row.what;
}

TEST(KeysAtATerminal, AKeySplitByASlowLink) {
    struct Row {
        const char* what;
        std::vector<std::string> environment;
        const char* shown;
    };
    // Left as ESC, and its [D 80 ms later.
    const std::vector<Typed> splitLeft = {{"12\033", 80ms}, {"[D3\r"}};
    const Row rows[] = {
        {"the default timeout", {"TERM=xterm", utf8}, "a= 13  "},
        {"ESCDELAY above the pause", {"TERM=xterm", utf8, "ESCDELAY=150"}, "a= 13  "},
        // The ESC alone is Esc, which erases the line; [D3 is then refused.
        {"ESCDELAY below the pause", {"TERM=xterm", utf8, "ESCDELAY=25"}, "Redo from start"},
        {"a bad ESCDELAY: the default", {"TERM=xterm", utf8, "ESCDELAY=25ms"}, "a= 13  "},
    };
    for (const Row& row : rows) EXPECT_EQ(firstNumber(row.environment, splitLeft), row.shown) << row.what;
}

// A wait keeps its deadline through the wake-ups of signals: a lone Esc is
// the Esc key 200 ms on, however many resizes come meanwhile (it erases the
// 12; an Alt+3 would beep and keep it), and a paste that breaks off ends after
// its 2 seconds of silence (the Enter after them accepts what it brought).
TEST(KeysAtATerminal, WaitsKeepTheirDeadlineThroughResizes) {
    struct Row {
        const char* what;
        std::vector<Typed> steps;
        const char* shown;
    };
    const Row rows[] = {
        {"a lone Esc, then 3", {{"12\033", 300ms, 50ms}, {"3\r"}}, "a= 3  "},
        {"a paste without its end", {{"\033[200~45", 2400ms, 50ms}, {"\r"}}, "a= 45  "},
    };
    for (const Row& row : rows) EXPECT_EQ(firstNumber({"TERM=xterm", utf8}, row.steps), row.shown) << row.what;
}

TEST(KeysAtATerminal, APastedLineEndDoesNotAcceptTheLine) {
    PtyOptions options;
    options.environment = {"TERM=xterm", utf8};
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return support::shownText(o).find("a? ") != std::string::npos; }));
    ASSERT_TRUE(run.type("\033[200~12\r9\033[201~"));
    run.keepGoing(400ms);
    EXPECT_EQ(support::shownText(run.output()).find("b? "), std::string::npos) << "the pasted line end accepted the line";
    ASSERT_TRUE(run.type("\r1\r1\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    EXPECT_NE(support::shownText(run.output()).find("a= 129  b= 1"), std::string::npos) << support::shownText(run.output());
    run.type("x");
    run.waitForEnd();
}

// A paste of 10,000 digits: the line takes its first 255, with one beep for
// the whole paste, and the echo line shows the number they make: 18 digits
// kept, dropped not rounded, and scaled as the parse does; the model of
// tests/reference/calculator_definition.py gives 7.777777777777777D+254.
TEST(KeysAtATerminal, ALongPasteIsCutAtTheLimitWithOneBeep) {
    PtyOptions options;
    options.environment = {"TERM=xterm", utf8};
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return support::shownText(o).find("a? ") != std::string::npos; }));
    const std::size_t mark = run.output().size();
    ASSERT_TRUE(run.type("\033[200~" + std::string(10000, '7') + "\033[201~"));
    ASSERT_TRUE(run.waitForOutput(std::string(20, '7'), mark));
    run.keepGoing(200ms);
    ASSERT_TRUE(run.type("\r1\r1\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    const std::string typed = run.output().substr(mark, run.output().find("b? ", mark) - mark);
    EXPECT_EQ(std::count(typed.begin(), typed.end(), '\a'), 1) << "one beep for the whole paste";
    EXPECT_NE(support::shownText(run.output()).find("a= 7.777777777777777D+254  b= 1"), std::string::npos)
        << support::shownText(run.output());
    run.type("x");
    run.waitForEnd();
}

// A key that only moves the cursor sends the move: nothing of the line is
// drawn again at the wait that follows.
TEST(KeysAtATerminal, AMoveOfTheCursorDrawsNothingAgain) {
    PtyDriver run(PtyOptions{});
    ASSERT_TRUE(run.waitForOutput("a? "));
    ASSERT_TRUE(run.type("12345"));
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return support::shownText(o).find("12345") != std::string::npos; }));
    run.keepGoing(100ms);
    const std::size_t mark = run.output().size();
    ASSERT_TRUE(run.type("\x1b[D\x1b[D"));  // Left, Left
    ASSERT_TRUE(run.waitFor([&](const std::string& o) { return o.find("\x1b[?25h", mark) != std::string::npos; }));
    run.keepGoing(100ms);
    EXPECT_EQ(support::shownText(run.output().substr(mark)), "") << support::visible(run.output().substr(mark));
    ASSERT_TRUE(run.type("\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), support::ProgramEnd::exited(0));
}

// A long line costs what its bytes cost to read, not a write per byte: a
// bracketed paste of 100,000 digits, the same digits typed faster than the
// program takes them, and a line of them from a pipe (a redirected standard
// input) with standard output the terminal. Each is cut at 255 characters
// (from a pipe, 15 groups of 16 are placed and each of the 6,235 groups after
// them rings the bell once); what reaches the terminal until the next prompt
// is the line and its bells, sent in a few writes.
TEST(KeysAtATerminal, ALongLineIsSentInAFewWrites) {
    struct Row {
        const char* what;
        PtyOptions::Input input;
        std::string keys;
        int bells;  // -1: as the keys happen to be grouped
        const char* shown;
    };
    const std::string digits(100'000, '7');
    const Row rows[] = {
        {"a bracketed paste", PtyOptions::Input::terminal, "\033[200~" + digits + "\033[201~\r", 1,
         "a= 7.777777777777777D+254  "},
        {"typed ahead", PtyOptions::Input::terminal, digits + "\r", -1, nullptr},
        {"from a pipe", PtyOptions::Input::pipe, digits + "\r", 6235, "a= 7.777777777777778D+239  "},
    };
    for (const Row& row : rows) {
        PtyOptions options;
        options.environment = {"TERM=xterm", utf8};
        options.input = row.input;
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << row.what;
        const std::size_t mark = run.output().size();
        const std::optional<support::ProcessSample> before = run.sample();
        ASSERT_TRUE(before) << row.what;
        const bool piped = row.input == PtyOptions::Input::pipe;
        ASSERT_TRUE(piped ? run.feed(row.keys, 20'000ms) : run.type(row.keys, 20'000ms)) << row.what;
        ASSERT_TRUE(run.waitForOutput("b? ", mark, 20'000ms)) << row.what;
        const std::optional<support::ProcessSample> after = run.sample();
        ASSERT_TRUE(after) << row.what;
        const std::string line = run.output().substr(mark, run.output().find("b? ", mark) - mark);
        const auto bells = std::count(line.begin(), line.end(), '\a');
        // About 300 bytes of the line and its cursor, some 10 to 100 writes.
        EXPECT_LT(line.size() - static_cast<std::size_t>(bells), 10'000u) << row.what << ", bells: " << bells;
        EXPECT_LT(after->writeCalls - before->writeCalls, 1'000) << row.what;
        if (row.bells >= 0) EXPECT_EQ(bells, row.bells) << row.what;
        else EXPECT_GT(bells, 0) << row.what;
        ASSERT_TRUE(piped ? run.feed("1\r1\r") : run.type("1\r1\r")) << row.what;
        ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE", mark)) << row.what;
        if (row.shown != nullptr) {
            EXPECT_NE(support::shownText(run.output()).find(row.shown), std::string::npos)
                << row.what << ": " << support::shownText(run.output().substr(mark));
        }
    }
}

// In the C locale a byte from 0x80 up is a character of its own (here 0xE9,
// é in Latin-1), not a part of a UTF-8 one: the line "é" is refused.
// The screen sends only ASCII: the blank Backspace leaves at the end of the
// line is a blank, not a '?'. A NUL (Ctrl+@, Ctrl+2) at the closing key wait
// is a key and ends it.
TEST(KeysAtATerminal, BackspaceInTheCLocaleAndANulAtTheKeyWait) {
    PtyOptions options;
    options.environment = {"TERM=xterm", "LANG=C"};
    PtyDriver run(options);
    const auto shown = [&] { return support::shownText(run.output()); };
    ASSERT_TRUE(run.waitFor([&](const std::string&) { return shown().find("a? ") != std::string::npos; }));
    ASSERT_TRUE(run.type("\xe9\r"));
    ASSERT_TRUE(run.waitFor([&](const std::string&) { return shown().find("Redo from start") != std::string::npos; }))
        << shown();
    ASSERT_TRUE(run.waitFor([&](const std::string&) { return shown().rfind("a? ") > shown().find("Redo from start"); }));
    const std::size_t mark = run.output().size();
    ASSERT_TRUE(run.type("12\x7f"));
    ASSERT_TRUE(run.waitFor([&](const std::string& o) { return o.find("\x1b[?25h", mark) != std::string::npos &&
                                                              support::shownText(o.substr(mark)).find("12") != std::string::npos; }));
    run.keepGoing(100ms);
    EXPECT_EQ(support::shownText(run.output().substr(mark)).find('?'), std::string::npos) << support::shownText(run.output().substr(mark));
    ASSERT_TRUE(run.type("\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    EXPECT_NE(shown().find("a= 1  b= 3  c= 0"), std::string::npos) << shown();
    run.keepGoing(100ms);
    ASSERT_TRUE(run.type(std::string(1, '\0')));
    EXPECT_EQ(run.waitForEnd(1000ms), support::ProgramEnd::exited(0));
}

// A program without a controlling terminal (in a session of its own, as
// `setsid` leaves it) takes none by reading its terminal's description, even
// where the path of that description leads to a terminal: its own one here.
// Had it taken the terminal, the hang-up would end it by SIGHUP; as it is,
// the hang-up is the end of the keys.
TEST(KeysAtATerminal, ADescriptionThatIsATerminalIsNotTakenAsTheControllingOne) {
    char directory[] = "/tmp/vantrelo-terminfo-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string entries = std::string(directory) + "/x";
    ASSERT_EQ(::mkdir(entries.c_str(), 0700), 0);
    ASSERT_EQ(::symlink("/proc/self/fd/0", (entries + "/xterm").c_str()), 0);
    PtyOptions options;
    options.environment = {"TERM=xterm", utf8, std::string("TERMINFO=") + directory};
    options.controllingTerminal = false;
    std::optional<support::ProgramEnd> end;
    {
        PtyDriver run(options);
        if (run.waitForOutput("a? ")) {
            run.hangUp();
            end = run.waitForEnd(1000ms);
        }
    }
    ::unlink((entries + "/xterm").c_str());
    ::rmdir(entries.c_str());
    ::rmdir(directory);
    EXPECT_EQ(end, support::ProgramEnd::exited(1));
}

}  // namespace
}  // namespace vantrelo
