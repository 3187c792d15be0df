// Every way into and out of the program at a terminal, on a pseudo-terminal
// the test drives byte by byte: what the terminal is left with (its settings,
// the scrolling region, the cursor shown, nothing left in its input queue)
// and how the program ended. Then the terminal while only standard output is
// one, keys typed before the program is ready, the 8-bit position reply, and
// the value of NO87 shown, never sent as controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_driver.h"
#include "tests/support/visible_bytes.h"

namespace vantrelo {
namespace {

using support::ControlSequence;
using support::Milliseconds;
using support::PositionReply;
using support::ProgramEnd;
using support::PtyDriver;
using support::PtyOptions;
using Input = support::PtyOptions::Input;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string title = "Calculate a^(b,c) to polar and rectangular coordinates";
// The dialogue a = 2, b = 3, c = 0 from its echo line on.
const std::vector<std::string> answerOf230 = {"a= 2  b= 3  c= 0", "answer in polar coordinates",
                                              "( 8 angle 0 )",    "answer in rectangular coordinates",
                                              "( 8 , 0 )",        "PRESS ANY KEY TO CONTINUE"};
// The same with a = 12, as typed at the prompt of the table below.
const std::vector<std::string> answerOf1230 = {"a= 12  b= 3  c= 0", "( 1728 angle 0 )", "( 1728 , 0 )",
                                               "PRESS ANY KEY TO CONTINUE"};

// The texts are shown in this order; else the first one missing.
std::string missingInOrder(const std::string& output, const std::vector<std::string>& texts) {
    return support::missingInOrder(support::shownText(output), texts);
}

// What the output leaves undone on the terminal: a scrolling region set
// after the last reset, the cursor hidden after it was last shown.
std::string leftUndone(const std::string& output) {
    std::optional<std::size_t> regionSet, regionReset, hidden, shown;
    for (const ControlSequence& sequence : support::controlSequences(output)) {
        if (sequence.final == 'r') (sequence.parameters.empty() ? regionReset : regionSet) = sequence.at;
        if (sequence.parameters == "?25") (sequence.final == 'l' ? hidden : shown) = sequence.at;
    }
    std::string problems;
    if (regionSet && (!regionReset || *regionReset < *regionSet)) problems += "the scrolling region is left set; ";
    if (hidden && (!shown || *shown < *hidden)) problems += "the cursor is left hidden; ";
    return problems;
}

// The output for a failure message: its last 4000 bytes, made readable.
std::string readable(const std::string& output) {
    return support::visible(std::string_view(output).substr(output.size() > 4000 ? output.size() - 4000 : 0));
}

bool shows(const std::string& output, const std::string& text) {
    return support::shownText(output).find(text) != std::string::npos;
}

std::string signalName(int signalNumber) { return std::string("SIG") + ::sigabbrev_np(signalNumber); }

// ---------------------------------------------------------------------------
// The table: a way in or out at one place of the dialogue, and what follows.

enum class Place {
    prompt,   // the line editor at "a? " (with "12" typed when keys come from the pty)
    keyWait,  // "PRESS ANY KEY TO CONTINUE"
    positionWait,  // the first position request written, its reply withheld
};

enum class Act {
    signal,                   // the signal sent
    signalWhileInputFlows,    // standard input keeps coming (as from `yes 1`) when the signal is sent
    signalWhileOutputStalls,  // the pty is not read and the program's write blocks when it is sent
    signalWhileOutputStallsAndResizesCome,  // the same, and a SIGWINCH every 20 ms from then on
    ignoredSignal,            // sent at the prompt and at the key wait, then the dialogue ended by keys
    stopWhileOrphaned,        // SIGTSTP at the prompt, which does not stop an orphaned process group
    hangUp,                   // the master closed
    sleepAtTheKeyWait,        // a second of nothing, then a key
    inputAfterAPause,         // standard input empty for 300 ms, then the numbers and its end
    lateReply,                // the position reply arrives after the program stopped waiting
    signalThenInput,          // the signal, then the numbers on standard input and its end
};

struct WayOut {
    std::string name;
    PtyOptions options;
    Place place;
    Act act;
    int signalNumber;
    ProgramEnd end;
    Milliseconds within;                  // from the last act to the end
    std::vector<std::string> shown = {};  // in the output, in this order
    std::vector<std::string> notShown = {"Redo from start", "Hit any key"};
    Milliseconds notBefore = Milliseconds{0};  // from the last act to the end
};

void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }

bool keysFromTheTerminal(const WayOut& way) {
    return way.options.input == Input::terminal || way.options.input == Input::otherTerminal;
}

// Brings the run to the place of the way out.
void reach(PtyDriver& run, const WayOut& way) {
    if (way.place == Place::positionWait) {
        ASSERT_TRUE(run.waitFor([&](const std::string&) { return run.positionRequests() > 0; }));
        return;
    }
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); }))
        << "no first prompt: " << readable(run.output());
    if (way.place == Place::prompt) {
        if (!keysFromTheTerminal(way)) return;  // reading the pipe
        ASSERT_TRUE(run.type("12"));
        ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? 12"); }))
            << "the keys are not echoed: " << readable(run.output());
        return;
    }
    ASSERT_TRUE(keysFromTheTerminal(way) ? run.type("2\r3\r0\r") : run.feed("2\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
    run.keepGoing(100ms);  // into the wait
}

void expectStillRunning(PtyDriver& run, const char* when) {
    run.keepGoing(300ms);
    EXPECT_FALSE(run.waitForEnd(0ms)) << "ended " << when << ": " << readable(run.output());
}

void act(PtyDriver& run, const WayOut& way) {
    switch (way.act) {
        case Act::signal: run.sendSignal(way.signalNumber); return;
        case Act::signalWhileInputFlows:
            run.feedForever("1\n");
            // The line fills up (255 characters) and every further one rings the bell.
            ASSERT_TRUE(
                run.waitFor([](const std::string& o) { return std::count(o.begin(), o.end(), '\a') >= 3; }, 3000ms))
                << readable(run.output());
            run.keepGoing(100ms);
            run.sendSignal(way.signalNumber);
            return;
        case Act::signalWhileOutputStalls:
        case Act::signalWhileOutputStallsAndResizesCome: {
            // Ctrl+T draws or clears the key line, a row of output per key:
            // with nobody reading, the pty's buffer fills and the program's
            // write blocks; then it stops taking keys.
            run.stallOutput();
            bool refused = false;
            for (int chunk = 0; chunk < 400 && !refused; ++chunk) refused = !run.type(std::string(256, '\x14'), 200ms);
            ASSERT_TRUE(refused) << "the program kept reading keys with its output stalled";
            run.keepGoing(300ms);
            ASSERT_GT(run.inputQueued(), 0) << "the program took the keys after all";
            const auto sample = run.sample();
            ASSERT_TRUE(sample);
            ASSERT_EQ(sample->state, 'S') << "not blocked";
            run.sendSignal(way.signalNumber);
            if (way.act == Act::signalWhileOutputStalls) return;
            // The patience with the stalled terminal counts from one
            // deadline, which the wake-ups of the resizes do not move.
            for (int resize = 0; resize < 100 && !run.waitForEnd(0ms); ++resize) {
                run.sendSignal(SIGWINCH);
                run.keepGoing(20ms);
            }
            ASSERT_TRUE(run.waitForEnd(0ms)) << "no end while the resizes came";
            return;
        }
        case Act::ignoredSignal:
            run.sendSignal(way.signalNumber);
            expectStillRunning(run, "by the ignored signal at the prompt");
            ASSERT_TRUE(run.type("\r3\r0\r"));
            ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
            run.sendSignal(way.signalNumber);
            expectStillRunning(run, "by the ignored signal at the key wait");
            ASSERT_TRUE(run.type("x"));
            return;
        case Act::stopWhileOrphaned: {
            // The program leads its own session: nobody could continue it,
            // so the kernel does not stop it, and it goes on raw.
            run.sendSignal(SIGTSTP);
            expectStillRunning(run, "by SIGTSTP");
            const auto sample = run.sample();
            ASSERT_TRUE(sample);
            EXPECT_NE(sample->state, 'T');
            const std::optional<termios> settings = run.settingsNow();
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->c_lflag & (ICANON | ECHO | ISIG), 0u) << "not raw after the stop that did not happen";
            // Raw changes the input and the local modes only: the character
            // size, the receiver and the rest of the control modes stay.
            EXPECT_EQ(settings->c_cflag, run.settingsBefore().c_cflag) << "the control modes changed";
            ASSERT_TRUE(run.type("3\r0\r0\r"));
            ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
            ASSERT_TRUE(run.type("x"));
            return;
        }
        case Act::hangUp: run.hangUp(); return;
        case Act::sleepAtTheKeyWait: {
            const auto first = run.sample();
            run.keepGoing(1000ms);
            const auto second = run.sample();
            ASSERT_TRUE(first && second) << "ended while waiting for a key";
            // A program asleep in one wait begins no new sleep and uses no
            // processor time; allow one tick and two wake-ups for the rest.
            EXPECT_LE(second->wakeUps - first->wakeUps, 2) << "wake-ups in one second at the key wait";
            EXPECT_LE(second->cpuTicks - first->cpuTicks, 1) << "CPU ticks in one second at the key wait";
            ASSERT_TRUE(run.type("x"));
            return;
        }
        case Act::inputAfterAPause:
            expectStillRunning(run, "while standard input was empty");
            ASSERT_TRUE(run.feed("2\r3\r0\r"));
            run.closeInput();
            return;
        case Act::lateReply:
            // The reply is due 1.5 s after the request; the program waited 1 s.
            run.keepGoing(700ms);
            if (keysFromTheTerminal(way)) {
                ASSERT_TRUE(run.type("\r3\r0\r"));
                ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
                ASSERT_TRUE(run.type("x"));
            } else {
                ASSERT_TRUE(run.feed("12\r3\r0\r"));
                run.closeInput();
            }
            return;
        case Act::signalThenInput:
            run.sendSignal(way.signalNumber);
            ASSERT_TRUE(run.feed("2\r3\r0\r"));
            run.closeInput();
            return;
    }
}

class TerminalWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalWayOut, LeavesTheTerminalAsFoundAndEndsAsItShould) {
    const WayOut& way = GetParam();
    PtyDriver run(way.options);
    ASSERT_NO_FATAL_FAILURE(reach(run, way));
    ASSERT_NO_FATAL_FAILURE(act(run, way));
    const auto acted = Clock::now();

    const std::optional<ProgramEnd> end = run.waitForEnd(way.within + 1000ms);
    if (!end) {
        const auto sample = run.sample();
        FAIL() << "still running " << way.within.count() + 1000 << " ms later, state " << (sample ? sample->state : '?')
               << ", " << (sample ? sample->cpuTicks : -1) << " CPU ticks so far; output: " << readable(run.output());
    }
    EXPECT_EQ(*end, way.end);
    const auto tookToEnd = std::chrono::duration_cast<Milliseconds>(run.endTime() - acted).count();
    EXPECT_LE(tookToEnd, way.within.count()) << "ms from the last act to the end";
    // Where the end can come during the act itself (the resizes while the
    // output stalls), no row asks for a wait before it.
    if (way.notBefore.count() > 0) {
        EXPECT_GE(tookToEnd, way.notBefore.count()) << "ms from the last act to the end";
    }
    for (const std::string& text : way.notShown) EXPECT_FALSE(shows(run.output(), text)) << text;
    EXPECT_EQ(missingInOrder(run.output(), way.shown), "");
    if (way.act == Act::hangUp) return;  // no keyboard left to look at

