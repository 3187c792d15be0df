#include "terminal/terminal_guard.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace vantrelo::terminalGuard {
namespace {

// Everything below is read by handlers; it is written only before the
// handlers are installed, or as a single word.
volatile sig_atomic_t armed = 0;
int settingsFd = -1;
int outputFd = -1;
termios savedSettings{};
termios rawSettings{};
bool onLinuxConsole = false;
volatile sig_atomic_t regionBottom = 0;  // 0: no region set
volatile sig_atomic_t cursorState = static_cast<sig_atomic_t>(CursorState::hidden);
volatile sig_atomic_t cursorTouched = 0;
volatile sig_atomic_t pendingSignal = 0;
int wakePipe[2] = {-1, -1};
int breakPipe[2] = {-1, -1};
void (*putBackByProgram)() = nullptr;

constexpr int terminatingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeAll(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(outputFd, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
}
void writeText(const char* text) { writeAll(text, std::strlen(text)); }

// Decimal digits of a small number, without the library.
void writeNumber(int value) {
    char digits[12];
    int length = 0;
    do {
        digits[sizeof digits - 1 - static_cast<std::size_t>(length++)] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && length < 11);
    writeAll(digits + sizeof digits - length, static_cast<std::size_t>(length));
}

// Signal-safe: the settings, the region (the cursor kept where it is), the
// cursor shown in its default shape.
void putBackNow() {
    if (armed == 0) return;
    ::tcsetattr(settingsFd, TCSADRAIN, &savedSettings);
    if (regionBottom != 0) writeText("\x1b" "7" "\x1b[r" "\x1b" "8");
    if (cursorTouched != 0) writeText(onLinuxConsole ? "\x1b[?0c" : "\x1b[0 q");
    writeText("\x1b[?25h");
}

void takeOverAgain() {
    if (armed == 0) return;
    ::tcsetattr(settingsFd, TCSADRAIN, &rawSettings);
    if (regionBottom != 0) {
        writeText("\x1b" "7" "\x1b[1;");
        writeNumber(regionBottom);
        writeText("r" "\x1b" "8");
    }
    switch (static_cast<CursorState>(cursorState)) {
        case CursorState::hidden: writeText("\x1b[?25l"); break;
        case CursorState::underline: writeText(onLinuxConsole ? "\x1b[?2c\x1b[?25h" : "\x1b[4 q\x1b[?25h"); break;
        case CursorState::block: writeText(onLinuxConsole ? "\x1b[?4c\x1b[?25h" : "\x1b[2 q\x1b[?25h"); break;
    }
}

[[noreturn]] void dieOf(int signalNumber) {
    ::signal(signalNumber, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signalNumber);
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
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(SIGTSTP);  // stops here until SIGCONT
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    errno = saved;
}

extern "C" void onContinueSignal(int) {
    const int saved = errno;
    takeOverAgain();
    errno = saved;
}

void install(int signalNumber, void (*handler)(int)) {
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
    savedSettings = saved;
    rawSettings = raw;
    onLinuxConsole = linuxConsole;
    armed = 1;
}

void noteRegionSet(int bottomRow) { regionBottom = bottomRow; }

void noteCursor(CursorState state) {
    cursorState = static_cast<sig_atomic_t>(state);
    if (state != CursorState::hidden) cursorTouched = 1;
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
}

int wakeDescriptor() { return wakePipe[0]; }

int breakDescriptor() { return breakPipe[0]; }

bool takeBreak() {
    char drained[16];
    bool taken = false;
    while (::read(breakPipe[0], drained, sizeof drained) > 0) taken = true;
    return taken;
}

void honourPendingSignal() {
    const int signalNumber = pendingSignal;
    if (signalNumber == 0) return;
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
