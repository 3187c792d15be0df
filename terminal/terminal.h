// The terminal of the run, driven with termios: raw keyboard input (the
// settings as found kept for the guard of terminal_guard.h, which puts the
// terminal back at every end), the size and the cursor position asked at
// start, bytes written whole and read with a bounded wait. The thin platform
// layer under the console; the logic above it never sees a file descriptor.
#pragma once

#ifdef _WIN32
#include "terminal/terminal_windows.h"
#else

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/ioctl.h>
#include <termios.h>

#include "terminal/key_byte_source.h"
#include "terminal/replies_owed.h"
#include "terminal/screen.h"
#include "terminal/terminal_replies.h"

namespace vantrelo {

class Terminal final : public KeyByteSource {
public:
    // TERM names a terminal that takes no escape sequence at all ("dumb":
    // Emacs's shell buffer, some IDE consoles, `script` logs). An unset TERM
    // is not dumb.
    static bool namedDumb();
    // Standard input, standard output is a terminal.
    static bool standardInputIsTerminal();
    static bool standardOutputIsTerminal();
    // Standard output is a terminal that takes output: one opened read-only
    // (`vantrelo 1</dev/tty`) is written as a stream, and fails as a
    // read-only file does.
    static bool standardOutputIsWritableTerminal();

    // Opens the console: standard output when it is a terminal, else the
    // controlling terminal for the display of the editing. Keys are read
    // from standard input only when it is the terminal. False when there is
    // no terminal to show anything on.
    bool open(bool stdinIsTerminal, bool stdoutIsTerminal);

    // Saves the settings and switches to raw input: no echo, no canonical
    // mode, no signals from keys, no flow control, CR kept as 13. Started in
    // the background, it first waits to be brought to the foreground.
    void takeOver();
    // When keys do not come from the terminal: its settings as found again
    // once the cursor-position reply is read, so that the terminal's keys
    // (Ctrl+C, typing for the shell) keep their meaning. (Without the reply
    // yet, echo and line mode stay off until the end has dropped it.)
    void giveKeysBackToTerminal();

    // The size (where the kernel knows none: LINES and COLUMNS, else the
    // terminal's answer, else 80 × 25) and the cursor position, asked
    // with the cursor-position report and a bounded wait; the cursor shape
    // asked alongside. Keys typed ahead of the reply stay keys: nextByte
    // gives them first. Without a reply the cursor is taken to stand at the
    // start of the bottom row, and a reply that comes later is dropped
    // wherever it arrives. Only a terminal whose input is read is asked:
    // with keys from another terminal than the one written, nothing is asked
    // and the measure is the one without a reply.
    // What the take-over changed is noted in the record of terminal_guard.h,
    // which puts it back at every end.
    ConsoleGeometry measureAtStart();
    // The size and cursor position as last measured: at start, or after the
    // terminal changed (nextByte gave a terminal change after a resize or a
    // continue, and measured them again).
    const ConsoleGeometry& measured() const { return measured_; }
    // Before the end: the position replies still owed (the cursor's and the
    // far corner's) are waited for, within one wait, and dropped, so that
    // none is left for the next program.
    void awaitAndDropOwedReply();

    // Writes every byte, retrying after interruptions.
    void write(std::string_view bytes) const;

    // One byte of keyboard input, waiting at most `timeoutMilliseconds` in
    // all, however often a signal wakes the wait (−1: as long as it takes),
    // as a KeyByteSource gives it.
    ByteRead nextByte(int timeoutMilliseconds) override;
    // Throws away what was typed and not yet read.
    void discardTypedInput();

    std::uint8_t eraseCharacter() const { return static_cast<std::uint8_t>(saved_.c_cc[VERASE]); }
    bool isLinuxConsole() const { return linuxConsole_; }
    bool utf8() const { return utf8_; }

private:
    using Clock = std::chrono::steady_clock;
    // Where the size of a measure comes from, in this order of trust.
    enum class SizeFrom : std::uint8_t { kernel, environment, terminal };

    ConsoleGeometry measure();
    SizeFrom sizeWithoutAsking(ConsoleGeometry& geometry);
    void sendRequests(bool atStart, bool askFarCorner);
    void takeReplies(ConsoleGeometry& geometry, std::string& received);
    void takeStartReplies(std::string& received);
    bool sizeChanged() const;
    std::optional<PositionReply> awaitPositionReply(std::string& received, Clock::time_point deadline);
    // The next byte: first those read while waiting for a reply, then the
    // terminal's (readKeyByte).
    ByteRead takeByte(int timeoutMilliseconds);
    ByteRead readKeyByte(int timeoutMilliseconds);
    bool dropLateReply(unsigned char first);

    int output_ = -1;
    int input_ = -1;  // the terminal's input: keys, or only the position replies
    bool keysFromTerminal_ = false;
    bool repliesRead_ = false;  // the terminal written is the one read: it is asked, and its answers taken
    bool settingsSaved_ = false;
    bool linuxConsole_ = false;
    bool multiplexer_ = false;  // GNU screen, tmux or dvtm: no shape or mode request
    bool utf8_ = false;
    bool measuredBefore_ = false;  // the first measure also asks what only the start needs
    bool pasteWasOn_ = false;
    bool altEscapeWasOn_ = false;
    RepliesOwed owed_;
    bool changePending_ = false;     // a resize or continue not yet reported
    bool breakPending_ = false;      // the break key, met while looking at a late reply
    ConsoleGeometry measured_;
    winsize measuredSize_{};  // the kernel's window size at the last measure
    std::string pendingInput_;  // bytes read while waiting for a reply: keys, given out first
    std::string typedBeforeTakeOver_;  // keys that came before the take-over
    termios saved_{};  // as found; the guard puts these back at the end
    termios raw_{};    // in force while the program runs
};

}  // namespace vantrelo

#endif  // _WIN32