    const std::optional<termios> after = run.settingsNow();
    ASSERT_TRUE(after);
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *after), "") << "the terminal's settings";
    EXPECT_EQ(run.statusFlagsNow(), run.statusFlagsBefore()) << "the terminal's file status flags (O_NONBLOCK …)";
    if (way.act == Act::signalWhileOutputStalls || way.act == Act::signalWhileOutputStallsAndResizesCome) {
        return;  // what it could not write is lost; the keys typed stay
    }
    EXPECT_EQ(leftUndone(run.output()), "") << readable(run.output());
    if (way.place == Place::positionWait && !way.options.reply.bytes) {
        // The cursor's place is never known: the end moves it nowhere.
        for (const ControlSequence& sequence : support::controlSequences(run.output())) {
            EXPECT_NE(sequence.final, 'H') << "ESC[" << sequence.parameters << "H: " << readable(run.output());
        }
    }
    // Replies still on their way arrive, as a terminal's do after the end.
    if (way.act == Act::lateReply) run.keepGoing(100ms);
    EXPECT_EQ(readable(run.pendingInput()), "") << "left in the terminal's input queue";
    EXPECT_EQ(run.output().find("7;1R"), std::string::npos) << "the position reply echoed: " << readable(run.output());
    if (way.act == Act::lateReply) {
        EXPECT_EQ(run.output().find('\a'), std::string::npos) << "a bell: " << readable(run.output());
    }
}

PtyOptions fromTheBottomRow() {
    PtyOptions options;
    options.reply = PositionReply::at(25, 1);  // the first output scrolls and sets the region
    return options;
}

std::vector<WayOut> waysOut() {
    std::vector<WayOut> ways;
    // Every signal whose default action ends the process: the terminal put
    // back first, then the death by the same signal.
    std::vector<int> ending = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGTRAP, SIGIO};
#ifdef SIGPWR
    ending.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    ending.push_back(SIGSTKFLT);
