// Signals and replies that come at awkward moments, and a terminal in an odd
// state, on a pseudo-terminal the test drives byte by byte: a continue or a
// stop while the program ends, a break from outside when the program could
// make no wake pipe, a late position reply whose bytes trickle in, resizes
// and continues that change nothing, standard output a terminal opened
// read-only, and stops that come while the window scrolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tests/support/sanitized.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo {
namespace {

using support::ControlSequence;
using support::PositionReply;
using support::ProgramEnd;
using support::PtyDriver;
using support::PtyOptions;
using namespace std::chrono_literals;

// What the output leaves taken over after its last putting back: a region
// set after the last reset, the cursor hidden after it was last shown,
// bracketed paste or Alt as ESC prefix switched on after they were last
// switched off. Empty when nothing is.
std::string leftTakenOver(const std::string& output) {
    std::optional<std::size_t> regionSet, regionReset, hidden, shown, pasteOn, pasteOff, altOn, altOff;
    for (const ControlSequence& sequence : support::controlSequences(output)) {
        if (sequence.final == 'r') (sequence.parameters.empty() ? regionReset : regionSet) = sequence.at;
        if (sequence.final != 'h' && sequence.final != 'l') continue;  // not a mode set or reset
        const bool on = sequence.final == 'h';
        if (sequence.parameters == "?25") (on ? shown : hidden) = sequence.at;
        if (sequence.parameters == "?2004") (on ? pasteOn : pasteOff) = sequence.at;
        if (sequence.parameters == "?1036") (on ? altOn : altOff) = sequence.at;
    }
    std::string left;
    const auto after = [](std::optional<std::size_t> a, std::optional<std::size_t> b) { return a && (!b || *a > *b); };
    if (after(regionSet, regionReset)) left += "the scrolling region set; ";
    if (after(hidden, shown)) left += "the cursor hidden; ";
    if (after(pasteOn, pasteOff)) left += "bracketed paste on; ";
    if (after(altOn, altOff)) left += "Alt as ESC prefix on; ";
    return left;
}

bool stopped(const PtyDriver& run) {
    const std::optional<support::ProcessSample> sample = run.sample();
    return sample && sample->state == 'T';
}

// Stops and continues from a few microseconds to a few hundred after the
// closing key, while the program puts the terminal back: once the end has
// begun, nothing takes the terminal over again. The cursor starts on the
// bottom row, so that a scrolling region is set; each try begins its series
// of signals a little later. The process group is orphaned (no shell), so a
// SIGTSTP does not stop the program: its handler puts the terminal back and
// takes it over again at once, each time. A SIGCONT takes the terminal over
// again only where it finds the settings changed, as after a stop that a
// shell saw (one without a stop changes nothing, see below): the settings
// are changed to the ones found at start just after the key (which then ends a line, so that it counts whichever
// settings it meets). The window is a few tens of microseconds wide: not
// every try meets it, the tries together do.
TEST(TerminalRaces, ASignalDuringTheEndTakesNothingOverAgain) {
    struct Case {
        const char* name;
        int signalNumber;
        bool settingsChanged;
    };
    const Case cases[] = {
        {"a stop", SIGTSTP, false},
        {"a continue finding the settings changed", SIGCONT, true},
    };
    for (const Case& c : cases) {
        for (int attempt = 0; attempt < 60; ++attempt) {
            const auto delay = std::chrono::microseconds(attempt * 10);
            PtyOptions options;
            options.reply = PositionReply::at(25, 1);
            PtyDriver run(options);
            ASSERT_TRUE(run.waitForOutput("a? ")) << c.name;
            ASSERT_TRUE(run.type("2\r3\r0\r")) << c.name;
            ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << c.name;
            ASSERT_TRUE(run.type(c.settingsChanged ? "x\r" : "x")) << c.name;
            if (c.settingsChanged) run.setSettings(run.settingsBefore());
            // From `delay` on, for a millisecond, a signal every 60 µs: room
            // for the program to go on between them (a signal that follows
            // another at once would keep it in its handlers until the last).
            std::this_thread::sleep_for(delay);
            const auto burstEnd = std::chrono::steady_clock::now() + 1ms;
            for (auto next = std::chrono::steady_clock::now(); next < burstEnd; next += 60us) {
                while (std::chrono::steady_clock::now() < next) {
                }
                run.sendSignal(c.signalNumber);
            }
            if (stopped(run)) run.sendSignal(SIGCONT);  // should the kernel stop it after all
            ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0)) << c.name << " after " << delay.count() << " µs";
            EXPECT_EQ(leftTakenOver(run.output()), "") << c.name << " after " << delay.count() << " µs";
            const std::optional<termios> after = run.settingsNow();
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *after), "")
                << c.name << " after " << delay.count() << " µs";
        }
    }
}

