#include "terminal/terminal_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "terminal/escape_sequences.h"
#include "terminal/write_all.h"

namespace vantrelo::terminalGuard {
namespace {

// Everything below is read by handlers; it is written only before the
// handlers are installed, or as a single word.
volatile sig_atomic_t armed = 0;
int settingsFd = -1;
int outputFd = -1;
const termios* savedSettings = nullptr;
const termios* rawSettings = nullptr;
bool onLinuxConsole = false;
volatile sig_atomic_t regionBottom = 0;  // 0: no region set
volatile sig_atomic_t cursorShown = 0;
volatile sig_atomic_t cursorShape = static_cast<sig_atomic_t>(CursorShape::underline);
volatile sig_atomic_t cursorTouched = 0;
volatile sig_atomic_t shapeAsFound = -1;
volatile sig_atomic_t keyModesSet = 0;
volatile sig_atomic_t pasteToPutBack = 0;
volatile sig_atomic_t altEscapeToPutBack = 0;
volatile sig_atomic_t placeRow = 0;  // 0: no place noted, the cursor is not moved
volatile sig_atomic_t placeColumn = 0;
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t ending = 0;  // the putting back at the end has begun: no taking over again
volatile sig_atomic_t terminalChangedFlag = 0;  // TerminalChange bits: a resize, a continue after a stop
volatile sig_atomic_t breakFlag = 0;  // SIGINT came as the break key
int wakePipe[2] = {-1, -1};
int breakPipe[2] = {-1, -1};
void (*endByProgram)() = nullptr;

// Every signal whose default action ends the process. The asynchronous ones
// are recorded and honoured by the program; the faults are handled at once.
constexpr int terminatingSignals[] = {
    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#elif defined(SIGPOLL)
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

bool send(std::string_view bytes, int patience) { return writeAll(outputFd, bytes, {patience, nullptr}) == 0; }
bool sendHurried(std::string_view bytes) { return send(bytes, hurriedPatience); }

// The one routine that undoes the take-over, as terminal_guard.h lists it;
// `giveUp`: the record is given up with the settings. Signal-safe with a
// signal-safe `sendSequence`: it reads only the record and calls only write,
// poll, tcsetattr and sigprocmask. A terminal that takes no sequence (gone,
// or stalled past the patience) is sent no more of them.
void undoTakeOver(bool (*sendSequence)(std::string_view), bool giveUp) {
    if (armed == 0) return;
    if (giveUp) ending = 1;
    bool sending = true;
    const auto sendIt = [&](std::string_view bytes) { sending = sending && sendSequence(bytes); };
    if (regionBottom != 0) sendIt(escape::resetRegion);
    if (placeRow != 0) sendIt(escape::moveCursor(placeRow, placeColumn).view());
    if (cursorTouched != 0) sendIt(escape::ShapeAsFound(shapeAsFound, onLinuxConsole).view());
    sendIt(escape::showCursor);
    if (pasteToPutBack != 0) sendIt(escape::bracketedPasteOff);
    if (altEscapeToPutBack != 0) sendIt(escape::altSendsEscapeOff);
    // The settings and the end of the record together: a stop in between
    // would take the terminal over again for a program that is ending.
    const HandledSignalsBlocked noSignalInBetween;
    while (::tcsetattr(settingsFd, TCSANOW, savedSettings) != 0 && errno == EINTR) {
    }
    if (giveUp) armed = 0;
}

void takeOverAgain() {
    if (armed == 0 || ending != 0) return;
    ::tcsetattr(settingsFd, TCSANOW, rawSettings);
    if (regionBottom != 0) {
        send(escape::saveCursor, hurriedPatience);
        send(escape::setRegion(1, regionBottom).view(), hurriedPatience);
        send(escape::restoreCursor, hurriedPatience);
    }
    if (keyModesSet != 0) send(escape::keyModesOn, hurriedPatience);
    if (cursorShown == 0) {
        send(escape::hideCursor, hurriedPatience);
    } else {
        send(escape::cursorShape(static_cast<CursorShape>(cursorShape), onLinuxConsole), hurriedPatience);
        send(escape::showCursor, hurriedPatience);
    }
}

// The signal's default action, taken now: unblocked, and raised again with
// the handler out of the way.
void raiseWithDefaultAction(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
}

[[noreturn]] void dieOf(int signalNumber) {
    raiseWithDefaultAction(signalNumber);
    ::_exit(128 + signalNumber);  // should the signal not end the program
}

extern "C" void onTerminatingSignal(int signalNumber) {
    const int saved = errno;
    if (pendingSignal != 0) {  // asked twice: no more waiting for the program
        undoTakeOver(sendHurried, false);
        dieOf(signalNumber);
    }
    pendingSignal = signalNumber;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

extern "C" void onBreakSignal(int) {
    const int saved = errno;
    breakFlag = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(breakPipe[1], &byte, 1);
    errno = saved;
}

extern "C" void onCrashSignal(int signalNumber) {
    undoTakeOver(sendHurried, false);
    dieOf(signalNumber);
}

void wakeFor(int change) {
    terminalChangedFlag = terminalChangedFlag | change;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
}

extern "C" void onStopSignal(int) {
    const int saved = errno;
    undoTakeOver(sendHurried, false);
    raiseWithDefaultAction(SIGTSTP);  // stops here until SIGCONT
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    // Continued, or never stopped (an orphaned process group is not): the
    // program goes on, so its terminal state comes back either way, and the
    // screen is shown again where the putting back left the cursor.
    takeOverAgain();
    wakeFor(continuedAfterAStop);
    errno = saved;
}

// Whether the terminal's settings are no longer the ones the program set: a
// stop the program could not see (SIGSTOP), after which the shell put its
// own settings in force.
bool settingsChangedMeanwhile() {
    termios now {};
    if (armed == 0 || ::tcgetattr(settingsFd, &now) != 0) return false;
    const termios& set = *rawSettings;
    return now.c_iflag != set.c_iflag || now.c_oflag != set.c_oflag || now.c_cflag != set.c_cflag ||
           now.c_lflag != set.c_lflag || now.c_cc[VMIN] != set.c_cc[VMIN] || now.c_cc[VTIME] != set.c_cc[VTIME];
}

// A continue that finds the terminal's settings changed takes the terminal
// over again and has the screen shown again. Any other continue changes
// nothing: none came before it, or the stop's handler, which this continue
// ended, has already taken the terminal over again.
extern "C" void onContinueSignal(int) {
    const int saved = errno;
    if (settingsChangedMeanwhile()) {
        takeOverAgain();
        wakeFor(continuedAfterAStop);
    }
    errno = saved;
}

extern "C" void onResizeSignal(int) {
    const int saved = errno;
    wakeFor(resized);
    errno = saved;
}

// A signal ignored when the program started (nohup, trap '' HUP, a
// background job of a non-interactive shell) stays ignored.
void install(int signalNumber, void (*handler)(int)) {
    struct sigaction found {};
    if (::sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int blocked : terminatingSignals) sigaddset(&action.sa_mask, blocked);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGCONT);
    sigaddset(&action.sa_mask, SIGWINCH);  // its note of a change is not lost in another handler's
    action.sa_flags = 0;  // no restart: a blocking read returns, and the program looks at the record
    ::sigaction(signalNumber, &action, nullptr);
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : terminatingSignals) sigaddset(&set, s);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

}  // namespace

void noteTakeOver(int settingsDescriptor, int outputDescriptor, const termios& saved, const termios& raw,
                  bool linuxConsole) {
    settingsFd = settingsDescriptor;
    outputFd = outputDescriptor;
    savedSettings = &saved;
    rawSettings = &raw;
    onLinuxConsole = linuxConsole;
    armed = 1;
}

void noteRegionSet(int bottomRow) { regionBottom = bottomRow; }

void noteCursorShown(CursorShape shape) {
    cursorShape = static_cast<sig_atomic_t>(shape);
    cursorShown = 1;
    cursorTouched = 1;
}

void noteCursorHidden() { cursorShown = 0; }

void noteCursorShapeAsFound(int shape) { shapeAsFound = shape; }

void noteKeyModes(bool putBackPaste, bool putBackAltEscape) {
    pasteToPutBack = putBackPaste ? 1 : 0;
    altEscapeToPutBack = putBackAltEscape ? 1 : 0;
    keyModesSet = 1;
}

void noteCursorPlace(int row, int column) {
    placeRow = row > 0 ? row : 1;
    placeColumn = column > 0 ? column : 1;
}

namespace {

// A sequence written by the program, as the terminal layer writes one: the
// wait for room open to every signal (a stalled terminal must not keep a
// signal from ending the program), the handled signals blocked for its few
// bytes, so that a handler's own putting back never cuts it in two. The
// patience counts from when the signal was first seen in the wait.
bool sendFromProgram(std::string_view bytes) {
    RoomDeadline deadline;
    for (;;) {
        honourPendingSignal();
        if (pendingSignal != 0 && !deadline) deadline = roomDeadlineIn(hurriedPatience);
        const int room = awaitRoom(outputFd, deadline);
        if (room == 0) return false;  // stalled while a signal is honoured
        if (room > 0) break;
    }
    const HandledSignalsBlocked noSignalInBetween;
    return writeAll(outputFd, bytes) == 0;
}

}  // namespace

void putBack() { undoTakeOver(sendFromProgram, true); }

void installHandlers(bool breakFromKeyboard, void (*endOfTheProgram)()) {
    endByProgram = endOfTheProgram;
    for (int* pipeEnds : {wakePipe, breakPipe}) {
        if (pipeEnds[0] >= 0 || ::pipe(pipeEnds) != 0) continue;
        for (int i = 0; i < 2; ++i) {
            ::fcntl(pipeEnds[i], F_SETFL, ::fcntl(pipeEnds[i], F_GETFL) | O_NONBLOCK);
            ::fcntl(pipeEnds[i], F_SETFD, FD_CLOEXEC);
        }
    }
    for (int s : terminatingSignals) install(s, onTerminatingSignal);
    install(SIGINT, breakFromKeyboard ? onBreakSignal : onTerminatingSignal);
    for (int s : crashSignals) install(s, onCrashSignal);
    install(SIGTSTP, onStopSignal);
    install(SIGCONT, onContinueSignal);
    if (breakFromKeyboard) install(SIGWINCH, onResizeSignal);
}

int wakeDescriptor() { return wakePipe[0]; }

bool signalPending() { return pendingSignal != 0; }

int takeTerminalChange() {
    if (terminalChangedFlag == 0) return 0;
    // Read and cleared with the signals that note a change held off, so that
    // none of them is lost in between.
    sigset_t changing, previous;
    sigemptyset(&changing);
    for (const int s : {SIGWINCH, SIGCONT, SIGTSTP}) sigaddset(&changing, s);
    ::sigprocmask(SIG_BLOCK, &changing, &previous);
    const int change = terminalChangedFlag;
    terminalChangedFlag = 0;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    char drained[16];
    while (::read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    return change;
}

int breakDescriptor() { return breakPipe[0]; }

bool takeBreak() {
    if (breakFlag == 0) return false;
    breakFlag = 0;
    char drained[16];
    while (::read(breakPipe[0], drained, sizeof drained) > 0) {
    }
    return true;
}

bool wakeable() { return wakePipe[0] >= 0 && breakPipe[0] >= 0; }

void honourPendingSignal() {
    static bool honouring = false;  // the putting back writes, and its writes pass here again
    const int signalNumber = pendingSignal;
    if (signalNumber == 0 || honouring) return;
    honouring = true;
    if (endByProgram != nullptr) endByProgram();
    putBack();
    dieOf(signalNumber);
}

HandledSignalsBlocked::HandledSignalsBlocked() {
    const sigset_t set = handledSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

HandledSignalsBlocked::~HandledSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vantrelo::terminalGuard