#endif
    ending.insert(ending.end(), {SIGTERM, SIGHUP, SIGQUIT});
    for (const int s : ending) {
        for (const Place place : {Place::prompt, Place::keyWait}) {
            ways.push_back({signalName(s) + (place == Place::prompt ? "AtThePrompt" : "AtTheKeyWait"),
                            fromTheBottomRow(), place, Act::signal, s, ProgramEnd::killedBy(s), 2000ms});
        }
    }
    // A signal ignored at the start stays ignored.
    for (const int s : {SIGHUP, SIGINT, SIGQUIT}) {
        PtyOptions options = fromTheBottomRow();
        options.ignoredSignals = {s};
        ways.push_back({signalName(s) + "IgnoredAtTheStartStaysIgnored", options, Place::prompt, Act::ignoredSignal, s,
                        ProgramEnd::exited(0), 2000ms, answerOf1230});
    }
    // SIGTERM and SIGHUP within a tenth of a second whatever the program
    // does (the limit has slack for a loaded machine).
    for (const int s : {SIGTERM, SIGHUP}) {
        PtyOptions piped = fromTheBottomRow();
        piped.input = Input::pipe;
        ways.push_back({signalName(s) + "WhileRedirectedInputKeepsComing", piped, Place::prompt,
                        Act::signalWhileInputFlows, s, ProgramEnd::killedBy(s), 500ms});
        ways.push_back({signalName(s) + "WhileTheWriteToTheTerminalBlocks", fromTheBottomRow(), Place::prompt,
                        Act::signalWhileOutputStalls, s, ProgramEnd::killedBy(s), 500ms});
        ways.push_back({signalName(s) + "WhileTheWriteToTheTerminalBlocksAndResizesCome", fromTheBottomRow(),
                        Place::prompt, Act::signalWhileOutputStallsAndResizesCome, s, ProgramEnd::killedBy(s), 500ms});
    }
    ways.push_back({"SIGTSTPWhileOrphaned",
                    fromTheBottomRow(),
                    Place::prompt,
                    Act::stopWhileOrphaned,
                    SIGTSTP,
                    ProgramEnd::exited(0),
                    2000ms,
                    {"a= 123  b= 0  c= 0", "( 1 angle 0 )", "( 1 , 0 )"}});
    // A hang-up that SIGHUP does not follow: the end of the keys.
    for (const bool ownSession : {false, true}) {
        PtyOptions options = fromTheBottomRow();
        if (ownSession) {
            options.controllingTerminal = false;
        } else {
            options.ignoredSignals = {SIGHUP};
        }
        const std::string how = ownSession ? "InItsOwnSession" : "WithSIGHUPIgnored";
        ways.push_back(
            {"HangUpAtTheKeyWait" + how, options, Place::keyWait, Act::hangUp, 0, ProgramEnd::exited(0), 1000ms});
        ways.push_back(
            {"HangUpAtThePrompt" + how, options, Place::prompt, Act::hangUp, 0, ProgramEnd::exited(1), 1000ms});
        // The wait for the position ends with the hang-up, not a second on.
        options.reply = PositionReply::withheld();
        ways.push_back({"HangUpAtThePositionWait" + how, options, Place::positionWait, Act::hangUp, 0,
                        ProgramEnd::exited(1), 500ms});
    }
    {
        PtyOptions options;
        options.reply = PositionReply::withheld();
        ways.push_back({"SIGTERMAtThePositionWait", options, Place::positionWait, Act::signal, SIGTERM,
                        ProgramEnd::killedBy(SIGTERM), 500ms});
    }
    {
        // The keyboard a terminal of its own, so that the screen outlives its
        // hang-up: the report is shown, without the pause.
        PtyOptions options = fromTheBottomRow();
        options.input = Input::otherTerminal;
        options.ignoredSignals = {SIGHUP};
        ways.push_back({"HangUpOfTheKeyboardAtThePrompt",
                        options,
                        Place::prompt,
                        Act::hangUp,
                        0,
                        ProgramEnd::exited(1),
                        1000ms,
                        {"a? 12", "Input past end of file in module VANTRELO"}});
        ways.push_back({"HangUpOfTheKeyboardAtTheKeyWait", options, Place::keyWait, Act::hangUp, 0,
                        ProgramEnd::exited(0), 1000ms, answerOf230});
    }
    ways.push_back({"KeyWaitSleeps", fromTheBottomRow(), Place::keyWait, Act::sleepAtTheKeyWait, 0,
                    ProgramEnd::exited(0), 1000ms, answerOf230});
    {
        // The numbers from a pipe, the screen not the controlling terminal:
        // the screen is the terminal taken over and put back.
        PtyOptions options = fromTheBottomRow();
        options.input = Input::pipeBesideOtherTerminal;
        ways.push_back({"InputFromAPipeTheControllingTerminalAnother", options, Place::prompt, Act::inputAfterAPause, 0,
                        ProgramEnd::exited(0), 2000ms, answerOf230});
    }
    {
        PtyOptions options = fromTheBottomRow();
        options.input = Input::nonBlockingPipe;
        ways.push_back({"NonBlockingInputEmptyForAWhile", options, Place::prompt, Act::inputAfterAPause, 0,
                        ProgramEnd::exited(0), 2000ms, answerOf230});
    }
    for (const Input input : {Input::terminal, Input::pipe}) {
        PtyOptions options;
        options.input = input;
        options.reply = PositionReply::at(7, 1, 1500ms);
        ways.push_back({input == Input::terminal ? "LateReplyWithKeysFromTheTerminal" : "LateReplyWithInputFromAPipe",
                        options, Place::prompt, Act::lateReply, 0, ProgramEnd::exited(0), 2000ms, answerOf1230});
    }
    // A late reply that is also a key's form (xterm's Shift+F3), one of the
    // longest taken (16 bytes), and a reply that never comes.
    // Taken as the reply, it is not awaited at the end; one that is not the
    // reply (too long) leaves it owed, and the end waits its second for it.
    struct Late {
        const char* name;
        PositionReply reply;
        Milliseconds within;
        Milliseconds notBefore;
    };
    const Late lateReplies[] = {
        {"LateReplyInTheFormOfShiftF3", PositionReply{"\x1b[1;2R", 1500ms}, 500ms, 0ms},
        {"LateReplyOf16Bytes", PositionReply{"\x1b[000007;000001R", 1500ms}, 500ms, 0ms},
        {"LateReplyOf17Bytes", PositionReply{"\x1b[0000007;000001R", 1500ms}, 1500ms, 800ms},
        {"ReplyWithheld", PositionReply::withheld(), 1500ms, 800ms},
    };
    for (const Late& late : lateReplies) {
        PtyOptions options;
        options.reply = late.reply;
        WayOut way{late.name, options, Place::prompt, Act::lateReply, 0, ProgramEnd::exited(0), late.within, answerOf1230};
        way.notBefore = late.notBefore;
        ways.push_back(way);
    }
    {
        // A continue that followed no stop interrupts the wait for the
        // replies (the shape's, then the position's, which come after it):
        // the wait goes on to them, and the run goes on with the terminal's
        // settings as found.
        PtyOptions options;
        options.input = Input::pipe;
        options.reply = PositionReply{"\x1bP1$r2 q\x1b\\\x1b[1;1R", 300ms};
        ways.push_back({"SIGCONTAtThePositionWaitWithInputFromAPipe", options, Place::positionWait,
                        Act::signalThenInput, SIGCONT, ProgramEnd::exited(0), 2000ms, answerOf230});
        // No shape reported: the terminal's description is read for the
        // shape to give back, found at the first place looked at, right
        // after the interrupted wait.
        options.reply = PositionReply{"\x1b[1;1R", 300ms};
        options.environment = {"TERM=xterm", "LANG=C.UTF-8", "TERMINFO=/lib/terminfo"};  // ncurses-base's
        ways.push_back({"SIGCONTAtThePositionWaitThenTheDescriptionRead", options, Place::positionWait,
                        Act::signalThenInput, SIGCONT, ProgramEnd::exited(0), 2000ms, answerOf230});
    }
    {
        // The terminal's VMIN and VTIME as found are not the raw ones.
        PtyOptions options;
        options.input = Input::pipe;
        options.reply = PositionReply::withheld();
        options.settings = [](termios& t) {
            t.c_cc[VMIN] = 4;
            t.c_cc[VTIME] = 3;
        };
        ways.push_back({"ReplyWithheldWithInputFromAPipe", options, Place::prompt, Act::lateReply, 0,
                        ProgramEnd::exited(0), 1500ms, answerOf1230});
    }
    {
        // A size of 0 × 0 and no LINES or COLUMNS: the far corner is asked
        // too. Both replies come while the end waits, one byte at a time, so
        // that the far corner's comes after the cursor's has been read: the
        // end takes it as well.
        PtyOptions options;
        options.input = Input::pipe;
        options.rows = 0;
        options.columns = 0;
        options.corner = PtyOptions::Size{40, 100};
        options.reply = PositionReply::at(7, 1, 2000ms);
        options.reply.byteByByte = true;
        ways.push_back({"BothSizeRepliesLateAtTheEnd", options, Place::prompt, Act::lateReply, 0,
                        ProgramEnd::exited(0), 1500ms, answerOf1230});
    }
    return ways;
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalWayOut, ::testing::ValuesIn(waysOut()),
                         [](const ::testing::TestParamInfo<WayOut>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Standard input a pipe, standard output the terminal: the terminal keeps its
// settings while the program runs (only the position reply is read from it),
// so its keys keep their meaning.

PtyOptions inputFromAPipe() {
    PtyOptions options;
    options.input = Input::pipe;
    return options;
}

TEST(OnlyOutputAtTheTerminal, KeepsTheTerminalCookedWhileWaitingForInput) {
    PtyDriver run(inputFromAPipe());
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
    run.keepGoing(200ms);
    const std::optional<termios> during = run.settingsNow();
    ASSERT_TRUE(during);
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *during), "")
        << "while the program waits for its input";

    // What is typed is echoed by the terminal itself, and Ctrl+C interrupts.
    const std::size_t mark = run.output().size();
    ASSERT_TRUE(run.type("ls"));
    EXPECT_TRUE(run.waitForOutput("ls", mark, 1000ms)) << "typing is invisible: " << readable(run.output());
    ASSERT_TRUE(run.type("\x03"));
    EXPECT_EQ(run.waitForEnd(1000ms), ProgramEnd::killedBy(SIGINT));
    const std::optional<termios> after = run.settingsNow();
    ASSERT_TRUE(after);
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *after), "");
}

