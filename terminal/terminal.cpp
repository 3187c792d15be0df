#include "terminal/terminal.h"

#include "terminal/escape_sequences.h"
#include "terminal/replies_owed.h"
#include "terminal/terminal_guard.h"
#include "terminal/terminal_replies.h"
#include "terminal/terminfo.h"
#include "terminal/write_all.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <algorithm>
#include <optional>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrelo {
namespace {

constexpr std::chrono::milliseconds positionReplyWait{1000};
// How long each further byte of a late position reply is waited for.
constexpr int lateReplyByteWaitMilliseconds = 50;

// Takes a reply out of the bytes it was found among.
void cutOut(std::string& received, const ReplyPlace& reply) { received.erase(reply.start, reply.end - reply.start); }

}  // namespace

bool Terminal::namedDumb() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
}

bool Terminal::standardInputIsTerminal() { return ::isatty(STDIN_FILENO) != 0; }
bool Terminal::standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }
bool Terminal::standardOutputIsWritableTerminal() {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    return ::isatty(STDOUT_FILENO) != 0 && flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

namespace {

// Two descriptors of terminals lead to the same terminal. The kernel tells a
// terminal's own device also through /dev/tty, whose device node is that of
// /dev/tty itself; where it cannot, the device nodes are compared.
bool sameTerminal(int one, int other) {
#ifdef TIOCGDEV
    unsigned int oneDevice = 0, otherDevice = 0;
    if (::ioctl(one, TIOCGDEV, &oneDevice) == 0 && ::ioctl(other, TIOCGDEV, &otherDevice) == 0) {
        return oneDevice == otherDevice;
    }
#endif
    struct stat oneStatus {}, otherStatus {};
    return ::fstat(one, &oneStatus) == 0 && ::fstat(other, &otherStatus) == 0 && S_ISCHR(oneStatus.st_mode) &&
           oneStatus.st_rdev == otherStatus.st_rdev;
}

}  // namespace

void Terminal::discardTypedInput() {
    if (keysFromTerminal_) ::tcflush(input_, TCIFLUSH);
}

bool Terminal::open(bool stdinIsTerminal, bool stdoutIsTerminal) {
    keysFromTerminal_ = stdinIsTerminal;
    if (stdoutIsTerminal) {
        output_ = STDOUT_FILENO;
        input_ = stdinIsTerminal ? STDIN_FILENO : ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } else if (stdinIsTerminal) {
        // Standard output goes elsewhere: the editing is shown on the terminal itself.
        output_ = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (output_ < 0) output_ = STDIN_FILENO;
        input_ = STDIN_FILENO;
    } else {
        return false;
    }
    // The terminal written answers on its own input: it is asked only where
    // that input is read. A /dev/tty that is not the terminal written is of
    // no use; keys from another terminal come without answers.
    repliesRead_ = input_ >= 0 && sameTerminal(input_, output_);
    if (!stdinIsTerminal && !repliesRead_ && input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
    const char* term = std::getenv("TERM");
    linuxConsole_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
    multiplexer_ = std::getenv("STY") != nullptr ||
                   (term != nullptr && (std::strncmp(term, "screen", 6) == 0 || std::strncmp(term, "tmux", 4) == 0 ||
                                        std::strncmp(term, "dvtm", 4) == 0));
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return true;
}

namespace {

// A program started in the background waits, stopped, until it is brought
// to the foreground, as a shell's job does: SIGTTIN stops the process group
// until `fg` (or `bg`, after which it stops again). An orphaned process group
// is not stopped by it; after a bounded number of tries the program goes on.
void waitForTheForeground(int descriptor) {
    for (int tries = 0; tries < 100; ++tries) {
        const pid_t foreground = ::tcgetpgrp(descriptor);
        if (foreground < 0 || foreground == ::getpgrp()) return;
        ::kill(-::getpgrp(), SIGTTIN);
        ::usleep(10'000);
    }
}

// tcsetattr, again after an interruption (a stop and `fg` in between).
void setSettings(int descriptor, const termios& settings) {
    // At once: only the input changes, and output still on its way to a
    // stalled terminal must not hold the program.
    while (::tcsetattr(descriptor, TCSANOW, &settings) != 0 && errno == EINTR) {
    }
}

// Keys typed before the take-over were taken in by the cooked settings: a CR
// became LF under ICRNL, and an LF became CR under INLCR. They are given back
// the meaning they were typed with. Under INLCR alone a CR may have been
// either: it stays CR, the line end that Enter types.
void undoCookedInput(std::string& bytes, const termios& cooked) {
    const bool crToLf = (cooked.c_iflag & ICRNL) != 0, lfToCr = (cooked.c_iflag & INLCR) != 0;
    for (char& c : bytes) {
        if (c == '\n' && crToLf) {
            c = '\r';
        } else if (c == '\r' && lfToCr && crToLf) {
            c = '\n';  // CR and LF swapped: this CR was typed as LF
        }
    }
}

// Whether private mode `mode` was reported set among the bytes (the report
// then taken out of them); no report counts as not set.
bool takeModeReply(std::string& received, std::string_view mode) {
    const std::optional<ModeReply> reply = findModeReply(received, mode);
    if (!reply) return false;
    cutOut(received, *reply);
    return reply->set;
}

}  // namespace

void Terminal::takeOver() {
    const int settingsFd = input_ >= 0 ? input_ : output_;
    waitForTheForeground(settingsFd);
    if (::tcgetattr(settingsFd, &saved_) != 0) return;
    settingsSaved_ = true;
    raw_ = saved_;
    termios& raw = raw_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    setSettings(settingsFd, raw);
    ::tcgetattr(settingsFd, &raw_);  // as the terminal keeps them, for the guard to compare
    terminalGuard::noteTakeOver(settingsFd, output_, saved_, raw_, linuxConsole_);
    // What was waiting in the input queue came in under the cooked settings.
    int waiting = 0;
    if (input_ >= 0 && ::ioctl(input_, FIONREAD, &waiting) == 0 && waiting > 0) {
        typedBeforeTakeOver_.resize(static_cast<std::size_t>(waiting));
        const ssize_t got = ::read(input_, typedBeforeTakeOver_.data(), typedBeforeTakeOver_.size());
        typedBeforeTakeOver_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        undoCookedInput(typedBeforeTakeOver_, saved_);
    }
}

void Terminal::giveKeysBackToTerminal() {
    if (!settingsSaved_) return;
    raw_ = saved_;  // a continue after a stop takes these, not raw ones
    if (owed_.any()) {
        // A position reply still to come must be neither echoed nor left in
        // a line for the next program: until the end takes it, the terminal
        // keeps no echo and no line mode; its keys keep their signals.
        raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
        raw_.c_cc[VMIN] = 1;
        raw_.c_cc[VTIME] = 0;
    }
    setSettings(input_ >= 0 ? input_ : output_, raw_);
    ::tcgetattr(input_ >= 0 ? input_ : output_, &raw_);
}

namespace {

// The length of the escape sequence at the start of `bytes`, which begins
// with ESC: CSI … final, DCS … ESC \, or ESC and one byte.
std::size_t sequenceLength(std::string_view bytes) {
    if (bytes.size() < 2) return bytes.size();
    if (bytes[1] == '[') {
        for (std::size_t i = 2; i < bytes.size(); ++i) {
            if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i + 1;
        }
        return bytes.size();
    }
    if (bytes[1] == 'P') {
        const std::size_t end = bytes.find("\x1b\\", 2);
        return end == std::string_view::npos ? bytes.size() : end + 2;
    }
    return 2;
}

// Waits until the descriptor can take a sequence, honouring a signal that
// comes meanwhile. False when the patience, counted from the start of the
// wait, ran out.
bool waitForRoom(int descriptor, const WriteRules& rules) {
    const RoomDeadline deadline = roomDeadlineIn(rules.patience);
    for (;;) {
        rules.checkpoint();
        const int room = awaitRoom(descriptor, deadline);
        if (room >= 0) return room > 0;
    }
}

}  // namespace

// Text may be cut anywhere by a signal, and the wait for a slow terminal is
// open to every signal. An escape sequence goes out whole: once the terminal
// has room for it, the handlers that write to the terminal are held off for
// its few bytes. While a signal is being honoured, a terminal that takes
// nothing for a while is given up.
void Terminal::write(std::string_view bytes) const {
    const WriteRules rules{terminalGuard::signalPending() ? terminalGuard::hurriedPatience : -1,
                           terminalGuard::honourPendingSignal};
    while (!bytes.empty()) {
        if (bytes.front() != '\x1b') {
            const std::size_t text = std::min(bytes.find('\x1b'), bytes.size());
            if (writeAll(output_, bytes.substr(0, text), rules) != 0) return;  // the terminal is gone or stalled
            bytes.remove_prefix(text);
            continue;
        }
        const std::size_t length = sequenceLength(bytes);
        if (!waitForRoom(output_, rules)) return;
        {
            const terminalGuard::HandledSignalsBlocked noSignalInBetween;
            writeAll(output_, bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
}

ByteRead Terminal::takeByte(int timeoutMilliseconds) {
    if (pendingInput_.empty()) return readKeyByte(timeoutMilliseconds);
    const auto byte = static_cast<unsigned char>(pendingInput_.front());
    pendingInput_.erase(0, 1);
    return ByteRead::of(byte);
}

// A reply still owed that comes among the keys is dropped where it begins;
// one whose bytes came too far apart for that goes out as keys, and is seen
// going by.
ByteRead Terminal::nextByte(int timeoutMilliseconds) {
    for (;;) {
        if (breakPending_) {
            breakPending_ = false;
            return ByteRead::breakKey();
        }
        const ByteRead read = takeByte(timeoutMilliseconds);
        if (!read.isByte()) return read;
        if (owed_.any() && (read.is(0x1B) || read.is(0x9B)) && dropLateReply(read.value)) continue;
        owed_.passedAsKey(read.value);
        return read;
    }
}

ByteRead Terminal::readKeyByte(int timeoutMilliseconds) {
    if (!keysFromTerminal_) return ByteRead::endOfInput();
    pollfd watched[3] = {{input_, POLLIN, 0},
                         {terminalGuard::breakDescriptor(), POLLIN, 0},
                         {terminalGuard::wakeDescriptor(), POLLIN, 0}};
    const bool wakeable = terminalGuard::wakeable();
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMilliseconds, 0));
    for (;;) {
        // A resize or a continue is reported between keys, never inside a
        // key's sequence (where the wait is a positive timeout).
        // A resize to the size the window already had changes nothing shown.
        if (const int change = terminalGuard::takeTerminalChange();
            (change & terminalGuard::continuedAfterAStop) != 0 ||
            ((change & terminalGuard::resized) != 0 && sizeChanged())) {
            changePending_ = true;
        }
        if (changePending_ && timeoutMilliseconds <= 0) {
            changePending_ = false;
            measured_ = measure();
            return ByteRead::terminalChanged();
        }
        // A wait counts from one deadline: a wake-up, an interruption or a
        // slice gone by leaves it only what is left. Without the wake
        // descriptors a signal that comes just before the poll would wait
        // for the next key: the poll looks at the record again every slice.
        const long long left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        int wait = timeoutMilliseconds < 0 ? -1 : static_cast<int>(std::max<long long>(left, 0));
        if (!wakeable) wait = wait < 0 ? terminalGuard::wakelessSlice : std::min(wait, terminalGuard::wakelessSlice);
        const int ready = ::poll(watched, 3, wait);
        terminalGuard::honourPendingSignal();
        if (terminalGuard::takeBreak()) return ByteRead::breakKey();
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && (timeoutMilliseconds < 0 || Clock::now() < deadline)) continue;
        if (ready <= 0) return ByteRead::none();
        if (watched[0].revents == 0) continue;  // only a wake-up
        unsigned char byte;
        const ssize_t got = ::read(input_, &byte, 1);
        if (got == 1) return ByteRead::of(byte);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return ByteRead::endOfInput();  // the terminal hung up
    }
}

// A position reply that came after its wait: `first` began it; the rest is
// read with the escape wait for each byte. True when it was the reply (then
// it is gone); otherwise the bytes read stay input.
bool Terminal::dropLateReply(unsigned char first) {
    std::string candidate(1, static_cast<char>(first));
    for (int length = 1;; ++length) {
        if (const auto reply = findPositionReply(candidate); reply && reply->start == 0) {
            owed_.arrived();
            pendingInput_.insert(0, candidate.substr(reply->end));
            return true;
        }
        if (length == static_cast<int>(RepliesOwed::longestReply)) break;
        const char last = candidate.back();
        if (length > 1 && !(last == '[' || last == ';' || (last >= '0' && last <= '9'))) break;
        const ByteRead next = takeByte(lateReplyByteWaitMilliseconds);
        if (!next.isByte()) {
            if (next.kind == ByteRead::Kind::breakKey) breakPending_ = true;
            break;
        }
        candidate += static_cast<char>(next.value);
    }
    pendingInput_.insert(0, candidate.substr(1));
    return false;
}

// The one wait for a position reply: until it is among the bytes read (then
// given, the bytes kept in `received`) or the deadline has passed.
std::optional<PositionReply> Terminal::awaitPositionReply(std::string& received, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd readable{input_, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
        terminalGuard::honourPendingSignal();
        if (ready <= 0) continue;
        char chunk[64];
        const ssize_t got = ::read(input_, chunk, sizeof chunk);
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            return std::nullopt;
        }
        received.append(chunk, static_cast<std::size_t>(got));
        if (const std::optional<PositionReply> reply = findPositionReply(received)) return reply;
    }
}

void Terminal::awaitAndDropOwedReply() {
    if (!owed_.any() || !repliesRead_ || terminalGuard::signalPending()) return;
    // Every one still owed, within one wait, so that none is left for the
    // next program; what else came meanwhile is dropped with them.
    std::string received;
    const Clock::time_point deadline = Clock::now() + positionReplyWait;
    while (owed_.any()) {
        const std::optional<PositionReply> reply = awaitPositionReply(received, deadline);
        if (!reply) break;
        received.erase(0, reply->end);
        owed_.arrived();
    }
    owed_.giveUp();
}

namespace {

// The shape the cursor gets back where the terminal did not report its own
// (rxvt-unicode, the multiplexers, anything that does not answer DECRQSS),
// as ESC [ n SP q takes it: the one the terminal's entry resets it to (Se,
// where that is such a sequence: 2, the steady block, for xterm and tmux;
// 0 for alacritty); for rxvt-unicode, whose entry has no Se, its own default,
// the steady block (it takes 0 for a blinking block, so that its steady
// cursor would blink after the program, and with its cursorBlink resource on
// there is no telling that it was); else -1, the terminal's default (0).
int shapeNotReported() {
    if (const std::optional<TerminfoEntry> entry = terminfoOfTerminal(); entry && entry->cursorShapeReset) {
        const std::string& reset = *entry->cursorShapeReset;
        if (reset.size() == 5 && reset.compare(0, 2, "\x1b[") == 0 && reset[2] >= '0' && reset[2] <= '6' &&
            reset.compare(3, 2, " q") == 0) {
            return reset[2] - '0';
        }
    }
    const char* term = std::getenv("TERM");
    if (term != nullptr && std::strncmp(term, "rxvt", 4) == 0) return 2;
    return -1;
}

// A positive number from the environment (LINES, COLUMNS); 0 where unset or
// not a number.
int sideFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value <= 99'999 ? static_cast<int>(value) : 0;
}

}  // namespace

// Whether the kernel's window size differs from the one the last measure saw.
bool Terminal::sizeChanged() const {
    winsize size{};
    ::ioctl(output_, TIOCGWINSZ, &size);
    return size.ws_col != measuredSize_.ws_col || size.ws_row != measuredSize_.ws_row;
}

// The size, in this order of trust: the kernel's (the terminal's own, kept up
// to date on every resize); where the kernel knows none (0 × 0, as a serial
// line reports), LINES and COLUMNS, which the user or the login set for such
// a terminal; where they are not set either, the terminal's answer: where a
// move to the far corner leaves its cursor, asked right after the cursor
// position with the cursor saved and restored around the move; else 80 × 25.
// A size not from the kernel grows to hold the cursor the terminal reported,
// so that the program always starts where the cursor stands.
ConsoleGeometry Terminal::measure() {
    ConsoleGeometry geometry;
    const SizeFrom sizeFrom = sizeWithoutAsking(geometry);
    // Without a reply the cursor stands at the start of the bottom row.
    geometry.cursorRow = geometry.rows;
    geometry.cursorColumn = 1;
    const bool atStart = !measuredBefore_;
    measuredBefore_ = true;
    std::string received;
    if (repliesRead_) {
        sendRequests(atStart, sizeFrom == SizeFrom::terminal);
        takeReplies(geometry, received);
        if (sizeFrom != SizeFrom::kernel) {
            geometry.rows = std::max(geometry.rows, geometry.cursorRow);
            geometry.columns = std::max(geometry.columns, geometry.cursorColumn);
        }
    }
    if (atStart) takeStartReplies(received);
    pendingInput_ += received;
    return geometry;
}

// The size from the kernel, else from LINES and COLUMNS, into `geometry`;
// where neither knows it, the size stays 80 × 25 until the terminal answers.
Terminal::SizeFrom Terminal::sizeWithoutAsking(ConsoleGeometry& geometry) {
    winsize size{};
    const bool sizeKnown = ::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    measuredSize_ = size;
    if (sizeKnown) {
        geometry.columns = size.ws_col;
        geometry.rows = size.ws_row;
        return SizeFrom::kernel;
    }
    if (const int lines = sideFromEnvironment("LINES"), columns = sideFromEnvironment("COLUMNS");
        lines > 0 && columns > 0) {
        geometry.columns = columns;
        geometry.rows = lines;
        return SizeFrom::environment;
    }
    return SizeFrom::terminal;
}

// Asks for the cursor position, then the far corner's where the size is
// the terminal's to tell; at start first the cursor shape and the key modes.
// Terminals answer in order: the shape (where asked and understood) comes
// before the position. Bytes around the replies are keys typed ahead; they
// stay keys.
// Only what the terminal takes is sent. The shape (DECRQSS) and mode (DECRQM)
// requests go neither to the Linux console nor to a multiplexer (TERM
// screen…, tmux… or dvtm…, or STY set, GNU screen's own variable, which holds
// where TERM was set otherwise): GNU screen, tmux and dvtm answer neither
// request, and of the shape request GNU screen writes the body to its own
// terminal as text and dvtm shows it in its window. Each answers the position
// request, and mosh (which keeps the TERM of its client) takes all three
// without a word.
void Terminal::sendRequests(bool atStart, bool askFarCorner) {
    std::string request;
    if (atStart && !linuxConsole_ && !multiplexer_) {
        request += escape::askCursorShape;
        if (keysFromTerminal_) request += escape::askKeyModes;
    }
    request += escape::askCursorPosition;
    if (askFarCorner) request += escape::askFarCorner;
    write(request);
    owed_.asked(askFarCorner);
}

// The cursor position, and the far corner's where it was asked, each within
// its wait, into `geometry`; each reply taken out of the bytes `received`.
// A reply that does not come in time is still owed.
void Terminal::takeReplies(ConsoleGeometry& geometry, std::string& received) {
    const std::optional<PositionReply> reply = awaitPositionReply(received, Clock::now() + positionReplyWait);
    if (!reply) return;
    geometry.cursorRow = reply->row;
    geometry.cursorColumn = reply->column;
    cutOut(received, *reply);
    owed_.arrived();
    if (owed_.first() != RepliesOwed::Reply::farCorner) return;
    std::optional<PositionReply> corner = findPositionReply(received);
    if (!corner) corner = awaitPositionReply(received, Clock::now() + positionReplyWait);
    if (!corner) return;
    geometry.rows = corner->row;
    geometry.columns = corner->column;
    cutOut(received, *corner);
    owed_.arrived();
}

// The answers that only the first measure asks for: the cursor shape as
// found, for the guard to put back, and whether the terminal had the key
// modes on already; each taken out of the bytes `received`.
void Terminal::takeStartReplies(std::string& received) {
    const std::optional<ShapeReply> shape = findShapeReply(received);
    if (shape) cutOut(received, *shape);
    terminalGuard::noteCursorShapeAsFound(shape && shape->shape >= 0 ? shape->shape : shapeNotReported());
    pasteWasOn_ = takeModeReply(received, "2004");
    altEscapeWasOn_ = takeModeReply(received, "1036");
}

ConsoleGeometry Terminal::measureAtStart() {
    pendingInput_ = std::move(typedBeforeTakeOver_);
    measured_ = measure();
    terminalGuard::noteCursorPlace(measured_.cursorRow, measured_.cursorColumn);
    terminalGuard::takeTerminalChange();  // a continue before this (a start in the background) changed nothing shown
    if (keysFromTerminal_ && repliesRead_ && !linuxConsole_) {
        // Pastes bracketed, Alt as an ESC prefix; each put back at the end
        // unless the terminal had it on already. Not where the keys come from
        // another terminal than the one written, which would get them.
        write(escape::keyModesOn);
        terminalGuard::noteKeyModes(!pasteWasOn_, !altEscapeWasOn_);
    }
    return measured_;
}

}  // namespace vantrelo