// The position reply withheld at start comes while a line is typed, its
// bytes 100 ms apart (longer than a late reply's byte wait, shorter than the
// escape wait): the key decoder drops it, and the reply is no longer awaited,
// so the end does not wait for it. The end used to come a full second after
// the closing key; a margin of 0.7 s holds on a loaded machine.
TEST(TerminalRaces, AReplyDroppedByTheDecoderIsNoLongerAwaited) {
    PtyOptions options;
    options.reply = PositionReply::withheld();
    PtyDriver run(options);
    ASSERT_TRUE(run.waitForOutput("a? ", 0, 3000ms));
    ASSERT_TRUE(run.type("2"));
    ASSERT_TRUE(run.waitForOutput("2"));
    for (const char byte : std::string("\x1b[1;1R")) {
        ASSERT_TRUE(run.type(std::string(1, byte)));
        run.keepGoing(100ms);
    }
    ASSERT_TRUE(run.type("\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    EXPECT_NE(support::shownText(run.output()).find("a= 2  b= 3  c= 0"), std::string::npos)
        << support::shownText(run.output());
    const auto key = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.type("x"));
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_LT(run.endTime() - key, 700ms) << "the end waited for a reply already dropped";
}

// With 3 to 6 descriptors the program may be unable to make its wake pipes:
// a SIGINT from outside while a line is typed is still the break key, and a
// resize still takes up the new size.
TEST(TerminalRaces, EverySignalActsWithFewDescriptors) {
    if (support::sanitized) {
        // The loader needs a descriptor for the sanitizers' library, and
        // their type checks report every virtual call as wrong with fewer
        // than 9.
        GTEST_SKIP() << "the sanitizers' run-time does not work with 3 to 6 descriptors";
    }
    for (int limit = 3; limit <= 6; ++limit) {
        PtyOptions options;
        options.descriptorLimit = limit;
        PtyDriver run(options);
        ASSERT_TRUE(run.waitForOutput("a? ")) << limit << " descriptors";
        ASSERT_TRUE(run.type("12"));
        ASSERT_TRUE(run.waitForOutput("12")) << limit << " descriptors";
        std::size_t mark = run.output().size();
        run.resize(40, 10, PositionReply::at(5, 6));
        EXPECT_TRUE(run.waitForOutput("a? 12", mark, 3000ms)) << limit << " descriptors: the resize went unseen";
        mark = run.output().size();
        run.sendSignal(SIGINT);
        EXPECT_TRUE(run.waitForOutput("*Break*", mark, 3000ms)) << limit << " descriptors: the break went unseen";
        ASSERT_TRUE(run.waitForOutput("Hit any key", mark, 3000ms)) << limit << " descriptors";
        run.keepGoing(400ms);  // past the pause before the key wait
        ASSERT_TRUE(run.type("x"));
        EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(130)) << limit << " descriptors";
    }
}

// Standard output the terminal opened read-only takes nothing, as a
// read-only file does not. The run ends at the first write, the title's,
// with no key typed: the terminal put back, the failure named on standard
// error, status 1, and nothing else shown.
TEST(TerminalRaces, AReadOnlyTerminalOnStandardOutputEndsTheRunAtItsFirstWrite) {
    PtyOptions options;
    options.standardOutputReadOnly = true;
    PtyDriver run(options);
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(1)) << support::shownText(run.output());
    EXPECT_EQ(support::shownText(run.output()), "vantrelo: write error on standard output: Bad file descriptor");
    const std::optional<termios> after = run.settingsNow();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *after), "");
}