// While the position reply is still owed, past its wait, the terminal
// neither echoes nor gathers lines (the reply, when it comes, would be
// shown, or left in a line for the next program), and a read takes each
// byte as it comes; its keys keep their signals.
TEST(OnlyOutputAtTheTerminal, WhileAReplyIsOwedNothingIsEchoedNorGatheredInLines) {
    PtyOptions options = inputFromAPipe();
    options.reply = PositionReply::withheld();
    options.settings = [](termios& t) {
        t.c_cc[VMIN] = 4;
        t.c_cc[VTIME] = 3;
    };
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
    run.keepGoing(100ms);
    const std::optional<termios> during = run.settingsNow();
    ASSERT_TRUE(during);
    EXPECT_EQ(during->c_lflag & (ECHO | ICANON), 0u);
    EXPECT_NE(during->c_lflag & ISIG, 0u);
    EXPECT_EQ(during->c_cc[VMIN], 1);
    EXPECT_EQ(during->c_cc[VTIME], 0);
}

TEST(OnlyOutputAtTheTerminal, EndsWithTheTerminalAsFound) {
    PtyDriver run(inputFromAPipe());
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
    ASSERT_TRUE(run.feed("2\r3\r0\r"));
    run.closeInput();
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(missingInOrder(run.output(), answerOf230), "");
    const std::optional<termios> after = run.settingsNow();
    ASSERT_TRUE(after);
    EXPECT_EQ(support::settingsDifference(run.settingsBefore(), *after), "");
    EXPECT_EQ(leftUndone(run.output()), "") << readable(run.output());
}

