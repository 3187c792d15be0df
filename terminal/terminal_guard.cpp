#include "terminal/terminal_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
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
volatile sig_atomic_t pendingSignal = 0;
volatile sig_atomic_t terminalChangedFlag = 0;  // a resize, or a continue after a stop
int wakePipe[2] = {-1, -1};
int breakPipe[2] = {-1, -1};
void (*putBackByProgram)() = nullptr;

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

void send(std::string_view bytes) { writeAll(outputFd, bytes, {hurriedPatience, nullptr}); }

// Signal-safe: the settings, the region (the cursor kept where it is), the
// cursor shown in its default shape.
void putBackNow() {
    if (armed == 0) return;
    ::tcsetattr(settingsFd, TCSANOW, savedSettings);
    if (regionBottom != 0) {
        send(escape::saveCursor);
        send(escape::resetRegion);
        send(escape::restoreCursor);
    }
    if (cursorTouched != 0) send(escape::ShapeAsFound(shapeAsFound, onLinuxConsole).view());
    send(escape::showCursor);
    if (pasteToPutBack != 0) send(escape::bracketedPasteOff);
    if (altEscapeToPutBack != 0) send(escape::altSendsEscapeOff);
}

void takeOverAgain() {
    if (armed == 0) return;
    ::tcsetattr(settingsFd, TCSANOW, rawSettings);
    if (regionBottom != 0) {
        send(escape::saveCursor);
        send(escape::setRegion(1, regionBottom).view());
        send(escape::restoreCursor);
    }
    if (keyModesSet != 0) send(escape::keyModesOn);
    if (cursorShown == 0) {
        send(escape::hideCursor);
    } else {
        send(escape::cursorShape(static_cast<CursorShape>(cursorShape), onLinuxConsole));
        send(escape::showCursor);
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
        putBackNow();
        dieOf(signalNumber);
    }
    pendingSignal = signalNumber;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    errno = saved;
}

extern "C" void onBreakSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(breakPipe[1], &byte, 1);
    errno = saved;
}

extern "C" void onCrashSignal(int signalNumber) {
    putBackNow();
    dieOf(signalNumber);
}

extern "C" void onStopSignal(int) {
    const int saved = errno;
    putBackNow();
    raiseWithDefaultAction(SIGTSTP);  // stops here until SIGCONT
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    // Continued, or never stopped (an orphaned process group is not): the
    // program goes on, so its terminal state comes back either way.
    takeOverAgain();
    errno = saved;
}

void wakeForAChange() {
    terminalChangedFlag = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
}

extern "C" void onContinueSignal(int) {
    const int saved = errno;
    takeOverAgain();
    wakeForAChange();  // the screen may have changed while the program was stopped
    errno = saved;
}

extern "C" void onResizeSignal(int) {
    const int saved = errno;
    wakeForAChange();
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

void arm(int settingsDescriptor, int outputDescriptor, const termios& saved, const termios& raw, bool linuxConsole) {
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

void disarm() { armed = 0; }

void installHandlers(bool breakFromKeyboard, void (*putBack)()) {
    putBackByProgram = putBack;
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

bool takeTerminalChange() {
    if (terminalChangedFlag == 0) return false;
    terminalChangedFlag = 0;
    char drained[16];
    while (::read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    return true;
}

int breakDescriptor() { return breakPipe[0]; }

bool takeBreak() {
    char drained[16];
    bool taken = false;
    while (::read(breakPipe[0], drained, sizeof drained) > 0) taken = true;
    return taken;
}

void honourPendingSignal() {
    static bool honouring = false;  // the putting back writes, and its writes pass here again
    const int signalNumber = pendingSignal;
    if (signalNumber == 0 || honouring) return;
    honouring = true;
    if (putBackByProgram != nullptr) putBackByProgram();
    putBackNow();
    dieOf(signalNumber);
}

WriteGuard::WriteGuard() {
    const sigset_t set = handledSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

WriteGuard::~WriteGuard() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vantrelo::terminalGuard