// The prompt and the line are shown again only when something changed them:
// a burst of SIGWINCH at an unchanged size and continues without a stop
// write nothing at all; a new size, a stop of the program's own (SIGTSTP),
// and a stop it could not see (SIGSTOP) after which the terminal's settings
// were changed, as a shell changes them, each show them again.
TEST(TerminalRaces, ThePromptAndLineAreShownAgainOnlyWhenSomethingChanged) {
    PtyDriver run(PtyOptions{});
    ASSERT_TRUE(run.waitForOutput("a? "));
    ASSERT_TRUE(run.type("12"));
    ASSERT_TRUE(run.waitForOutput("12"));
    run.keepGoing(100ms);
    std::size_t mark = run.output().size();
    for (int i = 0; i < 1000; ++i) {
        run.sendSignal(SIGWINCH);
        if (i % 50 == 0) run.keepGoing(1ms);
    }
    for (int i = 0; i < 10; ++i) {
        run.sendSignal(SIGCONT);
        run.keepGoing(5ms);
    }
    run.keepGoing(300ms);
    EXPECT_EQ(run.output().substr(mark), "") << "written after resizes to the same size and continues without a stop";
    EXPECT_EQ(run.positionRequests(), 1);

    struct Change {
        const char* name;
        std::function<void(PtyDriver&)> make;
    };
    const Change changes[] = {
        {"a new size", [](PtyDriver& r) { r.resize(60, 20, PositionReply::at(5, 6)); }},
        {"a stop of its own",
         [](PtyDriver& r) {
             // Its process group is orphaned (no shell): the stop's handler
             // puts the terminal back and the kernel does not stop it.
             r.sendSignal(SIGTSTP);
             r.keepGoing(100ms);
             if (stopped(r)) r.sendSignal(SIGCONT);
         }},
        {"a stop it could not see, the settings changed meanwhile",
         [](PtyDriver& r) {
             r.sendSignal(SIGSTOP);
             for (int i = 0; i < 300 && !stopped(r); ++i) r.keepGoing(10ms);
             r.setSettings(r.settingsBefore());
             r.sendSignal(SIGCONT);
         }},
    };
    for (const Change& change : changes) {
        mark = run.output().size();
        change.make(run);
        EXPECT_TRUE(run.waitFor([&](const std::string& o) {
            return support::shownText(o.substr(mark)).find("a? 12") != std::string::npos;
        })) << change.name << ": not shown again";
        const std::optional<termios> now = run.settingsNow();
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(now->c_lflag & (ICANON | ECHO), 0u) << change.name << ": not raw again";
    }
    ASSERT_TRUE(run.type("\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE"));
    ASSERT_TRUE(run.type("x"));
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
}

// Where one escape sequence is cut by another: an ESC met before the end of
// the one begun (ESC and one byte, or a CSI up to its final byte); npos where
// none is.
std::size_t firstCutSequence(const std::string& output) {
    for (std::size_t at = output.find('\x1b'); at != std::string::npos; at = output.find('\x1b', at + 1)) {
        std::size_t i = at + 1;
        if (i < output.size() && output[i] == '\x1b') return at;
        if (i >= output.size() || output[i] != '[') continue;
        for (++i; i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7E); ++i) {
            if (output[i] == '\x1b') return at;
        }
    }
    return std::string::npos;
}

// An escape sequence goes out whole, however often a handler that writes to
// the terminal comes: a stream of refused lines scrolls the window at every
// line (a move, ESC [ row ; column H, and the index, ESC D, a sequence of ESC
// and one byte) while stops come every millisecond, each of which the
// orphaned process group does not stop: its handler puts the terminal back
// and takes it over again, writing sequences of its own. None of them lands
// inside one of the program's.
TEST(TerminalRaces, StopsThatComeWhileTheWindowScrollsCutNoSequence) {
    PtyOptions options;
    options.input = PtyOptions::Input::pipe;
    options.reply = PositionReply::at(25, 1);
    PtyDriver run(options);
    ASSERT_TRUE(run.waitForOutput("a? "));
    std::string refused;
    for (int line = 0; line < 50; ++line) refused += std::string(70, 'x') + "\r";
    run.feedForever(refused);
    constexpr int stops = 150;
    for (int stop = 0; stop < stops; ++stop) {
        run.keepGoing(1ms);
        run.sendSignal(SIGTSTP);
    }
    run.closeInput();
    ASSERT_EQ(run.waitForEnd(), ProgramEnd::exited(1));
    EXPECT_GT(std::count(run.output().begin(), run.output().end(), '\x1b'), 1000) << "too little output";
    const std::size_t cut = firstCutSequence(run.output());
    EXPECT_EQ(cut, std::string::npos) << "a sequence cut in two, among " << stops << " stops: "
                                      << support::visible(run.output().substr(cut == std::string::npos ? 0 : cut, 40));
}

}  // namespace
}  // namespace vantrelo