// ---------------------------------------------------------------------------
// Keys from another terminal than the one written (`vantrelo < /dev/pts/N`):
// the terminal written would answer on an input the program does not read,
// so nothing is asked of it: no request, and no answer left there for the
// shell; the run starts on the bottom row, as without a reply.

TEST(KeysFromAnotherTerminal, NothingIsAskedOfTheTerminalWritten) {
    for (const bool controllingTerminal : {true, false}) {
        SCOPED_TRACE(controllingTerminal ? "the keyboard the controlling terminal" : "no controlling terminal");
        PtyOptions options;
        options.input = Input::otherTerminal;
        options.controllingTerminal = controllingTerminal;
        options.reply = PositionReply::at(7, 1);
        PtyDriver run(options);
        ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
        EXPECT_EQ(run.positionRequests(), 0) << readable(run.output());
        for (const std::string_view request : {"\x1bP$q q\x1b\\", "$p", "\x1b[?2004h"}) {
            EXPECT_EQ(run.output().find(request), std::string::npos)
                << support::visible(request) << " written: " << readable(run.output());
        }
        ASSERT_TRUE(run.type("2\r3\r0\r"));
        ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
        EXPECT_EQ(missingInOrder(run.output(), answerOf230), "");
        ASSERT_TRUE(run.type("x"));
        EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
        EXPECT_EQ(readable(run.pendingScreenInput()), "") << "left for the shell of the terminal written";
        EXPECT_EQ(readable(run.pendingInput()), "") << "left for the shell of the keyboard";
        EXPECT_EQ(leftUndone(run.output()), "") << readable(run.output());
    }
}

// Keys from a terminal that is not the controlling one, standard output
// redirected: the editing is shown on the controlling terminal (/dev/tty),
// not on the terminal the keys come from.

TEST(KeysFromAnotherTerminal, WithOutputRedirectedTheEditingIsShownOnTheControllingTerminal) {
    PtyOptions options;
    options.input = Input::otherTerminal;
    options.screenControlling = true;
    options.standardOutputFile = "/dev/null";
    PtyDriver run(options);
    ASSERT_TRUE(run.type("2\r3\r0\r"));
    EXPECT_TRUE(run.waitFor([](const std::string& o) { return missingInOrder(o, {"2", "3", "0"}).empty(); }, 2000ms))
        << "the editing is not on the controlling terminal: " << readable(run.output());
    ASSERT_TRUE(run.type("x"));  // the key wait
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(readable(run.pendingInput()), "") << "left for the shell of the keyboard";
    EXPECT_EQ(leftUndone(run.output()), "") << readable(run.output());
}

// The end puts the terminal back once. A stop that comes after that, while
// the end's last message waits to be written (standard error a pipe that
// nobody reads), writes nothing more to the terminal.

TEST(TheEnd, AStopAfterThePuttingBackWritesNothingMore) {
    PtyOptions options;
    options.standardOutputFile = "/dev/full";
    options.standardErrorFull = true;
    PtyDriver run(options);
    // The first write to standard output fails. Put back: the key modes
    // off, the terminal's settings as they were, and the program asleep in
    // its write of the message of the failed output.
    ASSERT_TRUE(run.waitFor([&](const std::string& o) {
        if (o.find("\x1b[?1036l") == std::string::npos) return false;
        const std::optional<termios> now = run.settingsNow();
        const std::optional<support::ProcessSample> sample = run.sample();
        return now && support::settingsDifference(run.settingsBefore(), *now).empty() && sample && sample->state == 'S';
    })) << readable(run.output());
    run.keepGoing(50ms);
    const std::size_t mark = run.output().size();
    run.sendSignal(SIGTSTP);
    run.keepGoing(200ms);
    EXPECT_EQ(readable(run.output().substr(mark)), "") << "written after the putting back";
    // The stop's handler cuts the message's write short: the end follows.
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(1));
}

// ---------------------------------------------------------------------------
// Keys typed before the program has taken the terminal over keep their
// meaning: Enter typed ahead accepts the line.

struct TypedAhead {
    const char* name;
    bool beforeTheStart;  // else while the position reply is awaited
    std::function<void(termios&)> settings = {};
    std::string keys = "2\r";  // typed ahead, a's line
    std::string reply = {};    // the position reply with keys around it in one read; empty: the reply alone
};

void PrintTo(const TypedAhead& typed, std::ostream* out) { *out << typed.name; }

class KeysTypedAhead : public ::testing::TestWithParam<TypedAhead> {};

TEST_P(KeysTypedAhead, KeepTheirMeaning) {
    PtyOptions options;
    options.settings = GetParam().settings;
    if (GetParam().beforeTheStart) {
        options.typedBeforeStart = GetParam().keys;
    } else {
        options.reply = GetParam().reply.empty() ? PositionReply::at(1, 1, 300ms) : PositionReply{GetParam().reply, 300ms};
    }
    PtyDriver run(options);
    if (!GetParam().beforeTheStart && !GetParam().keys.empty()) {
        ASSERT_TRUE(run.waitFor([&](const std::string&) { return run.positionRequests() > 0; }));
        ASSERT_TRUE(run.type(GetParam().keys));
    }
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "b? "); })) << readable(run.output());
    ASSERT_TRUE(run.type("3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
    EXPECT_EQ(missingInOrder(run.output(), {"a? 2", "b? 3", "c? 0"}), "");
    EXPECT_EQ(missingInOrder(run.output(), answerOf230), "");
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysTypedAhead,
                         ::testing::Values(TypedAhead{"BeforeTheProgramStarts", true},
                                           TypedAhead{"BeforeThePositionReply", false},
                                           TypedAhead{"AroundThePositionReply", false, {}, "", "2\x1b[1;1R\r"},
                                           // stty inlcr -icrnl: the CR typed ahead stays CR
                                           TypedAhead{"BeforeTheStartUnderInlcrWithoutIcrnl", true,
                                                      [](termios& t) {
                                                          t.c_iflag |= INLCR;
                                                          t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
                                                      }},
                                           // stty inlcr icrnl: CR and LF swapped, and swapped back
                                           TypedAhead{"BeforeTheStartUnderInlcrAndIcrnl", true,
                                                      [](termios& t) { t.c_iflag |= INLCR | ICRNL; }, "2\n\r"}),
                         [](const ::testing::TestParamInfo<TypedAhead>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The position reply in the forms it comes in: with CSI as the byte 0x9B, and
// one byte at a time, it is a reply: the title goes on the row it names, and
// nothing of it is typed. A reply out of range is no reply (the cursor taken
// to stand on the bottom row), row 0 is the top row, and a column of 0
// tells a terminal that counts from 0.

struct ReplyForm {
    const char* name;
    const char* locale;
    PositionReply reply;
    std::vector<int> titleAt;  // the cursor's last move before the title
};

void PrintTo(const ReplyForm& form, std::ostream* out) { *out << form.name; }

class PositionReplyForm : public ::testing::TestWithParam<ReplyForm> {};

PositionReply byteByByte(PositionReply reply) {
    reply.byteByByte = true;
    return reply;
}

TEST_P(PositionReplyForm, IsTakenAsTheCursorPosition) {
    const ReplyForm& form = GetParam();
    PtyOptions options;
    options.environment = {"TERM=xterm", std::string("LANG=") + form.locale};
    options.reply = form.reply;
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
    std::optional<std::vector<int>> titleMove;
    const std::size_t titleAt = run.output().find(title);
    for (const ControlSequence& sequence : support::controlSequences(run.output())) {
        if (sequence.at < titleAt && sequence.final == 'H') titleMove = sequence.numbers();
    }
    ASSERT_TRUE(titleMove) << readable(run.output());
    EXPECT_EQ(*titleMove, form.titleAt) << "the title's place: " << readable(run.output());
    ASSERT_TRUE(run.type("2\r3\r0\r"));
    ASSERT_TRUE(run.waitForOutput("PRESS ANY KEY TO CONTINUE")) << readable(run.output());
    EXPECT_EQ(missingInOrder(run.output(), {"a? 2", "b? 3", "c? 0"}), "");
    EXPECT_EQ(missingInOrder(run.output(), answerOf230), "");
    ASSERT_TRUE(run.type("x"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(readable(run.pendingInput()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PositionReplyForm,
    ::testing::Values(ReplyForm{"EightBitUtf8", "C.UTF-8", PositionReply::eightBitAt(7, 1), {7, 1}},
                      ReplyForm{"EightBitC", "C", PositionReply::eightBitAt(7, 1), {7, 1}},
                      ReplyForm{"OneByteAtATime", "C.UTF-8", byteByByte(PositionReply::at(7, 1)), {7, 1}},
                      ReplyForm{"EightBitOneByteAtATime", "C", byteByByte(PositionReply::eightBitAt(7, 1)), {7, 1}},
                      ReplyForm{"RowZero", "C.UTF-8", PositionReply::at(0, 1), {1, 1}},
                      // dvtm counts from 0: the cursor on row 4, column 1 reported as 3;0.
                      ReplyForm{"CountedFromZero", "C.UTF-8", PositionReply::at(3, 0), {4, 1}},
                      ReplyForm{"RowOutOfRange", "C.UTF-8", PositionReply{"\x1b[100000;9R"}, {24, 1}}),
    [](const ::testing::TestParamInfo<ReplyForm>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The value of NO87 goes through the screen output like every other text: a
// control byte in it is shown as its code page 437 glyph, never sent.

struct No87Case {
    const char* name;
    std::string value;
    std::string control;  // the byte (or sequence) that must not reach the terminal
    std::string shown;    // what is shown in its place, in UTF-8
};

void PrintTo(const No87Case& c, std::ostream* out) { *out << c.name; }

class No87Value : public ::testing::TestWithParam<No87Case> {};

TEST_P(No87Value, IsShownNotSent) {
    const No87Case& c = GetParam();
    PtyOptions options;
    options.environment = {"TERM=xterm", "LANG=C.UTF-8", "NO87=" + c.value};
    PtyDriver run(options);
    ASSERT_TRUE(run.waitFor([](const std::string& o) { return shows(o, "a? "); })) << readable(run.output());
    ASSERT_TRUE(run.type("2\r3\r0\rx"));
    EXPECT_EQ(run.waitForEnd(), ProgramEnd::exited(0));
    EXPECT_EQ(run.output().find(c.control), std::string::npos) << readable(run.output());
    EXPECT_EQ(missingInOrder(run.output(), {c.shown, title}), "");
}

INSTANTIATE_TEST_SUITE_P(Values, No87Value,
                         ::testing::Values(No87Case{"AlternateScreen", "\x1b[?1049h", "\x1b[?1049h", "\u2190[?1049h"},
                                           No87Case{"ShiftOut", "x\x0ey", "\x0e", "x\u266By"},
                                           No87Case{"Bell", "\x07!", "\x07", "\u2022!"}),
                         [](const ::testing::TestParamInfo<No87Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrelo
